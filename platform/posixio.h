#pragma once
// Plain POSIX file work shared by the text file code, the safe save and its
// records (not part of their interface).

#include <QByteArray>
#include <QString>

#include <sys/types.h>

namespace textfile::detail {

// Reads everything from fd into data (the file's size is a hint only: a file
// may change while it is read). Returns 0, or the errno of the failure; EFBIG
// when there is more than limit bytes (a negative limit: no limit).
int readAll(int fd, QByteArray &data, qint64 limit = -1);

// Writes size bytes of data to fd, at most 1 MiB a call, going on after short
// writes and interruptions. Returns 0, or the errno of the failure.
int writeAll(int fd, const char *data, qsizetype size);

// Makes the entries of folder durable. Returns 0, or the errno of the failure;
// a file system that cannot sync a folder at all is no failure.
int syncFolder(const QByteArray &folder);

// The folder of path ("." for a bare name, "/" at the root) and its last name.
QByteArray folderOf(const QByteArray &path);
QByteArray baseNameOf(const QByteArray &path);

// Says in Czech what a file of this mode is instead of an ordinary file.
QString notOrdinaryText(mode_t mode);

} // namespace textfile::detail
