#include "recovery/fileidentity.h"

#include <QCryptographicHash>
#include <QFile>

#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace recovery {

namespace {

constexpr QCryptographicHash::Algorithm kHash = QCryptographicHash::Blake2b_256;

// Timestamps are kept in steps of up to 2 s (FAT, some network file systems),
// and a file written in the same step as our look at it keeps the same times
// when it is written again: such a look decides nothing.
constexpr qint64 kTimestampStepNs = 2'000'000'000;

qint64 nanoseconds(const struct timespec &t)
{
    return qint64(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

qint64 wallClockNs()
{
    struct timespec now;
    ::clock_gettime(CLOCK_REALTIME, &now);
    return nanoseconds(now);
}

// The times were set before the look by more than a timestamp step, so a
// later change of the file shows in them.
bool settled(const FileIdentity &id)
{
    const qint64 limit = id.observedNs - kTimestampStepNs;
    return id.mtimeNs < limit && id.ctimeNs < limit;
}

} // namespace

FileIdentity statFile(const QString &path, bool *missing)
{
    FileIdentity id;
    id.observedNs = wallClockNs();
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) {
        if (missing)
            *missing = errno == ENOENT || errno == ENOTDIR;
        return id;
    }
    if (missing)
        *missing = false;
    id.exists = true;
    id.device = quint64(st.st_dev);
    id.inode = quint64(st.st_ino);
    id.size = qint64(st.st_size);
    id.mtimeNs = nanoseconds(st.st_mtim);
    id.ctimeNs = nanoseconds(st.st_ctim);
    return id;
}

QByteArray contentHash(QByteArrayView bytes)
{
    return QCryptographicHash::hash(bytes, kHash);
}

struct ContentHasher::Impl
{
    QCryptographicHash hash{kHash};
};

ContentHasher::ContentHasher() : d(new Impl) {}

ContentHasher::~ContentHasher()
{
    delete d;
}

void ContentHasher::add(QByteArrayView bytes)
{
    d->hash.addData(bytes);
}

QByteArray ContentHasher::result() const
{
    return d->hash.result();
}

bool hashFile(const QString &path, QByteArray &hash)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    QCryptographicHash h(kHash);
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    bool ok = true;
    for (;;) {
        const ssize_t n = ::read(fd, buffer.data(), size_t(buffer.size()));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        h.addData(QByteArrayView(buffer.constData(), n));
    }
    ::close(fd);
    if (ok)
        hash = h.result();
    return ok;
}

bool sameStat(const FileIdentity &a, const FileIdentity &b)
{
    return a.exists == b.exists && a.device == b.device && a.inode == b.inode && a.size == b.size &&
           a.mtimeNs == b.mtimeNs && a.ctimeNs == b.ctimeNs;
}

void FileWatch::record(FileIdentity before, QByteArrayView bytes)
{
    before.hash = contentHash(bytes);
    m_recorded = before;
    m_seen = FileIdentity();
}

void FileWatch::recordHashed(FileIdentity before, const QByteArray &hash)
{
    before.hash = hash;
    m_recorded = before;
    m_seen = FileIdentity();
}

void FileWatch::setRecorded(const FileIdentity &identity)
{
    m_recorded = identity;
    m_seen = FileIdentity();
}

DiskState FileWatch::check(const QString &path)
{
    bool missing = false;
    FileIdentity now = statFile(path, &missing);
    if (!now.exists)
        return missing ? DiskState::Missing : DiskState::Unchanged;
    if (sameStat(now, m_recorded) && settled(m_recorded))
        return DiskState::Unchanged;
    if (m_seen.exists && sameStat(now, m_seen) && settled(m_seen))
        return m_seenState;
    const bool read = hashFile(path, now.hash);
    const DiskState state =
        read && now.hash == m_recorded.hash ? DiskState::Unchanged : DiskState::Changed;
    if (state == DiskState::Unchanged)
        m_recorded = now;
    m_seen = now;
    m_seenState = state;
    return state;
}

} // namespace recovery
