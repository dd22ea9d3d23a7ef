// Records of saves in progress (contract in saverecords.h).
//
// A record is a small text file "save-<id>" in the records folder, written
// under a dot name and renamed into place once whole, and locked with flock
// for as long as its save runs. The kernel drops the lock when the process
// ends however it ends, which is what tells a cut-short save from a running
// one (of this program or of another copy of it).

#include "platform/saverecords.h"

#include "platform/posixio.h"
#include "platform/statefolder.h"

#include <QCryptographicHash>
#include <QFile>
#include <QRandomGenerator>
#include <QSet>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

namespace textfile::detail {

namespace {

const QByteArray kHeader = QByteArrayLiteral("kalto-save 1");
const QByteArray kRecordPrefix = QByteArrayLiteral("save-");
const QByteArray kNewPrefix = QByteArrayLiteral(".new-");
// A record being written lives for microseconds; an empty one this old was left by a kill.
constexpr time_t kAbandonedAfter = 60;

QList<QByteArray> namesIn(const QByteArray &folder)
{
    QList<QByteArray> names;
    DIR *dir = ::opendir(folder.constData());
    if (!dir)
        return names;
    while (const dirent *entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name != "." && name != "..")
            names.append(name);
    }
    ::closedir(dir);
    return names;
}

bool parse(const QByteArray &text, RecordInfo &info)
{
    const QList<QByteArray> lines = text.split('\n');
    if (lines.isEmpty() || lines.first() != kHeader)
        return false;
    bool kind = false;
    for (const QByteArray &line : lines.mid(1)) {
        const QList<QByteArray> f = line.split(' ');
        if (f.size() == 2 && f[0] == "kind") {
            kind = f[1] == "ordinary" || f[1] == "inplace";
            info.kind = f[1] == "inplace" ? SaveKind::InPlace : SaveKind::Ordinary;
        } else if (f.size() == 2 && f[0] == "target") {
            info.target = QByteArray::fromHex(f[1]);
        } else if (f.size() == 2 && f[0] == "aux") {
            info.aux = QByteArray::fromHex(f[1]);
        } else if (f.size() == 3 && (f[0] == "old" || f[0] == "new")) {
            bool ok = false;
            const qint64 size = f[1].toLongLong(&ok);
            if (!ok)
                return false;
            (f[0] == "old" ? info.oldSize : info.newSize) = size;
            (f[0] == "old" ? info.oldDigest : info.newDigest) = f[2];
        }
    }
    if (!kind || !info.target.startsWith('/') || !info.aux.startsWith('/'))
        return false;
    return info.kind == SaveKind::Ordinary ||
           (info.oldSize >= 0 && info.newSize >= 0 && !info.oldDigest.isEmpty() &&
            !info.newDigest.isEmpty());
}

// An open record locked by us, or fd < 0 when a running save holds it or it is gone.
struct Locked
{
    int fd = -1;
    bool busy = false; // a running save holds it
    RecordInfo info;
    bool valid = false;
};

Locked lockRecord(const QByteArray &path)
{
    Locked l;
    l.fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (l.fd < 0)
        return l;
    if (::flock(l.fd, LOCK_EX | LOCK_NB) != 0) {
        l.busy = errno == EWOULDBLOCK;
        // A running save's record is read all the same: it names a file in use.
        QByteArray text;
        if (l.busy && readAll(l.fd, text, 1 << 16) == 0)
            l.valid = parse(text, l.info);
        ::close(l.fd);
        l.fd = -1;
        return l;
    }
    QByteArray text;
    l.valid = readAll(l.fd, text, 1 << 16) == 0 && parse(text, l.info);
    l.info.path = path;
    return l;
}

void drop(Locked &l)
{
    ::unlink(l.info.path.constData());
    ::close(l.fd);
    l.fd = -1;
}

// A temporary file of an ordinary save: "." + name + ".kalto-" + letters and digits.
bool isTemporaryOf(const QByteArray &name, const QByteArray &base)
{
    const QByteArray stem = '.' + base + ".kalto-";
    if (!name.startsWith(stem) || name.size() == stem.size())
        return false;
    for (qsizetype i = stem.size(); i < name.size(); ++i) {
        const char c = name.at(i);
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z')))
            return false;
    }
    return true;
}

// A record that was still being written when its save was killed. Its writer
// locks it before writing a byte, so one that can be locked and holds bytes is
// abandoned; an empty one may be between its creation and its lock, unless old.
void removeIfAbandoned(const QByteArray &path)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return;
    struct stat st;
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &st) == 0 &&
        (st.st_size > 0 || ::time(nullptr) - st.st_mtime > kAbandonedAfter))
        ::unlink(path.constData());
    ::close(fd);
}

QByteArray absolute(const QByteArray &path)
{
    if (path.startsWith('/'))
        return path;
    char buffer[4096];
    if (!::getcwd(buffer, sizeof buffer))
        return path;
    return QByteArray(buffer) + '/' + path;
}

// The records in folder; records left half made by a kill are removed on the way.
QList<QByteArray> recordsIn(const QByteArray &folder)
{
    QList<QByteArray> records;
    for (const QByteArray &name : namesIn(folder)) {
        const QByteArray path = folder + '/' + name;
        if (name.startsWith(kNewPrefix))
            removeIfAbandoned(path);
        else if (name.startsWith(kRecordPrefix))
            records.append(path);
    }
    return records;
}

} // namespace

QByteArray recordsFolder(int &error)
{
    error = 0;
    const QString state = statefolder::path();
    if (state.isEmpty()) {
        error = -1;
        return QByteArray();
    }
    const QByteArray folder = QFile::encodeName(state) + "/saves";
    if (::mkdir(folder.constData(), 0700) != 0 && errno != EEXIST) {
        error = errno;
        return QByteArray();
    }
    struct stat st;
    if (::lstat(folder.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() ||
        (st.st_mode & 0077) != 0) {
        error = -1;
        return QByteArray();
    }
    return folder;
}

QByteArray digestOf(const QByteArray &bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex();
}

SaveRecord::~SaveRecord()
{
    finish();
}

int SaveRecord::begin(const QByteArray &folder, SaveKind kind, const QByteArray &target,
                      const QByteArray &aux, const QByteArray &oldBytes, const QByteArray &newBytes)
{
    const bool inPlace = kind == SaveKind::InPlace;
    QByteArray text = kHeader + "\nkind " + (inPlace ? "inplace" : "ordinary") + "\ntarget " +
                      absolute(target).toHex() + "\naux " + absolute(aux).toHex() + '\n';
    if (inPlace) {
        text += "old " + QByteArray::number(oldBytes.size()) + ' ' + digestOf(oldBytes) + '\n';
        text += "new " + QByteArray::number(newBytes.size()) + ' ' + digestOf(newBytes) + '\n';
    }
    const QByteArray id = QByteArray::number(QRandomGenerator::global()->generate64(), 36);
    const QByteArray writing = folder + '/' + kNewPrefix + id;
    const QByteArray path = folder + '/' + kRecordPrefix + id;
    const int fd = ::open(writing.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return errno;
    int error = ::flock(fd, LOCK_EX) != 0 ? errno : 0;
    if (error == 0)
        error = writeAll(fd, text.constData(), text.size());
    // The record of an in-place rewrite is what will point the next start to the
    // backup: it must be on the disk before the file is touched.
    if (error == 0 && inPlace && ::fdatasync(fd) != 0)
        error = errno;
    if (error == 0 && ::rename(writing.constData(), path.constData()) != 0)
        error = errno;
    if (error != 0) {
        ::unlink(writing.constData());
        ::close(fd);
        return error;
    }
    if (inPlace)
        syncFolder(folder);
    m_path = path;
    m_fd = fd;
    return 0;
}

void SaveRecord::finish()
{
    if (m_fd < 0)
        return;
    ::unlink(m_path.constData());
    ::close(m_fd);
    m_fd = -1;
}

void SaveRecord::keep()
{
    if (m_fd < 0)
        return;
    ::close(m_fd);
    m_fd = -1;
}

void removeOwnFile(const QByteArray &path)
{
    struct stat st;
    if (::lstat(path.constData(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid())
        ::unlink(path.constData());
}

QList<QByteArray> sweepBefore(const QByteArray &target)
{
    QList<QByteArray> obsolete;
    int error = 0;
    const QByteArray folder = recordsFolder(error);
    // Without the records nothing tells a stray file from one a running save is writing.
    if (folder.isEmpty())
        return obsolete;
    const QByteArray wanted = absolute(target);
    QList<QByteArray> inUse;
    for (const QByteArray &path : recordsIn(folder)) {
        Locked l = lockRecord(path);
        if (l.busy) {
            if (l.valid)
                inUse.append(l.info.aux);
            continue;
        }
        if (l.fd < 0)
            continue;
        if (l.valid && l.info.target == wanted && l.info.kind == SaveKind::Ordinary) {
            removeOwnFile(l.info.aux);
            drop(l);
            continue;
        }
        if (l.valid && l.info.target == wanted)
            obsolete.append(path);
        ::close(l.fd);
    }
    // Strays whose record is gone (a power cut, an older program) are looked for
    // once a run per file: reading a folder of many thousands of names is costly.
    static QSet<QByteArray> scanned;
    if (scanned.contains(wanted))
        return obsolete;
    scanned.insert(wanted);
    const QByteArray beside = folderOf(wanted);
    const QByteArray base = baseNameOf(wanted);
    const QByteArray stem = '.' + base + ".kalto-";
    QList<QByteArray> strays;
    if (DIR *dir = ::opendir(beside.constData())) {
        while (const dirent *entry = ::readdir(dir)) {
            if (std::strncmp(entry->d_name, stem.constData(), size_t(stem.size())) == 0 &&
                isTemporaryOf(QByteArray(entry->d_name), base))
                strays.append(beside + '/' + entry->d_name);
        }
        ::closedir(dir);
    }
    for (const QByteArray &path : std::as_const(strays))
        if (!inUse.contains(path))
            removeOwnFile(path);
    return obsolete;
}

QList<RecordInfo> unfinishedRecords(QByteArray &folder)
{
    QList<RecordInfo> found;
    int error = 0;
    folder = recordsFolder(error);
    if (folder.isEmpty())
        return found;
    for (const QByteArray &path : recordsIn(folder)) {
        Locked l = lockRecord(path);
        if (l.fd < 0)
            continue;
        if (!l.valid || l.info.kind == SaveKind::Ordinary) {
            if (l.valid)
                removeOwnFile(l.info.aux);
            drop(l);
            continue;
        }
        // An in-place rewrite: the backup matters only when it is whole and the
        // file holds neither the old nor the new text.
        auto readWhole = [](const QByteArray &file, QByteArray &bytes) {
            const int fd = ::open(file.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
            if (fd < 0)
                return false;
            struct stat st;
            const bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && readAll(fd, bytes) == 0;
            ::close(fd);
            return ok;
        };
        const RecordInfo &r = l.info;
        QByteArray backup, now;
        const bool backupWhole = readWhole(r.aux, backup) && backup.size() == r.oldSize &&
                                 digestOf(backup) == r.oldDigest;
        backup.clear();
        const bool fileWhole = readWhole(r.target, now) &&
                               ((now.size() == r.newSize && digestOf(now) == r.newDigest) ||
                                (now.size() == r.oldSize && digestOf(now) == r.oldDigest));
        if (!backupWhole || fileWhole) {
            removeOwnFile(r.aux);
            drop(l);
            continue;
        }
        found.append(r);
        ::close(l.fd);
    }
    return found;
}

} // namespace textfile::detail
