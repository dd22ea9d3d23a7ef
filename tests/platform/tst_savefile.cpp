// Saving for real: full disks, size limits, read-only mounts, injected faults,
// links, modes and owners. Whatever fails, the old file must be whole and no
// temporary or backup file may stay behind.

#include "platform/textfile.h"
#include "tests/platform/savecontent.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <cstring>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr qsizetype kOldSize = 1000;

QByteArray contentOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

void writeContent(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
}

QStringList entries(const QString &dir)
{
    QStringList names =
        QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    names.sort();
    return names;
}

struct stat lstatOf(const QString &path)
{
    struct stat st = {};
    ::lstat(QFile::encodeName(path).constData(), &st);
    return st;
}

QString systemText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// A small tmpfs of our own, unmounted when the test ends.
class Tmpfs
{
public:
    bool mount(const char *options)
    {
        if (::geteuid() != 0 || !m_dir.isValid())
            return false;
        m_mounted = ::mount("tmpfs", path8().constData(), "tmpfs", 0, options) == 0;
        return m_mounted;
    }
    bool remountReadOnly()
    {
        return ::mount("tmpfs", path8().constData(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr) == 0;
    }
    // Fills the file system to the last byte.
    void fill()
    {
        QFile filler(path() + QStringLiteral("/filler"));
        QVERIFY(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        const QByteArray block(4096, 'f');
        while (filler.write(block) == block.size()) {
        }
        while (filler.write("f", 1) == 1) {
        }
    }
    QString path() const { return m_dir.path(); }
    ~Tmpfs()
    {
        if (m_mounted)
            ::umount2(path8().constData(), MNT_DETACH);
    }

private:
    QByteArray path8() const { return QFile::encodeName(m_dir.path()); }
    QTemporaryDir m_dir;
    bool m_mounted = false;
};

#define SKIP_UNLESS_MOUNTED(fs, options)                                                           \
    if (!(fs).mount(options))                                                                      \
        QSKIP("needs root and the right to mount a tmpfs (CI runs as root)");

// Runs the helper: save <path> <size> <tag> [extra] with the given environment.
int runHelper(const QStringList &args, const QProcessEnvironment &env,
              const QString &shellPrefix = {})
{
    QProcess p;
    p.setProcessEnvironment(env);
    if (shellPrefix.isEmpty()) {
        p.start(QStringLiteral(SAVE_HELPER), args);
    } else {
        p.start(QStringLiteral("sh"),
                QStringList{QStringLiteral("-c"),
                            shellPrefix + QStringLiteral("; exec \"$0\" \"$@\""),
                            QStringLiteral(SAVE_HELPER)} +
                    args);
    }
    if (!p.waitForFinished(60000))
        return -100;
    qInfo("helper: %s", p.readAllStandardError().trimmed().constData());
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -p.exitCode();
}

QStringList saveArgs(const QString &path, qsizetype size, char tag)
{
    return {QStringLiteral("save"), path, QString::number(size), QString(QLatin1Char(tag))};
}

} // namespace

class TestSaveFile : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void savesNewAndExisting();
    void fullDisk_data();
    void fullDisk();
    void fileSizeLimit_data();
    void fileSizeLimit();
    void readOnlyMount();
    void readOnlyFileOfAnotherUser();
    void injectedFault_data();
    void injectedFault();
    void restoreFailureKeepsBackup();
    void symlinkTargetGetsBytes();
    void danglingLinkCreatesTarget();
    void linkLoopRefused();
    void modeKept_data();
    void modeKept();
    void hardLinkKept();
    void ownerKept();
    void readFileErrors();
};

void TestSaveFile::savesNewAndExisting()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.html"));
    QString error;
    QVERIFY(textfile::saveFile(path, "new", error));
    QCOMPARE(contentOf(path), QByteArray("new"));
    QVERIFY(textfile::saveFile(path, QByteArray(), error));
    QCOMPARE(contentOf(path), QByteArray());
    QVERIFY(!textfile::saveFile(dir.filePath(QStringLiteral("missing/a.html")), "x", error));
    QCOMPARE(error, systemText(ENOENT));
    QVERIFY(!textfile::saveFile(dir.path(), "x", error));
    QCOMPARE(error, systemText(EISDIR));
    QCOMPARE(entries(dir.path()), QStringList{QStringLiteral("a.html")});
}

void TestSaveFile::fullDisk_data()
{
    QTest::addColumn<qsizetype>("size");
    QTest::addColumn<bool>("fill");
    QTest::addColumn<bool>("hardLinked");
    for (qsizetype size : {qsizetype(1), qsizetype(3000), qsizetype(16383), qsizetype(16384),
                           qsizetype(16385), qsizetype(2000000)})
        QTest::addRow("%lld bytes onto a full disk", qlonglong(size)) << size << true << false;
    QTest::newRow("2 MB onto a 1 MiB disk") << qsizetype(2000000) << false << false;
    QTest::newRow("hard-linked, 3000 bytes onto a full disk") << qsizetype(3000) << true << true;
    QTest::newRow("hard-linked, 2 MB onto a 1 MiB disk") << qsizetype(2000000) << false << true;
}

void TestSaveFile::fullDisk()
{
    QFETCH(qsizetype, size);
    QFETCH(bool, fill);
    QFETCH(bool, hardLinked);
    Tmpfs fs;
    SKIP_UNLESS_MOUNTED(fs, "size=1m");
    const QString path = fs.path() + QStringLiteral("/doc.html");
    const QByteArray old = savedContent(kOldSize, 'o');
    writeContent(path, old);
    if (hardLinked)
        QVERIFY(::link(QFile::encodeName(path).constData(),
                       QFile::encodeName(fs.path() + QStringLiteral("/other")).constData()) == 0);
    if (fill)
        fs.fill();
    const QStringList before = entries(fs.path());

    QString error;
    QVERIFY(!textfile::saveFile(path, savedContent(size, 'n'), error));
    QCOMPARE(error, systemText(ENOSPC));
    QCOMPARE(contentOf(path), old);
    QCOMPARE(entries(fs.path()), before);
}

void TestSaveFile::fileSizeLimit_data()
{
    QTest::addColumn<QString>("disposition");
    QTest::newRow("SIGXFSZ ignored") << QStringLiteral("ignore-xfsz");
    QTest::newRow("SIGXFSZ default") << QStringLiteral("default-xfsz");
}

void TestSaveFile::fileSizeLimit()
{
    QFETCH(QString, disposition);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("doc.html"));
    const QByteArray old = savedContent(kOldSize, 'o');
    writeContent(path, old);
    const int rc =
        runHelper(saveArgs(path, 300000, 'n') << disposition,
                  QProcessEnvironment::systemEnvironment(), QStringLiteral("ulimit -f 100"));
    QCOMPARE(rc, 1); // refused, not killed
    QCOMPARE(contentOf(path), old);
    QCOMPARE(entries(dir.path()), QStringList{QStringLiteral("doc.html")});
    // Under the limit the same child saves.
    QCOMPARE(runHelper(saveArgs(path, 50000, 'n') << disposition,
                       QProcessEnvironment::systemEnvironment(), QStringLiteral("ulimit -f 100")),
             0);
    QCOMPARE(contentOf(path), savedContent(50000, 'n'));
}

void TestSaveFile::readOnlyMount()
{
    Tmpfs fs;
    SKIP_UNLESS_MOUNTED(fs, "size=1m");
    const QString path = fs.path() + QStringLiteral("/doc.html");
    const QByteArray old = savedContent(kOldSize, 'o');
    writeContent(path, old);
    if (!fs.remountReadOnly())
        QSKIP("the tmpfs could not be made read-only");
    QString error;
    QVERIFY(!textfile::saveFile(path, "new", error));
    QCOMPARE(error, systemText(EROFS));
    QVERIFY(!textfile::saveFile(fs.path() + QStringLiteral("/new.html"), "new", error));
    QCOMPARE(error, systemText(EROFS));
    QCOMPARE(contentOf(path), old);
    QCOMPARE(entries(fs.path()), QStringList{QStringLiteral("doc.html")});
}

// A read-only file in a folder its user may write: a rename would replace it.
void TestSaveFile::readOnlyFileOfAnotherUser()
{
    if (::geteuid() != 0 || QStandardPaths::findExecutable(QStringLiteral("setpriv")).isEmpty())
        QSKIP("needs root and setpriv to act as another user");
    QTemporaryDir dir;
    const QByteArray folder = QFile::encodeName(dir.path());
    QVERIFY(::chown(folder.constData(), 65534, 65534) == 0);
    const QString path = dir.filePath(QStringLiteral("doc.html"));
    const QByteArray old = savedContent(kOldSize, 'o');
    writeContent(path, old);
    QVERIFY(::chown(QFile::encodeName(path).constData(), 65534, 65534) == 0);
    QVERIFY(::chmod(QFile::encodeName(path).constData(), 0444) == 0);
    const int rc = runHelper(
        saveArgs(path, 3000, 'n'), QProcessEnvironment::systemEnvironment(),
        QStringLiteral("exec setpriv --reuid=65534 --regid=65534 --clear-groups \"$0\" \"$@\"; :"));
    QCOMPARE(rc, 1);
    QCOMPARE(contentOf(path), old);
    QCOMPARE(lstatOf(path).st_mode & 07777, mode_t(0444));
    QCOMPARE(entries(dir.path()), QStringList{QStringLiteral("doc.html")});
}

void TestSaveFile::injectedFault_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<bool>("hardLinked");
    QTest::addColumn<bool>("saved");
    // 2.5 MiB takes three writes of 1 MiB.
    QTest::newRow("write ENOSPC, 1st") << QStringLiteral("write:1:ENOSPC") << false << false;
    QTest::newRow("write ENOSPC, 2nd") << QStringLiteral("write:2:ENOSPC") << false << false;
    QTest::newRow("write ENOSPC, 3rd") << QStringLiteral("write:3:ENOSPC") << false << false;
    QTest::newRow("short write, rest written") << QStringLiteral("write:1:short") << false << true;
    QTest::newRow("fdatasync EIO") << QStringLiteral("fdatasync:1:EIO") << false << false;
    QTest::newRow("close EIO") << QStringLiteral("close:1:EIO") << false << false;
    QTest::newRow("rename EIO") << QStringLiteral("rename:1:EIO") << false << false;
    QTest::newRow("rename EXDEV") << QStringLiteral("rename:1:EXDEV") << false << false;
    // In place: writes 1-3 make the backup, 4-6 rewrite the file.
    QTest::newRow("in place, backup write EIO") << QStringLiteral("write:2:EIO") << true << false;
    QTest::newRow("in place, rewrite EIO") << QStringLiteral("write:5:EIO") << true << false;
    QTest::newRow("in place, backup fdatasync EIO")
        << QStringLiteral("fdatasync:1:EIO") << true << false;
    QTest::newRow("in place, rewrite fdatasync EIO")
        << QStringLiteral("fdatasync:2:EIO") << true << false;
    QTest::newRow("in place, rewrite close EIO") << QStringLiteral("close:4:EIO") << true << false;
    QTest::newRow("in place, short write") << QStringLiteral("write:4:short") << true << true;
}

void TestSaveFile::injectedFault()
{
    QFETCH(QString, fault);
    QFETCH(bool, hardLinked);
    QFETCH(bool, saved);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("doc.html"));
    const QString other = dir.filePath(QStringLiteral("other.html"));
    const qsizetype size = 5 << 19;
    const QByteArray old = savedContent(size + 7, 'o');
    writeContent(path, old);
    if (hardLinked)
        QVERIFY(::link(QFile::encodeName(path).constData(), QFile::encodeName(other).constData()) ==
                0);
    const QStringList before = entries(dir.path());

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(FAULT_SHIM));
    env.insert(QStringLiteral("KALTO_FAULT"), fault);
    env.insert(QStringLiteral("ASAN_OPTIONS"),
               QStringLiteral("detect_leaks=0:verify_asan_link_order=0"));
    QCOMPARE(runHelper(saveArgs(path, size, 'n'), env), saved ? 0 : 1);

    const QByteArray expected = saved ? savedContent(size, 'n') : old;
    QCOMPARE(contentOf(path), expected);
    if (hardLinked) {
        QCOMPARE(contentOf(other), expected);
        QCOMPARE(lstatOf(path).st_ino, lstatOf(other).st_ino);
    }
    QCOMPARE(entries(dir.path()), before);
}

// When even putting the old text back fails, the backup is all that is left of it.
void TestSaveFile::restoreFailureKeepsBackup()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("doc.html"));
    const QByteArray old = savedContent(kOldSize, 'o');
    writeContent(path, old);
    QVERIFY(::link(QFile::encodeName(path).constData(),
                   QFile::encodeName(dir.filePath(QStringLiteral("other.html"))).constData()) == 0);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(FAULT_SHIM));
    env.insert(QStringLiteral("KALTO_FAULT"), QStringLiteral("write:2:EIO,write:3:EIO"));
    env.insert(QStringLiteral("ASAN_OPTIONS"),
               QStringLiteral("detect_leaks=0:verify_asan_link_order=0"));
    QCOMPARE(runHelper(saveArgs(path, 3000, 'n'), env), 1);
    const QStringList names = entries(dir.path());
    QCOMPARE(names.size(), 3);
    const QString backup = dir.filePath(names.first()); // a dot name sorts first
    QVERIFY2(backup.contains(QStringLiteral("backup")), qPrintable(backup));
    QCOMPARE(contentOf(backup), old);
}

void TestSaveFile::symlinkTargetGetsBytes()
{
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("real/deep")));
    const QString target = dir.filePath(QStringLiteral("real/deep/doc.html"));
    writeContent(target, "old");
    ::chmod(QFile::encodeName(target).constData(), 0640);
    // A chain of relative links from another folder: first -> second -> real/deep/doc.html.
    const QString second = dir.filePath(QStringLiteral("real/second"));
    const QString first = dir.filePath(QStringLiteral("first"));
    QVERIFY(::symlink("deep/doc.html", QFile::encodeName(second).constData()) == 0);
    QVERIFY(::symlink("real/second", QFile::encodeName(first).constData()) == 0);

    QString error;
    QVERIFY2(textfile::saveFile(first, "new", error), qPrintable(error));
    QVERIFY(S_ISLNK(lstatOf(first).st_mode));
    QVERIFY(S_ISLNK(lstatOf(second).st_mode));
    QCOMPARE(contentOf(target), QByteArray("new"));
    QCOMPARE(lstatOf(target).st_mode & 07777, mode_t(0640));
    QCOMPARE(entries(dir.filePath(QStringLiteral("real/deep"))),
             QStringList{QStringLiteral("doc.html")});
    QCOMPARE(entries(dir.path()), (QStringList{QStringLiteral("first"), QStringLiteral("real")}));
}

void TestSaveFile::danglingLinkCreatesTarget()
{
    QTemporaryDir dir;
    const QString link = dir.filePath(QStringLiteral("link.html"));
    QVERIFY(::symlink("made.html", QFile::encodeName(link).constData()) == 0);
    QString error;
    QVERIFY2(textfile::saveFile(link, "new", error), qPrintable(error));
    QVERIFY(S_ISLNK(lstatOf(link).st_mode));
    QCOMPARE(contentOf(dir.filePath(QStringLiteral("made.html"))), QByteArray("new"));
}

void TestSaveFile::linkLoopRefused()
{
    QTemporaryDir dir;
    const QString a = dir.filePath(QStringLiteral("a")), b = dir.filePath(QStringLiteral("b"));
    QVERIFY(::symlink("b", QFile::encodeName(a).constData()) == 0);
    QVERIFY(::symlink("a", QFile::encodeName(b).constData()) == 0);
    QString error;
    QVERIFY(!textfile::saveFile(a, "new", error));
    QCOMPARE(error, systemText(ELOOP));
    QVERIFY(S_ISLNK(lstatOf(a).st_mode) && S_ISLNK(lstatOf(b).st_mode));
    QCOMPARE(entries(dir.path()), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
}

void TestSaveFile::modeKept_data()
{
    QTest::addColumn<int>("mode");
    QTest::newRow("0600") << 0600;
    QTest::newRow("0640") << 0640;
    QTest::newRow("0755") << 0755;
    if (::geteuid() == 0)
        QTest::newRow("0444, saved by root") << 0444;
}

void TestSaveFile::modeKept()
{
    QFETCH(int, mode);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("doc.html"));
    writeContent(path, "old");
    QVERIFY(::chmod(QFile::encodeName(path).constData(), mode_t(mode)) == 0);
    QString error;
    QVERIFY2(textfile::saveFile(path, "new", error), qPrintable(error));
    QCOMPARE(contentOf(path), QByteArray("new"));
    QCOMPARE(int(lstatOf(path).st_mode & 07777), mode);
}

void TestSaveFile::hardLinkKept()
{
    QTemporaryDir dir;
    const QString a = dir.filePath(QStringLiteral("a.html")),
                  b = dir.filePath(QStringLiteral("b.html"));
    writeContent(a, savedContent(kOldSize, 'o'));
    QVERIFY(::link(QFile::encodeName(a).constData(), QFile::encodeName(b).constData()) == 0);
    const ino_t inode = lstatOf(a).st_ino;
    QString error;
    QVERIFY2(textfile::saveFile(a, "new text", error), qPrintable(error));
    QCOMPARE(contentOf(a), QByteArray("new text"));
    QCOMPARE(contentOf(b), QByteArray("new text"));
    QCOMPARE(lstatOf(a).st_ino, inode);
    QCOMPARE(lstatOf(a).st_nlink, nlink_t(2));
    QCOMPARE(entries(dir.path()),
             (QStringList{QStringLiteral("a.html"), QStringLiteral("b.html")}));
}

void TestSaveFile::ownerKept()
{
    if (::geteuid() != 0)
        QSKIP("only root can give a file to another user (CI runs as root)");
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("doc.html"));
    writeContent(path, "old");
    QVERIFY(::chown(QFile::encodeName(path).constData(), 65534, 65534) == 0);
    QVERIFY(::chmod(QFile::encodeName(path).constData(), 0640) == 0);
    QString error;
    QVERIFY2(textfile::saveFile(path, "new", error), qPrintable(error));
    QCOMPARE(contentOf(path), QByteArray("new"));
    const struct stat st = lstatOf(path);
    QCOMPARE(st.st_uid, uid_t(65534));
    QCOMPARE(st.st_gid, gid_t(65534));
    QCOMPARE(st.st_mode & 07777, mode_t(0640));
    QCOMPARE(entries(dir.path()), QStringList{QStringLiteral("doc.html")});
}

void TestSaveFile::readFileErrors()
{
    QTemporaryDir dir;
    QByteArray bytes = "kept";
    QString error;
    QVERIFY(!textfile::readFile(dir.filePath(QStringLiteral("missing")), bytes, error));
    QCOMPARE(error, systemText(ENOENT));
    QVERIFY(!textfile::readFile(dir.path(), bytes, error));
    QCOMPARE(error, systemText(EISDIR));
    QCOMPARE(bytes, QByteArray("kept"));

    const QString path = dir.filePath(QStringLiteral("secret"));
    writeContent(path, "x");
    QVERIFY(::chmod(QFile::encodeName(path).constData(), 0600) == 0);
    QVERIFY(textfile::readFile(path, bytes, error));
    QCOMPARE(bytes, QByteArray("x"));
    if (::geteuid() != 0) {
        QVERIFY(::chmod(QFile::encodeName(path).constData(), 0) == 0);
        QVERIFY(!textfile::readFile(path, bytes, error));
        QCOMPARE(error, systemText(EACCES));
    } else if (!QStandardPaths::findExecutable(QStringLiteral("setpriv")).isEmpty()) {
        // Root reads anything: ask as another user.
        QVERIFY(::chmod(QFile::encodeName(dir.path()).constData(), 0755) == 0);
        QCOMPARE(
            runHelper(
                {QStringLiteral("read"), path}, QProcessEnvironment::systemEnvironment(),
                QStringLiteral(
                    "exec setpriv --reuid=65534 --regid=65534 --clear-groups \"$0\" \"$@\"; :")),
            1);
    }
}

QTEST_GUILESS_MAIN(TestSaveFile)
#include "tst_savefile.moc"
