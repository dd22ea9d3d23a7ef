// The built program, for real: started as a child process on the offscreen
// platform with a program folder and a state folder of its own, driven by a
// script through a Qt input plugin (driver/driver.cpp), killed with SIGKILL and
// started again.

#include "recovery/journal.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

using namespace recovery;

namespace {

QByteArray readBytes(const QString &path)
{
    // The marker keeps a file that cannot be read apart from an empty one, so a comparison with an
    // empty text cannot pass by mistake.
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    // A short write, as on a full disk, counts as failure, not only a file that cannot be opened.
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// One run of the program.
class Program
{
public:
    // extra: variables set for this run besides the test's own.
    Program(const QString &programDir, const QString &stateDir, const QStringList &script,
            const QProcessEnvironment &extra = {})
    {
        m_script.open();
        m_script.write(script.join(u'\n').toUtf8());
        // The child opens the script by its name, so the text must have left our buffer before the
        // program starts.
        m_script.flush();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("XDG_STATE_HOME"), stateDir);
        env.insert(QStringLiteral("QT_PLUGIN_PATH"), QStringLiteral(DRIVER_PLUGINS));
        env.insert(QStringLiteral("QT_QPA_GENERIC_PLUGINS"), QStringLiteral("kaltodriver"));
        env.insert(QStringLiteral("KALTO_DRIVER_SCRIPT"), m_script.fileName());
        // The extra variables go in last and so win over the inherited ones and those set above.
        for (const QString &name : extra.keys())
            env.insert(name, extra.value(name));
        m_process.setProcessEnvironment(env);
        // The program's error output goes straight to the test's own, while its standard output
        // stays readable here: that is where said looks for the words of the script.
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(programDir + QStringLiteral("/kalto"), {});
        m_process.waitForStarted();
    }
    // A failed check returns from the test at once; the destructor then makes sure that no program
    // is left running its long wait.
    ~Program() { kill(); }

    // Waits until the script has said word.
    bool said(const QString &word, int ms = 30000)
    {
        // Lines are used up as they are read, those that do not match included, so words must be
        // asked for in the order the script says them. Buffered lines are looked through before
        // the state is checked, which lets a word said just before the program ended still be
        // found.
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms) {
            while (m_process.canReadLine())
                if (QString::fromUtf8(m_process.readLine()).trimmed() == word)
                    return true;
            if (m_process.state() != QProcess::Running)
                return false;
            m_process.waitForReadyRead(100);
        }
        return false;
    }
    void kill()
    {
        // Without this test the process id would be 0 once the program has ended, and kill with 0
        // signals the whole process group, the test included.
        if (m_process.state() == QProcess::NotRunning)
            return;
        ::kill(pid_t(m_process.processId()), SIGKILL);
        // SIGKILL gives the program no chance to tidy up. Waiting for its end matters, because its
        // lock must be free before the next program starts.
        m_process.waitForFinished(10000);
    }
    bool endsNormally(int ms = 30000)
    {
        return m_process.waitForFinished(ms) && m_process.exitStatus() == QProcess::NormalExit &&
               m_process.exitCode() == 0;
    }

private:
    // The temporary file is deleted with this object, so it stays readable for as long as the
    // program runs.
    QTemporaryFile m_script;
    QProcess m_process;
};

// Gives the UTF-16 units as hex in the machine's byte order, the form in which the report holds a
// text: on a little-endian machine "A" becomes 4100. Accents and line breaks thus compare exactly.
QString utf16Hex(const QString &s)
{
    return QString::fromLatin1(
        QByteArray(reinterpret_cast<const char *>(s.utf16()), s.size() * 2).toHex());
}

// A hash of the same bytes that utf16Hex shows. The tests with a page of 12 MB compare this
// instead of the text.
QString utf16Hash(const QString &s)
{
    return QString::fromLatin1(
        QCryptographicHash::hash(
            QByteArray(reinterpret_cast<const char *>(s.utf16()), s.size() * 2),
            QCryptographicHash::Sha256)
            .toHex());
}

} // namespace

// Each test runs one or more Programs on the same state folder. It waits for a word of the script,
// looks at the journals on disk, kills the program, and lets the next one restore. What the
// restored documents hold is read from a report that the script dumps, and the files on disk are
// read directly.
class TestProgramRecovery : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> root;
    QString programDir, stateDir, workDir;

    QString recoveryDir() const { return stateDir + QStringLiteral("/kalto/recovery"); }
    QStringList recoveryFiles() const
    {
        return QDir(recoveryDir()).entryList(QDir::Files | QDir::Hidden | QDir::System);
    }
    // The texts of the journals that are whole now.
    QStringList journalTexts() const
    {
        // Temporary files are left out by the name pattern, and journals that do not parse are
        // skipped. The result is sorted because journal names say nothing about which text comes
        // first.
        QStringList texts;
        for (const QString &n : QDir(recoveryDir()).entryList({QStringLiteral("*.journal")})) {
            Journal j;
            if (parse(readBytes(recoveryDir() + u'/' + n), j) == ReadResult::Ok)
                texts.append(j.text);
        }
        texts.sort();
        return texts;
    }
    bool journalsBecome(const QStringList &expected, int ms)
    {
        // Polls until the whole texts on disk are exactly the expected ones; a journal too many
        // keeps it waiting just as a missing one does. On timeout it returns false.
        QStringList sorted = expected;
        sorted.sort();
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms) {
            if (journalTexts() == sorted)
                return true;
            QTest::qSleep(20);
        }
        return false;
    }
    void reopenAtStart(const QString &path)
    {
        // The settings file lies beside the program and makes it open this one document at its
        // start. A failed QVERIFY leaves only this helper, not the test that called it.
        QVERIFY(
            writeBytes(programDir + QStringLiteral("/kalto.ini"),
                       "[main]\nautoopen=1\n[autofiles]\ncount=1\nfile0=" + path.toUtf8() + "\n"));
    }
    QJsonArray documents(const QString &report, QString *modal = nullptr)
    {
        // A report that is missing or broken gives an empty array, so callers should check the
        // number of documents before they use one.
        const QJsonObject all = QJsonDocument::fromJson(readBytes(report)).object();
        if (modal)
            *modal = all.value(QStringLiteral("modal")).toString();
        return all.value(QStringLiteral("documents")).toArray();
    }

    // A page of 400,000 lines (12 MB, LF breaks) at doc, reopened at start; its bytes.
    QByteArray bigDocument(const QString &doc)
    {
        QByteArray big;
        for (int i = 0; i < 400000; ++i)
            big += "<p>line of a big document</p>\n";
        // QVERIFY returns without a value on failure, which does not compile in a function that
        // returns a QByteArray; the lambda gives it a void function to return from.
        [&] {
            QVERIFY(writeBytes(doc, big));
            reopenAtStart(doc);
        }();
        return big;
    }

    // The next start offers one document and restores it with text, modified.
    void restoresOne(const QString &text)
    {
        const QString report = workDir + QStringLiteral("/report.json");
        Program next(programDir, stateDir,
                     {"answer Obnovit vybrané", "dump " + report, "say restored", "wait 600000"});
        QVERIFY(next.said(QStringLiteral("restored"), 60000));
        const QJsonArray docs = documents(report);
        // The settings still tell the program to reopen the file, so a count of one shows that the
        // restored document did not open beside a second copy of it.
        QCOMPARE(docs.size(), 1);
        QCOMPARE(docs.at(0).toObject().value("sha256").toString(), utf16Hash(text));
        QCOMPARE(docs.at(0).toObject().value("status1").toString(), QStringLiteral("Změna"));
    }

private Q_SLOTS:
    void init()
    {
        // Runs before each test, so each starts without journals or settings of the one before;
        // replacing root also deletes the previous folder.
        root.reset(new QTemporaryDir);
        programDir = root->filePath(QStringLiteral("program"));
        stateDir = root->filePath(QStringLiteral("state"));
        workDir = root->filePath(QStringLiteral("work"));
        for (const QString &d : {programDir, stateDir, workDir})
            QVERIFY(QDir().mkpath(d));
        // The program finds its settings and data beside itself.
        const QString built = QStringLiteral(KALTO_PROGRAM);
        QVERIFY(QFile::copy(built, programDir + QStringLiteral("/kalto")));
        QVERIFY(QFile::copy(QFileInfo(built).path() + QStringLiteral("/syntaxe.snx"),
                            programDir + QStringLiteral("/syntaxe.snx")));
    }

    void killedProgramGetsItsDocumentsBack()
    {
        const QString doc = workDir + QStringLiteral("/doc.htm");
        // The bytes e8 and 9a are č and š in Windows-1250 and not valid UTF-8, so a program that
        // mixed up the encoding would show another text.
        QVERIFY(writeBytes(doc, "<p>\xe8\x9a</p>\r\n")); // Windows-1250, CR LF
        reopenAtStart(doc);
        const QString typedSaved = QString::fromUtf8("ž ř\u00A0x\n");
        const QString typedNew = QString::fromUtf8("Nový: 😀 žluť\nkonec");
        const QString savedText = QString::fromUtf8("<p>čš</p>\r\nž ř\u00A0x\r\n");
        const QString newText = QString::fromUtf8("Nový: 😀 žluť\r\nkonec");
        {
            // The script has one command per line, so a line break to be typed is written as a
            // backslash and an n. "say typed" comes after the last key, so the time measured below
            // starts once the typing is done.
            Program first(programDir, stateDir,
                          {"key Ctrl+End", "type " + QString(typedSaved).replace("\n", "\\n"),
                           "key Ctrl+N", "type " + QString(typedNew).replace("\n", "\\n"),
                           "say typed", "wait 600000"});
            QVERIFY(first.said(QStringLiteral("typed")));
            QElapsedTimer t;
            t.start();
            // Waits up to 5 s although 2.5 s is the limit, so that a slow run still logs how long
            // it took before the check below fails.
            QVERIFY(journalsBecome({savedText, newText}, 5000));
            qInfo("journals on disk %lld ms after the last key", t.elapsed());
            QVERIFY(t.elapsed() <= 2500);
            first.kill();
        }
        // Nothing was saved, so the file must still be as it was: the typed text may be only in
        // the journal.
        QCOMPARE(readBytes(doc), QByteArray("<p>\xe8\x9a</p>\r\n"));

        const QString report = workDir + QStringLiteral("/report.json");
        // The report is dumped before Ctrl+S and so shows the documents as restored. The last
        // answer, "Ne", discards the new document when the window closes.
        Program second(programDir, stateDir,
                       {"answer Obnovit vybrané", "dump " + report, "tab 0", "key Ctrl+S",
                        "say saved", "key Alt+F4", "answer Ne"});
        QVERIFY(second.said(QStringLiteral("saved")));
        QString modal;
        const QJsonArray docs = documents(report, &modal);
        QCOMPARE(modal, QString());
        // The settings still open doc.htm at the start, yet there are two documents and not three:
        // the restored one takes the place of the one read from disk.
        QCOMPARE(docs.size(), 2);
        const QJsonObject saved = docs.at(0).toObject(), fresh = docs.at(1).toObject();
        QCOMPARE(saved.value("caption").toString(), QStringLiteral("doc.htm"));
        QCOMPARE(saved.value("status1").toString(), QStringLiteral("Změna"));
        QCOMPARE(saved.value("status2").toString(), doc);
        QCOMPARE(saved.value("text").toString(), utf16Hex(savedText));
        QCOMPARE(fresh.value("caption").toString(), QStringLiteral("Nový1"));
        QCOMPARE(fresh.value("status1").toString(), QStringLiteral("Změna"));
        QCOMPARE(fresh.value("status2").toString(), QStringLiteral("(neuloženo)"));
        QCOMPARE(fresh.value("text").toString(), utf16Hex(newText));
        // Saved in its own encoding and break style, byte for byte.
        QCOMPARE(readBytes(doc), QByteArray("<p>\xe8\x9a</p>\r\n\x9e \xf8\xa0x\r\n"));
        // Closed normally, the new document discarded: nothing is left behind.
        QVERIFY(second.endsNormally());
        QCOMPARE(recoveryFiles(), QStringList());
    }

    // Killed while a journal is being written: the journal on disk is the
    // previous one, whole, and it is what comes back.
    void killedWhileWritingAJournal()
    {
        const QString doc = workDir + QStringLiteral("/big.htm");
        const QByteArray big = bigDocument(doc);
        // The file has LF breaks, but the program keeps and journals its text with CR LF, so the
        // expected texts are converted.
        const QString base = QString::fromUtf8(big).replace(u'\n', QStringLiteral("\r\n"));
        const QString one = base + u'A', two = base + QStringLiteral("AB");
        // The pause between the two keys lets the journal with A be finished first. B then causes
        // a second write, and that is the one to be cut.
        Program first(
            programDir, stateDir,
            {"key Ctrl+End", "type A", "say one", "wait 3000", "type B", "say two", "wait 600000"});
        QVERIFY(first.said(QStringLiteral("one"), 60000));
        QVERIFY(journalsBecome({one}, 10000));
        QVERIFY(first.said(QStringLiteral("two"), 10000));
        // Killed the moment the new journal's temporary file is there.
        QElapsedTimer t;
        t.start();
        bool writing = false;
        // Looks each millisecond for a temporary file, named after its journal with a dot in front
        // and an ending behind. The page is so big that its write lasts long enough to be caught.
        while (!writing && t.elapsed() < 10000) {
            writing = !QDir(recoveryDir())
                           .entryList({QStringLiteral(".*.journal.*")}, QDir::Files | QDir::Hidden)
                           .isEmpty();
            if (!writing)
                QTest::qSleep(1);
        }
        first.kill();
        QVERIFY2(writing, "no journal write was seen");
        // Asked again once the program is dead, because the kill may come just after the rename. A
        // temporary file still there means that the write never finished, so the journal must be
        // the one with A alone.
        const bool interrupted =
            !QDir(recoveryDir())
                 .entryList({QStringLiteral(".*.journal.*")}, QDir::Files | QDir::Hidden)
                 .isEmpty();
        const QStringList texts = journalTexts();
        QCOMPARE(texts.size(), 1);
        QVERIFY(texts.first() == one || texts.first() == two);
        if (interrupted)
            QVERIFY2(texts.first() == one, "the journal write was cut, yet the journal changed");
        qInfo("killed %s the journal's rename", interrupted ? "before" : "after");

        restoresOne(texts.first());
        // The temporary file of the cut write is gone.
        QCOMPARE(QDir(recoveryDir()).entryList({QStringLiteral(".*")}, QDir::Files | QDir::Hidden),
                 QStringList());
    }

    // Killed while Ctrl+S writes the file and the user types on: the file is
    // the old text or the saved one, whole, and what was typed comes back.
    void killedDuringABackgroundSave()
    {
        const QString doc = workDir + QStringLiteral("/big.htm");
        const QByteArray big = bigDocument(doc);
        const QString base = QString::fromUtf8(big).replace(u'\n', QStringLiteral("\r\n"));
        // Every write of a document's file takes half a second.
        QProcessEnvironment slow;
        // A preloaded library slows each write to 500 ms, so the save surely lasts while the test
        // looks at it. AddressSanitizer would refuse to start behind another preloaded library,
        // hence the option that turns its check of the order off.
        slow.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(FAULT_SHIM));
        slow.insert(QStringLiteral("KALTO_SLOW_WRITE"), QStringLiteral("500"));
        slow.insert(QStringLiteral("ASAN_OPTIONS"),
                    QStringLiteral("detect_leaks=0:verify_asan_link_order=0"));
        Program first(
            programDir, stateDir,
            {"key Ctrl+End", "type A", "key Ctrl+S", "type B", "say typed", "wait 600000"}, slow);
        QVERIFY(first.said(QStringLiteral("typed"), 60000));
        const auto saving = [&] {
            // The save goes to a temporary file beside the document; as long as it exists, the
            // save is not complete.
            return !QDir(workDir)
                        .entryList({QStringLiteral(".big.htm.kalto-*")}, QDir::Files | QDir::Hidden)
                        .isEmpty();
        };
        QVERIFY2(saving(), "the key after Ctrl+S came only after the save");
        QVERIFY(journalsBecome({base + QStringLiteral("AB")}, 10000));
        // Asked again just before the kill: had the save ended meanwhile, the test would pass
        // without having interrupted anything.
        QVERIFY2(saving(), "the save ended before the journal was written");
        first.kill();
        const QByteArray onDisk = readBytes(doc);
        // B was typed after Ctrl+S, so it must not be in the file. With A saved, the bytes are the
        // old ones plus one letter, still with LF breaks.
        QVERIFY2(onDisk == big || onDisk == big + "A", "the file is neither old nor new");

        // Whichever version the file holds, the journal has both letters. This start runs without
        // the slowed writes.
        restoresOne(base + QStringLiteral("AB"));
        // The killed save's temporary file went at the start.
        QVERIFY(!saving());
    }

    void runningProgramsKeepApart()
    {
        const QString report = workDir + QStringLiteral("/b.json");
        Program a(programDir, stateDir, {"key Ctrl+N", "type from A", "say typed", "wait 600000"});
        QVERIFY(a.said(QStringLiteral("typed")));
        QVERIFY(journalsBecome({"from A"}, 5000));
        // B starts while A runs: nothing is offered to it.
        Program b(programDir, stateDir,
                  {"key Ctrl+N", "type from B", "wait 1500", "dump " + report, "say dumped",
                   "wait 600000"});
        QVERIFY(b.said(QStringLiteral("dumped")));
        QString modal;
        QJsonArray docs = documents(report, &modal);
        QCOMPARE(modal, QString());
        // The one document is B's own. Had A's been offered, the open question would show in
        // modal.
        QCOMPARE(docs.size(), 1);
        QVERIFY(journalsBecome({"from A", "from B"}, 5000));

        // A is killed; C takes A's document, and leaves B's to B.
        a.kill();
        // C starts after A is dead but while B still runs, so only A's lock is free.
        const QString reportC = workDir + QStringLiteral("/c.json");
        Program c(programDir, stateDir,
                  {"answer Obnovit vybrané", "dump " + reportC, "say restored", "wait 600000"});
        QVERIFY(c.said(QStringLiteral("restored")));
        docs = documents(reportC, &modal);
        QCOMPARE(modal, QString());
        QCOMPARE(docs.size(), 1);
        QCOMPARE(docs.at(0).toObject().value("text").toString(),
                 utf16Hex(QStringLiteral("from A")));
        // Restoring does not use the journal up: A's text is still on disk, now as C's unsaved
        // document, and B's journal is untouched.
        QCOMPARE(journalTexts(), QStringList({"from A", "from B"}));
    }
};

// The test itself needs no GUI; the windows belong to the child processes.
QTEST_GUILESS_MAIN(TestProgramRecovery)
#include "tst_program_recovery.moc"
