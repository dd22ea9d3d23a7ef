// The main window driven as a user drives it: real menus, shortcuts, message
// boxes and file dialogs, real files in a temporary folder.

#include "app/documentset.h"
#include "app/tform1.h"
#include "editing/editingtools.h"
#include "editing/findbar.h"
#include "platform/editor.h"
#include "platform/filedialogs.h"
#include "platform/starthint.h"
#include "platform/tabstrip.h"
#include "tests/support/files.h"
#include "tests/support/mainwindow.h"
#include "tests/support/modal.h"
#include "textengine/highlightcolors.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QMenu>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QTreeView>

namespace {

// Counts the key presses (other than modifier keys) that reach a widget.
class KeyCounter : public QObject
{
public:
    // Stays 0 as long as shortcuts take their keys before the watched widget gets them as presses.
    // Modifiers are left out because QTest sends a press of Ctrl itself ahead of a key clicked
    // with Ctrl, and that press would count as a leak.
    int presses = 0;
    bool eventFilter(QObject *, QEvent *e) override
    {
        // A shortcut override event, which Qt sends before the real press, has another type and so
        // is not counted; only a key delivered as input is.
        if (e->type() != QEvent::KeyPress)
            return false;
        const int key = static_cast<QKeyEvent *>(e)->key();
        if (key != Qt::Key_Control && key != Qt::Key_Shift && key != Qt::Key_Alt)
            ++presses;
        // False lets the event go on to the widget, so counting changes nothing in how the editor
        // behaves.
        return false;
    }
};

} // namespace

// Drives a fresh main window through its menu handlers, simulated keys and clicks, then checks the
// documents, tabs, status panels and bytes on disk. Answers to message boxes and file dialogs are
// queued in ModalAnswers before the action that opens them, because a modal window holds that call
// until it is closed; done() afterwards checks that the queue was used up. Saves are followed by
// waitForSaves() where a test reads the file after a shortcut.
class TestMainWindow : public MainWindowTest
{
    Q_OBJECT
private Q_SLOTS:
    // Qt Test runs init and cleanup around each test function and, for data-driven ones, around
    // each row, so document numbers, recent files and tabs do not carry over between rows.
    void init() { openWindow(); }
    void cleanup() { closeWindow(); }

    // A number is not given out again after its document is closed: with Nový1 and Nový2 gone, the
    // next document is Nový3 although no tab is left.
    void newDocumentsAreNumberedOnce()
    {
        form->Przdn1Click();
        form->Przdn1Click();
        QCOMPARE(form->TabControl1()->tabs(), QStringList({"Nový1", "Nový2"}));
        // No answers are queued here, so both closes have to pass without a question; an untouched
        // new document has nothing to save.
        form->Zavt1Click();
        form->Zavt1Click();
        QCOMPARE(form->documentCount(), 0);
        form->Przdn1Click();
        QCOMPARE(form->TabControl1()->tabs(), QStringList({"Nový3"}));
        // A document that was never saved has an empty path, and the panel shows a placeholder for
        // it instead of staying blank.
        QCOMPARE(form->statusPanel(TForm1::StatusPanel::Path)->text(),
                 QStringLiteral("(neuloženo)"));
        QCOMPARE(form->statusPanel(TForm1::StatusPanel::Caret)->text(), QStringLiteral("0 : 0"));
    }

    // Far into a long line the caret's column has more digits than the panel's
    // own width holds: the panel widens to show them all, and narrows again.
    void caretPanelShowsLongPositionsWhole()
    {
        form->Przdn1Click();
        QLabel *panel = form->statusPanel(TForm1::StatusPanel::Caret);
        // Measured before the long line goes in, as the baseline for both the widening and the
        // exact return at the end.
        const int ownWidth = panel->width();
        QVERIFY(ownWidth >= 60);
        form->InsertText(QString(1234567, u'x'), 0);
        QTest::keyClick(form->currentEditor(), Qt::Key_End);
        QCOMPARE(panel->text(), QStringLiteral("1234567 : 0"));
        QVERIFY(panel->width() > ownWidth);
        // Being wider than before is not enough, as a panel could grow and still cut off digits;
        // the width is therefore also held against the measured text.
        QVERIFY(panel->width() >= panel->fontMetrics().horizontalAdvance(panel->text()));
        QTest::keyClick(form->currentEditor(), Qt::Key_Home);
        QCOMPARE(panel->text(), QStringLiteral("0 : 0"));
        QCOMPARE(panel->width(), ownWidth);
    }

    // Of Nový1, Nový2 and Nový3 the first is closed, which leaves two tabs. The last of them,
    // Nový3 at index 1, becomes current, not the neighbour that moved into index 0.
    void closingMakesTheLastTabCurrent()
    {
        for (int i = 0; i < 3; ++i)
            form->Przdn1Click();
        form->setTabIndex(0);
        form->TabControl1Change();
        form->Zavt1Click();
        QCOMPARE(form->tabIndex(), 1);
        QCOMPARE(form->TabControl1()->tabs().at(form->tabIndex()), QStringLiteral("Nový3"));
        // The selected tab and the page shown are checked apart, since the index could move on
        // while the old page stayed in front.
        QCOMPARE(form->TabControl1()->pageInFront(), form->currentEditor());
    }

    void closingTheOnlyDocumentEmptiesTheStatusBar()
    {
        form->Przdn1Click();
        QTest::keyClicks(form->currentEditor(), QStringLiteral("x"));
        QCOMPARE(form->statusPanel(TForm1::StatusPanel::Modified)->text(), QStringLiteral("Změna"));
        ModalAnswers answers;
        // No discards the typed text, so the document closes without a save dialog. Cancel would
        // have kept it open.
        answers.thenMessage(QMessageBox::No);
        form->Zavt1Click();
        QVERIFY(answers.done());
        QCOMPARE(answers.texts(), QStringList({"Dokument Nový1 byl změněn, uložit?"}));
        QCOMPARE(form->documentCount(), 0);
        QCOMPARE(form->tabIndex(), -1);
        using Panel = TForm1::StatusPanel;
        // The format panel is not in this list because it is hidden rather than emptied;
        // formatPanel checks that.
        for (Panel panel : {Panel::Caret, Panel::Modified, Panel::Path})
            QCOMPARE(form->statusPanel(panel)->text(), QString());
    }

    void openShowsTheFileAndFindsItAgain()
    {
        const QString path = workDir->filePath(QStringLiteral("index.htm"));
        // Two lines with text: line() counts from zero, so line(1) below is the second one, "b".
        writeBytes(path, "<p>\nb\n");
        ModalAnswers answers;
        answers.thenFile(path);
        form->Otevt1Click();
        QVERIFY(answers.done());
        QCOMPARE(form->documentCount(), 1);
        QCOMPARE(form->TabControl1()->tabs().first(), QStringLiteral("index.htm"));
        QCOMPARE(form->documents()->paths().first(), path);
        QCOMPARE(form->currentEditor()->line(1), QStringLiteral("b"));
        QVERIFY2(form->statusPanel(TForm1::StatusPanel::Modified)->text().isEmpty(),
                 "a loaded file is not modified");
        QCOMPARE(form->statusPanel(TForm1::StatusPanel::Path)->text(), path);
        QCOMPARE(form->statusPanel(TForm1::StatusPanel::Caret)->text(), QStringLiteral("0 : 0"));

        // Another document is put in front first, so that finding the open file again has to
        // switch tabs: the count stays at 2 while the index goes from 1 back to 0.
        form->Przdn1Click();
        answers.thenFile(path);
        answers.thenMessage(QMessageBox::Ok);
        form->Otevt1Click();
        QVERIFY(answers.done());
        // The texts pile up over both rounds. A file dialog is recorded as "FileDialog", so the
        // list holds one from the first opening, one from the second, and the message.
        QCOMPARE(answers.texts(),
                 QStringList({"FileDialog", "FileDialog", "Soubor je již otevřen"}));
        QCOMPARE(form->documentCount(), 2);
        QCOMPARE(form->tabIndex(), 0);
        QCOMPARE(form->TabControl1()->pageInFront(), form->documents()->editors().at(0));
    }

    // The window starts without the dialogs and bars a start seldom needs;
    // each is made at its first use, once, as it was meant to look.
    void partsAreMadeWhenFirstUsed()
    {
        QVERIFY(form->findChildren<QFileDialog *>().isEmpty());
        QVERIFY(form->findChildren<FindBar *>().isEmpty());
        ModalAnswers answers;
        answers.thenCancelFile();
        // Two cancelled rounds, so that the count below tells a dialog that is kept and used again
        // from one made anew at each opening.
        answers.thenCancelFile();
        form->Otevt1Click();
        form->Otevt1Click();
        QVERIFY(answers.done());
        // This count has to come before SaveDialog1() is called, because that call itself makes
        // the second dialog and raises the number from 1 to 2.
        QCOMPARE(form->findChildren<QFileDialog *>().size(), 1);
        QCOMPARE(form->OpenDialog1()->windowTitle(), QStringLiteral("Otevřít"));
        QCOMPARE(form->SaveDialog1()->windowTitle(), QStringLiteral("Uložit jako"));
        QCOMPARE(form->findChildren<QFileDialog *>().size(), 2);
        FindBar *bar = form->editingTools()->findBar();
        QVERIFY(bar);
        // Asking again gives the same bar; a second one would leave two find bars in the window,
        // which the next count would show.
        QCOMPARE(form->editingTools()->findBar(), bar);
        QCOMPARE(form->findChildren<FindBar *>().size(), 1);
    }

    // The two names differ only in case, so this test needs a file system that tells case apart.
    // On another one the second write would replace the first file.
    void findTabComparesExactly()
    {
        const QString lower = workDir->filePath(QStringLiteral("a.htm"));
        const QString upper = workDir->filePath(QStringLiteral("A.htm"));
        writeBytes(lower, "a");
        writeBytes(upper, "A");
        QVERIFY(form->otevri(lower));
        QVERIFY(form->otevri(upper));
        QCOMPARE(form->FindTab(lower), 0);
        QCOMPARE(form->FindTab(upper), 1);
        // The path leads to the same file as the first tab but is spelled differently. FindTab
        // compares the text of paths and does not resolve them, so a caller must pass the path in
        // the form under which it was opened.
        QCOMPARE(form->FindTab(workDir->path() + QStringLiteral("/./a.htm")), -1);
    }

    void ampersandInAFileNameShowsAsItIs()
    {
        const QString path = workDir->filePath(QStringLiteral("b&c.htm"));
        writeBytes(path, "x");
        QVERIFY(form->otevri(path));
        QCOMPARE(form->TabControl1()->tabs().first(), QStringLiteral("b&c.htm"));
        // Qt reads a single & in a button's text as the mark of an access key and does not draw
        // it. The button therefore holds it doubled, while tabs() gives the plain name.
        QCOMPARE(form->TabControl1()->tabButton(0)->text(), QStringLiteral("b&&c.htm"));
    }

    // Names with a tab or a line break stay on one line, in the tab, the status
    // bar and the recent files; a very long name is cut to fit, whole in a tooltip.
    void unusualFileNamesShowOnOneLine()
    {
        // The narrow window makes the long name compete for space; its width is checked again at
        // the end.
        form->resize(640, 480);
        // The third name has 204 characters, far more than a tab or a menu item can show at this
        // width, yet still short enough for usual file systems to accept.
        const QStringList names = {QStringLiteral("a\tb.htm"), QStringLiteral("c\nd.htm"),
                                   QString(200, QLatin1Char('x')) + QStringLiteral(".htm")};
        for (const QString &name : names) {
            writeBytes(workDir->filePath(name), "x");
            form->openFile(workDir->filePath(name));
        }
        QCOMPARE(form->documentCount(), 3);
        auto oneLine = [](const QString &t) {
            return !t.contains(QLatin1Char('\t')) && !t.contains(QLatin1Char('\n'));
        };
        // A tab character is shown as a right arrow and a line break as a return arrow, so the
        // names stay readable and distinct. Only the display changes; the files are still opened
        // by their real names.
        QCOMPARE(form->TabControl1()->tabButton(0)->text(), QStringLiteral("a\u2192b.htm"));
        QCOMPARE(form->TabControl1()->tabButton(1)->text(), QStringLiteral("c\u21b5d.htm"));
        form->setTabIndex(1);
        form->TabControl1Change();
        QVERIFY(oneLine(form->statusPanel(TForm1::StatusPanel::Path)->text()));
        QVERIFY(form->statusPanel(TForm1::StatusPanel::Path)
                    ->text()
                    .endsWith(QStringLiteral("c\u21b5d.htm")));
        // As the menu opens.
        Q_EMIT form->menu().Otevtposledn1->aboutToShow();
        for (QAction *a : form->menu().Otevtposledn1->actions())
            QVERIFY2(oneLine(a->text()), qPrintable(a->text()));
        // The latest file comes first in the recent list, so the long name, opened last, is the
        // first item.
        QAction *longItem = form->menu().Otevtposledn1->actions().first();
        QVERIFY(longItem->text().contains(QChar(0x2026)));
        // The tooltip may be broken into several lines to fit the screen, so its line breaks are
        // taken out before it is compared with the whole name.
        QVERIFY(
            longItem->toolTip().remove(QLatin1Char('\n')).endsWith(QLatin1Char('/') + names.at(2)));

        QAbstractButton *longTab = form->TabControl1()->tabButton(2);
        // The tabs get their final widths from a later layout pass, so the check is repeated while
        // events run instead of being made once.
        QTRY_VERIFY(longTab->geometry().right() < form->TabControl1()->width());
        QVERIFY(longTab->text().contains(QChar(0x2026)));
        // The ellipsis goes inside the name, not at its end, so the file's extension can still be
        // read.
        QVERIFY(longTab->text().endsWith(QStringLiteral(".htm")));
        QCOMPARE(longTab->toolTip().remove(QLatin1Char('\n')), names.at(2));
        // The tab has to shrink to the window; a long name must not push the window wider than the
        // size set above.
        QVERIFY(form->width() <= 640);
    }

    void unreadableFileLeavesNoTab()
    {
        ModalAnswers answers;
        answers.thenMessage(QMessageBox::Ok);
        form->Przdn1Click();
        // A folder exists but cannot be read as a file, which makes the opening fail without
        // depending on file permissions.
        QVERIFY(!form->otevri(workDir->path())); // a folder
        QVERIFY(answers.done());
        QCOMPARE(answers.texts().size(), 1);
        QVERIFY(answers.texts().first().startsWith(workDir->path()));
        QCOMPARE(form->documentCount(), 1);
        // The blank document made above is still the only one, with its empty path. A tab added
        // before the read failed would show here as a second entry.
        QCOMPARE(form->documents()->paths(), QStringList({QString()}));
        QCOMPARE(form->tabIndex(), 0);
    }

    // Two rounds on one path: the first names the new document and saves it, the second picks the
    // same path while it is open and is refused.
    void saveAsRenamesAndRefusesAnOpenPath()
    {
        form->Przdn1Click();
        QTest::keyClicks(form->currentEditor(), QStringLiteral("abc"));
        QTest::keyClick(form->currentEditor(), Qt::Key_Return);
        const QString path = workDir->filePath(QStringLiteral("new.htm"));
        ModalAnswers answers;
        answers.thenFile(path);
        form->Uloitjako1Click();
        QVERIFY(answers.done());
        QCOMPARE(form->TabControl1()->tabs().first(), QStringLiteral("new.htm"));
        QCOMPARE(form->documents()->paths().first(), path);
        // The Return typed above reaches the file as a single LF.
        QCOMPARE(readBytes(path), QByteArray("abc\n"));
        QVERIFY(!form->currentEditor()->modified());
        QCOMPARE(form->statusPanel(TForm1::StatusPanel::Modified)->text(), QString());

        QTest::keyClicks(form->currentEditor(), QStringLiteral("X"));
        answers.thenFile(path);
        // The file exists since the first round, so the file dialog asks its own question. Yes to
        // it only gets past the dialog; the program's refusal comes after that, as the third
        // window of this round.
        answers.thenMessage(QMessageBox::Yes); // replace the existing file?
        answers.thenMessage(QMessageBox::Ok);
        form->Uloitjako1Click();
        QVERIFY(answers.done());
        QCOMPARE(answers.texts().last(),
                 path + QStringLiteral("\nsoubor je již otevřen v tomto programu"));
        // The refusal comes before anything is written: the X typed since is missing from the
        // file, and the document still counts as modified.
        QCOMPARE(readBytes(path), QByteArray("abc\n"));
        QVERIFY(form->currentEditor()->modified());
    }

    void saveKeepsTheLineBreakStyle_data()
    {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QByteArray>("after");
        QTest::newRow("LF stays LF") << QByteArray("a\nb\n") << QByteArray("Xa\nb\n");
        QTest::newRow("CR LF stays CR LF") << QByteArray("a\r\nb") << QByteArray("Xa\r\nb");
        // Three different breaks in one text: an edit on the first line must not bring the others
        // to a common style.
        QTest::newRow("mixed stays as it was")
            << QByteArray("a\nb\r\nc\rd") << QByteArray("Xa\nb\r\nc\rd");
    }
    void saveKeepsTheLineBreakStyle()
    {
        QFETCH(QByteArray, before);
        QFETCH(QByteArray, after);
        const QString path = workDir->filePath(QStringLiteral("style.txt"));
        writeBytes(path, before);
        QVERIFY(form->otevri(path));
        form->TabControl1Change();
        // A freshly opened file has its caret at the start, so the X lands before the first
        // character, as the expected bytes show.
        QTest::keyClicks(form->currentEditor(), QStringLiteral("X"));
        QTest::keyClick(form->currentEditor(), Qt::Key_S, Qt::ControlModifier);
        // The shortcut may return before the file is written, so the bytes are read only once
        // pending saves are finished.
        form->documents()->waitForSaves();
        QCOMPARE(readBytes(path), after);
        QVERIFY(!form->currentEditor()->modified());
    }

    // The panel after the three shows each document's encoding and breaks.
    void formatPanel_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("shown");
        QTest::newRow("UTF-8, CR LF") << QByteArray("\xC5\xA1\r\n") << "UTF-8 · CR LF";
        // The literal is split in two because a hex escape takes in every hex digit that follows:
        // written as one, \xBF and the a would be read as a single, too large value.
        QTest::newRow("UTF-8 BOM") << QByteArray("\xEF\xBB\xBF"
                                                 "a\n")
                                   << "UTF-8 BOM · LF";
        // The byte E8 followed by a line feed is not valid UTF-8 and nothing declares an encoding,
        // so the file is read as Windows-1250.
        QTest::newRow("Windows-1250") << QByteArray("\xE8\n") << "Windows-1250 · LF";
        // Here the declaration in the page decides, and the single CR at the end sets the break
        // style.
        QTest::newRow("ISO-8859-2")
            << QByteArray("<meta charset=iso-8859-2>\xB9\r") << "ISO-8859-2 · CR";
        QTest::newRow("mixed") << QByteArray("a\nb\r\n") << "UTF-8 · smíšené konce řádků";
    }
    void formatPanel()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, shown);
        const QString path = workDir->filePath(QStringLiteral("f.htm"));
        writeBytes(path, bytes);
        QVERIFY(form->otevri(path));
        form->TabControl1Change();
        QCOMPARE(form->statusPanel(TForm1::StatusPanel::Format)->text(), shown);
        QVERIFY(form->statusPanel(TForm1::StatusPanel::Format)->isVisible());
        form->Przdn1Click();
        form->TabControl1Change();
        // Only the encoding is checked for a new document; its break style is left open.
        QVERIFY(form->statusPanel(TForm1::StatusPanel::Format)->text().startsWith("UTF-8 · "));
        // With no document there is no empty frame where the panel stood.
        form->Zavtve1Click();
        QVERIFY(form->statusPanel(TForm1::StatusPanel::Format)->isHidden());
    }

    // A character the page's encoding cannot hold: the message offers UTF-8
    // and, where the page declares its encoding, says the declaration stays.
    void unencodableCharacterSavedAsUtf8_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<QByteArray>("head");
        QTest::addColumn<bool>("declared");
        // Holds the encoding's name in lower case. The message check further on is case-sensitive,
        // so it finds the name as the page spells it.
        const QByteArray meta("<meta charset=\"windows-1250\">");
        QTest::newRow("yes") << int(QMessageBox::Yes) << QByteArray() << false;
        QTest::newRow("no") << int(QMessageBox::No) << QByteArray() << false;
        QTest::newRow("yes, declared") << int(QMessageBox::Yes) << meta << true;
        QTest::newRow("no, declared") << int(QMessageBox::No) << meta << true;
    }
    void unencodableCharacterSavedAsUtf8()
    {
        QFETCH(int, answer);
        QFETCH(QByteArray, head);
        QFETCH(bool, declared);
        const QString path = workDir->filePath(QStringLiteral("cp.htm"));
        writeBytes(path, head + "<p>\xE8</p>\r\n");
        QVERIFY(form->otevri(path));
        form->TabControl1Change();
        Editor *editor = form->currentEditor();
        // Puts the caret just after "<p>". The head is plain ASCII, so its bytes and characters
        // count the same: without a head the position is 3, with the 29-character declaration it
        // is 32.
        editor->setSelStart(int(head.size()) + 3);
        // A check mark, which Windows-1250 has no byte for. It goes in before the č that the file
        // holds as E8.
        editor->replaceSelection(QString::fromUtf16(u"\u2713"));
        ModalAnswers answers;
        answers.thenMessage(QMessageBox::StandardButton(answer));
        QTest::keyClick(editor, Qt::Key_S, Qt::ControlModifier);
        form->documents()->waitForSaves();
        QVERIFY(answers.done());
        QCOMPARE(answers.texts().size(), 1);
        const QString message = answers.texts().first();
        QVERIFY(message.contains(QString::fromUtf16(u"U+2713")));
        QVERIFY(message.contains("UTF-8"));
        QCOMPARE(message.contains("windows-1250"), declared);
        QCOMPARE(message.contains(QStringLiteral("nezmění")), declared);
        if (answer == QMessageBox::Yes) {
            // Yes writes the whole file again in UTF-8: the check mark becomes E2 9C 93 and the
            // old E8 becomes C4 8D. The head keeps its bytes, so a declared page still names
            // windows-1250.
            QCOMPARE(readBytes(path), head + QByteArray("<p>\xE2\x9C\x93\xC4\x8D</p>\r\n"));
            QVERIFY(!editor->modified());
            QCOMPARE(form->statusPanel(TForm1::StatusPanel::Format)->text(), "UTF-8 · CR LF");
        } else {
            // No leaves the file exactly as it was and the document modified, so the typed
            // character is not lost from the editor.
            QCOMPARE(readBytes(path), head + QByteArray("<p>\xE8</p>\r\n"));
            QVERIFY(editor->modified());
        }
    }

    void failedSaveKeepsTheDocument()
    {
        form->Przdn1Click();
        QTest::keyClicks(form->currentEditor(), QStringLiteral("text"));
        ModalAnswers answers;
        answers.thenMessage(QMessageBox::Ok);
        // The folders of this path do not exist, so the file cannot be created. The result is
        // false, and the document must not take over the path it failed to reach.
        QVERIFY(!form->ulozit(workDir->filePath(QStringLiteral("missing/folder/a.htm"))));
        QVERIFY(answers.done());
        QCOMPARE(answers.texts().size(), 1);
        QVERIFY(answers.texts().first().startsWith(QStringLiteral("Nepodařilo se uložit")));
        QCOMPARE(form->documents()->paths().first(), QString());
        QCOMPARE(form->TabControl1()->tabs().first(), QStringLiteral("Nový1"));
        QVERIFY(form->currentEditor()->modified());
        QCOMPARE(form->statusPanel(TForm1::StatusPanel::Modified)->text(), QStringLiteral("Změna"));
    }

    void saveAllWritesEveryFileAndAsksForTheNewOne()
    {
        const QString a = workDir->filePath(QStringLiteral("a.txt"));
        const QString b = workDir->filePath(QStringLiteral("b.txt"));
        writeBytes(a, "a");
        writeBytes(b, "b");
        QVERIFY(form->otevri(a));
        // Modifies the first file, "a" to "1a"; it is then saved without a question, as nothing
        // else has touched it on disk.
        QTest::keyClick(form->currentEditor(), Qt::Key_1);
        QVERIFY(form->otevri(b));
        form->Przdn1Click();
        // Changed after opening, while the editor still holds "b". The document itself has no
        // edits, but saving all writes it too, and so has to ask.
        writeBytes(b, "changed on disk");
        // Starts from the middle tab, so the last check can tell that saving all comes back to it
        // after passing through the other documents.
        form->setTabIndex(1);
        form->TabControl1Change();
        ModalAnswers answers;
        // b was changed by another program: overwriting it is asked first.
        answers.thenMessage(QMessageBox::Yes);
        QString proposed;
        answers.then([&](QWidget *w) {
            QVERIFY(qobject_cast<QFileDialog *>(w));
            proposed = qobject_cast<QFileDialog *>(w)->selectedFiles().value(0);
            // Queued, so the dialog closes only after this answer has returned and its proposed
            // name has been read.
            QMetaObject::invokeMethod(w, "reject", Qt::QueuedConnection);
        });
        form->Uloitve1Click();
        QVERIFY(answers.done());
        QCOMPARE(answers.texts().first(),
                 "Soubor " + b + " byl mezitím změněn jiným programem. Přepsat?");
        QCOMPARE(readBytes(a), QByteArray("1a"));
        // After Yes the editor's text replaces what the other program wrote.
        QCOMPARE(readBytes(b), QByteArray("b"));
        QVERIFY(proposed.endsWith(QStringLiteral("Nový1")));
        QCOMPARE(form->tabIndex(), 1);
    }

    void closeSequence_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("closes");
        QTest::addColumn<QByteArray>("onDisk");
        QTest::newRow("yes saves") << int(QMessageBox::Yes) << true << QByteArray("Xb");
        QTest::newRow("no discards") << int(QMessageBox::No) << true << QByteArray("b");
        QTest::newRow("cancel stays open") << int(QMessageBox::Cancel) << false << QByteArray("b");
    }
    void closeSequence()
    {
        QFETCH(int, answer);
        QFETCH(bool, closes);
        QFETCH(QByteArray, onDisk);
        const QString b = workDir->filePath(QStringLiteral("b.htm"));
        writeBytes(b, "b");
        form->Przdn1Click(); // first tab, closed first without a question
        form->Przdn1Click();
        QVERIFY(form->otevri(b)); // last tab, modified
        form->TabControl1Change();
        QTest::keyClicks(form->currentEditor(), QStringLiteral("X"));
        ModalAnswers answers;
        answers.thenMessage(QMessageBox::StandardButton(answer));
        // Both sides are negated, so this simply demands that close() returns what the row
        // expects.
        QVERIFY(!form->close() == !closes);
        QVERIFY(answers.done());
        QCOMPARE(answers.texts(), QStringList({"Dokument b.htm byl změněn, uložit?"}));
        QCOMPARE(readBytes(b), onDisk);
        // Checked for a cancelled close as well: a closing state left set would outlast the
        // attempt while the window is still in use.
        QVERIFY(!form->documents()->isClosing());
        if (!closes) {
            QVERIFY(form->isVisible());
            // Cancel stops the sequence but does not bring back what was closed before it. Nový1
            // is gone already; then the last tab, b.htm, became current and asked, so Nový2 was
            // not reached.
            QCOMPARE(form->TabControl1()->tabs(), QStringList({"Nový2", "b.htm"}));
        }
    }

    void closeWithANewDocumentAndACancelledSaveDialog()
    {
        form->Przdn1Click();
        QTest::keyClicks(form->currentEditor(), QStringLiteral("x"));
        ModalAnswers answers;
        // Yes means saving, and a document without a path needs the save dialog. Cancelling that
        // dialog counts as cancelling the close, so the window and the text stay.
        answers.thenMessage(QMessageBox::Yes);
        answers.thenCancelFile();
        QVERIFY(!form->close());
        QVERIFY(answers.done());
        QCOMPARE(form->documentCount(), 1);
    }

    void nextAndPreviousWrapAround()
    {
        for (int i = 0; i < 3; ++i)
            form->Przdn1Click();
        QCOMPARE(form->tabIndex(), 2);
        // From index 2, the last of three, the next tab is 0; Alt+Left then goes from 0 back to 2.
        QTest::keyClick(form->currentEditor(), Qt::Key_Right, Qt::AltModifier);
        QCOMPARE(form->tabIndex(), 0);
        QCOMPARE(form->TabControl1()->pageInFront(), form->documents()->editors().at(0));
        QTest::keyClick(form->currentEditor(), Qt::Key_Left, Qt::AltModifier);
        QCOMPARE(form->tabIndex(), 2);
        form->Zavt1Click();
        form->Zavt1Click();
        // With one document left there is nowhere to go, and the key must leave index 0 alone.
        QTest::keyClick(form->currentEditor(), Qt::Key_Right, Qt::AltModifier);
        QCOMPARE(form->tabIndex(), 0);
        // Called as if the menu were being opened, before the state of its items is read.
        form->Zobrazit1Click();
        QVERIFY(!form->menu().Dal1->isEnabled());
        QVERIFY(!form->menu().Pedchoz1->isEnabled());
    }

    void shortcutsWithoutADocumentDoNothing_data()
    {
        QTest::addColumn<QKeySequence>("key");
        QTest::newRow("Ctrl+F4") << QKeySequence(Qt::ControlModifier | Qt::Key_F4);
        QTest::newRow("Ctrl+S") << QKeySequence(Qt::ControlModifier | Qt::Key_S);
        QTest::newRow("Ctrl+V") << QKeySequence(Qt::ControlModifier | Qt::Key_V);
        QTest::newRow("Ctrl+Space") << QKeySequence(Qt::ControlModifier | Qt::Key_Space);
        QTest::newRow("F9") << QKeySequence(Qt::Key_F9);
        QTest::newRow("Shift+Ctrl+S")
            << QKeySequence(Qt::ShiftModifier | Qt::ControlModifier | Qt::Key_S);
    }
    void shortcutsWithoutADocumentDoNothing()
    {
        QFETCH(QKeySequence, key);
        ModalAnswers answers;
        answers.thenMessage(QMessageBox::Ok); // must never be used
        QTest::keySequence(form, key);
        // Events run for a moment, so that a window opened late by the shortcut would still be
        // caught by the check below.
        QTest::qWait(20);
        QCOMPARE(answers.texts(), QStringList());
        QCOMPARE(form->documentCount(), 0);
    }

    void disabledShortcutKeysDoNotReachTheEditor()
    {
        form->Przdn1Click();
        Editor *editor = form->currentEditor();
        QTest::keyClicks(editor, QStringLiteral("abc"));
        KeyCounter counter;
        // Installed after the typing, so the count starts at 0. Qt drops the filter by itself when
        // the counter is destroyed at the end of the test.
        editor->installEventFilter(&counter);
        QApplication::clipboard()->setText(QStringLiteral("CLIP"));
        // Nothing is selected, so copying is not available. The key must neither replace the
        // clipboard nor fall through to the editor as input.
        QTest::keyClick(editor, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(counter.presses, 0);
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("CLIP"));

        editor->selectAll();
        // With a selection the command runs, but through the shortcut alone: the text is cut and
        // the editor still sees no key press.
        QTest::keyClick(editor, Qt::Key_X, Qt::ControlModifier);
        QCOMPARE(counter.presses, 0);
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("abc"));
        QCOMPARE(editor->text(), QString());
        QTest::keyClick(editor, Qt::Key_V, Qt::ControlModifier);
        QTest::keyClick(editor, Qt::Key_V, Qt::ControlModifier);
        // Two presses give two copies. If the editor handled the key besides the menu, there would
        // be more.
        QCOMPARE(editor->text(), QStringLiteral("abcabc"));
        QCOMPARE(counter.presses, 0);
    }

    void saveShortcutNeedsChanges()
    {
        const QString path = workDir->filePath(QStringLiteral("s.txt"));
        writeBytes(path, "s");
        QVERIFY(form->otevri(path));
        form->TabControl1Change();
        // Makes a save visible: the document is unmodified, so had Ctrl+S written it anyway, these
        // bytes would have gone back to "s".
        writeBytes(path, "changed on disk");
        QTest::keyClick(form->currentEditor(), Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(readBytes(path), QByteArray("changed on disk"));
        form->Soubor1Click();
        QVERIFY(!form->menu().Uloit1->isEnabled());
    }

    void insertTextGoesBeforeTheSelectionAndCannotBeUndone()
    {
        form->Przdn1Click();
        Editor *editor = form->currentEditor();
        QTest::keyClicks(editor, QStringLiteral("Hello"));
        // Clears the flag set by the typing, so that the modified state checked later can only
        // come from InsertText.
        editor->setModified(false);
        editor->selectAll();
        // The second argument counts characters back from the end of the inserted text: 7
        // characters less 4 puts the caret at 3, between the two tags. With 0 it would stand after
        // the text. The selection is dropped, not replaced.
        form->InsertText(QStringLiteral("<b></b>"), 4);
        QCOMPARE(editor->text(), QStringLiteral("<b></b>Hello"));
        QCOMPARE(editor->selStart(), 3);
        QCOMPARE(editor->selLength(), 0);
        QVERIFY(editor->modified());
        QCOMPARE(form->statusPanel(TForm1::StatusPanel::Modified)->text(), QStringLiteral("Změna"));
        QTest::keyClick(editor, Qt::Key_Z, Qt::ControlModifier);
        // Neither the insertion nor the typing before it is taken back by the shortcut.
        QCOMPARE(editor->text(), QStringLiteral("<b></b>Hello"));
    }

    void undoGoesThroughTheMenu()
    {
        form->Przdn1Click();
        Editor *editor = form->currentEditor();
        QTest::keyClicks(editor, QStringLiteral("abc"));
        form->pravy1Click();
        QVERIFY(form->menu().Zpt1->isEnabled());
        QTest::keyClick(editor, Qt::Key_Z, Qt::ControlModifier);
        // One undo removes all three letters, as typing in a row forms a single step.
        QCOMPARE(editor->text(), QString());
        // Undoing back to the empty text does not clear the modified state.
        QCOMPARE(form->statusPanel(TForm1::StatusPanel::Modified)->text(), QStringLiteral("Změna"));
    }

    void resultsPanelStandsBelowTheDocuments()
    {
        form->Przdn1Click();
        Editor *editor = form->currentEditor();
        // The guarded pointer turns null if the panel is deleted, which lets the test see further
        // down whether being replaced destroyed it.
        QPointer<ResultsPanel> first = new ResultsPanel;
        ResultRow row;
        row.line = 1;
        row.text = QStringLiteral("a");
        first->addRows({row});
        form->showResultsPanel(first);
        QTRY_VERIFY(first->isVisible());
        // Both rectangles are brought into the window's coordinates, as the panel and the tabs
        // need not share a parent.
        const QRect tabs(form->TabControl1()->mapTo(form, QPoint()), form->TabControl1()->size());
        const QRect panel(first->mapTo(form, QPoint()), first->size());
        QVERIFY2(panel.top() >= tabs.bottom() && panel.height() > 40,
                 qPrintable(QStringLiteral("%1 %2").arg(tabs.bottom()).arg(panel.top())));
        first->focusFirstRow();
        QTRY_VERIFY(first->view()->hasFocus());
        QTest::keyClick(first->view(), Qt::Key_Escape);
        QTRY_VERIFY(editor->hasFocus());

        // A second panel takes the place; the first goes back to its owner.
        auto *second = new ResultsPanel;
        form->showResultsPanel(second);
        QVERIFY(first);
        // Without a parent no other object deletes the first panel, so whoever made it has to, as
        // the test does here.
        QVERIFY(!first->parent());
        QVERIFY(!first->isVisible());
        QCOMPARE(form->resultsPanel(), second);
        delete first;
        second->focusFirstRow();
        // Sent directly, as the panel's own close control would: the window hides the panel and
        // gives the focus back to the editor.
        Q_EMIT second->closeRequested();
        QVERIFY(!second->isVisible());
        QTRY_VERIFY(editor->hasFocus());
    }

    void caretPositionFollowsKeysAndClicks()
    {
        form->Przdn1Click();
        Editor *editor = form->currentEditor();
        QTest::keyClicks(editor, QStringLiteral("ab"));
        QTest::keyClick(editor, Qt::Key_Return);
        QTest::keyClicks(editor, QStringLiteral("c"));
        QCOMPARE(form->statusPanel(TForm1::StatusPanel::Caret)->text(), QStringLiteral("1 : 1"));
        QTest::keyClick(editor, Qt::Key_Home, Qt::ControlModifier);
        QCOMPARE(form->statusPanel(TForm1::StatusPanel::Caret)->text(), QStringLiteral("0 : 0"));
        editor->setSelStart(editor->length());
        QTest::mouseClick(editor->textArea(), Qt::LeftButton, {}, editor->caretRect().center());
        QCOMPARE(form->statusPanel(TForm1::StatusPanel::Caret)->text(), QStringLiteral("1 : 1"));
    }

    void menuCaptionsAndShortcuts_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QKeySequence>("key");
        auto row = [](const char *name, const char *caption, QKeySequence key) {
            // The member name is plain ASCII, but the caption has accented letters and has to be
            // read as UTF-8. An empty key sequence in a row means the item must have no shortcut.
            QTest::newRow(name) << QString::fromLatin1(name) << QString::fromUtf8(caption) << key;
        };
        row("Przdn1", "Prázdný", QKeySequence(QStringLiteral("Ctrl+N")));
        row("Otevt1", "Otevřít", QKeySequence(QStringLiteral("Ctrl+O")));
        row("Uloitjako1", "Uložit jako ...", QKeySequence());
        row("Zavtve1", "Zavřít vše", QKeySequence(QStringLiteral("Shift+Ctrl+F4")));
        row("Konec1", "Konec", QKeySequence(QStringLiteral("Alt+F4")));
        row("Vybratve1", "Vybrat vše", QKeySequence(QStringLiteral("Ctrl+A")));
        row("Datumaas1", "Datum a Čas", QKeySequence(QStringLiteral("Shift+Ctrl+D")));
        row("Enterbr1", "Enter <br>", QKeySequence(QStringLiteral("Shift+Ctrl+Return")));
        row("Pevnoumezeru1", "Pevnou mezeru", QKeySequence(QStringLiteral("Shift+Ctrl+Space")));
        row("HTMLtag1", "HTML tag", QKeySequence(QStringLiteral("Ctrl+Space")));
        row("InternetExplorer1", "Otevřít ve výchozím prohlížeči",
            QKeySequence(QStringLiteral("F9")));
        row("Uloitjakoablonu1", "Uložit jako šablonu...", QKeySequence());
        row("Oprogramu1", "O programu", QKeySequence());
    }
    void menuCaptionsAndShortcuts()
    {
        QFETCH(QString, item);
        QFETCH(QString, caption);
        QFETCH(QKeySequence, key);
        // Ties the names in the rows to the actions. A new row needs an entry here as well.
        const QMap<QString, QAction *> items = {
            {"Przdn1", form->menu().Przdn1},
            {"Otevt1", form->menu().Otevt1},
            {"Uloitjako1", form->menu().Uloitjako1},
            {"Zavtve1", form->menu().Zavtve1},
            {"Konec1", form->menu().Konec1},
            {"Vybratve1", form->menu().Vybratve1},
            {"Datumaas1", form->menu().Datumaas1},
            {"Enterbr1", form->menu().Enterbr1},
            {"Pevnoumezeru1", form->menu().Pevnoumezeru1},
            {"HTMLtag1", form->menu().HTMLtag1},
            {"InternetExplorer1", form->menu().InternetExplorer1},
            {"Uloitjakoablonu1", form->menu().Uloitjakoablonu1},
            {"Oprogramu1", form->menu().Oprogramu1}};
        QAction *a = items.value(item);
        // A name missing from the map gives a null pointer, which stops the row here before it is
        // used.
        QVERIFY(a);
        // Access key marks are taken out of a copy of the text, so moving one to another letter
        // does not break the test.
        QCOMPARE(a->text().remove(QLatin1Char('&')), caption);
        QCOMPARE(a->shortcut(), key);
    }

    // While no document is open the page area offers what starts work; the
    // first document takes its place, and closing the last brings it back.
    void startHintWhileNoDocumentIsOpen()
    {
        StartHint *hint = form->startHint();
        QVERIFY(hint->isVisible());
        QVERIFY(hint->width() > form->width() / 2);
        QStringList captions;
        for (QToolButton *b : hint->commandButtons())
            captions << b->text();
        QCOMPARE(captions, QStringList({"Nový", "Otevřít"}));
        QVERIFY(hint->findChild<QLabel *>(QString(), Qt::FindChildrenRecursively));
        QVERIFY(hint->recentButtons().isEmpty());

        QTest::mouseClick(hint->commandButtons().at(0), Qt::LeftButton);
        QCOMPARE(form->TabControl1()->tabs(), QStringList({"Nový1"}));
        QVERIFY(!hint->isVisible());
        QVERIFY(form->currentEditor()->isVisible());

        const QString path = workDir->filePath(QStringLiteral("page&1.htm"));
        writeBytes(path, "<p>a</p>");
        QVERIFY(form->otevri(path));
        // Closes the new document and the file together; neither has changes, so no question
        // comes.
        form->Zavtve1Click();
        QCOMPARE(form->documentCount(), 0);
        QVERIFY(hint->isVisible());
        // Only the file is listed: the new document had no path under which it could be opened
        // again.
        QCOMPARE(hint->recentButtons().size(), 1);
        QToolButton *recent = hint->recentButtons().at(0);
        // Doubled for the same reason as on the tabs, since this name too is shown on a button.
        QCOMPARE(recent->text(), QStringLiteral("page&&1.htm"));
        QTest::mouseClick(recent, Qt::LeftButton);
        QCOMPARE(form->documents()->paths(), QStringList{path});
        QVERIFY(!hint->isVisible());

        // "Otevřít" is the menu command: its file dialog comes up.
        form->Zavtve1Click();
        ModalAnswers answers;
        answers.thenCancelFile();
        QTest::mouseClick(hint->commandButtons().at(1), Qt::LeftButton);
        QVERIFY(answers.done());
        QCOMPARE(answers.texts(), QStringList({"FileDialog"}));
    }

    // The hint takes its colours from the palette: its commands read clearly,
    // its notes quietly, on light and dark palettes alike.
    void startHintFollowsThePalette_data()
    {
        QTest::addColumn<QColor>("window");
        QTest::addColumn<QColor>("text");
        QTest::newRow("light") << QColor(0xef, 0xef, 0xef) << QColor(Qt::black);
        QTest::newRow("dark") << QColor(0x2b, 0x2b, 0x2b) << QColor(0xe0, 0xe0, 0xe0);
    }
    void startHintFollowsThePalette()
    {
        QFETCH(QColor, window);
        QFETCH(QColor, text);
        QPalette palette;
        palette.setColor(QPalette::Window, window);
        palette.setColor(QPalette::WindowText, text);
        palette.setColor(QPalette::Button, window);
        palette.setColor(QPalette::ButtonText, text);
        QApplication::setPalette(palette);
        // The palette belongs to the whole application. A failed check returns from the function
        // at once, so the guard puts the default back on that way out too and later tests are not
        // affected.
        const auto restore = qScopeGuard([] { QApplication::setPalette(QPalette()); });
        StartHint *hint = form->startHint();
        // Lets the hint take in the changed palette before its picture is taken.
        QApplication::processEvents();
        const QImage shot = hint->grab().toImage();
        // The picture is saved only when the variable names a folder, one file for each row; the
        // checks do not depend on it.
        if (!qEnvironmentVariableIsEmpty("KALTO_TEST_SHOTS"))
            shot.save(qEnvironmentVariable("KALTO_TEST_SHOTS") + QStringLiteral("/start-hint-") +
                      QString::fromLatin1(QTest::currentDataTag()) + QStringLiteral(".png"));
        // The strongest contrast of any pixel of w's text against the hint's background.
        auto contrastOf = [&](QWidget *w) {
            const QRect r(w->mapTo(hint, QPoint(0, 0)), w->size());
            // Two equal colours have a ratio of 1, the lowest there is, so an empty area gives 1.
            // Smoothed letter edges lie between text and background, which is why the strongest
            // pixel stands for the text's colour.
            double best = 1;
            for (int y = r.top(); y <= r.bottom(); ++y)
                for (int x = r.left(); x <= r.right(); ++x)
                    best = std::max(best, textengine::contrastRatio(shot.pixelColor(x, y), window));
            return best;
        };
        // A pixel near the corner, away from the text, must be almost the window colour; otherwise
        // the contrasts below would be measured against the wrong background.
        QVERIFY(textengine::contrastRatio(shot.pixelColor(2, 2), window) < 1.1);
        QVERIFY(contrastOf(hint->commandButtons().at(0)) >= 7);
        const double quiet = contrastOf(hint->findChild<QLabel *>());
        // Bounded on both sides: a note has to stay readable, yet weaker than the commands, which
        // need at least 7.
        QVERIFY2(quiet >= 2.5 && quiet < 7, qPrintable(QString::number(quiet)));
    }
};

// Makes the main function with an application object and runs every slot. The moc file is included
// below because the class with Q_OBJECT is declared in a source file, not in a header.
QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
