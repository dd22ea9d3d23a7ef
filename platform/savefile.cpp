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

#include "platform/messagetexts.h"
#include "platform/posixio.h"
#include "platform/saverecords.h"
#include "platform/statefolder.h"

#include <QFile>
#include <QRandomGenerator>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <limits.h>
#include <pthread.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace textfile {

namespace {

using detail::baseNameOf;
using detail::folderOf;

constexpr int kMaxLinkHops = 40; // as the kernel's own limit for a path
// Failures that are no errno value.
constexpr int kNotOrdinary = -1; // a device, a named pipe, a socket
constexpr int kNoRecords = -2;   // the state folder cannot take the record of an in-place save
constexpr int kNotMade = -3;     // the bytes could not be made (a producer said why)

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
    const int error = detail::writeAll(fd, data, size);
    return error != 0 ? failed(error) : ok();
}

Failure readAll(int fd, QByteArray &data)
{
    const int error = detail::readAll(fd, data);
    return error != 0 ? failed(error) : ok();
}

// What a save writes: bytes at hand, or a producer that makes them while
// they are written.
struct Content
{
    explicit Content(const QByteArray *bytes, const ByteProducer *produce = nullptr)
        : bytes(bytes), produce(produce)
    {
    }
    const QByteArray *bytes;
    const ByteProducer *produce;
    // The producer's reason when it stopped.
    mutable QString problem;
};

Failure writeContent(int fd, const Content &content)
{
    if (content.bytes)
        return writeAll(fd, content.bytes->constData(), content.bytes->size());
    Failure f;
    const bool made = (*content.produce)(
        [&](QByteArrayView chunk) {
            f = writeAll(fd, chunk.data(), chunk.size());
            return !f;
        },
        content.problem);
    if (f)
        return f;
    return made ? ok() : failed(kNotMade);
}

// The whole bytes, for the route that needs them more than once.
Failure gather(const Content &content, QByteArray &bytes)
{
    if (content.bytes) {
        bytes = *content.bytes;
        return ok();
    }
    const bool made = (*content.produce)(
        [&](QByteArrayView chunk) {
            bytes.append(chunk);
            return true;
        },
        content.problem);
    return made ? ok() : failed(kNotMade);
}

// Writes, syncs and closes fd; fd is closed whatever happens.
Failure writeSyncClose(int fd, const Content &content)
{
    Failure f = writeContent(fd, content);
    if (!f && ::fdatasync(fd) != 0)
        f = failed(errno);
    if (::close(fd) != 0 && !f)
        f = failed(errno);
    return f;
}

Failure syncFolder(const QByteArray &folder)
{
    const int error = detail::syncFolder(folder);
    return error != 0 ? failed(error) : ok();
}

// A name beside target (same folder, so a rename stays on one file system)
// that a save may create with O_EXCL.
QByteArray nameBeside(const QByteArray &target, const char *kind)
{
    return folderOf(target) + "/." + baseNameOf(target) + kind +
           QByteArray::number(QRandomGenerator::global()->generate(), 36);
}

// A folder that refuses a new file: the file in it may still be writable, and
// then it is rewritten in place.
bool folderRefuses(int error)
{
    return error == EACCES || error == EPERM;
}

// Extended attributes that a renamed new file must carry on: the access ACL and
// the user's own attributes. Anything the kernel will not set, or a group that
// cannot be kept, sends the save in place, where nothing changes but the bytes.
constexpr char kAccessAcl[] = "system.posix_acl_access";

Failure copyAttributes(const QByteArray &from, int to, const struct stat &old)
{
    // A folder's default ACL has given the new file an ACL of its own: drop it.
    if (::fremovexattr(to, kAccessAcl) != 0 && errno != ENODATA && errno != ENOTSUP)
        return failed(errno);
    if (::fchmod(to, old.st_mode & 07777) != 0)
        return failed(errno);
    if (old.st_gid != ::getegid() && ::fchown(to, uid_t(-1), old.st_gid) != 0)
        return failed(errno);
    QByteArray names(256, Qt::Uninitialized);
    ssize_t n;
    while ((n = ::listxattr(from.constData(), names.data(), size_t(names.size()))) < 0 &&
           errno == ERANGE)
        names.resize(names.size() * 4);
    if (n < 0)
        return errno == ENOTSUP ? ok() : failed(errno);
    names.resize(n);
    for (const QByteArray &name : names.split('\0')) {
        if (name != kAccessAcl && !name.startsWith("user."))
            continue;
        QByteArray value(256, Qt::Uninitialized);
        ssize_t size;
        while ((size = ::getxattr(from.constData(), name.constData(), value.data(),
                                  size_t(value.size()))) < 0 &&
               errno == ERANGE)
            value.resize(value.size() * 4);
        if (size < 0)
            return failed(errno);
        // The ACL after the mode: setting it gives the group bits its mask.
        if (::fsetxattr(to, name.constData(), value.constData(), size_t(size), 0) != 0)
            return failed(errno);
    }
    return ok();
}

// Takes the records folder for a save; an in-place rewrite cannot do without it.
struct Records
{
    QByteArray folder;
    int error = 0;
};

Records recordsForSave()
{
    Records r;
    r.folder = detail::recordsFolder(r.error);
    return r;
}

// The whole file replaced by a renamed temporary file. old is null for a new
// file. inPlaceInstead is set when this route would change more than the bytes
// (the folder refuses a new file, an attribute or the group cannot be kept):
// the file is then left as it was for the in-place route.
Failure replaceByRename(const QByteArray &target, const struct stat *old, const Content &content,
                        const Records &records, bool &inPlaceInstead)
{
    inPlaceInstead = false;
    QByteArray temp;
    detail::SaveRecord record;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temp = nameBeside(target, ".kalto-");
        // The record comes first: then no temporary file exists that nothing names.
        if (!records.folder.isEmpty())
            record.begin(records.folder, detail::SaveKind::Ordinary, target, temp);
        fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, old ? 0600 : 0666);
        if (fd < 0 && errno != EEXIST) {
            const int error = errno;
            record.finish();
            inPlaceInstead = old && folderRefuses(error);
            return failed(error);
        }
        if (fd < 0)
            record.finish();
    }
    if (fd < 0)
        return failed(EEXIST);
    Failure f;
    if (old) {
        f = copyAttributes(target, fd, *old);
        if (f) {
            ::close(fd);
            ::unlink(temp.constData());
            inPlaceInstead = true;
            return f;
        }
    }
    f = writeSyncClose(fd, content);
    if (!f && ::rename(temp.constData(), target.constData()) != 0)
        f = failed(errno);
    if (f) {
        ::unlink(temp.constData());
        return f;
    }
    return syncFolder(folderOf(target));
}

bool isOrdinary(int fd)
{
    struct stat st;
    return ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
}

// touched says whether the file was opened, and so truncated.
Failure writeInPlace(const QByteArray &target, const QByteArray &bytes, bool &touched)
{
    // Non-blocking, should a named pipe have been put at the name since it
    // was looked at: a pipe nobody reads then fails instead of waiting.
    const int fd =
        ::open(target.constData(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    touched = fd >= 0;
    if (fd < 0)
        return failed(errno);
    if (!isOrdinary(fd)) {
        ::close(fd);
        return failed(kNotOrdinary);
    }
    return writeSyncClose(fd, Content(&bytes));
}

// Reads path whole into bytes.
Failure readBack(const QByteArray &path, QByteArray &bytes)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return failed(errno);
    if (!isOrdinary(fd)) {
        ::close(fd);
        return failed(kNotOrdinary);
    }
    const Failure f = readAll(fd, bytes);
    ::close(fd);
    return f;
}

// A synced, recorded copy of the target's bytes (oldBytes), read back and
// compared, beside the target or, where its folder refuses new files, in the
// records folder. When it returns, the record is on the disk and names it.
Failure makeBackup(const QByteArray &target, const QByteArray &oldBytes, const QByteArray &newBytes,
                   const Records &records, detail::SaveRecord &record, QByteArray &backup)
{
    const QByteArray folder = folderOf(target);
    bool beside = ::faccessat(AT_FDCWD, folder.constData(), W_OK | X_OK, AT_EACCESS) == 0;
    int out = -1;
    for (int attempt = 0; attempt < 100 && out < 0; ++attempt) {
        backup = beside ? nameBeside(target, ".kalto-backup-")
                        : records.folder + "/backup-" +
                              QByteArray::number(QRandomGenerator::global()->generate(), 36);
        if (const int error = record.begin(records.folder, detail::SaveKind::InPlace, target,
                                           backup, oldBytes, newBytes))
            return failed(error);
        out = ::open(backup.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (out >= 0)
            break;
        const int error = errno;
        record.finish();
        if (beside && folderRefuses(error))
            beside = false;
        else if (error != EEXIST)
            return failed(error);
    }
    if (out < 0)
        return failed(EEXIST);
    Failure f = writeSyncClose(out, Content(&oldBytes));
    // The backup's name must be on the disk too before the file is cut.
    if (!f)
        f = syncFolder(folderOf(backup));
    if (!f) {
        QByteArray check;
        f = readBack(backup, check);
        if (!f && check != oldBytes)
            f = failed(EIO);
    }
    if (f) {
        ::unlink(backup.constData());
        record.finish();
    }
    return f;
}

// Rewrites the target in place, keeping its inode (hard links), owner and attributes.
Failure rewriteWithBackup(const QByteArray &target, const QByteArray &bytes, const Records &records,
                          QString &note)
{
    if (records.folder.isEmpty())
        return failed(kNoRecords);
    QByteArray oldBytes, backup;
    Failure f = readBack(target, oldBytes);
    if (f)
        return f;
    detail::SaveRecord record;
    f = makeBackup(target, oldBytes, bytes, records, record, backup);
    if (f)
        return f;
    bool touched = false;
    f = writeInPlace(target, bytes, touched);
    if (f && touched && writeInPlace(target, oldBytes, touched)) {
        // The old text is now only in the backup: it must stay, its record too
        // (the next start offers it back), and the user must know.
        record.keep();
        note = texts::originalInBackup(QFile::decodeName(backup));
        return f;
    }
    ::unlink(backup.constData());
    const Failure synced = syncFolder(folderOf(backup));
    record.finish();
    return f ? f : synced;
}

// The reason for a failure in Czech, with a note where there is one.
QString describe(Failure f, mode_t mode, const QString &note)
{
    QString text;
    if (f.error == kNotOrdinary)
        text = detail::notOrdinaryText(mode);
    else if (f.error == kNotMade)
        text = note;
    else if (f.error == kNoRecords)
        text = texts::inPlaceNeedsStateFolder(statefolder::path());
    else
        text = reasonText(f.error);
    return note.isEmpty() || f.error == kNotMade ? text : text + texts::LineBreak + note;
}

// A file size limit must fail the write, not kill the program with its temporary
// file left behind, so SIGXFSZ is ignored while a save runs. A thread that
// blocks it (a save's own thread) needs nothing, and must not change the
// disposition under a save running on another thread.
class IgnoreFileSizeSignal
{
public:
    IgnoreFileSizeSignal()
    {
        sigset_t blocked;
        if (pthread_sigmask(SIG_BLOCK, nullptr, &blocked) == 0 && sigismember(&blocked, SIGXFSZ))
            return;
        struct sigaction ignore = {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        m_changed = ::sigaction(SIGXFSZ, &ignore, &m_old) == 0;
    }
    ~IgnoreFileSizeSignal()
    {
        if (m_changed)
            ::sigaction(SIGXFSZ, &m_old, nullptr);
    }
    IgnoreFileSizeSignal(const IgnoreFileSizeSignal &) = delete;
    IgnoreFileSizeSignal &operator=(const IgnoreFileSizeSignal &) = delete;

private:
    struct sigaction m_old = {};
    bool m_changed = false;
};

// A file the user may not write, also for root: root passes every access()
// check, but a file without any write bit is meant to stay as it is.
Failure checkWritable(const QByteArray &target, const struct stat &st)
{
    if (::faccessat(AT_FDCWD, target.constData(), W_OK, AT_EACCESS) != 0)
        return failed(errno);
    if (::geteuid() == 0 && (st.st_mode & 0222) == 0)
        return failed(EACCES);
    return ok();
}

// The rewrite in place with the content gathered whole.
Failure rewriteWithBackup(const QByteArray &target, const Content &content, const Records &records,
                          QString &note)
{
    QByteArray bytes;
    if (const Failure f = gather(content, bytes)) {
        note = content.problem;
        return f;
    }
    return rewriteWithBackup(target, bytes, records, note);
}

Failure save(const QByteArray &path, const Content &content, mode_t &mode, QString &note)
{
    QByteArray target;
    if (const Failure f = resolveTarget(path, target))
        return f;
    struct stat st;
    const bool exists = ::stat(target.constData(), &st) == 0;
    if (!exists && errno != ENOENT)
        return failed(errno);
    if (exists && S_ISDIR(st.st_mode))
        return failed(EISDIR);
    if (exists && !S_ISREG(st.st_mode)) {
        mode = st.st_mode;
        return failed(kNotOrdinary);
    }
    // A read-only file stays unchanged, although its folder would let a rename replace it.
    if (exists)
        if (const Failure f = checkWritable(target, st))
            return f;
    const QList<QByteArray> obsolete = detail::sweepBefore(target);
    const Records records = recordsForSave();
    Failure f;
    if (exists && (st.st_nlink > 1 || st.st_uid != ::geteuid())) {
        f = rewriteWithBackup(target, content, records, note);
    } else {
        bool inPlaceInstead = false;
        f = replaceByRename(target, exists ? &st : nullptr, content, records, inPlaceInstead);
        if (f.error == kNotMade)
            note = content.problem;
        else if (f && inPlaceInstead)
            f = rewriteWithBackup(target, content, records, note);
    }
    // An earlier rewrite of this file that was cut short is over now: the file is whole.
    if (!f)
        for (const QByteArray &record : obsolete)
            ::unlink(record.constData());
    return f;
}

} // namespace

static bool saveContent(const QString &path, const Content &content, QString &errorText)
{
    if (path.isEmpty()) {
        errorText = reasonText(ENOENT);
        return false;
    }
    const IgnoreFileSizeSignal noSignal;
    QString note;
    mode_t mode = 0;
    const Failure f = save(QFile::encodeName(path), content, mode, note);
    if (f)
        errorText = describe(f, mode, note);
    return !f;
}

QString saveTarget(const QString &path)
{
    QByteArray target;
    if (resolveTarget(QFile::encodeName(path), target))
        return path;
    return QFile::decodeName(target);
}

bool saveFile(const QString &path, const QByteArray &bytes, QString &errorText)
{
    return saveContent(path, Content(&bytes), errorText);
}

bool saveFile(const QString &path, const ByteProducer &produce, QString &errorText)
{
    return saveContent(path, Content(nullptr, &produce), errorText);
}

QList<InterruptedSave> interruptedSaves()
{
    QList<InterruptedSave> saves;
    QByteArray folder;
    for (const detail::RecordInfo &r : detail::unfinishedRecords(folder))
        saves.append(
            {QFile::decodeName(r.target), QFile::decodeName(r.aux), QFile::decodeName(r.path)});
    return saves;
}

bool restoreInterruptedSave(const InterruptedSave &save, QString &errorText)
{
    QByteArray bytes;
    const QByteArray backup = QFile::encodeName(save.backup);
    if (const Failure f = readBack(backup, bytes)) {
        errorText = describe(f, 0, QString());
        return false;
    }
    if (!saveFile(save.target, bytes, errorText))
        return false;
    detail::removeOwnFile(backup);
    syncFolder(folderOf(backup));
    ::unlink(QFile::encodeName(save.record).constData());
    return true;
}

void forgetInterruptedSave(const InterruptedSave &save)
{
    ::unlink(QFile::encodeName(save.record).constData());
}

} // namespace textfile
