// Searching the files of a folder from the main window, by keys alone.

#include "app/tform1.h"
#include "filesearch/filesearchdialog.h"
#include "platform/editor.h"
#include "platform/resultspanel.h"
#include "tests/support/files.h"
#include "tests/support/modal.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

// Drives the real main window and its search dialog by key presses and a triggered menu item, then
// reads the results panel. The handler for the modal dialog is queued in ModalAnswers before the
// dialog is opened, and done() is checked once the opening call returns. The QTRY_ macros wait
// where the search goes on after that. The expected texts are Czech, as in the program's
// interface.
class TestFileSearchWindow : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        // The program folder is new for each test but outlasts the form, which lets
        // choicesAreKept() start a second form on the same folder.
        programDir.reset(new QTemporaryDir);
        site.reset(new QTemporaryDir);
        QVERIFY(QDir(site->path()).mkpath(QStringLiteral("css")));
        writeBytes(site->path() + "/index.html", "<nav class=\"menu\">\n</nav>\n");
        writeBytes(site->path() + "/css/styl.css", "body {}\n  .menu { color: red }\n");
        form = new TForm1(programDir->path());
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form));
    }
    void cleanup()
    {
        // keyboardFlow() leaves index.html changed and unsaved. The flags are cleared so that no
        // document counts as modified when the form goes.
        for (Editor *e : form->documents()->editors())
            e->setModified(false);
        delete form;
        form = nullptr;
    }

    void keyboardFlow()
    {
        form->openFile(site->path() + "/index.html");
        Editor *index = form->currentEditor();
        QVERIFY(index);
        // An unsaved change is searched as it stands in the editor.
        index->setSelStart(0);
        index->replaceSelection(QStringLiteral("<!-- menu -->\r\n"));
        index->setFocus();

        ModalAnswers answers;
        answers.then([](QWidget *w) {
            auto *dialog = qobject_cast<FileSearchDialog *>(w);
            QVERIFY(dialog);
            QCOMPARE(QApplication::focusWidget(), dialog->patternField());
            QTest::keyClicks(dialog->patternField(), QStringLiteral("menu"));
            QTest::keyClick(dialog->patternField(), Qt::Key_Return);
        });
        QTest::keyClick(index, Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
        QVERIFY(answers.done());
        QCOMPARE(answers.unexpected(), 0);

        ResultsPanel *panel = form->fileSearch()->panel();
        // Findings come in while the event loop runs, so their number is waited for. The end of
        // the search is a second wait, because the status with the total is read after it.
        QTRY_COMPARE(panel->rowCount(), 3);
        QTRY_VERIFY(!panel->isBusy());
        QCOMPARE(panel->row(0).place, QStringLiteral("index.html"));
        QCOMPARE(panel->row(0).line, 1);
        QCOMPARE(panel->row(1).line, 2);
        QCOMPARE(panel->row(2).place, QStringLiteral("css/styl.css"));
        QVERIFY(panel->status().contains(QStringLiteral("3 shody")));
        QTRY_COMPARE(form->focusWidget(), panel->view());
        QCOMPARE(panel->currentRow(), 0);

        // Enter on the last finding opens its file with the match selected.
        QTest::keyClick(panel->view(), Qt::Key_Down);
        QTest::keyClick(panel->view(), Qt::Key_Down);
        QTest::keyClick(panel->view(), Qt::Key_Return);
        Editor *css = form->currentEditor();
        QVERIFY(css != index);
        QCOMPARE(form->currentPath(), site->path() + "/css/styl.css");
        QCOMPARE(css->selectedText(), QStringLiteral("menu"));
        // Counted from 0, unlike the line numbers in the rows: .menu stands on the second line of
        // the style sheet.
        QCOMPARE(css->caretPos().y(), 1);
        QCOMPARE(form->focusWidget(), panel->view());

        // Back to the open document's tab, not a second one.
        QTest::keyClick(panel->view(), Qt::Key_Up);
        QTest::keyClick(panel->view(), Qt::Key_Return);
        QCOMPARE(form->currentEditor(), index);
        QCOMPARE(form->documentCount(), 2);
        QCOMPARE(index->selStart(), index->lineStart(1) + 12);

        // Esc hands the focus back to the document.
        QTest::keyClick(panel->view(), Qt::Key_Escape);
        QVERIFY(index->isAncestorOf(form->focusWidget()) || form->focusWidget() == index);
    }

    void badRegexKeepsTheWindow()
    {
        ModalAnswers answers;
        answers.then([](QWidget *w) {
            auto *dialog = qobject_cast<FileSearchDialog *>(w);
            QVERIFY(dialog);
            dialog->regularExpressionBox()->setChecked(true);
            // The group is left open, so the pattern is not valid. As Return must leave the dialog
            // up, the handler has to reject it, or trigger() below would not return.
            QTest::keyClicks(dialog->patternField(), QStringLiteral("(menu"));
            QTest::keyClick(dialog->patternField(), Qt::Key_Return);
            QVERIFY(dialog->isVisible());
            QVERIFY(dialog->messageLabel()->isVisible());
            QVERIFY2(
                dialog->messageLabel()->text().startsWith(QStringLiteral("Chybný regulární výraz")),
                qPrintable(dialog->messageLabel()->text()));
            dialog->reject();
        });
        form->fileSearch()->item()->trigger();
        QVERIFY(answers.done());
        QVERIFY(!form->fileSearch()->search()->isRunning());
    }

    // The mask and the options come back in the next window, also after a new start.
    void choicesAreKept()
    {
        ModalAnswers answers;
        answers.then([this](QWidget *w) {
            auto *dialog = qobject_cast<FileSearchDialog *>(w);
            QVERIFY(dialog);
            QCOMPARE(dialog->maskBox()->currentText(), QStringLiteral("*.html;*.css;*.js;*.php"));
            QVERIFY(dialog->subfoldersBox()->isChecked());
            dialog->patternField()->setText(QStringLiteral("menu"));
            dialog->folderField()->setText(site->path());
            dialog->maskBox()->setCurrentText(QStringLiteral("*.css"));
            dialog->subfoldersBox()->setChecked(false);
            dialog->wholeWordsBox()->setChecked(true);
            dialog->accept();
        });
        form->fileSearch()->item()->trigger();
        QVERIFY(answers.done());
        QTRY_VERIFY(!form->fileSearch()->search()->isRunning());
        QCOMPARE(form->fileSearch()->panel()->rowCount(), 0); // styl.css is in a sub-folder

        // Plays the end of the program: the first form is deleted and a second one starts on the
        // same folder. Qt Test calls cleanup() once more after the test, for the second form.
        cleanup();
        form = new TForm1(programDir->path());
        answers.then([](QWidget *w) {
            auto *dialog = qobject_cast<FileSearchDialog *>(w);
            QVERIFY(dialog);
            QCOMPARE(dialog->maskBox()->currentText(), QStringLiteral("*.css"));
            QVERIFY(!dialog->subfoldersBox()->isChecked());
            QVERIFY(dialog->wholeWordsBox()->isChecked());
            QVERIFY(!dialog->matchCaseBox()->isChecked());
            dialog->reject();
        });
        form->fileSearch()->item()->trigger();
        QVERIFY(answers.done());
    }

    void escStopsARunningSearch()
    {
        // 400 files of 200,005 bytes make about 80 MB, with the word at the very end of each, so
        // the search is still at work when Esc arrives.
        for (int i = 0; i < 400; ++i)
            writeBytes(site->path() + QStringLiteral("/p%1.html").arg(i),
                       QByteArray(200000, 'x') + "menu\n");
        filesearch::Query q;
        q.folder = site->path();
        q.pattern = QStringLiteral("menu");
        form->fileSearch()->run(q);
        ResultsPanel *panel = form->fileSearch()->panel();
        QVERIFY(panel->isBusy());
        QTest::keyClick(panel->view(), Qt::Key_Escape);
        // The stop need not be finished when the key press returns, hence the wait.
        QTRY_VERIFY(!panel->isBusy());
        QVERIFY2(panel->status().startsWith(QStringLiteral("Zastaveno.")),
                 qPrintable(panel->status()));
    }

private:
    std::unique_ptr<QTemporaryDir> programDir, site;
    TForm1 *form = nullptr;
};

QTEST_MAIN(TestFileSearchWindow)
#include "tst_filesearchwindow.moc"
