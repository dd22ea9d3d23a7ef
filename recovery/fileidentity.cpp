#include "recovery/fileidentity.h"

#include "platform/textfile.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

namespace recovery {

namespace {

// Telling a file's bytes from the ones we hold needs no cryptographic hash
// (nobody forges a collision against their own editor), and a fast one keeps
// opening and saving a big file from paying a second pass over it.
constexpr quint64 kPrime = 0x100000001b3ull;
constexpr quint64 kMix = 0x9e3779b97f4a7c15ull;

inline quint64 mixWord(quint64 h, quint64 w)
{
    h ^= w * kMix;
    h = (h << 31) | (h >> 33);
    return h * kPrime;
}

// A file written in the same timestamp step as our look at it keeps the same
// times when it is written again: such a look decides nothing. Local file
// systems that keep nanoseconds take their times from the kernel's coarse
// clock, which moves in ticks; others may keep steps of up to 2 s.
qint64 timestampStepNs(const QByteArray &path)
{
    struct statfs fs;
    if (::statfs(path.constData(), &fs) != 0)
        return kCoarsestTimestampStepNs;
    switch (quint64(quint32(fs.f_type))) {
    case 0xEF53:     // ext2, ext3, ext4
    case 0x58465342: // XFS
    case 0x9123683E: // Btrfs
    case 0x01021994: // tmpfs
    case 0xF2F52010: // F2FS
    case 0x794C7630: // overlayfs, over one of these
    case 0x2FC12FC1: // ZFS
    case 0xCA451A4E: // bcachefs
        break;
    default:
        return kCoarsestTimestampStepNs;
    }
    struct timespec tick;
    if (::clock_getres(CLOCK_REALTIME_COARSE, &tick) != 0)
        return kCoarsestTimestampStepNs;
    // Two ticks, and never less than a millisecond.
    return qMax<qint64>(2 * (qint64(tick.tv_sec) * 1'000'000'000 + tick.tv_nsec), 1'000'000);
}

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

} // namespace

bool isSettled(const FileIdentity &id)
{
    const qint64 limit = id.observedNs - id.stepNs;
    return id.mtimeNs < limit && id.ctimeNs < limit;
}

LinkInfo linkAt(const QString &path)
{
    LinkInfo link;
    const QByteArray name = QFile::encodeName(path);
    struct stat st;
    if (::lstat(name.constData(), &st) != 0 || !S_ISLNK(st.st_mode))
        return link;
    link.isLink = true;
    link.linkOwner = quint32(st.st_uid);
    link.target = textfile::saveTarget(path);
    if (::stat(QFile::encodeName(link.target).constData(), &st) == 0) {
        link.targetExists = true;
        link.targetOwner = quint32(st.st_uid);
    }
    return link;
}

FileIdentity statFile(const QString &path, bool *missing)
{
    FileIdentity id;
    id.observedNs = wallClockNs();
    struct stat st;
    if (::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISLNK(st.st_mode))
        id.linkTarget = textfile::saveTarget(path);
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
    id.stepNs = timestampStepNs(QFile::encodeName(path));
    return id;
}

QByteArray contentHash(QByteArrayView bytes)
{
    ContentHasher hasher;
    hasher.add(bytes);
    return hasher.result();
}

// Four independent lanes of 64-bit words, so the loop is not one long chain
// of multiplications; a piece's last bytes wait for the next piece.
struct ContentHasher::Impl
{
    quint64 lane[4] = {0x243f6a8885a308d3ull, 0x13198a2e03707344ull, 0xa4093822299f31d0ull,
                       0x082efa98ec4e6c89ull};
    uchar tail[32] = {};
    int tailLength = 0;
    quint64 length = 0;

    void block(const uchar *p)
    {
        for (int i = 0; i < 4; ++i) {
            quint64 w;
            std::memcpy(&w, p + 8 * i, 8);
            lane[i] = mixWord(lane[i], w);
        }
    }
};

ContentHasher::ContentHasher() : d(new Impl) {}

ContentHasher::~ContentHasher()
{
    delete d;
}

void ContentHasher::add(QByteArrayView bytes)
{
    // An empty view may have no data at all, which memcpy must not be given.
    if (bytes.isEmpty())
        return;
    const uchar *p = reinterpret_cast<const uchar *>(bytes.data());
    qsizetype left = bytes.size();
    d->length += quint64(left);
    if (d->tailLength > 0) {
        const int take = int(qMin<qsizetype>(32 - d->tailLength, left));
        std::memcpy(d->tail + d->tailLength, p, size_t(take));
        d->tailLength += take;
        p += take;
        left -= take;
        if (d->tailLength < 32)
            return;
        d->block(d->tail);
        d->tailLength = 0;
    }
    for (; left >= 32; p += 32, left -= 32)
        d->block(p);
    std::memcpy(d->tail, p, size_t(left));
    d->tailLength = int(left);
}

QByteArray ContentHasher::result() const
{
    quint64 lane[4];
    std::memcpy(lane, d->lane, sizeof lane);
    uchar last[32] = {};
    std::memcpy(last, d->tail, size_t(d->tailLength));
    for (int i = 0; i < 4; ++i) {
        quint64 w;
        std::memcpy(&w, last + 8 * i, 8);
        lane[i] = mixWord(lane[i], w ^ (d->length + quint64(i)));
    }
    QByteArray out(32, Qt::Uninitialized);
    for (int i = 0; i < 4; ++i) {
        // Each output word depends on every lane.
        quint64 h = lane[i];
        for (int j = 0; j < 4; ++j)
            h = mixWord(h, lane[(i + j + 1) % 4]);
        h ^= h >> 29;
        std::memcpy(out.data() + 8 * i, &h, 8);
    }
    return out;
}

bool hashFile(const QString &path, QByteArray &hash, const std::function<bool()> &stop)
{
    // Another program may have put a named pipe, a device or a link to one at
    // the name: such a file would block the open or never end.
    QString reason;
    const int fd = textfile::openOrdinary(path, reason);
    if (fd < 0)
        return false;
    ContentHasher h;
    QByteArray buffer(256 * 1024, Qt::Uninitialized);
    qint64 total = 0;
    bool ok = true;
    for (;;) {
        const ssize_t n = ::read(fd, buffer.data(), size_t(buffer.size()));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        total += n;
        if (total > textfile::maxFileSize) {
            // Grew past anything the program would read as a document.
            ok = false;
            break;
        }
        h.add(QByteArrayView(buffer.constData(), n));
        if (stop && stop()) {
            ok = false;
            break;
        }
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
    m_set = true;
    m_seen = FileIdentity();
}

void FileWatch::recordHashed(FileIdentity before, const QByteArray &hash)
{
    before.hash = hash;
    m_recorded = before;
    m_set = true;
    m_seen = FileIdentity();
}

void FileWatch::setRecorded(const FileIdentity &identity)
{
    m_recorded = identity;
    m_set = true;
    m_seen = FileIdentity();
}

void FileWatch::confirm(const FileIdentity &settled)
{
    if (!m_set || !sameStat(settled, m_recorded) || settled.hash != m_recorded.hash ||
        !isSettled(settled))
        return;
    m_recorded = settled;
    m_seen = FileIdentity();
}

void FileWatch::recordAbsent()
{
    setRecorded(FileIdentity());
}

DiskState FileWatch::check(const QString &path)
{
    bool missing = false;
    FileIdentity now = statFile(path, &missing);
    if (!now.exists)
        return missing && m_recorded.exists ? DiskState::Missing : DiskState::Unchanged;
    if (!m_recorded.exists)
        return DiskState::Changed; // it appeared since
    if (sameStat(now, m_recorded) && isSettled(m_recorded))
        return DiskState::Unchanged;
    if (m_seen.exists && sameStat(now, m_seen) && isSettled(m_seen))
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
