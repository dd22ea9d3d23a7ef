#pragma once
// Plain POSIX reading shared by the text file code (not part of its interface).

#include <QByteArray>

namespace textfile::detail {

// Reads everything from fd into data (the file's size is a hint only: a file
// may change while it is read). Returns 0, or the errno of the failure; EFBIG
// when there is more than limit bytes (a negative limit: no limit).
int readAll(int fd, QByteArray &data, qint64 limit = -1);

} // namespace textfile::detail
