// Saving a file so that a failure never damages the file that was there (contract
// in textfile.h).
//
// The usual way: write a temporary file beside the target, check every write,
// fdatasync, check close, rename it over the target, fsync the folder. A rename
// gives the target a new identity, so where that identity matters (several hard
// links, another owner) the file is rewritten in place instead, but only after a
// verified, synced backup copy exists beside it; a failure restores from it.
//
// QSaveFile is not used: in the Qt we build against it reports success after
// failed flushes and short writes, and breaks hard links and ownership.

#include "platform/textfile.h"

#include "platform/posixio.h"

#include <QFile>
#include <QRandomGenerator>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

namespace textfile {

namespace {

constexpr qsizetype kChunk = 1 << 20;
constexpr int kMaxLinkHops = 40; // as the kernel's own limit for a path

// A failed step: the errno it left, and nothing else to know.
struct Failure
{
    int error = 0;
    explicit operator bool() const { return error != 0; }
};

Failure failed(int error)
{
    return Failure{error};
}
Failure ok()
{
    return Failure{};
}

QByteArray folderOf(const QByteArray &path)
{
    const int slash = path.lastIndexOf('/');
    if (slash < 0)
        return QByteArrayLiteral(".");
    return slash == 0 ? QByteArrayLiteral("/") : path.left(slash);
}

QByteArray baseNameOf(const QByteArray &path)
{
    return path.mid(path.lastIndexOf('/') + 1);
}

// Follows symbolic links (relative ones from their own folder, chains) to the
// file that gets the bytes; that file need not exist yet (a dangling link).
Failure resolveTarget(const QByteArray &path, QByteArray &target)
{
    target = path;
    for (int hop = 0; hop <= kMaxLinkHops; ++hop) {
        struct stat st;
        if (::lstat(target.constData(), &st) != 0)
            return errno == ENOENT ? ok() : failed(errno);
        if (!S_ISLNK(st.st_mode))
            return ok();
        QByteArray link(PATH_MAX, Qt::Uninitialized);
        const ssize_t n = ::readlink(target.constData(), link.data(), size_t(link.size()));
        if (n < 0)
            return failed(errno);
        if (n == link.size())
            return failed(ENAMETOOLONG);
        link.resize(n);
        target = link.startsWith('/') ? link : folderOf(target) + '/' + link;
    }
    return failed(ELOOP);
}

Failure writeAll(int fd, const char *data, qsizetype size)
{
    qsizetype done = 0;
    while (done < size) {
        const size_t want = size_t(qMin(kChunk, size - done));
        const ssize_t n = ::write(fd, data + done, want);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return failed(errno);
        if (n == 0)
            return failed(EIO); // the kernel accepted nothing and said no more
        done += n;              // a short write: the next call writes the rest or says why not
    }
    return ok();
}

Failure readAll(int fd, QByteArray &data)
{
    const int error = detail::readAll(fd, data);
    return error != 0 ? failed(error) : ok();
}

// Writes, syncs and closes fd; fd is closed whatever happens.
Failure writeSyncClose(int fd, const QByteArray &bytes)
{
    Failure f = writeAll(fd, bytes.constData(), bytes.size());
    if (!f && ::fdatasync(fd) != 0)
        f = failed(errno);
    if (::close(fd) != 0 && !f)
        f = failed(errno);
    return f;
}

Failure syncFolder(const QByteArray &folder)
{
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return failed(errno);
    Failure f;
    // Some file systems cannot sync a folder at all; that is no failure of the save.
    if (::fsync(fd) != 0 && errno != EINVAL && errno != ENOTSUP)
        f = failed(errno);
    ::close(fd);
    return f;
}

// Creates a new file beside target (same folder, so a rename stays on one file
// system) with a name that did not exist; fd < 0 and the errno on failure.
int createBeside(const QByteArray &target, const char *kind, mode_t mode, QByteArray &name)
{
    const QByteArray stem = folderOf(target) + "/." + baseNameOf(target) + kind;
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = stem + QByteArray::number(QRandomGenerator::global()->generate(), 36);
        const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

// The whole file replaced by a renamed temporary file. old is null for a new file.
Failure replaceByRename(const QByteArray &target, const struct stat *old, const QByteArray &bytes)
{
    QByteArray temp;
    const int fd = createBeside(target, ".kalto-", 0666, temp);
    if (fd < 0)
        return failed(errno);
    Failure f;
    if (old && ::fchmod(fd, old->st_mode & 07777) != 0)
        f = failed(errno);
    // The group is kept where we may (we belong to it); else the file gets ours, as a
    // new file would. An owner we are not is handled in place, never here.
    if (!f && old && old->st_gid != ::getegid()) [[maybe_unused]]
        const int kept = ::fchown(fd, uid_t(-1), old->st_gid);
    if (!f)
        f = writeSyncClose(fd, bytes);
    else
        ::close(fd);
    if (!f && ::rename(temp.constData(), target.constData()) != 0)
        f = failed(errno);
    if (f) {
        ::unlink(temp.constData());
        return f;
    }
    return syncFolder(folderOf(target));
}

// touched says whether the file was opened, and so truncated.
Failure writeInPlace(const QByteArray &target, const QByteArray &bytes, bool &touched)
{
    const int fd = ::open(target.constData(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    touched = fd >= 0;
    if (fd < 0)
        return failed(errno);
    return writeSyncClose(fd, bytes);
}

// A synced copy of the target's bytes beside it, read back and compared.
Failure makeBackup(const QByteArray &target, QByteArray &oldBytes, QByteArray &backup)
{
    const int in = ::open(target.constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return failed(errno);
    Failure f = readAll(in, oldBytes);
    ::close(in);
    if (f)
        return f;
    const int out = createBeside(target, ".kalto-backup-", 0600, backup);
    if (out < 0)
        return failed(errno);
    f = writeSyncClose(out, oldBytes);
    if (!f) {
        QByteArray check;
        const int again = ::open(backup.constData(), O_RDONLY | O_CLOEXEC);
        f = again < 0 ? failed(errno) : readAll(again, check);
        if (again >= 0)
            ::close(again);
        if (!f && check != oldBytes)
            f = failed(EIO);
    }
    if (f)
        ::unlink(backup.constData());
    return f;
}

// Rewrites the target in place, keeping its inode (hard links) and owner.
Failure rewriteWithBackup(const QByteArray &target, const QByteArray &bytes, QString &note)
{
    QByteArray oldBytes, backup;
    Failure f = makeBackup(target, oldBytes, backup);
    if (f)
        return f;
    bool touched = false;
    f = writeInPlace(target, bytes, touched);
    if (f && touched && writeInPlace(target, oldBytes, touched)) {
        // The old text is now only in the backup: it must stay, and the user must know.
        note = QString::fromUtf8("Původní obsah souboru zůstal v záložní kopii %1")
                   .arg(QFile::decodeName(backup));
        return f;
    }
    ::unlink(backup.constData());
    const Failure synced = syncFolder(folderOf(target));
    return f ? f : synced;
}

// The system's message for what went wrong, with a note where there is one.
QString describe(Failure f, const QString &note)
{
    const QString text = qt_error_string(f.error);
    return note.isEmpty() ? text : text + QStringLiteral("\r\n") + note;
}

// A file size limit must fail the write, not kill the program with its temporary
// file left behind, so SIGXFSZ is ignored while a save runs.
class IgnoreFileSizeSignal
{
public:
    IgnoreFileSizeSignal()
    {
        struct sigaction ignore = {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        ::sigaction(SIGXFSZ, &ignore, &m_old);
    }
    ~IgnoreFileSizeSignal() { ::sigaction(SIGXFSZ, &m_old, nullptr); }
    IgnoreFileSizeSignal(const IgnoreFileSizeSignal &) = delete;
    IgnoreFileSizeSignal &operator=(const IgnoreFileSizeSignal &) = delete;

private:
    struct sigaction m_old = {};
};

Failure save(const QByteArray &path, const QByteArray &bytes, QString &note)
{
    QByteArray target;
    if (const Failure f = resolveTarget(path, target))
        return f;
    struct stat st;
    if (::stat(target.constData(), &st) != 0) {
        if (errno != ENOENT)
            return failed(errno);
        return replaceByRename(target, nullptr, bytes);
    }
    if (S_ISDIR(st.st_mode))
        return failed(EISDIR);
    if (!S_ISREG(st.st_mode))
        return failed(EINVAL);
    // A read-only file stays unchanged, although its folder would let a rename replace it.
    if (::faccessat(AT_FDCWD, target.constData(), W_OK, AT_EACCESS) != 0)
        return failed(errno);
    if (st.st_nlink > 1 || st.st_uid != ::geteuid())
        return rewriteWithBackup(target, bytes, note);
    return replaceByRename(target, &st, bytes);
}

} // namespace

bool saveFile(const QString &path, const QByteArray &bytes, QString &errorText)
{
    if (path.isEmpty()) {
        errorText = qt_error_string(ENOENT);
        return false;
    }
    const IgnoreFileSizeSignal noSignal;
    QString note;
    const Failure f = save(QFile::encodeName(path), bytes, note);
    if (f)
        errorText = describe(f, note);
    return !f;
}

} // namespace textfile
