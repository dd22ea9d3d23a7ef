// Saving while the user goes on: Ctrl+S writes the file on a thread of its own
// from the text as it was when the save began. Each test holds the save on its
// thread at a gate, does what a user may do meanwhile, and lets it go.

#include "app/documentset.h"
#include "recovery/documentsafety.h"
#include "recovery/fileidentity.h"
#include "recovery/journal.h"
#include "settings/recentfiles.h"
#include "tests/support/files.h"
#include "tests/support/mainwindow.h"
#include "tests/support/modal.h"

#include <QCloseEvent>
#include <QDir>
#include <QLabel>
#include <QSemaphore>
#include <QTimer>

#include <atomic>
#include <cerrno>
#include <sys/inotify.h>
#include <sys/mount.h>
#include <unistd.h>

namespace {

// Holds the first saves that reach it until the test opens it.
struct Gate
{
    QSemaphore entered;
    QSemaphore open;
    std::atomic<int> calls{0};
    int held = 1;
    void pass()
    {
        if (calls++ < held) {
            entered.release();
            open.acquire();
        }
    }
};

} // namespace

class TestBackgroundSave : public MainWindowTest
{
    Q_OBJECT
    std::shared_ptr<Gate> gate;
    QString path;

    // A document of path with text, current, its saves held at the gate.
    void openDocument(const QByteArray &text)
    {
        writeBytes(path, text);
        QVERIFY(form->otevri(path));
        form->TabControl1Change();
        form->currentEditor()->setSelStart(form->currentEditor()->length());
    }
    void saveHeld()
    {
        QTest::keyClick(form->currentEditor(), Qt::Key_S, Qt::ControlModifier);
        QVERIFY(gate->entered.tryAcquire(1, 10000));
    }
    // Opens the gate once a command has begun to wait for the save.
    void openGateWhenWaiting()
    {
        auto *poll = new QTimer(form);
        connect(poll, &QTimer::timeout, poll, [this, poll] {
            if (!form->documents()->isWaiting())
                return;
            gate->open.release();
            poll->deleteLater();
        });
        poll->start(2);
    }
    QString modifiedPanel() const
    {
        return form->statusPanel(TForm1::StatusPanel::Modified)->text();
    }
    QStringList journalTexts() const
    {
        form->documentSafety()->writeJournalsNow();
        QStringList texts;
        const QDir dir(form->documentSafety()->folderPath());
        for (const QString &name : dir.entryList({QStringLiteral("*.journal")})) {
            recovery::Journal journal;
            if (recovery::parse(readBytes(dir.filePath(name)), journal) == recovery::ReadResult::Ok)
                texts.append(journal.text);
        }
        return texts;
    }

private Q_SLOTS:
    void init()
    {
        openWindow(true);
        gate = std::make_shared<Gate>();
        form->documentSafety()->setSaveGate([g = gate] { g->pass(); });
        path = workDir->filePath(QStringLiteral("page.html"));
    }
    void cleanup()
    {
        gate->open.release(100);
        form->documents()->waitForSaves();
        closeWindow();
    }

    // A key typed while the file is written is not in it, and keeps the
    // document modified; with an undo history, undoing it is back at the saved text.
    void keyDuringTheSave_data()
    {
        QTest::addColumn<int>("depth");
        QTest::addColumn<bool>("undoIsSaved");
        QTest::newRow("one level of undo") << 1 << false;
        QTest::newRow("undo history") << 100 << true;
    }
    void keyDuringTheSave()
    {
        QFETCH(int, depth);
        QFETCH(bool, undoIsSaved);
        openDocument("<p>");
        Editor *editor = form->currentEditor();
        editor->setHistoryDepth(depth);
        QTest::keyClicks(editor, QStringLiteral("a"));
        saveHeld();
        QTest::keyClicks(editor, QStringLiteral("b"));
        QCOMPARE(editor->text(), QStringLiteral("<p>ab"));
        gate->open.release();
        form->documents()->waitForSaves();
        QCOMPARE(readBytes(path), QByteArray("<p>a"));
        QVERIFY(editor->modified());
        QCOMPARE(modifiedPanel(), QStringLiteral("Změna"));
        QCOMPARE(form->recentFiles()->list().value(0), path);
        // The journal keeps what is not saved, against the file as it is now.
        QCOMPARE(journalTexts(), QStringList{QStringLiteral("<p>ab")});
        editor->undoOnce();
        QCOMPARE(editor->modified(), !undoIsSaved);
        if (undoIsSaved)
            QCOMPARE(editor->text(), QStringLiteral("<p>a"));
    }

    // A key typed and undone while the save runs leaves the saved text: with
    // an undo history the document is saved when the save ends.
    void keyUndoneDuringTheSave()
    {
        openDocument("<p>");
        Editor *editor = form->currentEditor();
        editor->setHistoryDepth(100);
        QTest::keyClicks(editor, QStringLiteral("a"));
        saveHeld();
        QTest::keyClicks(editor, QStringLiteral("b"));
        editor->undoOnce();
        QVERIFY(editor->modified());
        gate->open.release();
        form->documents()->waitForSaves();
        QCOMPARE(readBytes(path), QByteArray("<p>a"));
        QVERIFY(!editor->modified());
        QCOMPARE(modifiedPanel(), QString());
        QCOMPARE(journalTexts(), QStringList());
    }

    // The text a save is writing gets no journal while it runs; when the save
    // fails, it gets one then.
    void textBeingSavedGetsNoJournal_data()
    {
        QTest::addColumn<bool>("fails");
        QTest::newRow("saved") << false;
        QTest::newRow("failed") << true;
    }
    void textBeingSavedGetsNoJournal()
    {
        QFETCH(bool, fails);
        openDocument("<p>");
        QTest::keyClicks(form->currentEditor(), QStringLiteral("a"));
        saveHeld();
        QCOMPARE(journalTexts(), QStringList());
        ModalAnswers answers;
        if (fails) {
            answers.thenMessage(QMessageBox::Ok);
            // The folder goes: the new file cannot be made beside the old.
            QVERIFY(QFile::remove(path));
            QVERIFY(QDir(workDir->path()).removeRecursively());
        }
        gate->open.release();
        form->documents()->waitForSaves();
        QVERIFY(answers.done());
        QCOMPARE(journalTexts(), fails ? QStringList{QStringLiteral("<p>a")} : QStringList());
    }

    // Nothing typed: the save is the document's last word, and no journal stays.
    void saveWithoutKeysClearsTheChange()
    {
        openDocument("<p>");
        QTest::keyClicks(form->currentEditor(), QStringLiteral("a"));
        QVERIFY(!journalTexts().isEmpty());
        saveHeld();
        QCOMPARE(modifiedPanel(), QStringLiteral("Změna"));
        gate->open.release();
        form->documents()->waitForSaves();
        QCOMPARE(readBytes(path), QByteArray("<p>a"));
        QVERIFY(!form->currentEditor()->modified());
        QCOMPARE(modifiedPanel(), QString());
        QCOMPARE(journalTexts(), QStringList());
    }

    // Once the file a save wrote is settled, the look at it before the next
    // save reads nothing of it: its identity tells.
    void nextSaveReadsNoFile()
    {
        gate->held = 0;
        openDocument("<p>");
        Editor *editor = form->currentEditor();
        QTest::keyClicks(editor, QStringLiteral("a"));
        QTest::keyClick(editor, Qt::Key_S, Qt::ControlModifier);
        form->documents()->waitForSaves();
        QTRY_VERIFY_WITH_TIMEOUT(recovery::isSettled(form->documentSafety()->recordedFile(editor)),
                                 10000);
        const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        QVERIFY(watch >= 0);
        const auto closeWatch = qScopeGuard([watch] { ::close(watch); });
        QVERIFY(::inotify_add_watch(watch, QFile::encodeName(path).constData(),
                                    IN_OPEN | IN_ACCESS) >= 0);
        QTest::keyClicks(editor, QStringLiteral("b"));
        QVERIFY(form->documentSafety()->mayOverwrite(editor, path));
        char events[4096];
        QCOMPARE(::read(watch, events, sizeof events), ssize_t(-1));
        QCOMPARE(errno, EAGAIN);
    }

    // Ctrl+S again while the first save runs: once it ends, the text as it
    // is then is saved too.
    void twoSavesInARow()
    {
        gate->held = 2;
        openDocument("x");
        Editor *editor = form->currentEditor();
        QTest::keyClicks(editor, QStringLiteral("1"));
        saveHeld();
        QTest::keyClicks(editor, QStringLiteral("2"));
        QTest::keyClick(editor, Qt::Key_S, Qt::ControlModifier);
        QTest::keyClicks(editor, QStringLiteral("3"));
        gate->open.release();
        // The second save begins after the first has written its text.
        QTRY_VERIFY_WITH_TIMEOUT(gate->entered.available() > 0, 10000);
        gate->entered.acquire();
        QCOMPARE(readBytes(path), QByteArray("x1"));
        QVERIFY(editor->modified());
        gate->open.release();
        form->documents()->waitForSaves();
        QCOMPARE(readBytes(path), QByteArray("x123"));
        QVERIFY(!editor->modified());
        QCOMPARE(gate->calls.load(), 2);
        QCOMPARE(QDir(workDir->path()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("page.html")});
    }

    // Closing the document or the program while its save runs waits for the
    // save; the question comes only for what was typed after Ctrl+S.
    void closingWhileTheSaveRuns_data()
    {
        QTest::addColumn<bool>("window");
        QTest::addColumn<bool>("typedDuring");
        QTest::newRow("Zavřít") << false << false;
        QTest::newRow("Zavřít, typed during the save: asked") << false << true;
        QTest::newRow("the program") << true << false;
        QTest::newRow("the program, typed during the save: asked") << true << true;
    }
    void closingWhileTheSaveRuns()
    {
        QFETCH(bool, window);
        QFETCH(bool, typedDuring);
        openDocument("<p>");
        QTest::keyClicks(form->currentEditor(), QStringLiteral("a"));
        saveHeld();
        if (typedDuring)
            QTest::keyClicks(form->currentEditor(), QStringLiteral("b"));
        ModalAnswers answers;
        if (typedDuring)
            answers.thenMessage(QMessageBox::No);
        openGateWhenWaiting();
        if (window) {
            QVERIFY(form->close());
        } else {
            form->Zavt1Click();
            QCOMPARE(form->documentCount(), 0);
        }
        QVERIFY(answers.done());
        QCOMPARE(answers.unexpected(), 0);
        QCOMPARE(answers.texts().size(), typedDuring ? 1 : 0);
        QCOMPARE(readBytes(path), QByteArray("<p>a"));
        if (window) {
            // Recorded for the next start as every closed document is.
            const QByteArray ini = readBytes(programDir->filePath(QStringLiteral("kalto.ini")));
            const QByteArray entry = "file0=" + path.toUtf8();
            QVERIFY2(ini.contains(entry), ini.constData());
        }
    }

    // The window's close box while Save All waits for a save: the window
    // closes once the save has ended.
    void closeAskedWhileSaveAllWaits()
    {
        openDocument("<p>");
        QTest::keyClicks(form->currentEditor(), QStringLiteral("a"));
        bool refused = false;
        auto *poll = new QTimer(form);
        connect(poll, &QTimer::timeout, poll, [&, poll] {
            if (!form->documents()->isWaiting())
                return;
            QCloseEvent close;
            QApplication::sendEvent(form, &close);
            refused = !close.isAccepted();
            gate->open.release();
            poll->deleteLater();
        });
        poll->start(2);
        form->Uloitve1Click();
        QVERIFY(refused);
        QVERIFY(form->isVisible());
        QCOMPARE(readBytes(path), QByteArray("<p>a"));
        QTRY_VERIFY(!form->isVisible());
    }

    // A full disk while typing goes on: the message comes when the save
    // fails, the old file and the typing stay, no temporary file is left, and
    // the journal keeps the text.
    void fullDiskWhileTyping()
    {
        if (::geteuid() != 0)
            QSKIP("mounting a small file system needs root (CI runs as root)");
        QTemporaryDir mountPoint;
        const QByteArray where = QFile::encodeName(mountPoint.path());
        if (::mount("tmpfs", where.constData(), "tmpfs", 0, "size=64k") != 0)
            QSKIP("no tmpfs could be mounted here");
        const auto unmount = qScopeGuard([&] { ::umount2(where.constData(), MNT_DETACH); });
        path = mountPoint.filePath(QStringLiteral("page.html"));
        openDocument("<p>old</p>");
        QFile filler(mountPoint.filePath(QStringLiteral("filler")));
        QVERIFY(filler.open(QIODevice::WriteOnly));
        const QByteArray block(4096, 'f');
        while (filler.write(block) == block.size() && filler.flush()) {
        }
        filler.close();
        QTest::keyClicks(form->currentEditor(), QString(3000, u'n'));
        saveHeld();
        QTest::keyClicks(form->currentEditor(), QStringLiteral("typed"));
        ModalAnswers answers;
        answers.thenMessage(QMessageBox::Ok);
        gate->open.release();
        form->documents()->waitForSaves();
        QVERIFY(answers.done());
        QCOMPARE(answers.texts().size(), 1);
        QVERIFY2(answers.texts().first().startsWith(QString::fromUtf8("Nepodařilo se uložit\n")),
                 qPrintable(answers.texts().first()));
        QCOMPARE(readBytes(path), QByteArray("<p>old</p>"));
        const QString text = QStringLiteral("<p>old</p>") + QString(3000, u'n') + "typed";
        QCOMPARE(form->currentEditor()->text(), text);
        QVERIFY(form->currentEditor()->modified());
        QCOMPARE(modifiedPanel(), QStringLiteral("Změna"));
        QCOMPARE(QDir(mountPoint.path()).entryList(QDir::Files | QDir::Hidden),
                 QStringList({QStringLiteral("filler"), QStringLiteral("page.html")}));
        QCOMPARE(journalTexts(), QStringList{text});
        // With room again the next Ctrl+S writes all of it.
        QVERIFY(filler.remove());
        gate->held = 0;
        QTest::keyClick(form->currentEditor(), Qt::Key_S, Qt::ControlModifier);
        form->documents()->waitForSaves();
        QCOMPARE(readBytes(path), text.toUtf8());
        QVERIFY(!form->currentEditor()->modified());
    }
};

QTEST_MAIN(TestBackgroundSave)
#include "tst_backgroundsave.moc"
