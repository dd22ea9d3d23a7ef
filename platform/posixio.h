#pragma once
// Plain POSIX reading shared by the text file code (not part of its interface).

#include <QByteArray>
#include <QString>

#include <sys/types.h>

namespace textfile::detail {

// Reads everything from fd into data (the file's size is a hint only: a file
// may change while it is read). Returns 0, or the errno of the failure; EFBIG
// when there is more than limit bytes (a negative limit: no limit).
int readAll(int fd, QByteArray &data, qint64 limit = -1);

// Says in Czech what a file of this mode is instead of an ordinary file.
QString notOrdinaryText(mode_t mode);

} // namespace textfile::detail
