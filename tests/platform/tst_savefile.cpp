// Saving for real: full disks, size limits, read-only mounts, injected faults,
// links, modes and owners. Whatever fails, the old file must be whole and no
// temporary or backup file may stay behind.

#include "platform/textfile.h"
#include "tests/platform/savecontent.h"
#include "tests/support/files.h"
#include "tests/support/random.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <memory>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

// Small enough to leave most of a 1 MiB file system free, and to be backed up with a single write.
constexpr qsizetype kOldSize = 1000;

// Hidden entries are listed because temporary and backup files have names starting with a dot;
// System adds dangling links and pipes. The sort gives a fixed order, with dot names ahead of
// letters, which restoreFailureKeepsBackup() relies on.
QStringList entries(const QString &dir)
{
    QStringList names =
        QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    names.sort();
    return names;
}

// Looks at the name itself and does not follow a link, so a test can tell a kept link from a file
// that replaced it. When the name is missing, the zeroed structure comes back and no S_IS... check
// holds.
struct stat lstatOf(const QString &path)
{
    struct stat st = {};
    ::lstat(QFile::encodeName(path).constData(), &st);
    return st;
}

// Expected messages come from the program's own table, so these tests check which error is
// reported; reasonsInCzech() pins the wording.
QString systemText(int error)
{
    return textfile::reasonText(error);
}

// A small tmpfs of our own, unmounted when the test ends.
class Tmpfs
{
public:
    // Returns false without root, without a usable folder or when the mount is refused.
    // SKIP_UNLESS_MOUNTED turns each of these into a skipped test, not a failed one.
    bool mount(const char *options)
    {
        if (::geteuid() != 0 || !m_dir.isValid())
            return false;
        // Remembered so that the destructor unmounts only what was really mounted here.
        m_mounted = ::mount("tmpfs", path8().constData(), "tmpfs", 0, options) == 0;
        return m_mounted;
    }
    bool remountReadOnly()
    {
        // MS_REMOUNT changes the flags of the mount already at this path, so the files written
        // before stay visible.
        return ::mount("tmpfs", path8().constData(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr) == 0;
    }
    // Fills the file system to the last byte.
    void fill()
    {
        QFile filler(path() + QStringLiteral("/filler"));
        // Unbuffered, so that each write reaches the file system at once and a short result shows
        // that it is full.
        QVERIFY(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        const QByteArray block(4096, 'f');
        // Whole blocks first, for speed; once one does not fit, single bytes use up what is left.
        // The filler file stays, so a list of the folder's entries has to be taken after this
        // call.
        while (filler.write(block) == block.size()) {
        }
        while (filler.write("f", 1) == 1) {
        }
    }
    QString path() const { return m_dir.path(); }
    ~Tmpfs()
    {
        // Runs before m_dir is destroyed, so the temporary folder is removed as a plain empty
        // folder. MNT_DETACH takes the mount out of the tree even while something still has a file
        // open on it.
        if (m_mounted)
            ::umount2(path8().constData(), MNT_DETACH);
    }

private:
    QByteArray path8() const { return QFile::encodeName(m_dir.path()); }
    QTemporaryDir m_dir;
    bool m_mounted = false;
};

// A macro, because QSKIP returns from the function it stands in, and that must be the test itself.
// The file system has to be declared before it in the same scope.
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
        // The helper's path arrives in the script as $0 and its arguments as "$@", so no quoting
        // of paths is needed. The prefix, such as "ulimit -f 100", acts on the shell, and exec
        // then turns that same process into the helper, so its exit code or signal reaches us
        // directly.
        p.start(QStringLiteral("sh"),
                QStringList{QStringLiteral("-c"),
                            shellPrefix + QStringLiteral("; exec \"$0\" \"$@\""),
                            QStringLiteral(SAVE_HELPER)} +
                    args);
    }
    // Not started, or still running after 60 s. The value cannot be confused with an exit code or
    // with a negated signal number.
    if (!p.waitForFinished(60000))
        return -100;
    qInfo("helper: %s", p.readAllStandardError().trimmed().constData());
    // After a crash QProcess on Unix gives the signal's number as the exit code. It is negated
    // here, so a helper ended by SIGKILL returns -9 and an ordinary refusal returns 1.
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -p.exitCode();
}

// The size and the tag are all the helper is told about the content; the tests compare the result
// with savedContent() for the same pair.
QStringList saveArgs(const QString &path, qsizetype size, char tag)
{
    return {QStringLiteral("save"), path, QString::number(size), QString(QLatin1Char(tag))};
}

// The environment of a helper whose calls the fault shim counts (and fails).
QProcessEnvironment shimEnvironment(const QString &fault)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(FAULT_SHIM));
    env.insert(QStringLiteral("KALTO_FAULT"), fault);
    // A library preloaded ahead of the AddressSanitizer runtime makes a sanitized helper refuse to
    // start unless the link order check is off. Leak reports are off because they would change the
    // exit code that the tests read.
    env.insert(QStringLiteral("ASAN_OPTIONS"),
               QStringLiteral("detect_leaks=0:verify_asan_link_order=0"));
    return env;
}

// A prefix for runHelper(), which appends "; exec ..." to it. The first exec already replaces the
// shell, so that part is not reached; the ":" only keeps the joined script valid, as two
// semicolons with nothing between them would be a syntax error.
const char *const kAsNobody =
    "exec setpriv --reuid=65534 --regid=65534 --clear-groups \"$0\" \"$@\"; :";

// Changing the user needs root, and the setpriv tool does the change for the helper process.
bool canActAsAnotherUser()
{
    return ::geteuid() == 0 && !QStandardPaths::findExecutable(QStringLiteral("setpriv")).isEmpty();
}

QString recordsFolder()
{
    // Read from the environment on every call, because init() points the variable at a new folder
    // for each test.
    return qEnvironmentVariable("XDG_STATE_HOME") + QStringLiteral("/kalto/saves");
}

// The records of saves in the state folder of this test, and what else is there.
QStringList records()
{
    return QDir(recordsFolder()).entryList(QDir::Files | QDir::Hidden);
}

// The records but those a kill left empty between their creation and their
// lock: a running save's record looks the same for that moment, so they stay
// for a while on purpose.
QStringList recordsButEmptyOnes()
{
    QStringList names;
    for (const QFileInfo &record :
         QDir(recordsFolder()).entryInfoList(QDir::Files | QDir::Hidden, QDir::Name)) {
        // Left out only when both hold: the name starts with ".new-" and the file is empty. A
        // ".new-" file with content, or an empty one under another name, is still reported.
        if (!record.fileName().startsWith(QStringLiteral(".new-")) || record.size() > 0)
            names.append(record.fileName());
    }
    return names;
}

// Runs a command; false when it could not run or failed.
bool run(const QString &program, const QStringList &args, QByteArray *output = nullptr)
{
    // Fails on a missing program, a run over 10 s, a crash or a nonzero exit code. The output is
    // filled in only on success, so the caller's array stays as it was otherwise.
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(10000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return false;
    if (output)
        *output = p.readAllStandardOutput();
    return true;
}

} // namespace

class TestSaveFile : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_state;

private Q_SLOTS:
    // Each test gets an empty state folder of its own; helpers inherit it.
    void init()
    {
        // Assigning the new folder deletes that of the test before, with any record left in it.
        // QTemporaryDir makes folders for their owner alone, so the mode is widened to let a
        // helper running as another user pass through.
        m_state = std::make_unique<QTemporaryDir>();
        ::chmod(QFile::encodeName(m_state->path()).constData(), 0755);
        // Set in this process, so that both textfile calls made here and helpers started from a
        // copy of the environment use the same folder. That is how a test finds the records of a
        // helper that was killed.
        qputenv("XDG_STATE_HOME", QFile::encodeName(m_state->path()));
    }
    void savesNewAndExisting();
    void producedBytes_data();
    void producedBytes();
    void reasonsInCzech_data();
    void reasonsInCzech();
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
    void readOnlyForRootToo_data();
    void readOnlyForRootToo();
    void notAnOrdinaryFile();
    void hardLinkKept();
    void ownerKept();
    void aclAndAttributesKept_data();
    void aclAndAttributesKept();
    void writableFileInFolderThatRefuses();
    void killedInPlaceSave_data();
    void killedInPlaceSave();
    void killedAtRandomInPlace();
    void strayTemporaryFileRemoved_data();
    void strayTemporaryFileRemoved();
    void readFileErrors();
    void readFileRefusesWhatItCannotHold();
};

void TestSaveFile::savesNewAndExisting()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.html"));
    QString error;
    QVERIFY(textfile::saveFile(path, "new", error));
    QCOMPARE(readBytes(path), QByteArray("new"));
    // Empty content is a proper save: the file must end up with no bytes, neither refused nor left
    // with "new".
    QVERIFY(textfile::saveFile(path, QByteArray(), error));
    QCOMPARE(readBytes(path), QByteArray());
    QVERIFY(!textfile::saveFile(dir.filePath(QStringLiteral("missing/a.html")), "x", error));
    QCOMPARE(error, systemText(ENOENT));
    QVERIFY(!textfile::saveFile(dir.path(), "x", error));
    QCOMPARE(error, systemText(EISDIR));
    // The two refused saves must leave nothing behind, so the one good file is the only entry.
    QCOMPARE(entries(dir.path()), QStringList{QStringLiteral("a.html")});
}

// Bytes made while they are written: a producer that stops leaves the file
// as it was, on the rename route and on the in-place route alike.
void TestSaveFile::producedBytes_data()
{
    // A second hard link is what selects the in-place route: renaming a new file over one name
    // would part it from the other.
    QTest::addColumn<bool>("hardLink");
    QTest::addColumn<bool>("fails");
    QTest::newRow("renamed") << false << false;
    QTest::newRow("renamed, producer stops") << false << true;
    QTest::newRow("in place") << true << false;
    QTest::newRow("in place, producer stops") << true << true;
}

void TestSaveFile::producedBytes()
{
    QFETCH(bool, hardLink);
    QFETCH(bool, fails);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.html"));
    QString error;
    QVERIFY(textfile::saveFile(path, "old", error));
    if (hardLink)
        QVERIFY(::link(QFile::encodeName(path).constData(),
                       QFile::encodeName(dir.filePath(QStringLiteral("b.html"))).constData()) == 0);
    // Taken after the link is made, so it includes b.html where there is one; anything beyond this
    // list at the end is a leftover.
    const QStringList before = entries(dir.path());
    int calls = 0;
    // Hands over "abc" before it gives up, so a route that wrote straight into the file with no
    // way back would be caught with "abc" in it. A false from the sink is passed on as the
    // producer's own failure.
    const textfile::ByteProducer produce = [&](const textfile::ByteSink &sink, QString &problem) {
        ++calls;
        if (!sink("abc"))
            return false;
        if (fails) {
            problem = QStringLiteral("Znak nelze uložit.");
            return false;
        }
        return sink("def");
    };
    QCOMPARE(textfile::saveFile(path, produce, error), !fails);
    // On either route the producer may run only once; running it again for a second pass would
    // show up here.
    QCOMPARE(calls, 1);
    QCOMPARE(readBytes(path), fails ? QByteArray("old") : QByteArray("abcdef"));
    if (fails)
        QCOMPARE(error, QStringLiteral("Znak nelze uložit."));
    QCOMPARE(entries(dir.path()), before);
}

void TestSaveFile::reasonsInCzech_data()
{
    QTest::addColumn<int>("error");
    QTest::addColumn<QString>("text");
    QTest::newRow("no space") << ENOSPC << QString::fromUtf8("Na disku není dost místa.");
    QTest::newRow("quota") << EDQUOT << QString::fromUtf8("Byla překročena disková kvóta.");
    QTest::newRow("read-only") << EROFS
                               << QString::fromUtf8("Systém souborů je připojen jen pro čtení.");
    QTest::newRow("permission") << EACCES << QString::fromUtf8("Přístup odepřen.");
    // EPERM and EACCES share one text, since to the user both mean that access was refused.
    QTest::newRow("operation") << EPERM << QString::fromUtf8("Přístup odepřen.");
    QTest::newRow("a folder") << EISDIR << QString::fromUtf8("Je to složka, ne soubor.");
    QTest::newRow("not a folder") << ENOTDIR << QString::fromUtf8("Část cesty není složka.");
    QTest::newRow("too big") << EFBIG << QString::fromUtf8("Soubor je příliš velký.");
    QTest::newRow("I/O") << EIO
                         << QString::fromUtf8("Chyba vstupu a výstupu: zařízení nebo disk selhal.");
    QTest::newRow("missing") << ENOENT << QString::fromUtf8("Soubor nebo složka neexistuje.");
    QTest::newRow("loop")
        << ELOOP
        << QString::fromUtf8("Příliš mnoho symbolických odkazů za sebou (odkazy tvoří smyčku).");
    QTest::newRow("long name") << ENAMETOOLONG
                               << QString::fromUtf8("Název souboru nebo cesta je příliš dlouhá.");
    // Stands for errors without a text of their own: a fixed Czech beginning, then the system's
    // description. It is built with qt_error_string() so that the row holds in any locale.
    QTest::newRow("anything else")
        << ETXTBSY << QString::fromUtf8("Chyba systému: ") + qt_error_string(ETXTBSY);
}

void TestSaveFile::reasonsInCzech()
{
    QFETCH(int, error);
    QFETCH(QString, text);
    QCOMPARE(textfile::reasonText(error), text);
}

void TestSaveFile::fullDisk_data()
{
    QTest::addColumn<qsizetype>("size");
    QTest::addColumn<bool>("fill");
    QTest::addColumn<bool>("hardLinked");
    // One byte is the smallest save that can run out of room, and 16383, 16384 and 16385 sit just
    // below, at and just above 16 KiB, so an error that appears only when buffered bytes are
    // flushed is met too.
    for (qsizetype size : {qsizetype(1), qsizetype(3000), qsizetype(16383), qsizetype(16384),
                           qsizetype(16385), qsizetype(2000000)})
        QTest::addRow("%lld bytes onto a full disk", qlonglong(size)) << size << true << false;
    // Nothing fills the disk here: part of the 2,000,000 bytes fits into 1,048,576, so the save
    // fails in the middle of writing and has to clear away what it wrote.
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
    writeBytes(path, old);
    if (hardLinked)
        QVERIFY(::link(QFile::encodeName(path).constData(),
                       QFile::encodeName(fs.path() + QStringLiteral("/other")).constData()) == 0);
    if (fill)
        fs.fill();
    // Listed after the filler and the link are in place, so both belong to the expected entries.
    const QStringList before = entries(fs.path());

    QString error;
    // The old file must come through on either route. For the linked rows this means that the text
    // is not cut before there is a complete backup.
    QVERIFY(!textfile::saveFile(path, savedContent(size, 'n'), error));
    QCOMPARE(error, systemText(ENOSPC));
    QCOMPARE(readBytes(path), old);
    QCOMPARE(entries(fs.path()), before);
}

void TestSaveFile::fileSizeLimit_data()
{
    // How the helper treats SIGXFSZ, the signal sent when a write goes past the file size limit.
    // Its default action ends the process, so the second row shows that the save itself copes with
    // it.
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
    writeBytes(path, old);
    // POSIX counts ulimit -f in blocks of 512 bytes, so 100 blocks are 51,200 bytes: the 300,000
    // bytes are refused, while the 50,000 further down fit.
    const int rc =
        runHelper(saveArgs(path, 300000, 'n') << disposition,
                  QProcessEnvironment::systemEnvironment(), QStringLiteral("ulimit -f 100"));
    QCOMPARE(rc, 1); // refused, not killed
    QCOMPARE(readBytes(path), old);
    QCOMPARE(entries(dir.path()), QStringList{QStringLiteral("doc.html")});
    // Under the limit the same child saves.
    QCOMPARE(runHelper(saveArgs(path, 50000, 'n') << disposition,
                       QProcessEnvironment::systemEnvironment(), QStringLiteral("ulimit -f 100")),
             0);
    QCOMPARE(readBytes(path), savedContent(50000, 'n'));
}

void TestSaveFile::readOnlyMount()
{
    Tmpfs fs;
    SKIP_UNLESS_MOUNTED(fs, "size=1m");
    const QString path = fs.path() + QStringLiteral("/doc.html");
    const QByteArray old = savedContent(kOldSize, 'o');
    writeBytes(path, old);
    // The old file is written first, while the mount still takes writes; the remount then applies
    // to that same file system.
    if (!fs.remountReadOnly())
        QSKIP("the tmpfs could not be made read-only");
    QString error;
    QVERIFY(!textfile::saveFile(path, "new", error));
    QCOMPARE(error, systemText(EROFS));
    // A name that does not exist yet must give the same reason as an existing file.
    QVERIFY(!textfile::saveFile(fs.path() + QStringLiteral("/new.html"), "new", error));
    QCOMPARE(error, systemText(EROFS));
    QCOMPARE(readBytes(path), old);
    QCOMPARE(entries(fs.path()), QStringList{QStringLiteral("doc.html")});
}

// A read-only file in a folder its user may write: a rename would replace it.
void TestSaveFile::readOnlyFileOfAnotherUser()
{
    // Root passes permission checks, so the save has to run as a user for whom they count.
    if (::geteuid() != 0 || QStandardPaths::findExecutable(QStringLiteral("setpriv")).isEmpty())
        QSKIP("needs root and setpriv to act as another user");
    QTemporaryDir dir;
    const QByteArray folder = QFile::encodeName(dir.path());
    // The folder is given to the user who saves, so making a temporary file and renaming it would
    // both be allowed. Only the file's own mode 0444 stands against the save.
    QVERIFY(::chown(folder.constData(), 65534, 65534) == 0);
    const QString path = dir.filePath(QStringLiteral("doc.html"));
    const QByteArray old = savedContent(kOldSize, 'o');
    writeBytes(path, old);
    QVERIFY(::chown(QFile::encodeName(path).constData(), 65534, 65534) == 0);
    QVERIFY(::chmod(QFile::encodeName(path).constData(), 0444) == 0);
    const int rc = runHelper(
        saveArgs(path, 3000, 'n'), QProcessEnvironment::systemEnvironment(),
        QStringLiteral("exec setpriv --reuid=65534 --regid=65534 --clear-groups \"$0\" \"$@\"; :"));
    QCOMPARE(rc, 1);
    QCOMPARE(readBytes(path), old);
    // Shows that the file was not made writable for the save and left that way.
    QCOMPARE(lstatOf(path).st_mode & 07777, mode_t(0444));
    QCOMPARE(entries(dir.path()), QStringList{QStringLiteral("doc.html")});
}

void TestSaveFile::injectedFault_data()
{
    // A fault reads call:which:outcome, so "write:2:ENOSPC" makes the second write fail for lack
    // of space. "saved" is what the helper reports and "fileHolds" what is on disk; the two can
    // differ, as in the row for the folder's fsync.
    QTest::addColumn<QString>("fault");
    QTest::addColumn<bool>("hardLinked");
    QTest::addColumn<bool>("saved");
    QTest::addColumn<char>("fileHolds"); // 'o' old, 'n' new
    // 2.5 MiB takes three writes of 1 MiB.
    QTest::newRow("write ENOSPC, 1st") << QStringLiteral("write:1:ENOSPC") << false << false << 'o';
    QTest::newRow("write ENOSPC, 2nd") << QStringLiteral("write:2:ENOSPC") << false << false << 'o';
    QTest::newRow("write ENOSPC, 3rd") << QStringLiteral("write:3:ENOSPC") << false << false << 'o';
    // A write that takes only part of its bytes is no error: the rest must follow, and the save
    // succeeds.
    QTest::newRow("short write, rest written")
        << QStringLiteral("write:1:short") << false << true << 'n';
    // Bytes that did not reach the disk must not replace the old file, so the rename may not
    // happen after this.
    QTest::newRow("fdatasync EIO") << QStringLiteral("fdatasync:1:EIO") << false << false << 'o';
    QTest::newRow("close EIO") << QStringLiteral("close:1:EIO") << false << false << 'o';
    QTest::newRow("rename EIO") << QStringLiteral("rename:1:EIO") << false << false << 'o';
    // The new name is in the folder but not yet on the disk: after a power cut
    // the old file may be back, so the save must not be taken as done.
    QTest::newRow("folder fsync EIO") << QStringLiteral("fsync:1:EIO") << false << false << 'n';
    // A rename refused as crossing file systems is treated as a failure like the others: the old
    // file stays, and no other way of writing takes over.
    QTest::newRow("rename EXDEV") << QStringLiteral("rename:1:EXDEV") << false << false << 'o';
    // In place: writes 1-3 make the backup, 4-6 rewrite the file.
    QTest::newRow("in place, backup write EIO")
        << QStringLiteral("write:2:EIO") << true << false << 'o';
    // Expects a refusal with the old text still there. The backup therefore has to be checked
    // before the file is touched; a restore from a wrong backup would not bring the old text back.
    QTest::newRow("in place, backup written wrong")
        << QStringLiteral("write:2:LIE") << true << false << 'o';
    QTest::newRow("in place, backup's folder fsync EIO")
        << QStringLiteral("fsync:1:EIO") << true << false << 'o';
    // The fifth write is the second of the rewrite. By then the file has been cut and holds new
    // bytes, so the old text can only come from the backup.
    QTest::newRow("in place, rewrite EIO") << QStringLiteral("write:5:EIO") << true << false << 'o';
    QTest::newRow("in place, backup fdatasync EIO")
        << QStringLiteral("fdatasync:1:EIO") << true << false << 'o';
    // The first fdatasync belongs to the backup and the second to the rewritten file. A failure of
    // the second leaves the new bytes in doubt, so the old ones are put back.
    QTest::newRow("in place, rewrite fdatasync EIO")
        << QStringLiteral("fdatasync:2:EIO") << true << false << 'o';
    QTest::newRow("in place, rewrite close EIO")
        << QStringLiteral("close:4:EIO") << true << false << 'o';
    QTest::newRow("in place, short write")
        << QStringLiteral("write:4:short") << true << true << 'n';
}

void TestSaveFile::injectedFault()
{
    QFETCH(QString, fault);
    QFETCH(bool, hardLinked);
    QFETCH(bool, saved);
    QFETCH(char, fileHolds);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("doc.html"));
    const QString other = dir.filePath(QStringLiteral("other.html"));
    // 5 << 19 is 2,621,440 bytes, or 2.5 MiB: two writes of 1 MiB and one of half that. The old
    // content is 7 bytes longer and also needs three; a rewrite that forgot to shorten the file
    // would leave those 7 bytes at its end.
    const qsizetype size = 5 << 19;
    const QByteArray old = savedContent(size + 7, 'o');
    writeBytes(path, old);
    if (hardLinked)
        QVERIFY(::link(QFile::encodeName(path).constData(), QFile::encodeName(other).constData()) ==
                0);
    // Compared again at the end, so a temporary or backup file left by any of the faults fails the
    // row.
    const QStringList before = entries(dir.path());

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(FAULT_SHIM));
    env.insert(QStringLiteral("KALTO_FAULT"), fault);
    env.insert(QStringLiteral("ASAN_OPTIONS"),
               QStringLiteral("detect_leaks=0:verify_asan_link_order=0"));
    QCOMPARE(runHelper(saveArgs(path, size, 'n'), env), saved ? 0 : 1);

    const QByteArray expected = fileHolds == 'n' ? savedContent(size, 'n') : old;
    QCOMPARE(readBytes(path), expected);
    // Both names must still lead to one file: equal content alone could also come from two
    // separate copies.
    if (hardLinked) {
        QCOMPARE(readBytes(other), expected);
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
    writeBytes(path, old);
    QVERIFY(::link(QFile::encodeName(path).constData(),
                   QFile::encodeName(dir.filePath(QStringLiteral("other.html"))).constData()) == 0);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(FAULT_SHIM));
    // The old 1000 bytes need one write for the backup, and the 3000 new bytes one for the
    // rewrite. So write 2 is the rewrite, and write 3 is the attempt to put the old text back.
    env.insert(QStringLiteral("KALTO_FAULT"), QStringLiteral("write:2:EIO,write:3:EIO"));
    env.insert(QStringLiteral("ASAN_OPTIONS"),
               QStringLiteral("detect_leaks=0:verify_asan_link_order=0"));
    QCOMPARE(runHelper(saveArgs(path, 3000, 'n'), env), 1);
    const QStringList names = entries(dir.path());
    // The two names of the file and the backup, which this time must not be removed.
    QCOMPARE(names.size(), 3);
    const QString backup = dir.filePath(names.first()); // a dot name sorts first
    QVERIFY2(backup.contains(QStringLiteral("backup")), qPrintable(backup));
    QCOMPARE(readBytes(backup), old);
    // Its record stays too: the next start offers it back.
    const QList<textfile::InterruptedSave> saves = textfile::interruptedSaves();
    // Works across processes: the helper left its record in the state folder it inherited from
    // this test, and the call here reads that folder.
    QCOMPARE(saves.size(), 1);
    QCOMPARE(saves.first().backup, backup);
    QString error;
    // Restoring also uses up the backup: the folder must be back to its two names afterwards.
    QVERIFY2(textfile::restoreInterruptedSave(saves.first(), error), qPrintable(error));
    QCOMPARE(readBytes(path), old);
    QCOMPARE(entries(dir.path()),
             (QStringList{QStringLiteral("doc.html"), QStringLiteral("other.html")}));
}

void TestSaveFile::symlinkTargetGetsBytes()
{
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("real/deep")));
    const QString target = dir.filePath(QStringLiteral("real/deep/doc.html"));
    writeBytes(target, "old");
    ::chmod(QFile::encodeName(target).constData(), 0640);
    // A chain of relative links from another folder: first -> second -> real/deep/doc.html.
    const QString second = dir.filePath(QStringLiteral("real/second"));
    const QString first = dir.filePath(QStringLiteral("first"));
    // A relative link counts from the folder it lies in. "deep/doc.html" in real/ means
    // real/deep/doc.html; taken from the folder of the first link it would lead nowhere.
    QVERIFY(::symlink("deep/doc.html", QFile::encodeName(second).constData()) == 0);
    QVERIFY(::symlink("real/second", QFile::encodeName(first).constData()) == 0);

    QString error;
    QVERIFY2(textfile::saveFile(first, "new", error), qPrintable(error));
    QVERIFY(S_ISLNK(lstatOf(first).st_mode));
    QVERIFY(S_ISLNK(lstatOf(second).st_mode));
    QCOMPARE(readBytes(target), QByteArray("new"));
    QCOMPARE(lstatOf(target).st_mode & 07777, mode_t(0640));
    // Both folders are checked for leftovers, since a temporary file could have been made beside
    // the link or beside the target.
    QCOMPARE(entries(dir.filePath(QStringLiteral("real/deep"))),
             QStringList{QStringLiteral("doc.html")});
    QCOMPARE(entries(dir.path()), (QStringList{QStringLiteral("first"), QStringLiteral("real")}));
}

void TestSaveFile::danglingLinkCreatesTarget()
{
    QTemporaryDir dir;
    const QString link = dir.filePath(QStringLiteral("link.html"));
    // The target does not exist yet. The save must create it and keep the link, where a plain
    // rename onto the link's name would replace the link with a file.
    QVERIFY(::symlink("made.html", QFile::encodeName(link).constData()) == 0);
    QString error;
    QVERIFY2(textfile::saveFile(link, "new", error), qPrintable(error));
    QVERIFY(S_ISLNK(lstatOf(link).st_mode));
    QCOMPARE(readBytes(dir.filePath(QStringLiteral("made.html"))), QByteArray("new"));
}

void TestSaveFile::linkLoopRefused()
{
    QTemporaryDir dir;
    const QString a = dir.filePath(QStringLiteral("a")), b = dir.filePath(QStringLiteral("b"));
    // Each link names the other, so there is no final target. The save must give up with ELOOP and
    // must not put a file in the place of either link.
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
    // The modes are octal. A new file gets its mode from the umask, so on the rename route the old
    // mode has to be carried over to it.
    QTest::addColumn<int>("mode");
    QTest::newRow("0600") << 0600;
    QTest::newRow("0640") << 0640;
    QTest::newRow("0755") << 0755;
    // Only the owner may write here. One write bit is enough for a save; readOnlyForRootToo()
    // covers the modes that have none.
    QTest::newRow("0604, one write bit") << 0604;
}

void TestSaveFile::modeKept()
{
    QFETCH(int, mode);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("doc.html"));
    writeBytes(path, "old");
    QVERIFY(::chmod(QFile::encodeName(path).constData(), mode_t(mode)) == 0);
    QString error;
    QVERIFY2(textfile::saveFile(path, "new", error), qPrintable(error));
    QCOMPARE(readBytes(path), QByteArray("new"));
    // The mask 07777 drops the file type and keeps the permission bits together with setuid,
    // setgid and sticky.
    QCOMPARE(int(lstatOf(path).st_mode & 07777), mode);
}

// Root passes every access check; a file without write bits stays unwritten all the same.
void TestSaveFile::readOnlyForRootToo_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("hardLinked");
    QTest::newRow("0444") << 0444 << false;
    QTest::newRow("0400") << 0400 << false;
    // The extra link sends this row down the in-place route, so both routes have to honour the
    // missing write bits.
    QTest::newRow("0555, hard-linked") << 0555 << true;
}

void TestSaveFile::readOnlyForRootToo()
{
    QFETCH(int, mode);
    QFETCH(bool, hardLinked);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("doc.html"));
    writeBytes(path, "old");
    if (hardLinked)
        QVERIFY(::link(QFile::encodeName(path).constData(),
                       QFile::encodeName(dir.filePath(QStringLiteral("b"))).constData()) == 0);
    QVERIFY(::chmod(QFile::encodeName(path).constData(), mode_t(mode)) == 0);
    const QStringList before = entries(dir.path());
    QString error;
    QVERIFY(!textfile::saveFile(path, "new", error));
    // The system would let root write, so this EACCES has to come from the program's own look at
    // the mode.
    QCOMPARE(error, textfile::reasonText(EACCES));
    QCOMPARE(readBytes(path), QByteArray("old"));
    QCOMPARE(int(lstatOf(path).st_mode & 07777), mode);
    QCOMPARE(entries(dir.path()), before);
}

void TestSaveFile::notAnOrdinaryFile()
{
    QTemporaryDir dir;
    const QString fifo = dir.filePath(QStringLiteral("pipe"));
    // An ordinary open of a pipe for writing waits until somebody reads from it. The refusal
    // therefore has to rest on the kind of file.
    QVERIFY(::mkfifo(QFile::encodeName(fifo).constData(), 0644) == 0);
    QString error;
    QVERIFY(!textfile::saveFile(fifo, "new", error));
    QCOMPARE(error, QString::fromUtf8("Není to obyčejný soubor, ale pojmenovaná roura."));
    QVERIFY(S_ISFIFO(lstatOf(fifo).st_mode));
    const QString link = dir.filePath(QStringLiteral("null.html"));
    // The kind is judged at the end of the link. The message has to name a character device, and
    // the link itself must still be there.
    QVERIFY(::symlink("/dev/null", QFile::encodeName(link).constData()) == 0);
    QVERIFY(!textfile::saveFile(link, "new", error));
    QCOMPARE(error, QString::fromUtf8("Není to obyčejný soubor, ale znakové zařízení."));
    QVERIFY(S_ISLNK(lstatOf(link).st_mode));
    QCOMPARE(entries(dir.path()),
             (QStringList{QStringLiteral("null.html"), QStringLiteral("pipe")}));
}

void TestSaveFile::hardLinkKept()
{
    QTemporaryDir dir;
    const QString a = dir.filePath(QStringLiteral("a.html")),
                  b = dir.filePath(QStringLiteral("b.html"));
    writeBytes(a, savedContent(kOldSize, 'o'));
    QVERIFY(::link(QFile::encodeName(a).constData(), QFile::encodeName(b).constData()) == 0);
    // A rename would give this name a new inode and leave the old text under the other name. The
    // same inode and a link count of 2 show that the file was rewritten in place.
    const ino_t inode = lstatOf(a).st_ino;
    QString error;
    QVERIFY2(textfile::saveFile(a, "new text", error), qPrintable(error));
    QCOMPARE(readBytes(a), QByteArray("new text"));
    QCOMPARE(readBytes(b), QByteArray("new text"));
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
    writeBytes(path, "old");
    // A file newly made by root belongs to root, so a save by rename has to hand the new file to
    // the old owner and group. The test runs as root and gives the file to 65534 to make that
    // visible.
    QVERIFY(::chown(QFile::encodeName(path).constData(), 65534, 65534) == 0);
    QVERIFY(::chmod(QFile::encodeName(path).constData(), 0640) == 0);
    QString error;
    QVERIFY2(textfile::saveFile(path, "new", error), qPrintable(error));
    QCOMPARE(readBytes(path), QByteArray("new"));
    const struct stat st = lstatOf(path);
    QCOMPARE(st.st_uid, uid_t(65534));
    QCOMPARE(st.st_gid, gid_t(65534));
    QCOMPARE(st.st_mode & 07777, mode_t(0640));
    QCOMPARE(entries(dir.path()), QStringList{QStringLiteral("doc.html")});
}

// An ACL and the user's attributes survive the rename of a new file into place,
// and the group's permission is not widened to the ACL's mask.
void TestSaveFile::aclAndAttributesKept_data()
{
    QTest::addColumn<bool>("asOwner"); // saved by the file's owner, another user than the test
    QTest::addColumn<bool>("folderDefault");
    QTest::newRow("file with an ACL") << false << false;
    QTest::newRow("file with an ACL, saved by its owner nobody") << true << false;
    QTest::newRow("no ACL, folder with a default ACL") << false << true;
}

void TestSaveFile::aclAndAttributesKept()
{
    QFETCH(bool, asOwner);
    QFETCH(bool, folderDefault);
    if (QStandardPaths::findExecutable(QStringLiteral("setfacl")).isEmpty() ||
        QStandardPaths::findExecutable(QStringLiteral("getfacl")).isEmpty())
        QSKIP("needs setfacl and getfacl (Debian package acl)");
    if (asOwner && !canActAsAnotherUser())
        QSKIP("needs root and setpriv to save as another user");
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("doc.html"));
    writeBytes(path, "old");
    const QByteArray name = QFile::encodeName(path);
    QVERIFY(::chmod(name.constData(), 0640) == 0);
    // Files created in a folder with a default ACL inherit its entries. The temporary file would
    // thus start with an entry that the old file never had, and the save has to take it off again.
    if (folderDefault) {
        if (!run(QStringLiteral("setfacl"), {QStringLiteral("-d"), QStringLiteral("-m"),
                                             QStringLiteral("u:65534:rwx"), dir.path()}))
            QSKIP("this file system takes no ACLs");
    } else if (!run(QStringLiteral("setfacl"),
                    {QStringLiteral("-m"), QStringLiteral("u:65534:rw"), path})) {
        QSKIP("this file system takes no ACLs");
    }
    // A second kind of data that a new file does not bring along by itself; it is read back after
    // the save.
    if (::setxattr(name.constData(), "user.kalto.note", "kept", 4, 0) != 0)
        QSKIP("this file system takes no user attributes");
    QByteArray aclBefore, aclAfter;
    // The -c option leaves out the header with the file's name and owner, so the text holds just
    // the entries and can be compared directly, even after the chown below.
    QVERIFY(run(QStringLiteral("getfacl"), {QStringLiteral("-cp"), path}, &aclBefore));
    const mode_t modeBefore = lstatOf(path).st_mode & 07777;
    QVERIFY(!aclBefore.isEmpty());
    // With an ACL the group bits of the mode show the mask. Mode 0640 plus an entry with rw makes
    // the mask rw, so the file reads as 0660 while its group entry is still r--. Copying the mode
    // alone would turn that group entry into rw.
    if (!folderDefault)
        QVERIFY2(aclBefore.contains("group::r--"), aclBefore.constData());

    if (asOwner) {
        // The file and its folder both go to the user who saves, so that a temporary file can be
        // made beside it. The state folder is opened to everybody because the helper writes its
        // record there.
        QVERIFY(::chown(name.constData(), 65534, 65534) == 0);
        QVERIFY(::chown(QFile::encodeName(dir.path()).constData(), 65534, 65534) == 0);
        QVERIFY(::chmod(QFile::encodeName(m_state->path()).constData(), 0777) == 0);
        QCOMPARE(runHelper(saveArgs(path, 3000, 'n'), QProcessEnvironment::systemEnvironment(),
                           QString::fromUtf8(kAsNobody)),
                 0);
        QCOMPARE(readBytes(path), savedContent(3000, 'n'));
    } else {
        QString error;
        QVERIFY2(textfile::saveFile(path, "new", error), qPrintable(error));
        QCOMPARE(readBytes(path), QByteArray("new"));
    }
    QVERIFY(run(QStringLiteral("getfacl"), {QStringLiteral("-cp"), path}, &aclAfter));
    QCOMPARE(aclAfter, aclBefore);
    QCOMPARE(lstatOf(path).st_mode & 07777, modeBefore);
    // The attribute holds 4 bytes without an ending zero; the zeroed buffer supplies it for the
    // comparison as text.
    char value[16] = {};
    QCOMPARE(::getxattr(name.constData(), "user.kalto.note", value, sizeof value), ssize_t(4));
    QCOMPARE(QByteArray(value), QByteArray("kept"));
    QCOMPARE(entries(dir.path()), QStringList{QStringLiteral("doc.html")});
}

// A writable file in a folder its user cannot write: no temporary file can be
// made beside it, so it is rewritten in place, its backup in the state folder.
void TestSaveFile::writableFileInFolderThatRefuses()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("doc.html"));
    const QByteArray old = savedContent(kOldSize, 'o');
    writeBytes(path, old);
    const QByteArray folder = QFile::encodeName(dir.path());
    const ino_t inode = lstatOf(path).st_ino;
    int rc = 0;
    // Root needs another user for this, as a folder's mode does not hold root back. Everybody else
    // can simply take the write bit off their own folder.
    if (::geteuid() == 0) {
        if (!canActAsAnotherUser())
            QSKIP("root passes the folder's permission; needs setpriv to save as another user");
        // The folder stays root's with mode 0755: the other user can enter it and write the file
        // given to them, but cannot create anything beside it.
        QVERIFY(::chmod(folder.constData(), 0755) == 0);
        QVERIFY(::chown(QFile::encodeName(path).constData(), 65534, 65534) == 0);
        QVERIFY(::chmod(QFile::encodeName(m_state->path()).constData(), 0777) == 0);
        rc = runHelper(saveArgs(path, 3000, 'n'), QProcessEnvironment::systemEnvironment(),
                       QString::fromUtf8(kAsNobody));
    } else {
        // The mode is put back right after the helper has run and before any check can leave the
        // test, so that the temporary folder can be removed.
        QVERIFY(::chmod(folder.constData(), 0555) == 0);
        rc = runHelper(saveArgs(path, 3000, 'n'), QProcessEnvironment::systemEnvironment());
        ::chmod(folder.constData(), 0755);
    }
    QCOMPARE(rc, 0);
    QCOMPARE(readBytes(path), savedContent(3000, 'n'));
    // The unchanged inode proves the in-place route; the empty list of records below shows that
    // the backup's record went away after success.
    QCOMPARE(lstatOf(path).st_ino, inode);
    QCOMPARE(entries(dir.path()), QStringList{QStringLiteral("doc.html")});
    QCOMPARE(records(), QStringList());
}

// A kill at a chosen point of an in-place rewrite (the file has two hard
// links): the next start finds the record and either cleans up (the file is
// whole) or offers the backup, which puts the old text back.
void TestSaveFile::killedInPlaceSave_data()
{
    // The expected state decides what the next start must do: 'o' and 'n' are whole files and need
    // only a clean-up, while 'x' has to be offered back from the backup.
    QTest::addColumn<QString>("fault");
    QTest::addColumn<char>("fileHolds"); // 'o' old, 'n' new, 'x' neither
    // 2.5 MiB: writes 1-3 make the backup, 4-6 rewrite the file.
    QTest::newRow("while the backup is written") << QStringLiteral("write:2:KILL") << 'o';
    QTest::newRow("after the backup, before the file is cut")
        << QStringLiteral("write:4:KILL") << 'x';
    // One of the three writes of the rewrite is done, so the file holds neither text in full.
    QTest::newRow("half way through the rewrite") << QStringLiteral("write:5:KILL") << 'x';
    // All bytes are written and can be read, since a kill ends the process but not the system. The
    // file therefore counts as whole, although its sync never ran.
    QTest::newRow("after the rewrite, before its sync")
        << QStringLiteral("fdatasync:2:KILL") << 'n';
}

void TestSaveFile::killedInPlaceSave()
{
    QFETCH(QString, fault);
    QFETCH(char, fileHolds);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("doc.html"));
    const qsizetype size = 5 << 19;
    const QByteArray old = savedContent(size + 7, 'o');
    writeBytes(path, old);
    QVERIFY(::link(QFile::encodeName(path).constData(),
                   QFile::encodeName(dir.filePath(QStringLiteral("other.html"))).constData()) == 0);
    // Confirms that the chosen point was really reached: a helper that ended by itself would
    // return 0 or 1.
    QCOMPARE(runHelper(saveArgs(path, size, 'n'), shimEnvironment(fault)), -SIGKILL);

    // A kill before the cut leaves the file as it was ("write:4" opened and cut it).
    if (fileHolds == 'o')
        QCOMPARE(readBytes(path), old);
    if (fileHolds == 'n')
        QCOMPARE(readBytes(path), savedContent(size, 'n'));
    // This call stands for the next start and does more than list: when the file is whole, it
    // returns nothing and removes the backup and the record. The checks of the folders at the end
    // depend on it having run.
    const QList<textfile::InterruptedSave> saves = textfile::interruptedSaves();
    if (fileHolds != 'x') {
        QCOMPARE(saves.size(), 0);
    } else {
        QCOMPARE(saves.size(), 1);
        QCOMPARE(saves.first().target, path);
        QCOMPARE(readBytes(saves.first().backup), old);
        // Makes sure that the file really was damaged, so the restore that follows has something
        // to prove.
        QVERIFY(readBytes(path) != old);
        QString error;
        QVERIFY2(textfile::restoreInterruptedSave(saves.first(), error), qPrintable(error));
        QCOMPARE(readBytes(path), old);
        // The other name must get the old text too, so the restore writes into the same file and
        // does not rename the backup over one of its names.
        QCOMPARE(readBytes(dir.filePath(QStringLiteral("other.html"))), old);
    }
    QCOMPARE(entries(dir.path()),
             (QStringList{QStringLiteral("doc.html"), QStringLiteral("other.html")}));
    QCOMPARE(records(), QStringList());
    QCOMPARE(textfile::interruptedSaves().size(), 0);
}

// Killed at random points of a slow in-place rewrite: the file or its recorded
// backup is whole every time, and the next start puts the backup back.
void TestSaveFile::killedAtRandomInPlace()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("doc.html"));
    const QString other = dir.filePath(QStringLiteral("other.html"));
    // 8 << 20 is 8,388,608 bytes, and the old content is 11 longer. Different lengths and tags
    // keep a whole old file, a whole new one and a mixture apart.
    const qsizetype size = 8 << 20;
    const QByteArray old = savedContent(size + 11, 'o');
    const QByteArray fresh = savedContent(size, 'n');
    QProcessEnvironment env = shimEnvironment(QString());
    env.insert(QStringLiteral("KALTO_SLOW_WRITE"), QStringLiteral("15"));
    // One whole run gives the span the kills are spread over.
    writeBytes(path, old);
    QVERIFY(::link(QFile::encodeName(path).constData(), QFile::encodeName(other).constData()) == 0);
    QElapsedTimer timer;
    timer.start();
    QCOMPARE(runHelper(saveArgs(path, size, 'n'), env), 0);
    // Measured with the same slowed writes as the rounds below, so the kill times fit the speed of
    // this machine.
    const int span = int(timer.elapsed());
    QCOMPARE(readBytes(other), fresh);
    QRandomGenerator random(testSeed("kills"));
    int offered = 0, whole = 0;
    for (int round = 0; round < 12; ++round) {
        // Every round starts from the old text again, whichever state the one before ended in.
        writeBytes(path, old);
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(SAVE_HELPER), saveArgs(path, size, 'n'));
        QVERIFY(p.waitForStarted());
        // Between 0 and span - 1 ms. A kill may thus come before the helper has begun, which
        // leaves the old file, or after it has finished, which leaves the new one; both count as
        // whole.
        const int killAt = int(random.bounded(span));
        QTest::qSleep(killAt);
        p.kill();
        QVERIFY(p.waitForFinished());

        // Read before interruptedSaves() runs, so this is the file just as the kill left it.
        const QByteArray now = readBytes(path);
        const QList<textfile::InterruptedSave> saves = textfile::interruptedSaves();
        if (now == old || now == fresh) {
            QCOMPARE(saves.size(), 0);
            ++whole;
        } else {
            // The only whole copy is the backup, and the record names it.
            QCOMPARE(saves.size(), 1);
            QCOMPARE(readBytes(saves.first().backup), old);
            QString error;
            QVERIFY2(textfile::restoreInterruptedSave(saves.first(), error), qPrintable(error));
            QCOMPARE(readBytes(path), old);
            ++offered;
        }
        // Holds in every round, killed or restored: the two names may never drift apart.
        QCOMPARE(readBytes(other), readBytes(path));
        QCOMPARE(entries(dir.path()),
                 (QStringList{QStringLiteral("doc.html"), QStringLiteral("other.html")}));
        // Checked last, after interruptedSaves() and any restore have had their chance to clean
        // up. The message gives the time of the kill, which helps to repeat a failing round.
        QVERIFY2(recordsButEmptyOnes().isEmpty(),
                 qPrintable(QStringLiteral("killed at %1 ms: ").arg(killAt) +
                            recordsButEmptyOnes().join(QLatin1Char(' '))));
    }
    // How the 12 rounds divide depends on timing, so the split is reported and not checked.
    qInfo("12 kills within %d ms: %d left the file whole, %d were offered back", span, whole,
          offered);
}

// An ordinary save killed after it made its temporary file: the next save of
// the file or the next start removes it, also when its record was lost.
void TestSaveFile::strayTemporaryFileRemoved_data()
{
    // The clean-up has two ways in: a new save of the same file, or interruptedSaves() as at a
    // start. The lost record is tried with the next save only, because a start learns about the
    // file from its record.
    QTest::addColumn<bool>("atStart");
    QTest::addColumn<bool>("recordLost");
    QTest::newRow("next save") << false << false;
    QTest::newRow("next start") << true << false;
    QTest::newRow("next save, record lost") << false << true;
}

void TestSaveFile::strayTemporaryFileRemoved()
{
    QFETCH(bool, atStart);
    QFETCH(bool, recordLost);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("doc.html"));
    writeBytes(path, "old");
    // The first write of a rename save goes to the temporary file. The kill therefore comes when
    // that file exists but the old one has not been touched.
    QCOMPARE(runHelper(saveArgs(path, 3000, 'n'), shimEnvironment(QStringLiteral("write:1:KILL"))),
             -SIGKILL);
    QCOMPARE(readBytes(path), QByteArray("old"));
    QCOMPARE(entries(dir.path()).size(), 2);
    // The temporary name contains the document's name. Once the record is gone, this is what still
    // ties the stray file to doc.html.
    QVERIFY2(entries(dir.path()).first().startsWith(QStringLiteral(".doc.html.kalto-")),
             qPrintable(entries(dir.path()).first()));
    QCOMPARE(records().size(), 1);
    if (recordLost)
        QVERIFY(QFile::remove(qEnvironmentVariable("XDG_STATE_HOME") +
                              QStringLiteral("/kalto/saves/") + records().first()));
    if (atStart) {
        // Nothing is offered, since the old file is whole, but the call has to remove the stray
        // file and its record all the same.
        QCOMPARE(textfile::interruptedSaves().size(), 0);
        QCOMPARE(readBytes(path), QByteArray("old"));
    } else {
        QString error;
        QVERIFY2(textfile::saveFile(path, "new", error), qPrintable(error));
        QCOMPARE(readBytes(path), QByteArray("new"));
    }
    QCOMPARE(entries(dir.path()), QStringList{QStringLiteral("doc.html")});
    QCOMPARE(records(), QStringList());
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
    // A failed read must leave the caller's bytes alone, both for a missing file and for a folder.
    QCOMPARE(bytes, QByteArray("kept"));

    const QString path = dir.filePath(QStringLiteral("secret"));
    writeBytes(path, "x");
    QVERIFY(::chmod(QFile::encodeName(path).constData(), 0600) == 0);
    QVERIFY(textfile::readFile(path, bytes, error));
    QCOMPARE(bytes, QByteArray("x"));
    // Without root, taking all permissions off one's own file is enough to be refused.
    if (::geteuid() != 0) {
        QVERIFY(::chmod(QFile::encodeName(path).constData(), 0) == 0);
        QVERIFY(!textfile::readFile(path, bytes, error));
        QCOMPARE(error, systemText(EACCES));
    } else if (!QStandardPaths::findExecutable(QStringLiteral("setpriv")).isEmpty()) {
        // Root reads anything: ask as another user.
        QVERIFY(::chmod(QFile::encodeName(dir.path()).constData(), 0755) == 0);
        // The file is 0600 and belongs to root, so the other user may not read it. The folder was
        // opened to 0755 first; otherwise the refusal would come from the folder and say nothing
        // about the file.
        QCOMPARE(
            runHelper(
                {QStringLiteral("read"), path}, QProcessEnvironment::systemEnvironment(),
                QStringLiteral(
                    "exec setpriv --reuid=65534 --regid=65534 --clear-groups \"$0\" \"$@\"; :")),
            1);
    }
}

// Not an ordinary file, or too big to hold: refused before anything is read.
void TestSaveFile::readFileRefusesWhatItCannotHold()
{
    QTemporaryDir dir;
    QByteArray bytes = "kept";
    QString error;
    const QString fifo = dir.filePath(QStringLiteral("pipe"));
    QVERIFY(::mkfifo(QFile::encodeName(fifo).constData(), 0644) == 0);
    // One clock for the three refusals below. Waiting at the pipe, reading the endless /dev/zero
    // or loading the big file would each take it past the 2 s.
    QElapsedTimer t;
    t.start();
    QVERIFY(!textfile::readFile(fifo, bytes, error)); // without a writer: no wait
    QCOMPARE(error, QString::fromUtf8("Není to obyčejný soubor, ale pojmenovaná roura."));
    const QString zero = dir.filePath(QStringLiteral("zero.html"));
    // Reported size is no help with this device, as it gives bytes without end; it has to be
    // refused by its kind, and through a link.
    QVERIFY(::symlink("/dev/zero", QFile::encodeName(zero).constData()) == 0);
    QVERIFY(!textfile::readFile(zero, bytes, error));
    QCOMPARE(error, QString::fromUtf8("Není to obyčejný soubor, ale znakové zařízení."));

    // A sparse file of 2.26 GB: the size alone refuses it.
    const QString big = dir.filePath(QStringLiteral("big.html"));
    QFile f(big);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // Growing an empty file this way sets its length without writing data, so the test needs
    // hardly any disk space.
    QVERIFY(f.resize(2260000000));
    f.close();
    QVERIFY(!textfile::readFile(big, bytes, error));
    // The message gives the file's size and the limit, with the digits grouped by no-break spaces
    // so that a number is not split at the end of a line.
    QVERIFY2(error.contains(QString::fromUtf8("2\u00A0260\u00A0000\u00A0000 bajtů")),
             qPrintable(error));
    QVERIFY2(error.contains(QString::fromUtf8("1\u00A0073\u00A0741\u00A0823")), qPrintable(error));
    QVERIFY(t.elapsed() < 2000);
    // One byte under the limit is read (sparse, so this is quick enough).
    QVERIFY(f.resize(textfile::maxFileSize));
    QVERIFY2(textfile::readFile(big, bytes, error), qPrintable(error));
    QCOMPARE(bytes.size(), textfile::maxFileSize);
    QVERIFY(f.resize(textfile::maxFileSize + 1));
    QVERIFY(!textfile::readFile(big, bytes, error));
    // The length is that of the successful read before, so the refusal did not touch the bytes
    // already held.
    QCOMPARE(bytes.size(), textfile::maxFileSize);
}

// Runs with a core application only, so these tests need no display.
QTEST_GUILESS_MAIN(TestSaveFile)
#include "tst_savefile.moc"
