// The main window's part in never losing work, driven as a user drives it:
// journals while typing, what becomes of them, the offer at start, and files
// changed by another program.

#include "app/documentset.h"
#include "app/tform1.h"
#include "platform/editor.h"
#include "platform/messagetexts.h"
#include "platform/noticebar.h"
#include "platform/statefolder.h"
#include "platform/tabstrip.h"
#include "platform/textfile.h"
#include "recovery/changedbar.h"
#include "recovery/documentsafety.h"
#include "recovery/journalfolder.h"
#include "recovery/journalwriter.h"
#include "recovery/recoverydialog.h"
#include "settings/programsettings.h"
#include "settings/settingsini.h"
#include "tests/support/files.h"
#include "tests/support/mainwindow.h"
#include "tests/support/modal.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <sys/mount.h>
#include <unistd.h>

using namespace recovery;

namespace {

// Puts a different file in place at the path, where writeBytes on the path would change the one
// already there. QFile::rename refuses to overwrite, so the old file has to go first. A failed
// check in here returns from this helper alone: the failure is recorded, and the calling test runs
// on.
void replaceByRename(const QString &path, const QByteArray &bytes)
{
    writeBytes(path + QStringLiteral(".tmp"), bytes);
    QVERIFY(QFile::remove(path));
    QVERIFY(QFile::rename(path + QStringLiteral(".tmp"), path));
}

// Types text as key presses (QTest::keyClicks takes Latin-1 only).
void typeText(QWidget *w, const QString &text)
{
    // Walks over UTF-16 units, so a character outside the basic plane would arrive as two key
    // events. A line break goes as the Return key because the editor then makes the break itself.
    for (const QChar c : text) {
        if (c == QLatin1Char('\n'))
            QTest::keyClick(w, Qt::Key_Return);
        else
            QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

// Stands for the user coming back to the window. sendEvent delivers directly, so the tests can
// look at the bars as soon as this returns.
void activate(QWidget *w)
{
    QEvent e(QEvent::WindowActivate);
    QApplication::sendEvent(w, &e);
}

struct Planted
{
    QString fileName;
    QString path;
};

} // namespace

// The tests share one pattern: open or plant something in the test's own folders, queue the
// answers to the modal windows, act on the form, then compare texts, files and journals. A test
// that ends the program early deletes the form and puts a new one in its place, so that cleanup()
// has a window to close.
class TestDocumentSafety : public MainWindowTest
{
    Q_OBJECT

    QString recoveryFolder() const { return statefolder::path() + QStringLiteral("/recovery"); }
    // The pattern must match the whole name, so a journal set aside with the ending
    // ".journal.damaged" is not counted.
    QStringList journals() const
    {
        return QDir(recoveryFolder()).entryList({QStringLiteral("*.journal")}, QDir::Files);
    }
    // Reads the journal back from disk when exactly one is there. With none or several it returns
    // an empty Journal, and the caller's comparison with the expected text then fails. The editor
    // plays no part in the lookup, so a null one will do.
    Journal journalOf(Editor *editor) const
    {
        Q_UNUSED(editor);
        Journal j;
        const QStringList names = journals();
        if (names.size() == 1)
            parse(readBytes(recoveryFolder() + u'/' + names.first()), j);
        return j;
    }
    // Journals of a program that ended without closing: written under a lock
    // of their own, then left as a killed program leaves them.
    void plantJournals(const QList<Journal> &list)
    {
        // The folder object is local, so whatever it holds is given up at the end of the call,
        // before a test asks for the offer. Two calls thus stand for two programs that ended.
        JournalFolder dead(statefolder::path());
        QVERIFY(dead.isOpen());
        for (const Journal &j : list) {
            const QString text = j.text;
            // The whole text is handed to the serializer as a single chunk, and a result of 0
            // counts as written.
            QCOMPARE(writeJournalFile(dead.path(), dead.newJournalName(),
                                      serialize(j.header,
                                                [text](const textengine::KindedChunkFunction &f) {
                                                    f(text, nullptr);
                                                })),
                     0);
        }
    }
    // Builds a journal for a document at the path, or for a new one when the path is empty. The
    // file's identity is taken at the moment of the call: a test that wants the file to differ
    // later must call this first and change the file afterwards. The format keeps its defaults
    // unless the caller sets it.
    Journal journalFor(const QString &path, const QString &text) const
    {
        Journal j;
        j.header.path = path;
        j.header.changed = QDateTime::currentDateTime();
        if (!path.isEmpty()) {
            // The identity comes from the file's state and its bytes together, through the class
            // that later looks compare with. For a new document the step is left out, and the
            // header says nothing of a file.
            FileWatch w;
            w.record(statFile(path), readBytes(path));
            j.header.file = w.recorded();
        }
        j.text = text;
        return j;
    }

private Q_SLOTS:
    // Qt Test runs this pair around every test function and every data row, so no row sees the
    // documents of the one before.
    void init() { openWindow(true); }
    void cleanup() { closeWindow(); }

    // ---- Journals while typing ----------------------------------------------

    void journalFollowsTyping_data()
    {
        QTest::addColumn<QByteArray>("file"); // empty: a new document
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("encoding");
        QTest::addColumn<int>("breaks");
        // A new document has no file to take a format from, so UTF-8 and the platform's own line
        // break are expected.
        QTest::newRow("new document")
            << QByteArray() << QString::fromUtf8("žluťoučký\nkůň") << int(textfile::Encoding::Utf8)
            << int(textfile::platformLineBreak());
        QTest::newRow("utf-8, lf") << QByteArray("<p>a</p>\n") << QString::fromUtf8("ěš\n")
                                   << int(textfile::Encoding::Utf8) << int(textfile::LineBreak::Lf);
        // The bytes E8 9A are č and š in Windows-1250. In UTF-8, E8 opens a sequence of three
        // bytes, and the "<" after 9A breaks it, so the file cannot be taken for UTF-8. The typed
        // no-break space must reach the journal as itself, not as a plain space.
        QTest::newRow("windows-1250, crlf")
            << QByteArray("<p>\xe8\x9a</p>\r\nb\r\n") << QString::fromUtf8("ř\u00A0")
            << int(textfile::Encoding::Windows1250) << int(textfile::LineBreak::CrLf);
    }
    void journalFollowsTyping()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, typed);
        QFETCH(int, encoding);
        QFETCH(int, breaks);
        QString path;
        // The empty byte array chooses the branch: a new document with an empty path, or a file
        // written and opened. The path stays empty in the first case, and the later checks rely on
        // that.
        if (file.isEmpty()) {
            form->Przdn1Click();
        } else {
            path = workDir->filePath(QStringLiteral("doc.htm"));
            writeBytes(path, file);
            QVERIFY(form->otevri(path));
            form->TabControl1Change();
        }
        Editor *editor = form->currentEditor();
        typeText(editor, typed);
        // Writes at once what the timers would write later, so the test need not wait for a pause
        // in typing.
        form->documentSafety()->writeJournalsNow();
        const Journal j = journalOf(editor);
        // The text is compared with the editor's, not with the file's bytes: the editor holds CR
        // LF breaks whatever the file has. In the "utf-8, lf" row the journal's text has CR LF
        // while its header says Lf.
        QCOMPARE(j.text, editor->text());
        QCOMPARE(j.header.path, path);
        QCOMPARE(int(j.header.format.encoding), encoding);
        QCOMPARE(int(j.header.format.lineBreak), breaks);
        QCOMPARE(j.header.file.exists, !path.isEmpty());
        // The hash is that of the file as it was opened. The typed characters must not enter it,
        // or a later look could not tell whether another program changed the file.
        if (!path.isEmpty())
            QCOMPARE(j.header.file.hash, contentHash(file));
    }

    void journalTiming()
    {
        form->Przdn1Click();
        Editor *editor = form->currentEditor();
        // The spy is connected before the first key, so that no signal can come unseen.
        QSignalSpy written(form->documentSafety(), &DocumentSafety::journalWritten);
        QElapsedTimer t;
        t.start();
        QTest::keyClick(editor, Qt::Key_A);
        // The wait allows a second more than the limit checked below, so a journal that is
        // somewhat late fails with its time printed and not as a bare timeout.
        QVERIFY(written.wait(3000));
        const qint64 afterPause = t.elapsed();
        QVERIFY2(afterPause <= 2000, qPrintable(QString::number(afterPause)));

        // Typing without a pause: journals still come, at least every 10 s.
        written.clear();
        t.restart();
        // -1 means that no journal has come yet. The loop ends at the first one or after 11 s, a
        // second past the limit, so that a late journal is still measured.
        qint64 first = -1;
        while (t.elapsed() < 11000 && first < 0) {
            QTest::keyClick(editor, Qt::Key_B);
            // Runs the event loop, without which no timer could fire, and keeps the gap between
            // keys too short to count as a pause.
            QTest::qWait(150);
            if (!written.isEmpty())
                first = t.elapsed();
        }
        QVERIFY2(first >= 0 && first <= 10000, qPrintable(QString::number(first)));
        // The lower bound shows that the short gaps between keys did not set off the pause rule:
        // the journal came because the longest interval ran out. The 500 ms allow for the timers
        // and for the loop's own steps.
        QVERIFY2(first >= DocumentSafety::kLongestMs - 500, "written while typing went on");
        QVERIFY(journalOf(editor).text.count(u'b') > 0);
    }

    // The four ways by which a change stops being unsaved. The number chooses the branch in the
    // test's switch.
    void savedOrDiscardedLeavesNoJournal_data()
    {
        QTest::addColumn<int>("way");
        QTest::newRow("saved") << 0;
        QTest::newRow("closed, Ne") << 1;
        QTest::newRow("closed, Ano") << 2;
        QTest::newRow("program closed, Ne") << 3;
    }
    void savedOrDiscardedLeavesNoJournal()
    {
        QFETCH(int, way);
        const QString path = workDir->filePath(QStringLiteral("a.txt"));
        writeBytes(path, "a");
        QVERIFY(form->otevri(path));
        form->TabControl1Change();
        QTest::keyClick(form->currentEditor(), Qt::Key_X);
        form->documentSafety()->writeJournalsNow();
        // Shows that there was a journal to remove. Without this the empty list at the end would
        // prove nothing.
        QCOMPARE(journals().size(), 1);
        // Answers are queued before the action that opens a window, because a modal window holds
        // up the call that opened it until it is closed.
        ModalAnswers answers;
        switch (way) {
        case 0:
            form->Uloit1Click();
            // The save may still be under way when the click returns, and the journal can be
            // looked for only once it has ended.
            form->documents()->waitForSaves();
            break;
        case 1:
            answers.thenMessage(QMessageBox::No);
            form->Zavt1Click();
            break;
        case 2:
            answers.thenMessage(QMessageBox::Yes);
            form->Zavt1Click();
            break;
        case 3:
            answers.thenMessage(QMessageBox::No);
            QVERIFY(form->close());
            break;
        }
        QVERIFY(answers.done());
        // Brings out a write that was still due. If the document were still held to be unsaved,
        // its journal would appear again here.
        form->documentSafety()->writeJournalsNow();
        QCOMPARE(journals(), QStringList());
    }

    // A document left modified when the program ends otherwise than by its
    // close sequence keeps its journal, up to its last change.
    void unfinishedEndKeepsTheJournal()
    {
        // There is no writeJournalsNow() in this test: all four letters must be in the journal by
        // the time the form is gone. The new form then shows that starting the program does not by
        // itself remove what an earlier run left.
        form->Przdn1Click();
        QTest::keyClicks(form->currentEditor(), QStringLiteral("kept"));
        delete form;
        form = new TForm1(programDir->path());
        QCOMPARE(journals().size(), 1);
        QCOMPARE(journalOf(nullptr).text, QStringLiteral("kept"));
    }

    // A journal that cannot be written is told once, not at every change.
    void journalThatCannotBeWrittenIsToldOnce()
    {
        if (::geteuid() != 0)
            QSKIP("mounting a small file system needs root");
        // The mount hides what lies in the recovery folder, so the old window goes first and the
        // next one finds its folder on the small file system.
        delete form;
        const QByteArray mountPoint = QFile::encodeName(recoveryFolder());
        QVERIFY(::mount("tmpfs", mountPoint.constData(), "tmpfs", 0, "size=256k,mode=0700") == 0);
        // Runs on every way out of the function, also when a check fails. The form made last still
        // uses the folder then, and MNT_DETACH lets the mount go while it is in use.
        auto unmount = qScopeGuard([&] { ::umount2(mountPoint.constData(), MNT_DETACH); });
        form = new TForm1(programDir->path());
        form->show();
        form->Przdn1Click();
        ModalAnswers answers;
        answers.thenMessage(QMessageBox::Ok);
        // 300000 characters cannot fit in 256k, which is 262144 bytes, even at one byte a
        // character, so the write must run out of room.
        form->currentEditor()->replaceSelection(QString(300000, QLatin1Char('x')));
        form->documentSafety()->writeJournalsNow();
        // The message may come through the event loop after the call has returned, so the check is
        // repeated until it is there.
        QTRY_COMPARE(answers.texts().size(), 1);
        QVERIFY(answers.done());
        QVERIFY(answers.texts().first().startsWith(
            QStringLiteral("Záložní kopii neuloženého dokumentu nelze zapsat:")));
        // A second change and a second write that fails as well. The short wait gives another
        // message time to show, and the count must stay at one.
        form->currentEditor()->replaceSelection(QStringLiteral("y"));
        form->documentSafety()->writeJournalsNow();
        QTest::qWait(100);
        QCOMPARE(answers.texts().size(), 1);
        // With nothing marked as modified, the window that is about to go has no unsaved work left
        // to write to the full file system.
        for (Editor *e : form->documents()->editors())
            e->setModified(false);
        delete form;
        form = new TForm1(programDir->path());
    }

    // ---- The offer at start -------------------------------------------------

    void folderThatIsNotPrivateIsTold()
    {
        // The recovery folder is replaced by a link to a folder elsewhere. The window goes first,
        // because it is using the folder that is taken away.
        delete form;
        QVERIFY(QDir().mkpath(stateDir->filePath(QStringLiteral("elsewhere"))));
        QVERIFY(QDir(recoveryFolder()).removeRecursively());
        QVERIFY(QFile::link(stateDir->filePath(QStringLiteral("elsewhere")), recoveryFolder()));
        form = new TForm1(programDir->path());
        // The answer is queued after the form is made: the program says it when recovery is
        // offered, not while the window is being built.
        ModalAnswers answers;
        answers.thenMessage(QMessageBox::Ok);
        form->documentSafety()->offerRecovery();
        QVERIFY(answers.done());
        // Only the beginning is compared, up to the folder's path; what follows may differ.
        QVERIFY(answers.texts().first().startsWith(
            "Neuložené dokumenty nelze průběžně zálohovat:\n" + recoveryFolder()));
        // Typing goes on without journals.
        form->Przdn1Click();
        QTest::keyClicks(form->currentEditor(), QStringLiteral("x"));
        form->documentSafety()->writeJournalsNow();
        // Looks where the link leads. A file there would mean that a journal had been written
        // through the link.
        QCOMPARE(QDir(stateDir->filePath(QStringLiteral("elsewhere"))).entryList(QDir::Files),
                 QStringList());
    }

    // Follows two journals, one of a saved file and one of a new document, through the list, the
    // tabs, the text and the first save.
    void restoresEveryDocument()
    {
        const QString path = workDir->filePath(QStringLiteral("index.htm"));
        writeBytes(path, "<p>\xe8</p>\r\n");
        Journal saved = journalFor(path, QString::fromUtf8("<p>č</p>\r\nnový řádek\r\n"));
        // The journal's text is Unicode, so the header alone tells how the file is to be written.
        // These two values decide the bytes that the save below must produce.
        saved.header.format.encoding = textfile::Encoding::Windows1250;
        saved.header.format.lineBreak = textfile::LineBreak::CrLf;
        // The text begins with U+FEFF and holds a no-break space. Neither may be dropped or
        // changed on the way: the first is a character of the text here, not a byte order mark.
        Journal fresh = journalFor(QString(), QString::fromUtf16(u"\uFEFFnový\u00A0text"));
        // A minute apart, so that the two entries have clearly different times. The list is
        // expected to show the older one first.
        fresh.header.changed = saved.header.changed.addSecs(60);
        plantJournals({saved, fresh});

        ModalAnswers answers;
        answers.then([](QWidget *w) {
            auto *dialog = qobject_cast<RecoveryDialog *>(w);
            QVERIFY(dialog);
            QCOMPARE(dialog->list()->topLevelItemCount(), 2);
            QCOMPARE(dialog->list()->topLevelItem(0)->text(0), QStringLiteral("index.htm"));
            QVERIFY(dialog->list()->topLevelItem(0)->text(1).endsWith(u'/'));
            // The fourth column tells what became of the file. Nothing has touched it since its
            // identity was recorded, so it stays empty.
            QCOMPARE(dialog->list()->topLevelItem(0)->text(3), QString());
            QCOMPARE(dialog->list()->topLevelItem(1)->text(0), QStringLiteral("Nový"));
            // No row is touched before the click, so both are restored: rows start out checked.
            dialog->restoreButton()->click();
        });
        // Does not return until the dialog is closed, so everything below sees the finished
        // restore.
        form->documentSafety()->offerRecovery();
        QVERIFY(answers.done());
        QCOMPARE(answers.unexpected(), 0);

        QCOMPARE(form->TabControl1()->tabs(), QStringList({"index.htm", "Nový1"}));
        QCOMPARE(form->documents()->paths(), QStringList({path, QString()}));
        // Restored text exists in no file yet, so each document must count as modified, or closing
        // would lose it without a question.
        for (Editor *e : form->documents()->editors())
            QVERIFY(e->modified());
        QCOMPARE(form->statusPanel(TForm1::StatusPanel::Modified)->text(), QStringLiteral("Změna"));
        QCOMPARE(form->documents()->editors().at(0)->text(), saved.text);
        QCOMPARE(form->documents()->editors().at(1)->text(), fresh.text);
        QCOMPARE(form->documents()->editors().at(0)->fileFormat().encoding,
                 textfile::Encoding::Windows1250);

        // The journals are now ours: still there until the documents are saved.
        QCOMPARE(journals().size(), 2);
        form->setTabIndex(0);
        form->Uloit1Click();
        form->documents()->waitForSaves();
        // In Windows-1250 ý is FD, ř is F8 and á is E1. The literal is split after E1 because the
        // letters "de" are hexadecimal digits and would be read as part of the escape.
        QCOMPARE(readBytes(path), QByteArray("<p>\xe8</p>\r\nnov\xfd \xf8\xe1"
                                             "dek\r\n"));
        form->documentSafety()->writeJournalsNow();
        // The save removed the journal of index.htm; the new document is still unsaved and keeps
        // its own.
        QCOMPARE(journals().size(), 1);
    }

    // Every format the file reader keeps, through a journal of a program that
    // ended without its close, the offer at the next start, and a save.
    void everyFormatComesBackThroughARestore_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QByteArray>("saved"); // after "x" typed at the end
        QTest::newRow("utf-8, lf") << QByteArray("\xc5\xbe\n") << QByteArray("\xc5\xbe\nx");
        QTest::newRow("utf-8 with a byte order mark, crlf")
            << QByteArray("\xef\xbb\xbf\xc5\xbe\r\n") << QByteArray("\xef\xbb\xbf\xc5\xbe\r\nx");
        // 9E is ž in Windows-1250. In UTF-8 it can only continue a character, so alone it rules
        // UTF-8 out. The break is a lone CR, which must come back as one.
        QTest::newRow("windows-1250, cr") << QByteArray("\x9e\r") << QByteArray("\x9e\rx");
        // The lengths are given because the data holds zero bytes, at which a plain literal would
        // end. FF FE is the byte order mark, 7E 01 is ž with the low byte first, and each break
        // character takes two bytes: 8 in all, and 10 with the typed "x".
        QTest::newRow("utf-16 le, crlf") << QByteArray("\xff\xfe\x7e\x01\r\0\n\0", 8)
                                         << QByteArray("\xff\xfe\x7e\x01\r\0\n\0x\0", 10);
        // The same letter with the high byte first: FE FF, 01 7E, 00 0A make 6 bytes, and the
        // typed "x" adds 00 78.
        QTest::newRow("utf-16 be, lf")
            << QByteArray("\xfe\xff\x01\x7e\0\n", 6) << QByteArray("\xfe\xff\x01\x7e\0\n\0x", 8);
    }
    void everyFormatComesBackThroughARestore()
    {
        QFETCH(QByteArray, file);
        QFETCH(QByteArray, saved);
        const QString path = workDir->filePath(QStringLiteral("doc.txt"));
        writeBytes(path, file);
        QVERIFY(form->otevri(path));
        form->TabControl1Change();
        // Kept from before the restart, so that the restored document is compared with what the
        // reader found and not with a constant.
        const textfile::Format format = form->currentEditor()->fileFormat();
        // Moves the caret behind the last line break, so that "x" lands at the very end, as the
        // expected bytes have it.
        QTest::keyClick(form->currentEditor(), Qt::Key_End, Qt::ControlModifier);
        QTest::keyClick(form->currentEditor(), Qt::Key_X);
        form->documentSafety()->writeJournalsNow();
        // Ends the window without its close sequence, so no question is asked and the journal
        // stays for the next one.
        delete form;

        form = new TForm1(programDir->path());
        form->show();
        ModalAnswers answers;
        answers.then(
            [](QWidget *w) { qobject_cast<RecoveryDialog *>(w)->restoreButton()->click(); });
        form->documentSafety()->offerRecovery();
        QVERIFY(answers.done());
        QCOMPARE(form->documents()->paths(), QStringList({path}));
        QCOMPARE(form->currentEditor()->fileFormat().encoding, format.encoding);
        QCOMPARE(form->currentEditor()->fileFormat().lineBreak, format.lineBreak);
        form->Uloit1Click();
        form->documents()->waitForSaves();
        QCOMPARE(answers.unexpected(), 0);
        // The bytes show what the two format checks above leave out, such as whether the byte
        // order mark was written again.
        QCOMPARE(readBytes(path), saved);
    }

    void offerSaysWhatBecameOfTheFile()
    {
        const QString changed = workDir->filePath(QStringLiteral("changed.htm"));
        const QString removed = workDir->filePath(QStringLiteral("removed.htm"));
        writeBytes(changed, "old");
        writeBytes(removed, "old");
        // The journals are made while both files still hold "old", so that is the state they
        // remember. The files are changed and removed after this step, and the order must stay so.
        plantJournals({journalFor(changed, QStringLiteral("mine")),
                       journalFor(removed, QStringLiteral("mine too"))});
        replaceByRename(changed, "theirs");
        QVERIFY(QFile::remove(removed));

        ModalAnswers answers;
        answers.then([](QWidget *w) {
            auto *dialog = qobject_cast<RecoveryDialog *>(w);
            QVERIFY(dialog);
            QStringList notes;
            for (int i = 0; i < dialog->list()->topLevelItemCount(); ++i)
                notes << dialog->list()->topLevelItem(i)->text(3);
            // The two journals are made almost together, so the test does not count on their
            // order. Sorted, "smazán" comes before "změněn".
            notes.sort();
            QCOMPARE(notes, QStringList({"Soubor byl mezitím smazán nebo přesunut.",
                                         "Soubor byl mezitím změněn jiným programem."}));
            dialog->restoreButton()->click();
        });
        form->documentSafety()->offerRecovery();
        QVERIFY(answers.done());
        const int i = form->FindTab(changed);
        QVERIFY(i >= 0);
        form->setTabIndex(i);
        // Saving it asks first: the other program's text would be lost.
        answers.thenMessage(QMessageBox::No);
        // The restored document is tied to the file as the journal recorded it, not as it was at
        // the restore; that is why the question still comes.
        QVERIFY(!form->ulozit(changed));
        QVERIFY(answers.done());
        QCOMPARE(readBytes(changed), QByteArray("theirs"));
    }

    // Takes the list through all three choices in one sitting. The first handler restores "one"
    // and sets off the discarding, the message box confirms that "two" goes, and the last handler
    // leaves "three" for later.
    void restoreSomeDiscardOthersLeaveTheRest()
    {
        plantJournals({journalFor(QString(), QStringLiteral("one")),
                       journalFor(QString(), QStringLiteral("two")),
                       journalFor(QString(), QStringLiteral("three"))});
        ModalAnswers answers;
        answers.then([](QWidget *w) {
            auto *dialog = qobject_cast<RecoveryDialog *>(w);
            QVERIFY(dialog);
            QTreeWidget *list = dialog->list();
            list->topLevelItem(1)->setCheckState(0, Qt::Unchecked);
            list->topLevelItem(2)->setCheckState(0, Qt::Unchecked);
            dialog->restoreButton()->click(); // "one"
            // Restoring some of the rows keeps the dialog open with the others, and the row
            // numbers move up: "two" is now row 0. With both unchecked there is nothing to
            // restore, so the button is off.
            QCOMPARE(list->topLevelItemCount(), 2);
            QVERIFY(!dialog->restoreButton()->isEnabled());
            list->topLevelItem(0)->setCheckState(0, Qt::Checked);
            // Discarding asks in a box of its own.
            QMetaObject::invokeMethod(dialog->discardButton(), "click", Qt::QueuedConnection);
        });
        // The discard click is queued, so it runs after the handler above has returned. Clicked
        // directly, it would open the box while that handler was still running.
        answers.thenMessage(QMessageBox::Yes); // "two" goes
        answers.then([](QWidget *w) {
            auto *dialog = qobject_cast<RecoveryDialog *>(w);
            QVERIFY(dialog);
            QCOMPARE(dialog->list()->topLevelItemCount(), 1);
            dialog->laterButton()->click(); // "three" waits
        });
        form->documentSafety()->offerRecovery();
        QVERIFY(answers.done());
        QCOMPARE(form->documentCount(), 1);
        QCOMPARE(form->currentEditor()->text(), QStringLiteral("one"));
        QCOMPARE(journals().size(), 2); // ours for "one", and "three"

        // The next start offers "three" again, and only that.
        TForm1 second(programDir->path());
        // The first window is still open and holds the journal for "one" as its own. The second
        // must therefore list a single entry, not two.
        answers.then([](QWidget *w) {
            auto *dialog = qobject_cast<RecoveryDialog *>(w);
            QVERIFY(dialog);
            QCOMPARE(dialog->list()->topLevelItemCount(), 1);
            dialog->restoreButton()->click();
        });
        second.documentSafety()->offerRecovery();
        QVERIFY(answers.done());
        QCOMPARE(second.currentEditor()->text(), QStringLiteral("three"));
        // The second window goes at the end of the function. Marked as unmodified, it leaves no
        // unsaved document behind.
        second.currentEditor()->setModified(false);
    }

    void damagedJournalIsReportedAndSkipped()
    {
        plantJournals({journalFor(QString(), QStringLiteral("whole"))});
        // Planted by a second call, so that the two journals come from different ended programs.
        plantJournals({journalFor(QString(), QStringLiteral("broken"))});
        QStringList names = journals();
        QCOMPARE(names.size(), 2);
        // Journal names do not tell which text they hold, so the one to damage is found by its
        // content. Cutting the last 10 bytes leaves it as an interrupted write would.
        for (const QString &n : names) {
            const QString p = recoveryFolder() + u'/' + n;
            QByteArray bytes = readBytes(p);
            if (bytes.contains("broken"))
                writeBytes(p, bytes.left(bytes.size() - 10));
        }
        ModalAnswers answers;
        // The report on the damaged journal comes before the list, and the answers are queued in
        // that order.
        answers.thenMessage(QMessageBox::Ok);
        answers.then([](QWidget *w) {
            auto *dialog = qobject_cast<RecoveryDialog *>(w);
            QVERIFY(dialog);
            QCOMPARE(dialog->list()->topLevelItemCount(), 1);
            dialog->restoreButton()->click();
        });
        form->documentSafety()->offerRecovery();
        QVERIFY(answers.done());
        QVERIFY(answers.texts().first().contains(QStringLiteral(".journal.damaged")));
        QCOMPARE(form->documentCount(), 1);
        QCOMPARE(form->currentEditor()->text(), QStringLiteral("whole"));
        // Reported once: the next offer finds nothing.
        form->documentSafety()->offerRecovery();
        // The two texts are the report and the dialog of the first offer. A third would mean that
        // the second offer had opened something.
        QCOMPARE(answers.texts().size(), 2);
    }

    // A file reopened at start, not changed yet, takes its recovered text in
    // its own tab.
    void reopenedFileTakesItsRecoveredText()
    {
        const QString path = workDir->filePath(QStringLiteral("a.htm"));
        writeBytes(path, "disk");
        plantJournals({journalFor(path, QStringLiteral("disk and more"))});
        QVERIFY(form->otevri(path));
        ModalAnswers answers;
        answers.then(
            [](QWidget *w) { qobject_cast<RecoveryDialog *>(w)->restoreButton()->click(); });
        form->documentSafety()->offerRecovery();
        QVERIFY(answers.done());
        // One tab, not two: the recovered text went into the document already open for that path.
        QCOMPARE(form->documentCount(), 1);
        QCOMPARE(form->currentEditor()->text(), QStringLiteral("disk and more"));
        QVERIFY(form->currentEditor()->modified());
    }

    // ---- Files changed by another program ----------------------------------

    void changeOnDisk_data()
    {
        QTest::addColumn<int>("change");
        QTest::addColumn<QString>("bar"); // empty: none
        QTest::newRow("changed in place") << 0 << "Soubor byl změněn jiným programem.";
        QTest::newRow("replaced by rename") << 1 << "Soubor byl změněn jiným programem.";
        QTest::newRow("deleted") << 2 << "Soubor byl smazán nebo přesunut.";
        // The bar follows the content, not the mere fact of a write: once the old bytes are back
        // there is nothing to tell.
        QTest::newRow("changed, then the same bytes again") << 3 << QString();
    }
    // Goes through a whole encounter for each kind of change: the bar on coming back to the
    // window, the question at the save, the bytes written and the silence afterwards.
    void changeOnDisk()
    {
        QFETCH(int, change);
        QFETCH(QString, bar);
        const QString path = workDir->filePath(QStringLiteral("page.htm"));
        writeBytes(path, "<p>a</p>\n");
        QVERIFY(form->otevri(path));
        form->TabControl1Change();
        Editor *editor = form->currentEditor();
        QTest::keyClick(editor, Qt::Key_X);
        switch (change) {
        case 0:
            writeBytes(path, "<p>b</p>\n");
            break;
        case 1:
            replaceByRename(path, "<p>theirs</p>\n");
            break;
        case 2:
            QVERIFY(QFile::remove(path));
            break;
        case 3:
            writeBytes(path, "<p>between</p>\n");
            // Lets the program see the other content first, so the row tests that a change once
            // noticed is taken back when the old bytes return.
            activate(form);
            writeBytes(path, "<p>a</p>\n");
            break;
        }
        activate(form);
        FileChangedBar *shown = form->documentSafety()->barOf(editor);
        // A bar that was never made and one that is hidden both count as an empty text, which is
        // what the data row gives for no bar.
        QCOMPARE(shown && shown->isVisible() ? shown->label()->text() : QString(), bar);
        if (shown && shown->isVisible()) {
            // A deleted file leaves nothing to load, so that button is offered for the other
            // changes only.
            QCOMPARE(shown->reloadButton()->isVisible(), change != 2);
            // Laid over the room made above the text, whole and in sight.
            QVERIFY2(shown->y() >= 0, qPrintable(QString::number(shown->y())));
            // QRect::bottom() is the last row inside the rectangle, so one is added. For example,
            // a bar at y 0 and 30 high has its bottom at 29, and the text must start at 30.
            QCOMPARE(shown->geometry().bottom() + 1, editor->textRect().top());
        }

        // Saving over another program's change asks; other saves do not.
        ModalAnswers answers;
        // A question is expected only where other bytes would be lost. A deleted file has none,
        // and in the last row the file again holds what was opened.
        if (change <= 1)
            answers.thenMessage(QMessageBox::No);
        const QByteArray before = change == 2 ? QByteArray() : readBytes(path);
        const bool saved = form->ulozit(path);
        QVERIFY(answers.done());
        QCOMPARE(answers.unexpected(), 0);
        if (change <= 1) {
            QCOMPARE(
                answers.texts(),
                QStringList({"Soubor " + path + " byl mezitím změněn jiným programem. Přepsat?"}));
            // The refusal must leave everything as it was: the file, the modified mark and the
            // status bar. The save is then tried again with the other answer.
            QVERIFY(!saved);
            QCOMPARE(readBytes(path), before);
            QVERIFY(editor->modified());
            QCOMPARE(form->statusPanel(TForm1::StatusPanel::Modified)->text(),
                     QStringLiteral("Změna"));
            answers.thenMessage(QMessageBox::Yes);
            QVERIFY(form->ulozit(path));
            QVERIFY(answers.done());
        } else {
            QVERIFY(saved);
        }
        // The same for all rows: "x" was typed at the start of the text as it was opened. After a
        // deletion the save makes the file anew.
        QCOMPARE(readBytes(path), QByteArray("x<p>a</p>\n"));
        QVERIFY(!shown || !shown->isVisible());
        // Our own save is no change by another program.
        activate(form);
        QVERIFY(!form->documentSafety()->barOf(editor) ||
                !form->documentSafety()->barOf(editor)->isVisible());
        // A second save with no answer queued: the first one must have recorded its own bytes as
        // the state to compare with.
        QVERIFY(form->ulozit(path));
    }

    // A document for a file not there yet: a file another program makes at
    // the path meanwhile is a change, for the bar, the save's question and,
    // after a crash, the recovery list.
    void aFileMadeByAnotherProgramSinceIsAChange()
    {
        const QString path = workDir->filePath(QStringLiteral("new.html"));
        const QString changed = "Soubor " + path + " byl mezitím změněn jiným programem. Přepsat?";
        // The second argument lets a path be opened at which there is no file yet.
        QVERIFY(form->otevri(path, false));
        form->TabControl1Change();
        Editor *editor = form->currentEditor();
        QTest::keyClick(editor, Qt::Key_X);
        activate(form);
        // Still absent is no change, so no bar has been made at this point.
        QVERIFY(!form->documentSafety()->barOf(editor));
        writeBytes(path, "theirs");
        activate(form);
        FileChangedBar *bar = form->documentSafety()->barOf(editor);
        QVERIFY(bar && bar->isVisible());
        QCOMPARE(bar->label()->text(), QStringLiteral("Soubor byl změněn jiným programem."));
        ModalAnswers answers;
        answers.thenMessage(QMessageBox::No);
        QVERIFY(!form->ulozit(path));
        QCOMPARE(answers.texts(), QStringList({changed}));
        QCOMPARE(readBytes(path), QByteArray("theirs"));

        // The program ends without its close; the journal remembers that the
        // file was not there.
        form->documentSafety()->writeJournalsNow();
        delete form;
        form = new TForm1(programDir->path());
        form->show();
        answers.then([](QWidget *w) {
            auto *dialog = qobject_cast<RecoveryDialog *>(w);
            QVERIFY(dialog);
            // The list can say this only if the journal recorded that the file was absent. Without
            // that record, a file at the path would look like the document's own.
            QCOMPARE(dialog->list()->topLevelItem(0)->text(3),
                     QStringLiteral("Soubor byl mezitím změněn jiným programem."));
            dialog->restoreButton()->click();
        });
        form->documentSafety()->offerRecovery();
        QVERIFY(answers.done());
        // The refusal before the restart settled nothing, and restoring does not adopt the file as
        // it is now, so the same question must come again.
        answers.thenMessage(QMessageBox::No);
        QVERIFY(!form->ulozit(path));
        QCOMPARE(answers.texts().last(), changed);
        QCOMPARE(readBytes(path), QByteArray("theirs"));
        QCOMPARE(answers.unexpected(), 0);
    }

    // The document's file replaced by a symbolic link (by whoever owns its
    // folder): the save says where the link leads before it writes there.
    void aLinkPlantedSinceIsFollowedOnlyWhenAsked()
    {
        const QString path = workDir->filePath(QStringLiteral("page.html"));
        const QString other = workDir->filePath(QStringLiteral("other.html"));
        writeBytes(path, "mine");
        writeBytes(other, "theirs");
        QVERIFY(form->otevri(path));
        form->TabControl1Change();
        QTest::keyClick(form->currentEditor(), Qt::Key_X);
        QVERIFY(QFile::remove(path));
        QVERIFY(QFile::link(other, path));
        ModalAnswers answers;
        answers.thenMessage(QMessageBox::No);
        // The message differs from the one for changed content: it names the target, since that is
        // the file that would be written.
        QVERIFY(!form->ulozit(path));
        QCOMPARE(answers.texts(), QStringList({texts::nowALink(path, other)}));
        QCOMPARE(readBytes(other), QByteArray("theirs"));
        answers.thenMessage(QMessageBox::Yes);
        // After the consent the text goes into the target, and the link itself stays a link; it is
        // not replaced by a plain file.
        QVERIFY(form->ulozit(path));
        QCOMPARE(readBytes(other), QByteArray("xmine"));
        QVERIFY(QFileInfo(path).isSymLink());
        // Saved through it, the link is the document's now: no more questions.
        QVERIFY(form->ulozit(path));
        QCOMPARE(answers.texts().size(), 2);
        QCOMPARE(answers.unexpected(), 0);
    }

    // Root never writes through one user's link into another user's file,
    // asked or not.
    void rootDoesNotWriteThroughAnotherUsersLinkIntoAThirdsFile()
    {
        if (::geteuid() != 0)
            QSKIP("files of other users need root");
        const QString path = workDir->filePath(QStringLiteral("page.html"));
        const QString other = workDir->filePath(QStringLiteral("shadow"));
        writeBytes(path, "mine");
        writeBytes(other, "secret");
        // Three users take part: the test runs as root, the target belongs to user 1 and the link
        // to user 65534. The expected message names the last two as "daemon" and "nobody".
        QVERIFY(::chown(QFile::encodeName(other).constData(), 1, 1) == 0);
        QVERIFY(form->otevri(path));
        form->TabControl1Change();
        QTest::keyClick(form->currentEditor(), Qt::Key_X);
        QVERIFY(QFile::remove(path));
        QVERIFY(QFile::link(other, path));
        // lchown changes the owner of the link itself; chown would follow it and change the target
        // instead.
        QVERIFY(::lchown(QFile::encodeName(path).constData(), 65534, 65534) == 0);
        ModalAnswers answers;
        // The window has an Ok and offers no choice, so there is no answer that would let the save
        // go on.
        answers.thenMessage(QMessageBox::Ok);
        QVERIFY(!form->ulozit(path));
        QCOMPARE(answers.texts(),
                 QStringList({texts::linkOfAnotherUser(path, other, QStringLiteral("nobody"),
                                                       QStringLiteral("daemon"))}));
        QCOMPARE(readBytes(other), QByteArray("secret"));
        QVERIFY(form->currentEditor()->modified());
    }

    // Nothing there when opened, nothing there now: a save asks nothing.
    void aNewFileStillAbsentIsSavedWithoutAQuestion()
    {
        const QString path = workDir->filePath(QStringLiteral("new.html"));
        QVERIFY(form->otevri(path, false));
        form->TabControl1Change();
        QTest::keyClick(form->currentEditor(), Qt::Key_X);
        activate(form);
        QVERIFY(!form->documentSafety()->barOf(form->currentEditor()));
        ModalAnswers answers;
        // No answer is queued, so a question would count as unexpected below.
        QVERIFY(form->ulozit(path));
        QCOMPARE(answers.unexpected(), 0);
        QCOMPARE(readBytes(path), QByteArray("x"));
    }

    void closingAnsweredNoAtTheQuestionKeepsTheDocument()
    {
        const QString path = workDir->filePath(QStringLiteral("c.htm"));
        writeBytes(path, "c");
        QVERIFY(form->otevri(path));
        QTest::keyClick(form->currentEditor(), Qt::Key_X);
        writeBytes(path, "theirs");
        ModalAnswers answers;
        // The order matters: the offer to save comes first, and saying yes to it leads to the
        // question about the other program's change.
        answers.thenMessage(QMessageBox::Yes); // save the changes?
        answers.thenMessage(QMessageBox::No);  // overwrite their change?
        form->Zavt1Click();
        QVERIFY(answers.done());
        // The refused overwrite must stop the close as well, since the typed text would otherwise
        // be in no file and no document.
        QCOMPARE(form->documentCount(), 1);
        QCOMPARE(readBytes(path), QByteArray("theirs"));
    }

    // The bar is whole the moment it shows: just above the text, as wide as
    // it, with its message and buttons laid out at their full size.
    void barIsLaidOutWhenItAppears_data()
    {
        QTest::addColumn<bool>("inFront");
        QTest::newRow("current document") << true;
        QTest::newRow("document in another tab, brought to front") << false;
    }
    void barIsLaidOutWhenItAppears()
    {
        QFETCH(bool, inFront);
        const QString path = workDir->filePath(QStringLiteral("l.htm"));
        writeBytes(path, "<p>l</p>\n");
        QVERIFY(form->otevri(path));
        form->TabControl1Change();
        Editor *editor = form->currentEditor();
        // Opens a second document in front, so that the bar is made for an editor that is out of
        // sight and has to be in place once its tab is chosen.
        if (!inFront) {
            QVERIFY(form->otevri(QString()));
            form->TabControl1Change();
            QVERIFY(!editor->isVisible());
        }
        writeBytes(path, "<p>theirs</p>\n");
        activate(form);
        FileChangedBar *bar = form->documentSafety()->barOf(editor);
        // isHidden() and not isVisible(): a bar inside a hidden editor is not visible, yet it
        // counts as shown unless it was itself hidden.
        QVERIFY(bar && !bar->isHidden());
        if (!inFront) {
            form->TabControl1()->setTabIndex(0);
            form->TabControl1Change();
            QVERIFY(editor->isVisible());
        }
        const QRect text = editor->textRect();
        const int height = bar->sizeHint().height();
        QVERIFY(text.top() >= height);
        // The bar fills the strip directly above the text. With the text starting at 40 and a bar
        // 30 high, it lies from 10 to 39.
        QCOMPARE(bar->geometry(), QRect(text.left(), text.top() - height, text.width(), height));
        // The casts give the list a single element type, which the loop needs because the label
        // and the buttons are of different classes.
        for (QWidget *part :
             {static_cast<QWidget *>(bar->label()), static_cast<QWidget *>(bar->reloadButton()),
              static_cast<QWidget *>(bar->keepButton())}) {
            QVERIFY(part->isVisible());
            // Being visible is not enough: a part could stick out of the bar or be squeezed below
            // the width that its text needs.
            QVERIFY(bar->rect().contains(part->geometry()));
            QVERIFY(part->width() >= part->sizeHint().width());
        }
    }

    // A file that looks binary opens read-only under a bar; once the user
    // chooses to edit it, a save changes only the edited byte.
    void binaryFileIsReadOnlyUntilChosen()
    {
        QByteArray bytes;
        // 7 and 256 have no common factor, so each run of 256 steps gives every byte value once,
        // zero included: 768 bytes with each value three times.
        for (int i = 0; i < 3 * 256; ++i)
            bytes.append(char((i * 7) % 256));
        // Adds CR LF, LF and CR side by side. A save that made the breaks uniform would change
        // these bytes.
        bytes += "\r\n\n\r";
        const QString path = workDir->filePath(QStringLiteral("b.bin"));
        writeBytes(path, bytes);
        QVERIFY(form->otevri(path));
        form->TabControl1Change();
        Editor *editor = form->currentEditor();
        NoticeBar *bar = form->documentSafety()->binaryBarOf(editor);
        QVERIFY(bar && bar->isVisible());
        QCOMPARE(bar->label()->text(), texts::LooksBinary);
        QVERIFY(editor->textRect().top() >= bar->height());
        const QString text = editor->text();
        // Tries both an insertion and a deletion, since a read-only editor has to refuse each.
        QTest::keyClick(editor, Qt::Key_X);
        QTest::keyClick(editor, Qt::Key_Delete);
        QCOMPARE(editor->text(), text);
        QVERIFY(!editor->modified());

        auto *edit = bar->findChild<QPushButton *>();
        QVERIFY(edit && edit->text() == texts::EditAnyway);
        QTest::mouseClick(edit, Qt::LeftButton);
        QVERIFY(bar->isHidden());
        // Hiding the bar must also give back the room that was made for it above the text.
        QVERIFY(editor->textRect().top() < bar->sizeHint().height());
        editor->setSelStart(0);
        QTest::keyClick(editor, Qt::Key_X);
        QVERIFY(editor->modified());
        QVERIFY(form->ulozit(path));
        // Everything after the typed byte must be the file as it was, the zero bytes and the mixed
        // line breaks included.
        QCOMPARE(readBytes(path), QByteArray("x") + bytes);

        // A text file opens to be edited.
        const QString textPath = workDir->filePath(QStringLiteral("t.htm"));
        // A tab and an escape character do not make a file look binary.
        writeBytes(textPath, "<p>\tok\x1B</p>\n");
        QVERIFY(form->otevri(textPath));
        QVERIFY(!form->currentEditor()->isReadOnly());
        QVERIFY(!form->documentSafety()->binaryBarOf(form->currentEditor()));
    }

    // A page that meant to be UTF-8 and is not says where and how it was read.
    void notUtf8IsToldInABar()
    {
        const QString path = workDir->filePath(QStringLiteral("u.htm"));
        writeBytes(path, "<p>\xC5\xBEluty</p>\n<p>\xE8</p>\n");
        QVERIFY(form->otevri(path));
        form->TabControl1Change();
        Editor *editor = form->currentEditor();
        NoticeBar *bar = form->documentSafety()->noticeBarOf(editor);
        QVERIFY(bar && bar->isVisible());
        QCOMPARE(bar->label()->text(), texts::notUtf8Notice(2, QStringLiteral("Windows-1250")));
        QVERIFY(!editor->isReadOnly());
        QTest::mouseClick(bar->findChild<QPushButton *>(), Qt::LeftButton);
        QVERIFY(bar->isHidden());
    }

    void reloadKeepsTheCaretLine()
    {
        const QString path = workDir->filePath(QStringLiteral("r.htm"));
        writeBytes(path, "1\n2\n3\n4\n");
        QVERIFY(form->otevri(path));
        form->TabControl1Change();
        Editor *editor = form->currentEditor();
        editor->setSelStart(6); // line 2
        QTest::keyClick(editor, Qt::Key_X);
        form->documentSafety()->writeJournalsNow();
        QCOMPARE(journals().size(), 1);
        writeBytes(path, "one\ntwo\nthree\nfour\nfive\n");
        activate(form);
        FileChangedBar *bar = form->documentSafety()->barOf(editor);
        QVERIFY(bar && bar->isVisible());
        QTest::mouseClick(bar->reloadButton(), Qt::LeftButton);
        // The file has LF alone; the editor's text has CR LF.
        QCOMPARE(editor->text(), QStringLiteral("one\r\ntwo\r\nthree\r\nfour\r\nfive\r\n"));
        QCOMPARE(editor->caretPos(), QPoint(0, 2));
        QVERIFY(!editor->modified());
        QCOMPARE(form->statusPanel(TForm1::StatusPanel::Modified)->text(), QString());
        QVERIFY(!bar->isVisible());
        form->documentSafety()->writeJournalsNow();
        // The reload dropped the typed change, so its journal must go too, or the next start would
        // offer text that the user gave up.
        QCOMPARE(journals(), QStringList());
        // The reloaded file is what a save now compares with: no question.
        QTest::keyClick(editor, Qt::Key_Y);
        ModalAnswers answers;
        QVERIFY(form->ulozit(path));
        QCOMPARE(answers.texts(), QStringList());
    }

    // Keeping one's own text settles that one state of the file. The three contents have different
    // lengths, so each write differs in size too.
    void keepIsAskedAgainOnlyAfterTheNextChange()
    {
        const QString path = workDir->filePath(QStringLiteral("k.htm"));
        writeBytes(path, "k");
        QVERIFY(form->otevri(path));
        Editor *editor = form->currentEditor();
        writeBytes(path, "k2");
        activate(form);
        FileChangedBar *bar = form->documentSafety()->barOf(editor);
        QVERIFY(bar && bar->isVisible());
        QTest::mouseClick(bar->keepButton(), Qt::LeftButton);
        QVERIFY(!bar->isVisible());
        QCOMPARE(editor->text(), QStringLiteral("k"));
        // The file is still as it was when the user chose to keep the text, so coming back again
        // must not bring up the bar.
        activate(form);
        QVERIFY(!bar->isVisible());
        writeBytes(path, "k33");
        activate(form);
        QVERIFY(bar->isVisible());
    }

    // What a later look at the file compares with is the hash of the bytes the
    // text was read from, however many pieces and reads that took.
    void recordedHashIsTheFilesBytes_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        const QByteArray line = QStringLiteral("<p>\u017Elu\u0165ou\u010Dk\u00FD</p>\r\n").toUtf8();
        // The line is 22 bytes in UTF-8. The division rounds down, so the total falls short of
        // three pieces by less than one line.
        const QByteArray pieces = line.repeated(int(3 * textfile::readPieceSize / line.size()));
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("UTF-8 over several pieces") << pieces;
        // Read once as UTF-8 up to the last piece, then again as Windows-1250.
        QTest::newRow("not UTF-8 only near the end") << pieces + "\xE8\n";
        // 2400000 bytes in all. Just the first FF FE is a byte order mark; the repeated ones are
        // ordinary characters of the text.
        QTest::newRow("UTF-16") << QByteArray("\xFF\xFEx\0\r\0\n\0", 8).repeated(300000);
    }
    void recordedHashIsTheFilesBytes()
    {
        QFETCH(QByteArray, bytes);
        const QString path = workDir->filePath(QStringLiteral("h.htm"));
        writeBytes(path, bytes);
        QVERIFY(form->otevri(path));
        // Only a changed document gets a journal, and its header is where the recorded identity
        // can be read from outside.
        QTest::keyClick(form->currentEditor(), Qt::Key_X);
        form->documentSafety()->writeJournalsNow();
        const FileIdentity file = journalOf(form->currentEditor()).header.file;
        QVERIFY(file.exists);
        // The size counts bytes of the file, not characters of the text. The empty file must be
        // recorded too, as one that exists with size 0.
        QCOMPARE(file.size, bytes.size());
        QCOMPARE(file.hash, contentHash(bytes));
    }

    // A reload that cannot take the file leaves the document tied to the file
    // it came from: a save still asks before it overwrites the other change.
    void refusedReloadStillAsksBeforeOverwriting()
    {
        const QString path = workDir->filePath(QStringLiteral("z.htm"));
        writeBytes(path, "mine");
        QVERIFY(form->otevri(path));
        form->TabControl1Change();
        Editor *editor = form->currentEditor();
        QTest::keyClick(editor, Qt::Key_X);
        // The first two bytes alone would be the UTF-16 mark; the two zero bytes after them make
        // it the UTF-32 one. The length is given because of the zeros.
        const QByteArray theirs("\xFF\xFE\0\0a\0\0\0", 8); // UTF-32: refused
        writeBytes(path, theirs);
        activate(form);
        FileChangedBar *bar = form->documentSafety()->barOf(editor);
        QVERIFY(bar && bar->isVisible());
        ModalAnswers answers;
        answers.thenMessage(QMessageBox::Ok);
        QTest::mouseClick(bar->reloadButton(), Qt::LeftButton);
        QVERIFY(answers.done());
        // value() gives an empty text when there was no message, so the check fails in the
        // ordinary way where first() would not allow an empty list.
        QVERIFY2(answers.texts().value(0).contains(QStringLiteral("UTF-32")),
                 qPrintable(answers.texts().value(0)));
        QCOMPARE(editor->text(), QStringLiteral("xmine"));
        answers.thenMessage(QMessageBox::No);
        // The failed reload must not record the refused bytes as known. If it did, this save would
        // see no difference and overwrite them without asking.
        QVERIFY(!form->ulozit(path));
        QVERIFY(answers.done());
        QCOMPARE(answers.texts().value(1),
                 "Soubor " + path + " byl mezitím změněn jiným programem. Přepsat?");
        QCOMPARE(readBytes(path), theirs);
    }

    void unmodifiedReloadsByItselfWhenAskedTo_data()
    {
        QTest::addColumn<bool>("setting");
        QTest::addColumn<bool>("modified");
        QTest::addColumn<bool>("reloads");
        QTest::newRow("off by default") << false << false << false;
        QTest::newRow("on, unmodified") << true << false << true;
        QTest::newRow("on, modified") << true << true << false;
    }
    void unmodifiedReloadsByItselfWhenAskedTo()
    {
        QFETCH(bool, setting);
        QFETCH(bool, modified);
        QFETCH(bool, reloads);
        // The setting is written just for the rows that turn it on, so the first row tests the
        // default itself.
        if (setting)
            QVERIFY(form->programSettings()->file()->writeBool(
                QStringLiteral("externalchanges"), QStringLiteral("reloadunmodified"), true));
        const QString path = workDir->filePath(QStringLiteral("u.htm"));
        writeBytes(path, "u");
        QVERIFY(form->otevri(path));
        Editor *editor = form->currentEditor();
        if (modified)
            QTest::keyClick(editor, Qt::Key_M);
        writeBytes(path, "new");
        activate(form);
        QCOMPARE(editor->text() == QStringLiteral("new"), reloads);
        FileChangedBar *bar = form->documentSafety()->barOf(editor);
        // Exactly one of the two must happen: either the text is replaced without a word, or the
        // bar tells of the change.
        QCOMPARE(bar && bar->isVisible(), !reloads);
    }

    // A document reloaded behind the current one leaves the status bar to the
    // current one's state.
    void backgroundReloadLeavesTheCurrentDocumentsStatus()
    {
        QVERIFY(form->programSettings()->file()->writeBool(
            QStringLiteral("externalchanges"), QStringLiteral("reloadunmodified"), true));
        const QString path = workDir->filePath(QStringLiteral("behind.htm"));
        writeBytes(path, "old");
        QVERIFY(form->otevri(path));
        Editor *behind = form->currentEditor();
        // The empty path gives a new document, which puts the first one behind it.
        QVERIFY(form->otevri(QString()));
        form->TabControl1Change();
        QVERIFY(form->currentEditor() != behind);
        QCOMPARE(form->statusPanel(TForm1::StatusPanel::Modified)->text(), QString());
        writeBytes(path, "new");
        activate(form);
        // The document behind was reloaded without being brought to front, so the status check
        // after this has a real reload to test against.
        QCOMPARE(behind->text(), QStringLiteral("new"));
        QCOMPARE(form->statusPanel(TForm1::StatusPanel::Modified)->text(), QString());
        // The current document's own change still shows.
        QTest::keyClick(form->currentEditor(), Qt::Key_A);
        QCOMPARE(form->statusPanel(TForm1::StatusPanel::Modified)->text(), QStringLiteral("Změna"));
    }
};

// Supplies main() with a QApplication and runs the private slots as tests. The class with Q_OBJECT
// is declared in this source file, so the code that moc generates is included after it.
QTEST_MAIN(TestDocumentSafety)
#include "tst_documentsafety.moc"
