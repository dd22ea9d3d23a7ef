// The page checks in the main window: Shift+F9 lists the findings of a page
// in the results panel and takes the keyboard there, Enter goes to the
// place, Esc goes back; the spelling marks the words in sight and its
// context menu mends them.

#include "app/pagechecks.h"
#include "app/tform1.h"
#include "checks/speller.h"
#include "checks/spellmarks.h"
#include "platform/editor.h"
#include "platform/resultspanel.h"
#include "tests/support/files.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

// Opens a small PHP page with planted mistakes in a real main window, runs the link and tag checks
// or the spelling over it, and reads the outcome from the results panel or from the marks in the
// editor. init builds the site folder, the window and the open page, so a test starts with
// index.php in front. The page checks report through the checked signal: a test sets its spy
// before starting them and waits up to ten seconds. Spelling is read straight after checkNow.
class TestPageChecks : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Sends the per-user locations of QStandardPaths to test folders, and has to happen before the
    // first window exists.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void init()
    {
        programDir.reset(new QTemporaryDir);
        site.reset(new QTemporaryDir);
        QDir(site->path()).mkpath("img");
        // The page asks for logo.png, so only the case of the first letter differs. One byte is
        // enough, as the test is about the name and not the picture.
        writeBytes(site->filePath("img/Logo.png"), "x");
        page = site->filePath("index.php");
        writeBytes(page, "<!DOCTYPE html>\r\n"
                         "<html lang=\"cs\"><head><title>Test</title></head><body>\r\n"
                         "<p><?php echo $a; ?></p>\r\n"
                         "<p>Dobrý den, tady je chibka.\r\n"
                         "<img src=\"img/logo.png\" alt=\"Logo\">\r\n"
                         "<b>tučně</p>\r\n"
                         "</body></html>\r\n");
        form = new TForm1(programDir->path());
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form));
        QVERIFY(form->otevri(page));
    }
    void cleanup()
    {
        // Also runs when init failed before the window was made; deleting a null pointer does
        // nothing.
        delete form;
        form = nullptr;
    }

    void shiftF9ListsFindingsAndEnterGoesThere()
    {
        Editor *editor = form->currentEditor();
        editor->setFocus();
        QSignalSpy checked(form->pageChecks(), &PageChecks::checked);
        // Sent to the widget that has the focus, not to editor, because the keyboard belongs to
        // the text area inside it.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F9, Qt::ShiftModifier);
        QVERIFY(checked.wait(10000));
        ResultsPanel *panel = form->pageChecks()->panel();
        QVERIFY(panel->isVisible());
        QStringList rows;
        for (int i = 0; i < panel->rowCount(); ++i)
            rows << QStringLiteral("%1:%2 %3 %4")
                        .arg(panel->row(i).line)
                        .arg(panel->row(i).column)
                        .arg(panel->row(i).kind, panel->row(i).text);
        // The PHP block is no finding; the missing end tag and the file
        // whose name differs in case are, in the order of the page.
        QCOMPARE(rows,
                 QStringList({"5:11 Odkaz img/logo.png: Soubor neexistuje; velikostí písmen se "
                              "liší „Logo.png“",
                              "6:1 Varování chybí </b> před </p>"}));
        QVERIFY(panel->view()->hasFocus());
        QCOMPARE(panel->currentRow(), 0);
        // Row 0 is current after the check, so one step down picks the finding at 6:1.
        QTest::keyClick(panel->view(), Qt::Key_Down);
        QTest::keyClick(panel->view(), Qt::Key_Return);
        QVERIFY(editor->textArea()->hasFocus());
        QCOMPARE(editor->caretPos(), QPoint(0, 5));
        // Nothing of the document changed.
        QVERIFY(!editor->modified());

        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F9, Qt::ShiftModifier);
        QVERIFY(checked.wait(10000));
        QVERIFY(panel->view()->hasFocus());
        QTest::keyClick(panel->view(), Qt::Key_Escape);
        QVERIFY(editor->textArea()->hasFocus());
    }

    void spellingMarksAndMends()
    {
        form->pageChecks()->items().spellingItem->trigger();
        Editor *editor = form->currentEditor();
        checks::SpellMarks *marks = form->pageChecks()->spellMarks(editor);
        QVERIFY(marks);
        marks->checkNow();
        // Searched for in the editor's text, so the expected start does not depend on how the line
        // ends of the page are held.
        const qsizetype at = editor->text().indexOf("chibka");
        // A single mark also means that the other Czech words, the tags and the PHP block passed.
        QCOMPARE(editor->spellingMarks().size(), 1);
        QCOMPARE(editor->spellingMarks().at(0).start, at);
        QCOMPARE(editor->spellingMarks().at(0).length, 6);

        QMenu menu;
        menu.addAction("Kopírovat");
        // Two characters into the word, to show that the menu need not be asked for at its first
        // letter.
        marks->addMenuItems(&menu, at + 2);
        QStringList captions;
        for (QAction *a : menu.actions())
            captions << a->text();
        QVERIFY2(captions.contains("chybka"), qPrintable(captions.join("|")));
        QVERIFY(captions.contains("Přidat do slovníku"));
        QVERIFY(captions.contains("Ignorovat"));
        // The spelling entries go above what the menu already held.
        QCOMPARE(captions.last(), "Kopírovat");
        for (QAction *a : menu.actions())
            if (a->text() == "chybka")
                a->trigger();
        QVERIFY(editor->text().contains("tady je chybka."));
        // The mark has to go with the replacement itself, before another check; the checkNow below
        // then confirms that the new word is accepted.
        QVERIFY(editor->spellingMarks().isEmpty());
        marks->checkNow();
        QVERIFY(editor->spellingMarks().isEmpty());

        // The user's own word stays known in the next run.
        editor->replaceRange(int(at), 6, "Kaltořina");
        // "chybka" has six letters like "chibka", so the range replaced above was exactly the
        // mended word, and the new one again starts at at.
        marks->checkNow();
        QCOMPARE(editor->spellingMarks().size(), 1);
        QMenu second;
        marks->addMenuItems(&second, at);
        for (QAction *a : second.actions())
            if (a->text() == "Přidat do slovníku")
                a->trigger();
        marks->checkNow();
        QVERIFY(editor->spellingMarks().isEmpty());
        // A second speller on the same word list stands for the next run: it can know the word
        // only if adding it has already written the file.
        checks::Speller next(form->pageChecks()->speller()->personal().path());
        QVERIFY(next.setLanguage("cs"));
        QVERIFY(next.isCorrect("Kaltořina"));
        // Left in place, the word would be known from the start in a later run and the single mark
        // expected above would not appear.
        QFile::remove(form->pageChecks()->speller()->personal().path());
    }

    void whatIsNotCheckedIsSaid_data()
    {
        QTest::addColumn<QString>("file"); // empty: a new document
        QTest::addColumn<QString>("note");
        QTest::newRow("never saved") << ""
                                     << "relativní odkazy se nekontrolují";
        QTest::newRow("script") << "a.js"
                                << "kontroluje se jen HTML, PHP a CSS";
    }
    void whatIsNotCheckedIsSaid()
    {
        QFETCH(QString, file);
        QFETCH(QString, note);
        if (file.isEmpty()) {
            form->Przdn1Click();
        } else {
            // The tag inside the script's string names a missing picture too, yet it must not be
            // reported as a link.
            writeBytes(site->filePath(file), "var a = '<img src=x.png>';\n");
            QVERIFY(form->otevri(site->filePath(file)));
        }
        // Puts a link to a file that does not exist into either document, so there is something
        // that could be reported wrongly.
        form->currentEditor()->replaceSelection("<img src=\"chybi.png\">");
        QSignalSpy checked(form->pageChecks(), &PageChecks::checked);
        form->pageChecks()->check();
        QVERIFY(checked.wait(10000));
        ResultsPanel *panel = form->pageChecks()->panel();
        // Other kinds of finding are allowed here; only link findings must be absent, and the
        // status has to say why.
        for (int i = 0; i < panel->rowCount(); ++i)
            QVERIFY(panel->row(i).kind != "Odkaz");
        QVERIFY2(form->pageChecks()->panel()->status().contains(note),
                 qPrintable(form->pageChecks()->panel()->status()));
        form->currentEditor()->setModified(false);
    }

    void styleSheetsAndScriptsAreNotSpelt()
    {
        form->pageChecks()->items().spellingItem->trigger();
        const QString css = site->filePath("styl.css");
        // "chibka" is the word that gets marked in the PHP page, so no marks here comes from the
        // kind of file and not from the dictionary.
        writeBytes(css, "/* chibka */\nbody { colr: red; }\n");
        QVERIFY(form->otevri(css));
        checks::SpellMarks *marks = form->pageChecks()->spellMarks(form->currentEditor());
        // There is an object for the style sheet's editor as well, so the empty list below is the
        // result of a check that was really asked for.
        QVERIFY(marks);
        marks->checkNow();
        QVERIFY(form->currentEditor()->spellingMarks().isEmpty());
    }

private:
    QScopedPointer<QTemporaryDir> programDir, site;
    QString page;
    TForm1 *form = nullptr;
};

QTEST_MAIN(TestPageChecks)
#include "tst_pagechecks.moc"
