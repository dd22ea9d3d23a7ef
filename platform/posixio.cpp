/*
 * Wraps raw descriptor calls so that a failure comes back as a returned errno value. The two
 * transfer loops keep a running count and continue from it, since one read or write may move fewer
 * bytes than asked. The path helpers work on the bytes alone and split at the last slash.
 */
#include "platform/posixio.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace textfile::detail {

int readAll(int fd, QByteArray &data, qint64 limit)
{
    struct stat st;
    if (::fstat(fd, &st) != 0)
        return errno;
    // The extra byte lets a file of unchanged size reach its end without the buffer growing.
    // Capped at limit + 1, the buffer holds just enough to prove the limit exceeded.
    const qint64 hint = qMax<qint64>(st.st_size, 0) + 1;
    data.resize(limit >= 0 ? qMin(hint, limit + 1) : hint);
    qsizetype got = 0;
    for (;;) {
        if (got == data.size()) {
            if (limit >= 0 && got > limit)
                return EFBIG;
            data.resize(limit >= 0 ? qMin<qint64>(data.size() * 2, limit + 1) : data.size() * 2);
        }
        const ssize_t n = ::read(fd, data.data() + got, size_t(data.size() - got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return errno;
        if (n == 0)
            break;
        got += n;
    }
    if (limit >= 0 && got > limit)
        return EFBIG;
    data.resize(got);
    return 0;
}

int writeAll(int fd, const char *data, qsizetype size)
{
    constexpr qsizetype chunk = 1 << 20;
    qsizetype done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, data + done, size_t(qMin(chunk, size - done)));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return errno;
        if (n == 0)
            return EIO; // the kernel accepted nothing and said no more
        done += n;      // a short write: the next call writes the rest or says why not
    }
    return 0;
}

int syncFolder(const QByteArray &folder)
{
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    // The error is kept here because close may overwrite errno.
    int error = 0;
    // Some file systems cannot sync a folder at all.
    if (::fsync(fd) != 0 && errno != EINVAL && errno != ENOTSUP)
        error = errno;
    ::close(fd);
    return error;
}

QByteArray folderOf(const QByteArray &path)
{
    const int slash = int(path.lastIndexOf('/'));
    if (slash < 0)
        return QByteArrayLiteral(".");
    // For /a the slash is at 0, and cutting there would leave an empty folder.
    return slash == 0 ? QByteArrayLiteral("/") : path.left(slash);
}

QByteArray baseNameOf(const QByteArray &path)
{
    return path.mid(path.lastIndexOf('/') + 1);
}

} // namespace textfile::detail
