// The main window meeting files that could cost a user their work: a save that
// a kill cut short, files that cannot be held, UTF-16 files, read-only files
// saved by root. Real files, real message boxes, a real killed child process.

#include "app/documentset.h"
#include "app/tform1.h"
#include "platform/editor.h"
#include "platform/tabstrip.h"
#include "platform/textfile.h"
#include "settings/recentfiles.h"
#include "tests/platform/savecontent.h"
#include "tests/support/files.h"
#include "tests/support/modal.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <memory>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Puts a real main window in front of difficult files and checks the messages, the open documents
// and the bytes on disk. The cases are made with system calls: links, a pipe, a sparse file, a
// memory limit and permission bits, plus a child process killed during a save. init() gives each
// test new folders, so no file or saved state carries over. Answers are queued in ModalAnswers
// before the action that raises the boxes, and the tests call waitForSaves() before reading a file
// saved from the window, since a save may still be running.
QStringList namesIn(const QString &dir)
{
    QStringList names = QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::System);
    names.sort();
    return names;
}

// Encodes by hand, so the expected bytes do not come from the code under test. The byte order mark
// goes first, then each 16-bit unit: "<" (3C) becomes 3C 00 in little endian and 00 3C in big
// endian. Surrogate pairs need no special care, as their two units are copied in order.
QByteArray utf16(const QString &text, bool bigEndian)
{
    QByteArray out = bigEndian ? QByteArray("\xFE\xFF") : QByteArray("\xFF\xFE");
    for (QChar c : text) {
        const char16_t u = c.unicode();
        out.append(char(bigEndian ? u >> 8 : u & 0xFF));
        out.append(char(bigEndian ? u & 0xFF : u >> 8));
    }
    return out;
}

// The process's address space in use, from the kernel's own count.
qint64 addressSpaceInUse()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    // Files under /proc report a size of 0, so the content is read in one go rather than by a loop
    // that tests for the end.
    for (const QByteArray &line : status.readAll().split('\n')) {
        // The line has the form "VmSize:   123456 kB": the label is cut off, the padding trimmed,
        // the first word taken as the number and turned from kB into bytes.
        if (line.startsWith("VmSize:"))
            return line.mid(7).trimmed().split(' ').first().toLongLong() * 1024;
    }
    // Also the result when the file cannot be opened; the caller requires a value above 0.
    return -1;
}

} // namespace

// The folders are held by pointer so that init() can replace them. Assigning a new QTemporaryDir
// destroys the previous one, which removes its folder and contents.
class TestFileSafety : public QObject
{
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> programDir, workDir, stateDir;

private Q_SLOTS:
    void init()
    {
        programDir = std::make_unique<QTemporaryDir>();
        workDir = std::make_unique<QTemporaryDir>();
        stateDir = std::make_unique<QTemporaryDir>();
        // Has to be set before a window or the helper process starts. The helper's environment is
        // copied from this one, so the killed save and the next start share one state folder.
        qputenv("XDG_STATE_HOME", QFile::encodeName(stateDir->path()));
    }

    // An in-place rewrite (the file has two hard links) killed half way: the
    // next start says so and offers to put the backup back.
    void interruptedSaveOfferedAtStart_data()
    {
        QTest::addColumn<bool>("putBack");
        QTest::newRow("Ano: the old text comes back") << true;
        QTest::newRow("Ne: file and backup stay") << false;
    }
    void interruptedSaveOfferedAtStart()
    {
        QFETCH(bool, putBack);
        const QString path = workDir->filePath(QStringLiteral("doc.html"));
        const QString other = workDir->filePath(QStringLiteral("other.html"));
        // This is 2,621,447 bytes of "o"; the helper is given 2,621,440 and "n", so old and new
        // content differ in length as well as in letter.
        const QByteArray old = savedContent((5 << 19) + 7, 'o');
        writeBytes(path, old);
        // Replacing the file by a rename would leave the second name on the old content, which is
        // why two links call for a rewrite in place.
        QVERIFY(::link(QFile::encodeName(path).constData(), QFile::encodeName(other).constData()) ==
                0);
        QProcess helper;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The fault settings go into the child's environment alone; this test process keeps
        // writing normally.
        env.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(FAULT_SHIM));
        env.insert(QStringLiteral("KALTO_FAULT"), QStringLiteral("write:5:KILL"));
        // AddressSanitizer otherwise refuses to start when another preloaded library comes before
        // its runtime.
        env.insert(QStringLiteral("ASAN_OPTIONS"),
                   QStringLiteral("detect_leaks=0:verify_asan_link_order=0"));
        helper.setProcessEnvironment(env);
        helper.start(QStringLiteral(SAVE_HELPER),
                     {QStringLiteral("save"), path, QString::number(5 << 19), QStringLiteral("n")});
        QVERIFY(helper.waitForFinished());
        // The child must have ended by a signal. A normal exit would mean that the save was not
        // interrupted and there is nothing to offer.
        QCOMPARE(helper.exitStatus(), QProcess::CrashExit);
        // Kept for the "Ne" row, which must find exactly these bytes again. They have to differ
        // from the old text, or putting it back could not be noticed.
        const QByteArray cut = readBytes(path);
        QVERIFY(cut != old);
        QCOMPARE(namesIn(workDir->path()).size(), 3); // the backup beside the file

        {
            // The question comes while the window is being constructed, so the answer is queued
            // before that. The block destroys this window before the next start below.
            ModalAnswers answers;
            answers.thenMessage(putBack ? QMessageBox::Yes : QMessageBox::No);
            TForm1 f(programDir->path());
            QVERIFY(answers.done());
            QCOMPARE(answers.texts().size(), 1);
            const QString text = answers.texts().first();
            QVERIFY2(text.contains(path) && text.contains(QString::fromUtf8("nebylo dokončeno")),
                     qPrintable(text));
            QCOMPARE(answers.unexpected(), 0);
        }
        if (putBack) {
            QCOMPARE(readBytes(path), old);
            // The second name was cut short too, being the same file. Old bytes under both names
            // show that the backup reached the shared file and the link survived.
            QCOMPARE(readBytes(other), old);
            QCOMPARE(namesIn(workDir->path()),
                     (QStringList{QStringLiteral("doc.html"), QStringLiteral("other.html")}));
        } else {
            QCOMPARE(readBytes(path), cut);
            const QStringList names = namesIn(workDir->path());
            QCOMPARE(names.size(), 3);
            // Relies on the backup's name sorting before doc.html, since namesIn() returns a
            // sorted list.
            QCOMPARE(readBytes(workDir->filePath(names.first())), old);
        }
        // Asked once: the next start has nothing to say.
        ModalAnswers answers;
        TForm1 again(programDir->path());
        QCOMPARE(answers.texts(), QStringList());
    }

    // Files that cannot be held are refused with the reason; nothing else changes.
    void openRefusesWhatItCannotHold_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("says");
        QTest::newRow("named pipe") << "fifo" << QString::fromUtf8("ale pojmenovaná roura");
        QTest::newRow("link to /dev/zero") << "zero" << QString::fromUtf8("ale znakové zařízení");
        QTest::newRow("UTF-32") << "utf32" << QString::fromUtf8("UTF-32");
        // 2,260,000,000 is above 2,147,483,647, the largest signed 32-bit number. The message
        // groups the digits with no-break spaces, so plain spaces here would not match.
        QTest::newRow("2.26 GB") << "big"
                                 << QString::fromUtf8("2\u00A0260\u00A0000\u00A0000 bajtů");
    }
    void openRefusesWhatItCannotHold()
    {
        QFETCH(QString, kind);
        QFETCH(QString, says);
        const QString path = workDir->filePath(QStringLiteral("file.html"));
        const QByteArray name = QFile::encodeName(path);
        if (kind == QLatin1String("fifo")) {
            // A plain open for reading would block here, as the pipe has no writer; the refusal
            // has to come without waiting for one.
            QVERIFY(::mkfifo(name.constData(), 0644) == 0);
        } else if (kind == QLatin1String("zero")) {
            QVERIFY(::symlink("/dev/zero", name.constData()) == 0);
        } else if (kind == QLatin1String("utf32")) {
            // The length is given because the bytes contain NULs, at which a plain literal would
            // end. The mark FF FE 00 00 begins with the UTF-16 LE mark FF FE, so the longer one
            // has to be recognised first.
            writeBytes(path, QByteArray("\xFF\xFE\0\0<\0\0\0", 8));
        } else {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            QVERIFY(f.resize(2260000000)); // sparse: no disk space taken
        }
        TForm1 f(programDir->path());
        // A modified document is open beforehand, so the checks below can show that the refusal
        // left its text and its modified state alone.
        f.Przdn1Click();
        QTest::keyClicks(f.currentEditor(), QStringLiteral("unsaved work"));
        ModalAnswers answers;
        answers.thenMessage(QMessageBox::Ok);
        f.openFile(path);
        QVERIFY(answers.done());
        QCOMPARE(answers.texts().size(), 1);
        const QString text = answers.texts().first();
        QVERIFY2(text.startsWith(path + QLatin1Char('\n')) && text.contains(says),
                 qPrintable(text));
        QCOMPARE(f.documentCount(), 1);
        QCOMPARE(f.currentEditor()->text(), QStringLiteral("unsaved work"));
        QVERIFY(f.currentEditor()->modified());
        // A refused file must not enter the list of recent files either.
        QVERIFY(f.recentFiles()->list().isEmpty());
        f.currentEditor()->setModified(false);
    }

    // Memory runs out while a file is opened: reported, the other documents intact.
    void outOfMemoryKeepsOtherDocuments()
    {
#if defined(__SANITIZE_ADDRESS__)
        QSKIP("AddressSanitizer reserves far more address space than any limit here allows");
#endif
        const QString path = workDir->filePath(QStringLiteral("big.txt"));
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            QVERIFY(f.resize(400 << 20)); // NUL bytes: valid UTF-8, a byte a character held
        }
        // The window and its document are made before the limit is set, so that just the opening
        // of the big file runs short.
        TForm1 f(programDir->path());
        f.Przdn1Click();
        QTest::keyClicks(f.currentEditor(), QStringLiteral("keep"));
        ModalAnswers answers;
        answers.thenMessage(QMessageBox::Ok);
        struct rlimit old;
        QVERIFY(::getrlimit(RLIMIT_AS, &old) == 0);
        const qint64 inUse = addressSpaceInUse();
        QVERIFY(inUse > 0);
        // Room for half of the text.
        struct rlimit tight = old;
        // The limit counts the whole address space, so the allowance is added to what is already
        // in use: 200 MiB more, against a text of 400 MiB. Only the soft limit is lowered, because
        // a process may raise that again up to the hard one.
        tight.rlim_cur = rlim_t(inUse + (200 << 20));
        QVERIFY(::setrlimit(RLIMIT_AS, &tight) == 0);
        // The result is kept and checked after the old limit is back. A failing QVERIFY returns at
        // once and would leave the limit on for the remaining tests.
        const bool opened = f.otevri(path);
        ::setrlimit(RLIMIT_AS, &old);
        QVERIFY(answers.done());
        QVERIFY(!opened);
        QCOMPARE(answers.texts().size(), 1);
        QVERIFY2(answers.texts().first().contains(QString::fromUtf8("nezbývá dost paměti")),
                 qPrintable(answers.texts().first()));
        QCOMPARE(f.documentCount(), 1);
        QCOMPARE(f.currentEditor()->text(), QStringLiteral("keep"));
        f.currentEditor()->setModified(false);
    }

    void utf16RoundTrip_data()
    {
        QTest::addColumn<bool>("bigEndian");
        QTest::newRow("UTF-16 LE") << false;
        QTest::newRow("UTF-16 BE") << true;
    }
    void utf16RoundTrip()
    {
        QFETCH(bool, bigEndian);
        // Letters outside ASCII and CRLF line ends are both included, since either could be
        // changed by decoding and encoding.
        const QString text = QString::fromUtf8("<p>Příliš žluťoučký kůň</p>\r\n<br>\r\n");
        const QString path = workDir->filePath(QStringLiteral("utf16.html"));
        writeBytes(path, utf16(text, bigEndian));
        TForm1 f(programDir->path());
        QVERIFY(f.otevri(path));
        f.TabControl1Change();
        // The first line must show neither the byte order mark nor the CR.
        QCOMPARE(f.currentEditor()->line(0), QString::fromUtf8("<p>Příliš žluťoučký kůň</p>"));
        f.Uloit1Click(); // unedited: byte for byte
        f.documents()->waitForSaves();
        QCOMPARE(readBytes(path), utf16(text, bigEndian));
        QTest::keyClicks(f.currentEditor(), QStringLiteral("X"));
        QTest::keyClick(f.currentEditor(), Qt::Key_S, Qt::ControlModifier);
        f.documents()->waitForSaves();
        // The expected bytes have the mark first and X after it: typing at the start of the text
        // must not push the mark inwards.
        QCOMPARE(readBytes(path), utf16(QStringLiteral("X") + text, bigEndian));
    }

    // Root may write anything; a file without write bits is still read-only.
    void readOnlyFileIsNotWrittenByRoot()
    {
        // For other users the kernel itself refuses the write, so only root can show that the
        // permission bits are respected.
        if (::geteuid() != 0)
            QSKIP("the case of root (CI runs as root)");
        const QString path = workDir->filePath(QStringLiteral("ro.html"));
        writeBytes(path, "old");
        QVERIFY(::chmod(QFile::encodeName(path).constData(), 0444) == 0);
        TForm1 f(programDir->path());
        QVERIFY(f.otevri(path));
        f.TabControl1Change();
        QTest::keyClicks(f.currentEditor(), QStringLiteral("X"));
        ModalAnswers answers;
        answers.thenMessage(QMessageBox::Ok);
        QTest::keyClick(f.currentEditor(), Qt::Key_S, Qt::ControlModifier);
        f.documents()->waitForSaves();
        // Comparing the whole list also shows that one failed save gives one message.
        QCOMPARE(answers.texts(), QStringList{QString::fromUtf8("Nepodařilo se uložit\n"
                                                                "Přístup odepřen.")});
        QCOMPARE(readBytes(path), QByteArray("old"));
        QVERIFY(f.currentEditor()->modified());

        // "Uložit jako" onto it from a new document fails the same way.
        f.currentEditor()->setModified(false);
        // With the modified flag cleared just above, the document closes without a question that
        // nobody has queued an answer for.
        f.Zavt1Click();
        f.Przdn1Click();
        QTest::keyClicks(f.currentEditor(), QStringLiteral("new"));
        // Queued in the order the boxes appear: the file dialog, the question about replacing,
        // then the failure message.
        answers.thenFile(path);
        answers.thenMessage(QMessageBox::Yes); // replace the existing file?
        answers.thenMessage(QMessageBox::Ok);
        f.Uloitjako1Click();
        QVERIFY(answers.done());
        // The list still holds the message from the first half of the test, so the last entry is
        // the one to look at.
        QVERIFY2(answers.texts().last().startsWith(QString::fromUtf8("Nepodařilo se uložit")),
                 qPrintable(answers.texts().last()));
        QCOMPARE(readBytes(path), QByteArray("old"));
        struct stat st;
        QVERIFY(::stat(QFile::encodeName(path).constData(), &st) == 0);
        // The mask drops the file type bits from st_mode. The mode must still be 0444: the failed
        // save may not leave the file writable.
        QCOMPARE(st.st_mode & 07777, mode_t(0444));
        // One entry with an empty path: the document stays unnamed after the failed save and does
        // not take over the path it could not write.
        QCOMPARE(f.documents()->paths(), QStringList{QString()});
        f.currentEditor()->setModified(false);
    }
};

QTEST_MAIN(TestFileSafety)
#include "tst_filesafety.moc"
