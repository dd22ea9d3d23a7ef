/*
 * Keeps a directory of journal files that several running processes share, deciding who may touch
 * which file by flock locks. The constructor creates the directory and claims a random id by
 * locking a new lock file. takeOrphans() tries the locks of the other ids it finds, keeps the ones
 * it gets in m_held and parses the journals of those ids. The caller settles each result with
 * adopt(), discard() or setAside(), and releaseOrphans() then gives the locks back; the destructor
 * does that too before it drops its own lock.
 */
#include "recovery/journalfolder.h"

#include "platform/messagetexts.h"
#include "platform/posixio.h"
#include "platform/textfile.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <new>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace recovery {

namespace {

// The capture is the owner's id. The pattern is anchored at both ends, so a name that setAside()
// has given the ending ".damaged" no longer matches and is not read again.
const QRegularExpression &journalName()
{
    static const QRegularExpression re(QStringLiteral("^([0-9a-f]{16})-[0-9]{1,9}\\.journal$"));
    return re;
}

const QRegularExpression &lockName()
{
    static const QRegularExpression re(QStringLiteral("^([0-9a-f]{16})\\.lock$"));
    return re;
}

// Has to fit the names writeJournalFile() makes up: ".0123456789abcdef-3.journal.k2x9" gives the
// id 0123456789abcdef.
const QRegularExpression &temporaryName()
{
    static const QRegularExpression re(
        QStringLiteral("^\\.([0-9a-f]{16})-[0-9]{1,9}\\.journal\\..+$"));
    return re;
}

QByteArray encoded(const QString &path)
{
    return QFile::encodeName(path);
}

QString systemText(const QString &what, int error)
{
    return texts::about(what, textfile::reasonText(error));
}

// The folder as we need it: a real folder (no link), ours, closed to others.
bool privateFolder(const QString &path, QString &errorText)
{
    const QByteArray name = encoded(path);
    // An existing folder is fine here, but it may have been made by someone else, so the checks
    // below run in either case.
    if (::mkdir(name.constData(), 0700) != 0 && errno != EEXIST) {
        errorText = systemText(path, errno);
        return false;
    }
    struct stat st;
    // lstat() does not follow a symbolic link, so a link to a folder fails the S_ISDIR test below.
    if (::lstat(name.constData(), &st) != 0) {
        errorText = systemText(path, errno);
        return false;
    }
    // The mask picks the permission bits of group and others: 0700 leaves 0 and passes, 0750
    // leaves 0050 and is refused.
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() || (st.st_mode & 0077) != 0) {
        errorText = texts::about(path, texts::FolderNotPrivate);
        return false;
    }
    return true;
}

// Hidden is needed for the temporary files, whose names start with a dot.
QStringList entries(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

} // namespace

JournalFolder::JournalFolder(const QString &stateFolder)
{
    if (stateFolder.isEmpty()) {
        m_errorText = texts::StateFolderUnavailable;
        return;
    }
    m_path = stateFolder + QStringLiteral("/recovery");
    if (!privateFolder(m_path, m_errorText))
        return;
    // O_EXCL makes the id unique: a name that already exists means another random id is tried. The
    // id is padded to 16 digits, 0xab becoming "00000000000000ab", because the name patterns above
    // accept exactly that length.
    for (int attempt = 0; attempt < 100 && m_lockFd < 0; ++attempt) {
        m_id = QString::number(QRandomGenerator::system()->generate64(), 16)
                   .rightJustified(16, QLatin1Char('0'));
        const QByteArray lock = encoded(filePath(m_id + QStringLiteral(".lock")));
        const int fd =
            ::open(lock.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0 && errno == EEXIST)
            continue;
        if (fd < 0 || ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            // The error text is built before unlink() and close(), which could overwrite errno.
            m_errorText = systemText(m_path, errno);
            if (fd >= 0) {
                ::unlink(lock.constData());
                ::close(fd);
            }
            return;
        }
        m_lockFd = fd;
    }
    // Reached without a lock only when every attempt met an existing name; other failures have
    // returned above.
    if (m_lockFd < 0)
        m_errorText = systemText(m_path, EEXIST);
}

JournalFolder::~JournalFolder()
{
    releaseOrphans();
    if (m_lockFd < 0)
        return;
    // The lock file stays while journals of this id remain. Closing the descriptor ends the flock,
    // and from then on another copy can take them as orphans.
    if (!ownsJournals(m_id))
        ::unlink(encoded(filePath(m_id + QStringLiteral(".lock"))).constData());
    ::close(m_lockFd);
}

QString JournalFolder::newJournalName()
{
    // The counter is raised first, so the names run from "<id>-1.journal" upwards.
    return m_id + QLatin1Char('-') + QString::number(++m_next) + QStringLiteral(".journal");
}

// Temporary and ".damaged" files do not count, so they do not keep a lock file in the folder.
bool JournalFolder::ownsJournals(const QString &id) const
{
    const QString prefix = id + QLatin1Char('-');
    const QStringList names = entries(m_path);
    return std::any_of(names.cbegin(), names.cend(), [&prefix](const QString &n) {
        return n.startsWith(prefix) && journalName().match(n).hasMatch();
    });
}

// Takes the lock of a program that owned journals here: its fd when that
// program is no longer running, -1 while it runs (or when its lock cannot be
// looked at, which counts the same: its files are left alone).
int JournalFolder::lockOwner(const QString &id)
{
    const QByteArray lock = encoded(filePath(id + QStringLiteral(".lock")));
    // O_CREAT lets the owner be locked even when its lock file is gone but its journals are still
    // there.
    const int fd = ::open(lock.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return -1;
    struct stat held, named;
    // LOCK_NB returns at once when the lock is held elsewhere. An flock belongs to the opened
    // file, not to its name, so device and inode are compared with what the name leads to now; a
    // lock on an unlinked file would keep nobody out.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::fstat(fd, &held) != 0 || !S_ISREG(held.st_mode) ||
        ::lstat(lock.constData(), &named) != 0 || named.st_ino != held.st_ino ||
        named.st_dev != held.st_dev) {
        // Running, or another copy finished with these files and removed the
        // lock file while we opened it.
        ::close(fd);
        return -1;
    }
    return fd;
}

// Goes over one listing twice: first to clear temporary files and take locks, then to read the
// journals of the owners held.
QList<JournalFolder::Found> JournalFolder::takeOrphans()
{
    QList<Found> found;
    if (!isOpen())
        return found;
    const QStringList names = entries(m_path);
    auto ownerHeld = [this](const QString &id) {
        if (id == m_id)
            return false;
        // Each lock is opened once and remembered. A second open of the same file would conflict
        // with our own flock and make the owner look as if it were running.
        if (!m_held.contains(id)) {
            const int fd = lockOwner(id);
            if (fd < 0)
                return false;
            m_held.insert(id, fd);
        }
        return true;
    };
    for (const QString &name : names) {
        const QRegularExpressionMatch temp = temporaryName().match(name);
        // The lock has to be held before the removal, as a running owner may still be writing this
        // file.
        if (temp.hasMatch() && ownerHeld(temp.captured(1)))
            ::unlink(encoded(filePath(name)).constData());
        // A lock of a program that ended with nothing to recover goes at release.
        const QRegularExpressionMatch lock = lockName().match(name);
        if (lock.hasMatch())
            ownerHeld(lock.captured(1));
    }
    for (const QString &name : names) {
        const QRegularExpressionMatch m = journalName().match(name);
        if (!m.hasMatch() || !ownerHeld(m.captured(1)))
            continue;
        Found f;
        f.fileName = name;
        // O_NONBLOCK keeps the open from hanging on a FIFO, and O_NOFOLLOW refuses a symbolic
        // link. A file that fails to open for a reason other than ENOENT is still returned, with
        // the result left at Damaged.
        const int fd = ::open(encoded(filePath(name)).constData(),
                              O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0 && errno == ENOENT)
            continue;
        struct stat st;
        QByteArray bytes;
        if (fd >= 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid()) {
            // A file we cannot hold is no journal of ours; it must not end the program.
            try {
                if (textfile::detail::readAll(fd, bytes) == 0)
                    f.result = parse(bytes, f.journal);
            } catch (const std::bad_alloc &) {
                f.result = ReadResult::Damaged;
            }
        }
        if (fd >= 0)
            ::close(fd);
        found.append(std::move(f));
    }
    // Being stable, the sort leaves journals with equal times in the order of their file names.
    std::stable_sort(found.begin(), found.end(), [](const Found &a, const Found &b) {
        return a.journal.header.changed < b.journal.header.changed;
    });
    return found;
}

// The new name carries our own id, so the journal stays covered by our lock after releaseOrphans()
// has let the old owner go.
QString JournalFolder::adopt(const QString &fileName, QString *error)
{
    const QString name = newJournalName();
    if (::rename(encoded(filePath(fileName)).constData(), encoded(filePath(name)).constData()) !=
        0) {
        if (error)
            *error = systemText(filePath(fileName), errno);
        return QString();
    }
    syncFolder();
    return name;
}

bool JournalFolder::discard(const QString &fileName, QString *error)
{
    // A file that is already gone counts as discarded.
    if (::unlink(encoded(filePath(fileName)).constData()) != 0 && errno != ENOENT) {
        if (error)
            *error = systemText(filePath(fileName), errno);
        return false;
    }
    syncFolder();
    return true;
}

// Returns a full path in both cases, while adopt() returns a bare file name.
QString JournalFolder::setAside(const QString &fileName)
{
    const QString aside = filePath(fileName + QStringLiteral(".damaged"));
    if (::rename(encoded(filePath(fileName)).constData(), encoded(aside).constData()) != 0)
        return filePath(fileName);
    syncFolder();
    return aside;
}

void JournalFolder::releaseOrphans()
{
    // An owner with journals neither adopted, discarded nor set aside keeps its lock file, and the
    // next takeOrphans() can find them again.
    for (auto it = m_held.cbegin(); it != m_held.cend(); ++it) {
        // Removed while still locked, so that no other copy takes a lock on a
        // file that is about to go.
        if (!ownsJournals(it.key()))
            ::unlink(encoded(filePath(it.key() + QStringLiteral(".lock"))).constData());
        ::close(it.value());
    }
    m_held.clear();
}

// Syncing the directory is what makes a rename or removal last through a power failure. Errors are
// not reported, since the change itself has already been made.
void JournalFolder::syncFolder() const
{
    const int fd = ::open(encoded(m_path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

} // namespace recovery
