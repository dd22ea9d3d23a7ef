// Everyday editing in the main window, used through its menus, keys, the find
// bar and the real dialogs: find and replace, go to line, re-editing a tag with
// the element dialog over the program's own element database, the view
// options kept in the settings file, and the zoom of all documents.

#include "app/tform1.h"
#include "editing/editingtools.h"
#include "editing/findbar.h"
#include "editing/gotolinedialog.h"
#include "html/tform2.h"
#include "platform/editor.h"
#include "platform/menushortcuts.h"
#include "platform/messagetexts.h"
#include "platform/tabstrip.h"
#include "settings/programsettings.h"
#include "settings/settingsini.h"
#include "tests/support/modal.h"
#include "textengine/highlightcolors.h"
#include "textengine/highlighters.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// A text with the caret written as "|", breaks as \n (CR LF in the editor).
struct Marked
{
    QString text;
    int caret = 0;
    explicit Marked(QString written)
    {
        // Breaks are widened before the bar is looked for, because the editor counts CR and LF as
        // two characters. "a\n|b" becomes "a\r\n|b", so caret is 3 and the text left is "a\r\nb".
        // A text without a bar would leave caret at -1.
        written.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
        caret = int(written.indexOf(u'|'));
        text = written.remove(u'|');
    }
};

QString crlf(QString text)
{
    return text.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
}

// Walks depth first: an item comes before the items of its submenu, and the item that opens the
// submenu is listed as well. The menu must not be null.
QList<QAction *> allItems(const QMenu *menu)
{
    QList<QAction *> items;
    for (QAction *a : menu->actions()) {
        items << a;
        if (a->menu())
            items << allItems(a->menu());
    }
    return items;
}

} // namespace

// Each test, and each row of a test with data, gets a form and a directory of its own from init
// and loses them in cleanup, so neither documents nor settings pass from one to the next. Where a
// step brings up a modal dialog, its answer is prepared in ModalAnswers before the key is sent.
class TestEditing : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void newItemsInTheirMenus_data();
    void newItemsInTheirMenus();
    void noShortcutIsTakenTwice();
    void itemsNeedADocument();
    void findBarFindsAndSaysWhatCameOfIt();
    void theFigureFollowsTheDocumentInFront();
    void regularExpressionErrorIsShownInTheBar();
    void replaceAndReplaceAllThroughTheBar();
    void aRegexThatGivesUpStopsAndNamesTheLine();
    void aLongSearchLeavesTheWindowFreeAndEscStopsIt();
    void aTextChangedDuringReplaceAllIsNotReplaced();
    void fieldsOfTheBarKeepTheirEditingKeys();
    void barKeepsTheWindowsSmallestWidth();
    void goToLine_data();
    void goToLine();
    void editTag_data();
    void editTag();
    void editTagIsOneUndoAndCanBeRepeated();
    void editTagSaysWhyNot_data();
    void editTagSaysWhyNot();
    void viewOptionsAreKeptInTheSettingsFile();
    void blockSelectionAndBrackets();
    void savingUnderANewNameChangesTheColouring();
    void zoomIsForAllDocuments();
    void barOnADarkPalette();

private:
    void startForm();
    Editor *open(const QString &text, int caret = 0);
    Editor *openForSlowSearch(const QString &text, Qt::Key key);
    Editor *editor() const { return m_form->currentEditor(); }
    EditingTools *tools() const { return m_form->editingTools(); }
    FindBar *bar() const { return m_form->editingTools()->findBar(); }
    QWidget *fieldFor(TForm2 *dialog, const QString &attribute) const;

    // Declared before m_form, so that the form is destroyed first even without cleanup: it has its
    // files in this directory.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<TForm1> m_form;
};

// The form is given the temporary directory as its own, so the element database has to lie there
// as syntaxe.snx before startForm builds the form. The tests of the element dialog depend on that
// copy.
void TestEditing::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(QFile::copy(QStringLiteral(KALTO_DATABASE),
                        m_dir->filePath(QStringLiteral("syntaxe.snx"))));
    startForm();
}

// Kept apart from init because viewOptionsAreKeptInTheSettingsFile calls it again over the same
// directory, as a second run of the program. The wait matters for the focus: hasFocus is false for
// a widget in a window that is not active.
void TestEditing::startForm()
{
    m_form = std::make_unique<TForm1>(m_dir->path());
    m_form->show();
    QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
}

// Runs after a failed test too, so what a test left behind is cleared here. The documents are
// marked unmodified so that none holds an unsaved change when the form goes. The form goes before
// its directory, and the palette is put back because barOnADarkPalette sets it for the whole
// application.
void TestEditing::cleanup()
{
    if (m_form)
        for (Editor *e : m_form->documents()->editors())
            e->setModified(false);
    m_form.reset();
    m_dir.reset();
    QApplication::setPalette(QPalette());
}

// An empty name makes otevri start a new document in front, so editor() is the fresh one and two
// calls of open give two documents. The caret is an offset in the text with CR and LF counted
// apart: in "a\r\nb" offset 3 is the b.
Editor *TestEditing::open(const QString &text, int caret)
{
    m_form->otevri(QString());
    Editor *e = editor();
    e->load(text, textfile::Format());
    m_form->TabControl1Change();
    e->setSelStart(caret);
    e->setFocus();
    return e;
}

// The dialog keeps text fields, combo boxes and check boxes in three lists, each in the order of
// the attributes, so the place in a list is the number of earlier attributes of that type. With
// Edit, Combo, Edit the third attribute is ParamEdits.at(1). Names match in any case; an attribute
// that is missing or of type None gives nullptr, which the callers test.
QWidget *TestEditing::fieldFor(TForm2 *dialog, const QString &attribute) const
{
    int edits = 0, combos = 0, checks = 0;
    for (const elementdef::FilledAttribute &a : dialog->attributes()) {
        const bool here = a.name.compare(attribute, Qt::CaseInsensitive) == 0;
        switch (a.type) {
        case elementdef::FieldType::Edit:
            if (here)
                return dialog->ParamEdits.at(edits);
            ++edits;
            break;
        case elementdef::FieldType::Combo:
            if (here)
                return dialog->ParamCombos.at(combos);
            ++combos;
            break;
        case elementdef::FieldType::Check:
            if (here)
                return dialog->ParamChecks.at(checks);
            ++checks;
            break;
        case elementdef::FieldType::None:
            break;
        }
    }
    return nullptr;
}

// ---- Menus -------------------------------------------------------------------------

void TestEditing::newItemsInTheirMenus_data()
{
    QTest::addColumn<QString>("menu");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("keys");
    QTest::newRow("find") << "Úpravy"
                          << "Najít…"
                          << "Ctrl+F";
    QTest::newRow("find next") << "Úpravy"
                               << "Najít další"
                               << "F3";
    QTest::newRow("find previous") << "Úpravy"
                                   << "Najít předchozí"
                                   << "Shift+F3";
    QTest::newRow("replace") << "Úpravy"
                             << "Nahradit…"
                             << "Ctrl+H";
    QTest::newRow("go to line") << "Úpravy"
                                << "Přejít na řádek…"
                                << "Ctrl+G";
    QTest::newRow("edit tag") << "Vložit"
                              << "Upravit tag"
                              << "Ctrl+E";
    QTest::newRow("colouring") << "Zobrazit"
                               << "Zvýrazňovat syntaxi"
                               << "";
    QTest::newRow("line numbers") << "Zobrazit"
                                  << "Čísla řádků"
                                  << "";
    QTest::newRow("whitespace") << "Zobrazit"
                                << "Zobrazit mezery"
                                << "";
    QTest::newRow("block selection") << "Úpravy"
                                     << "Blokový výběr"
                                     << "Ctrl+Shift+B";
    QTest::newRow("zoom in") << "Zobrazit"
                             << "Zvětšit"
                             << "Ctrl++, Ctrl+=";
    QTest::newRow("zoom out") << "Zobrazit"
                              << "Zmenšit"
                              << "Ctrl+-";
    QTest::newRow("zoom reset") << "Zobrazit"
                                << "Původní velikost"
                                << "Ctrl+0";
}

// Looks one level deep: the item has to stand directly in the named menu, not in a submenu. The
// shortcuts are compared as one joined text, so a missing key, an extra key or another order
// fails.
void TestEditing::newItemsInTheirMenus()
{
    QFETCH(QString, menu);
    QFETCH(QString, caption);
    QFETCH(QString, keys);
    QMenu *top = nullptr;
    for (QAction *a : m_form->menuBar()->actions())
        if (a->text().remove(u'&') == menu)
            top = a->menu();
    QVERIFY(top);
    QAction *item = nullptr;
    for (QAction *a : top->actions())
        if (a->text().remove(u'&') == caption)
            item = a;
    QVERIFY2(item, qPrintable(caption));
    QStringList shown;
    for (const QKeySequence &k : item->shortcuts())
        shown << k.toString(QKeySequence::PortableText);
    QCOMPARE(shown.join(QStringLiteral(", ")), keys);
}

void TestEditing::noShortcutIsTakenTwice()
{
    // The first item met with a key owns it, and meeting the key again fails with both captions. A
    // walk that found nothing would pass this, hence the list of keys checked afterwards.
    QHash<QKeySequence, QString> owner;
    for (QAction *top : m_form->menuBar()->actions())
        for (QAction *a : allItems(top->menu()))
            for (const QKeySequence &k : a->shortcuts()) {
                QVERIFY2(!owner.contains(k),
                         qPrintable(k.toString() + QStringLiteral(": ") + owner.value(k) +
                                    QStringLiteral(", ") + a->text()));
                owner.insert(k, a->text());
            }
    // The walk saw the menus' keys, old and new.
    for (const QKeySequence &k :
         {QKeySequence(Qt::CTRL | Qt::Key_C), QKeySequence(Qt::Key_F9),
          QKeySequence(Qt::CTRL | Qt::Key_F), QKeySequence(Qt::CTRL | Qt::Key_0),
          QKeySequence(Qt::CTRL | Qt::Key_Slash), QKeySequence(Qt::CTRL | Qt::Key_D),
          QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Up),
          QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Down),
          QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_K),
          QKeySequence(Qt::CTRL | Qt::Key_BracketRight),
          QKeySequence(Qt::CTRL | Qt::Key_BracketLeft),
          QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_B)})
        QVERIFY2(owner.contains(k), qPrintable(k.toString()));
}

void TestEditing::itemsNeedADocument()
{
    QCOMPARE(m_form->documentCount(), 0);
    ModalAnswers answers; // a dialog coming up would be counted as unexpected
    for (const QKeySequence &k :
         {QKeySequence(Qt::CTRL | Qt::Key_F), QKeySequence(Qt::Key_F3),
          QKeySequence(Qt::SHIFT | Qt::Key_F3), QKeySequence(Qt::CTRL | Qt::Key_H),
          QKeySequence(Qt::CTRL | Qt::Key_G), QKeySequence(Qt::CTRL | Qt::Key_E)}) {
        QTest::keySequence(m_form.get(), k);
        // handleKey is true though the item is disabled: the key is claimed without doing
        // anything, as the checks of the bar and the dialogs below confirm.
        QVERIFY2(m_form->menu().shortcuts->handleKey(k), "the key belongs to an item");
    }
    QTest::qWait(50);
    QVERIFY(!bar()->isVisible());
    QCOMPARE(answers.unexpected(), 0);
    for (QAction *a : {tools()->items().findItem, tools()->items().findNextItem,
                       tools()->items().findPreviousItem, tools()->items().replaceItem,
                       tools()->items().goToLineItem, tools()->items().editTagItem})
        QVERIFY2(!a->isEnabled(), qPrintable(a->text()));
    // The view options work without a document.
    for (QAction *a :
         {tools()->items().highlightItem, tools()->items().lineNumbersItem,
          tools()->items().wrapItem, tools()->items().zoomInItem, tools()->items().zoomResetItem})
        QVERIFY2(a->isEnabled(), qPrintable(a->text()));

    open(QStringLiteral("x"));
    QTest::keyClick(editor(), Qt::Key_F, Qt::ControlModifier);
    QVERIFY(bar()->isVisible());
    QVERIFY(tools()->items().findItem->isEnabled() && tools()->items().goToLineItem->isEnabled());
    // Closing the last document takes the bar away.
    m_form->Zavt1Click();
    QVERIFY(!bar()->isVisible());
}

// ---- Find and replace ---------------------------------------------------------------

void TestEditing::findBarFindsAndSaysWhatCameOfIt()
{
    // Offsets in this text: the first "beta" is at 5, the line break at 9 and 10, the second
    // "beta" at 16. Enter therefore goes from 5 to 16 and round to 5, and Shift+Enter from 5 goes
    // round backwards to 16.
    Editor *e = open(crlf("alfa beta\ngama beta\ndelta"));
    e->setSelStart(5);
    e->setSelLength(4); // the first "beta"
    QTest::keyClick(e, Qt::Key_F, Qt::ControlModifier);
    QVERIFY(bar()->isVisible());
    QVERIFY(!bar()->replaceField()->isVisible());
    QLineEdit *field = bar()->findField();
    QCOMPARE(field->text(), QStringLiteral("beta"));
    QVERIFY(field->hasFocus());
    QCOMPARE(field->selectedText(), QStringLiteral("beta"));

    QTest::keyClick(field, Qt::Key_Return);
    QCOMPARE(e->selStart(), 16);
    QCOMPARE(e->selLength(), 4);
    // Column and line, both from 0, of the caret at the match's end: offset 20 less the second
    // line's start at 11 gives 9.
    QCOMPARE(m_form->statusPanel(TForm1::StatusPanel::Caret)->text(), QStringLiteral("9 : 1"));
    QCOMPARE(bar()->messageLabel()->text(), QString());
    QTest::keyClick(field, Qt::Key_Return);
    QCOMPARE(e->selStart(), 5);
    QCOMPARE(bar()->messageLabel()->text(), QStringLiteral("Hledání pokračovalo od začátku."));
    QTest::keyClick(field, Qt::Key_Return, Qt::ShiftModifier);
    QCOMPARE(e->selStart(), 16);
    QCOMPARE(bar()->messageLabel()->text(), QStringLiteral("Hledání pokračovalo od konce."));

    // Esc hands the document its focus back; F3 and Shift+F3 search from there.
    QTest::keyClick(field, Qt::Key_Escape);
    QVERIFY(!bar()->isVisible());
    QVERIFY(e->hasFocus());
    QTest::keyClick(e, Qt::Key_F3);
    QCOMPARE(e->selStart(), 5);
    QVERIFY2(bar()->isVisible(), "the bar says that the search went round");
    QVERIFY(!field->hasFocus());
    QTest::keyClick(e, Qt::Key_F3, Qt::ShiftModifier);
    QCOMPARE(e->selStart(), 16);

    field->setText(QStringLiteral("BETA"));
    // With case ignored "BETA" would match, so the box is what makes this search fail. A failed
    // search leaves the selection where it was.
    bar()->matchCaseBox()->setChecked(true);
    QTest::keyClick(field, Qt::Key_Return);
    QCOMPARE(bar()->messageLabel()->text(), QStringLiteral("Hledaný text nebyl nalezen."));
    QCOMPARE(e->selStart(), 16);
}

// The bar's figure and marks are those of the document in front, also after
// a click on another tab.
void TestEditing::theFigureFollowsTheDocumentInFront()
{
    Editor *first = open(QStringLiteral("ab ab"));
    Editor *second = open(QStringLiteral("ab ab ab"));
    QTest::keyClick(second, Qt::Key_F, Qt::ControlModifier);
    QTest::keyClicks(bar()->findField(), QStringLiteral("ab"));
    // The bar finds while the text is typed, so the first of the three matches is current without
    // Enter. The count may come a moment later.
    QTRY_COMPARE(bar()->countLabel()->text(), QStringLiteral("1 z 3"));
    QCOMPARE(second->foundMarks().size(), 3);
    QTest::mouseClick(m_form->TabControl1()->tabButton(0), Qt::LeftButton);
    QCOMPARE(editor(), first);
    // No match has been chosen in this document yet, so the label gives the total alone; Enter
    // below makes it "1 z 2".
    QTRY_COMPARE(bar()->countLabel()->text(), QStringLiteral("2 výskyty"));
    QCOMPARE(first->foundMarks().size(), 2);
    QVERIFY(second->foundMarks().isEmpty());
    QTest::keyClick(bar()->findField(), Qt::Key_Return);
    QCOMPARE(bar()->countLabel()->text(), QStringLiteral("1 z 2"));
}

void TestEditing::regularExpressionErrorIsShownInTheBar()
{
    Editor *e = open(QStringLiteral("a1 b22"));
    QTest::keyClick(e, Qt::Key_F, Qt::ControlModifier);
    bar()->regularExpressionBox()->setChecked(true);
    // The bracket stays open, so the pattern is invalid and the message comes without Enter. Enter
    // on such a pattern must not select anything.
    QTest::keyClicks(bar()->findField(), QStringLiteral("(\\d+"));
    QVERIFY(bar()->messageLabel()->text().startsWith(QStringLiteral("Chybný regulární výraz")));
    QTest::keyClick(bar()->findField(), Qt::Key_Return);
    QCOMPARE(e->selLength(), 0);
    QTest::keyClicks(bar()->findField(), QStringLiteral(")"));
    QCOMPARE(bar()->messageLabel()->text(), QString());
    // Valid once more, it finds as it is typed; Enter goes on to the next.
    QCOMPARE(e->selStart(), 1);
    QCOMPARE(e->selLength(), 1);
    QTest::keyClick(bar()->findField(), Qt::Key_Return);
    QCOMPARE(e->selStart(), 4);
    QCOMPARE(e->selLength(), 2);
}

// The engine gives up on the second line: finding stops there and says so,
// replacing all replaces nothing (not the matches before it, nor after).
void TestEditing::aRegexThatGivesUpStopsAndNamesTheLine()
{
    const QString text = crlf("xab\n" + QString(28, u'a') + "!xab\nab");
    Editor *e = open(text, 5);
    QTest::keyClick(e, Qt::Key_H, Qt::ControlModifier);
    bar()->regularExpressionBox()->setChecked(true);
    bar()->findField()->setText(QStringLiteral("(a+)+b"));
    bar()->replaceField()->setText(QStringLiteral("Y"));
    QTest::keyClick(bar()->findField(), Qt::Key_Return);
    QTRY_COMPARE(bar()->messageLabel()->text(), texts::regexFailedOnLine(2, false));
    QVERIFY(bar()->messageLabel()->text().contains(QStringLiteral("na řádku 2")));
    QCOMPARE(e->selStart(), 5);
    QTest::mouseClick(bar()->replaceAllButton(), Qt::LeftButton);
    QTRY_COMPARE(bar()->messageLabel()->text(), texts::regexFailedOnLine(2, true));
    QCOMPARE(e->text(), text);
    QVERIFY(!e->modified());
}

namespace {

// Lines on which the slow pattern backtracks for some milliseconds each.
QString slowText(int lines)
{
    // A run of 20 letters splits in 2^19 ways, 524288, before (a+)+$ fails at the "!": slow, but
    // the engine gets through it, unlike the 28 letters above. The last line has the sole match,
    // by the second alternative, so a search from the top has to pass all the slow lines first.
    QString text;
    for (int i = 0; i < lines; ++i)
        text += QString(20, u'a') + QStringLiteral("!\r\n");
    return text + QStringLiteral("konec");
}
const QString slowPattern = QStringLiteral("(a+)+$|konec");

} // namespace

// The text in a document of its own, the bar opened by Ctrl+key with the slow
// pattern as a regular expression.
Editor *TestEditing::openForSlowSearch(const QString &text, Qt::Key key)
{
    // The box is ticked before the pattern is filled in, so the pattern is not taken for plain
    // text. Starting the search is left to the caller.
    Editor *e = open(text);
    QTest::keyClick(e, key, Qt::ControlModifier);
    bar()->regularExpressionBox()->setChecked(true);
    bar()->findField()->setText(slowPattern);
    return e;
}

// The search has to run apart from the key that starts it: keyClick returns within a second while
// searching() is still true. The 3000 slow lines keep it going long enough for the progress text
// and for Esc. During a search Esc stops it and leaves the bar open; with none running it closes
// the bar.
void TestEditing::aLongSearchLeavesTheWindowFreeAndEscStopsIt()
{
    Editor *e = openForSlowSearch(slowText(3000), Qt::Key_F);
    QElapsedTimer clock;
    clock.start();
    QTest::keyClick(bar()->findField(), Qt::Key_Return);
    QVERIFY2(clock.elapsed() < 1000, qPrintable(QString::number(clock.elapsed())));
    QVERIFY(bar()->searching());
    // The window answers meanwhile, and the bar says how far the search is.
    QTRY_VERIFY(bar()->messageLabel()->text().startsWith(QStringLiteral("Hledám… ")) &&
                !bar()->messageLabel()->text().startsWith(QStringLiteral("Hledám… 0 %")));
    // Connected before Esc is sent, so an early end would be recorded. wait counts signals that
    // come while it runs: Esc asks for the stop, and the end follows through the event loop.
    QSignalSpy ended(bar(), &FindBar::searchEnded);
    QTest::keyClick(bar()->findField(), Qt::Key_Escape);
    QVERIFY(ended.wait(10000));
    QVERIFY(bar()->isVisible());
    QCOMPARE(bar()->messageLabel()->text(), QStringLiteral("Hledání bylo zastaveno."));
    QCOMPARE(e->selStart(), 0);
    QCOMPARE(e->selLength(), 0);
    // A second Esc closes the bar, as ever.
    QTest::keyClick(bar()->findField(), Qt::Key_Escape);
    QVERIFY(!bar()->isVisible());
}

// What a replace-all found describes the text it began with: typed into
// meanwhile, the document keeps what was typed and nothing is replaced.
void TestEditing::aTextChangedDuringReplaceAllIsNotReplaced()
{
    const QString text = slowText(600);
    Editor *e = openForSlowSearch(text, Qt::Key_H);
    bar()->replaceField()->setText(QStringLiteral("x"));
    QSignalSpy ended(bar(), &FindBar::searchEnded);
    // The count is 0 because the call just starts the work; the outcome comes with searchEnded.
    QCOMPARE(bar()->replaceAll(), 0);
    QVERIFY(bar()->searching());
    e->setFocus();
    // The caret is at offset 0, so the letter goes in front of the text. The 600 slow lines keep
    // the search running until the key has arrived.
    QTest::keyClick(e, Qt::Key_Z);
    QVERIFY(ended.wait(30000));
    QCOMPARE(bar()->messageLabel()->text(), texts::ReplaceTextChanged);
    QCOMPARE(e->text(), "z" + text);
}

void TestEditing::replaceAndReplaceAllThroughTheBar()
{
    // Closing tags do not match "<b>", so three places do: two in lower case and "<B>", as case is
    // ignored while its box is clear.
    const QString text = crlf("<b>a</b> <b>b</b>\n<B>c</B>");
    Editor *e = open(text);
    QTest::keyClick(e, Qt::Key_H, Qt::ControlModifier);
    QVERIFY(bar()->replaceField()->isVisible());
    bar()->findField()->setText(QStringLiteral("<b>"));
    bar()->replaceField()->setText(QStringLiteral("<strong>"));

    // The first press finds, the next replaces and finds on.
    QTest::mouseClick(bar()->replaceButton(), Qt::LeftButton);
    QCOMPARE(e->text(), text);
    QCOMPARE(e->selStart(), 0);
    // The match at 0 is replaced and the next one selected. "<strong>" takes 8 characters, the a
    // takes 1, "</b>" 4 and the space 1, so that one is at 14.
    QTest::mouseClick(bar()->replaceButton(), Qt::LeftButton);
    QCOMPARE(e->text(), crlf("<strong>a</b> <b>b</b>\n<B>c</B>"));
    QCOMPARE(e->selStart(), 14);
    QCOMPARE(m_form->statusPanel(TForm1::StatusPanel::Modified)->text(), QStringLiteral("Změna"));

    QTest::mouseClick(bar()->replaceAllButton(), Qt::LeftButton);
    QCOMPARE(e->text(), crlf("<strong>a</b> <strong>b</b>\n<strong>c</B>"));
    QCOMPARE(bar()->messageLabel()->text(), QStringLiteral("Nahrazeny 2 výskyty."));
    // One "Zpět" takes the whole replace-all back, and the key goes through the menu.
    e->setFocus();
    QTest::keyClick(e, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(e->text(), crlf("<strong>a</b> <b>b</b>\n<B>c</B>"));
    QVERIFY(e->modified());

    bar()->regularExpressionBox()->setChecked(true);
    // The group holds "/" for a closing tag and nothing for an opening one, so one replacement
    // serves both: "</b>" gives "</em>" and "<b>" gives "<em>".
    bar()->findField()->setText(QStringLiteral("<(/?)b>"));
    bar()->replaceField()->setText(QStringLiteral("<\\1em>"));
    QTest::keyClick(bar()->replaceField(), Qt::Key_Return); // Enter replaces as the button does
    // Five tags match in all. Enter has replaced one of them, which leaves four for the button and
    // its message.
    QTest::mouseClick(bar()->replaceAllButton(), Qt::LeftButton);
    QCOMPARE(e->text(), crlf("<strong>a</em> <em>b</em>\n<em>c</em>"));
    QCOMPARE(bar()->messageLabel()->text(), QStringLiteral("Nahrazeny 4 výskyty."));
}

void TestEditing::fieldsOfTheBarKeepTheirEditingKeys()
{
    Editor *e = open(QStringLiteral("text"));
    QApplication::clipboard()->setText(QStringLiteral("hledám"));
    QTest::keyClick(e, Qt::Key_F, Qt::ControlModifier);
    QTest::keyClick(bar()->findField(), Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(bar()->findField()->text(), QStringLiteral("hledám"));
    QCOMPARE(e->text(), QStringLiteral("text"));
    QTest::keyClick(bar()->findField(), Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(bar()->findField()->selectedText(), QStringLiteral("hledám"));
    QCOMPARE(e->selLength(), 0);
    // The other menu keys still reach the menu.
    ModalAnswers answers;
    // The dialog comes up and is answered inside keyClick, so the answer is handed over first. It
    // has to close the dialog for keyClick to return.
    answers.then([](QWidget *w) {
        QVERIFY(qobject_cast<GoToLineDialog *>(w));
        qobject_cast<QDialog *>(w)->reject();
    });
    QTest::keyClick(bar()->findField(), Qt::Key_G, Qt::ControlModifier);
    QVERIFY(answers.done());
}

// With the replace field shown, the bar must still fit a window 450 wide. A larger minimum would
// stop resize short of that, and a button hidden to make room would fail the last check.
void TestEditing::barKeepsTheWindowsSmallestWidth()
{
    open(QStringLiteral("x"));
    QTest::keyClick(editor(), Qt::Key_H, Qt::ControlModifier);
    m_form->resize(450, 300);
    QTRY_COMPARE(m_form->width(), 450);
    QVERIFY(m_form->minimumSizeHint().width() <= 450);
    QVERIFY(bar()->replaceAllButton()->isVisible());
}

// ---- Go to line -----------------------------------------------------------------

void TestEditing::goToLine_data()
{
    // The document in goToLine has five lines, so 0 and 6 are the nearest values outside the
    // range. The error for a word also repeats what was typed.
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("line"); // from 1; 0: the dialog says why not
    QTest::addColumn<QString>("error");
    QTest::newRow("a line") << "3" << 3 << "";
    QTest::newRow("the last, spaces around") << " 5 " << 5 << "";
    QTest::newRow("zero") << "0" << 0 << "Číslo řádku musí být mezi 1 a 5.";
    QTest::newRow("past the end") << "6" << 0 << "Číslo řádku musí být mezi 1 a 5.";
    QTest::newRow("not a number") << "tři" << 0
                                  << "„tři“ není číslo řádku. Číslo řádku musí být mezi 1 a 5.";
}

void TestEditing::goToLine()
{
    QFETCH(QString, typed);
    QFETCH(int, line);
    QFETCH(QString, error);
    Editor *e = open(crlf("a\nb\nc\nd\ne"), 3); // on line 2
    ModalAnswers answers;
    answers.then([&](QWidget *w) {
        auto *dialog = qobject_cast<GoToLineDialog *>(w);
        QVERIFY(dialog);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Přejít na řádek"));
        QCOMPARE(dialog->field()->text(), QStringLiteral("2"));
        QCOMPARE(dialog->field()->selectedText(), QStringLiteral("2"));
        dialog->field()->setText(typed);
        QTest::keyClick(dialog->field(), Qt::Key_Return);
        // An accepted number has closed the dialog by now. A refused one leaves it open with the
        // reason, and then Esc has to end it, or keyClick outside would not return.
        if (line > 0)
            return;
        QVERIFY(dialog->isVisible());
        QCOMPARE(dialog->errorLabel()->text(), error);
        QVERIFY(dialog->errorLabel()->isVisible());
        QTest::keyClick(dialog->field(), Qt::Key_Escape);
    });
    QTest::keyClick(e, Qt::Key_G, Qt::ControlModifier);
    QVERIFY(answers.done());
    QCOMPARE(answers.unexpected(), 0);
    // caretPos is column and line from 0 while the dialog counts from 1: typing 3 gives QPoint(0,
    // 2). After a refusal the caret is still on the second line, QPoint(0, 1).
    QCOMPARE(e->caretPos(), QPoint(0, line > 0 ? line - 1 : 1));
    if (line > 0)
        QCOMPARE(m_form->statusPanel(TForm1::StatusPanel::Caret)->text(),
                 QStringLiteral("0 : %1").arg(line - 1));
}

// ---- Re-editing the tag under the caret ---------------------------------------------

void TestEditing::editTag_data()
{
    // A "|" in text marks the caret, and shown may name just some of the dialog's fields. The
    // expected texts share a rule: attributes left alone keep their quotes, letter case and order,
    // a changed or new value is written in double quotes, a new attribute goes to the end, and an
    // emptied one is removed.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("shown"); // attribute=value as the dialog shows it
    QTest::addColumn<QStringList>("edits"); // attribute=value; a check box 1 or 0
    QTest::addColumn<QString>("expected");

    QTest::newRow("double quotes")
        << "<p><img src=\"a.png\" alt=\"Logo\" wi|dth=\"10\"></p>"
        << QStringList{"src=a.png", "alt=Logo", "width=10", "height=", "ismap=0"}
        << QStringList{"alt=Nové logo"}
        << "<p><img src=\"a.png\" alt=\"Nové logo\" width=\"10\"></p>";
    QTest::newRow("single quotes, a double quote in a value")
        << "<a hr|ef='x.html' title='Řekl \"ahoj\"'>x</a>"
        << QStringList{"href=x.html", "title=Řekl \"ahoj\"", "target="}
        << QStringList{"target=_blank"}
        << "<a href='x.html' title='Řekl \"ahoj\"' target=\"_blank\">x</a>";
    QTest::newRow("no quotes, upper-case names")
        << "<A HREF=k.html TAR|GET=_blank>K</A>" << QStringList{"href=k.html", "target=_blank"}
        << QStringList{"target=_self"} << "<A HREF=k.html TARGET=\"_self\">K</A>";
    QTest::newRow("boolean attribute ticked, then cleared")
        << "<img src=a.png is|map>" << QStringList{"src=a.png", "ismap=1"} << QStringList{"ismap=0"}
        << "<img src=a.png>";
    QTest::newRow("boolean attribute added") << "<im|g src=a.png>" << QStringList{"ismap=0"}
                                             << QStringList{"ismap=1"} << "<img src=a.png ismap>";
    QTest::newRow("unknown attributes kept in their places")
        << "<img data-x=\"1\" sr|c=\"a.png\" onclick=\"go()\">" << QStringList{"src=a.png"}
        << QStringList{"alt=A", "src="} << "<img data-x=\"1\" onclick=\"go()\" alt=\"A\">";
    QTest::newRow("a tag spanning lines")
        << "<img\n  src=\"a.png\"\n  al|t=\"x\"\n>" << QStringList{"src=a.png", "alt=x"}
        << QStringList{"alt=y"} << "<img\n  src=\"a.png\"\n  alt=\"y\"\n>";
    QTest::newRow("PHP in a value, nothing changed")
        << "<IMG SRC=\"<?php echo $u; ?>\" AL|T=x>" << QStringList{"src=<?php echo $u; ?>"}
        << QStringList{} << "<IMG SRC=\"<?php echo $u; ?>\" ALT=x>";
    QTest::newRow("a combo box of an element with an end tag")
        << "<ol ty|pe=\"a\"><li>x</li></ol>" << QStringList{"type=a"} << QStringList{"type=I"}
        << "<ol type=\"I\"><li>x</li></ol>";
}

// The work with the dialog happens in the answer handed to ModalAnswers, which runs while keyClick
// waits for the dialog to close. It compares the fields named in shown, fills in those in edits
// and confirms with Button1.
void TestEditing::editTag()
{
    QFETCH(QString, text);
    QFETCH(QStringList, shown);
    QFETCH(QStringList, edits);
    QFETCH(QString, expected);
    const Marked m(text);
    Editor *e = open(m.text, m.caret);
    ModalAnswers answers;
    answers.then([&](QWidget *w) {
        TForm2 *dialog = m_form->Form2();
        QCOMPARE(w, dialog);
        QVERIFY(dialog->isEnabled());
        for (const QString &s : shown) {
            // Split at the first "=" alone, so a value may hold further ones; "height=" gives an
            // empty value.
            const QString name = s.section(u'=', 0, 0), value = s.section(u'=', 1);
            QWidget *field = fieldFor(dialog, name);
            QVERIFY2(field, qPrintable(name));
            if (auto *edit = qobject_cast<QLineEdit *>(field))
                QCOMPARE(edit->text(), value);
            else if (auto *combo = qobject_cast<QComboBox *>(field))
                QCOMPARE(combo->currentText(), value);
            else
                QCOMPARE(qobject_cast<QCheckBox *>(field)->isChecked(), value == u'1');
        }
        // Only the start tag is put back: no end tag is offered.
        if (dialog->EndTagCheck)
            QVERIFY(!dialog->EndTagCheck->isChecked() && !dialog->EndTagCheck->isEnabled());
        for (const QString &s : edits) {
            const QString name = s.section(u'=', 0, 0), value = s.section(u'=', 1);
            QWidget *field = fieldFor(dialog, name);
            QVERIFY2(field, qPrintable(name));
            if (auto *edit = qobject_cast<QLineEdit *>(field)) {
                edit->selectAll();
                QTest::keyClick(edit, Qt::Key_Delete);
                edit->insert(value); // as typed, Czech letters too
            } else if (auto *combo = qobject_cast<QComboBox *>(field)) {
                combo->lineEdit()->selectAll();
                combo->lineEdit()->insert(value);
            } else {
                auto *check = qobject_cast<QCheckBox *>(field);
                // A click toggles, so it is sent just when the state differs from the wanted one.
                // It goes near the left edge, onto the box itself, because a click in the empty
                // part of a wide check box is ignored.
                if (check->isChecked() != (value == u'1'))
                    QTest::mouseClick(check, Qt::LeftButton, {}, QPoint(5, check->height() / 2));
            }
        }
        QTest::mouseClick(dialog->Button1, Qt::LeftButton);
    });
    QTest::keyClick(e, Qt::Key_E, Qt::ControlModifier);
    QVERIFY(answers.done());
    QCOMPARE(answers.unexpected(), 0);
    QCOMPARE(e->text(), crlf(expected));
    // In the row without edits expected equals the starting text and modified must be false; in
    // the others it must be true.
    QCOMPARE(e->modified(), crlf(expected) != m.text);
    QVERIFY(m_form->isEnabled());
}

void TestEditing::editTagIsOneUndoAndCanBeRepeated()
{
    const Marked m(QStringLiteral("<p>\n<a href=\"a.html\" cl|ass=\"x\">a</a>"));
    Editor *e = open(m.text, m.caret);
    // Goes through the whole dialog with a ModalAnswers of its own each time. The test does not
    // set the caret again, so the second call depends on where the first one left it.
    auto setClass = [&](const QString &value) {
        ModalAnswers answers;
        answers.then([&](QWidget *) {
            auto *field =
                qobject_cast<QLineEdit *>(fieldFor(m_form->Form2(), QStringLiteral("class")));
            QVERIFY(field);
            field->setText(value);
            QTest::mouseClick(m_form->Form2()->Button1, Qt::LeftButton);
        });
        QTest::keyClick(e, Qt::Key_E, Qt::ControlModifier);
        QVERIFY(answers.done());
    };
    setClass(QStringLiteral("menu"));
    QCOMPARE(e->line(1), QStringLiteral("<a href=\"a.html\" class=\"menu\">a</a>"));
    // The caret stayed in the tag: the next Ctrl+E edits it again.
    QVERIFY(e->startTagAtCaret().isValid());
    setClass(QStringLiteral("menu hlavni"));
    QCOMPARE(e->line(1), QStringLiteral("<a href=\"a.html\" class=\"menu hlavni\">a</a>"));
    // One undo takes back the second edit whole, from "menu hlavni" to "menu", and leaves the
    // first edit in place.
    QTest::keyClick(e, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(e->line(1), QStringLiteral("<a href=\"a.html\" class=\"menu\">a</a>"));
    QCOMPARE(e->line(0), QStringLiteral("<p>"));
}

void TestEditing::editTagSaysWhyNot_data()
{
    // notInTag covers text, an end tag, a comment that holds something like a tag, and the spot
    // right behind ">", where the caret is already outside. The unknown element gets a message
    // with its name, though there the caret does stand in a start tag.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");
    const QString notInTag = QStringLiteral("Kurzor nestojí v počátečním tagu. Upravit lze tag, v "
                                            "němž stojí kurzor, mezi jeho „<“ a „>“.");
    QTest::newRow("between tags") << "<p>te|xt</p>" << notInTag;
    QTest::newRow("in an end tag") << "<p>x</|p>" << notInTag;
    QTest::newRow("in a comment") << "<!-- <im|g src=a> -->" << notInTag;
    QTest::newRow("after the tag's end") << "<b>|x</b>" << notInTag;
    QTest::newRow("an element the database does not know")
        << "<blin|k>x</blink>"
        << "Element „blink“ databáze elementů nezná, jeho tag proto nelze upravit v dialogu.";
}

void TestEditing::editTagSaysWhyNot()
{
    QFETCH(QString, text);
    QFETCH(QString, message);
    const Marked m(text);
    Editor *e = open(m.text, m.caret);
    ModalAnswers answers;
    answers.thenMessage(QMessageBox::Ok);
    QTest::keyClick(e, Qt::Key_E, Qt::ControlModifier);
    QVERIFY(answers.done());
    QCOMPARE(answers.texts(), QStringList{message});
    QCOMPARE(e->text(), m.text);
    QVERIFY(!m_form->Form2()->isVisible());
}

// ---- View options ----------------------------------------------------------------

void TestEditing::viewOptionsAreKeptInTheSettingsFile()
{
    Editor *first = open(QStringLiteral("<p>x</p>"));
    // Line numbers take room at the left and push the text to the right. This offset is the
    // measure for both checks below that the numbers are gone, also after the restart.
    const int withNumbers = first->textRect().x();
    QVERIFY(tools()->items().highlightItem->isChecked() &&
            tools()->items().lineNumbersItem->isChecked());
    QVERIFY(first->highlighter());

    QVERIFY(!tools()->items().whitespaceItem->isChecked() && !first->showWhitespace());
    QVERIFY(!tools()->items().wrapItem->isChecked() && !first->wordWrap());
    tools()->items().highlightItem->trigger();
    tools()->items().lineNumbersItem->trigger();
    tools()->items().whitespaceItem->trigger();
    tools()->items().wrapItem->trigger();
    QVERIFY(first->showWhitespace());
    QVERIFY(first->wordWrap());
    QVERIFY(!tools()->items().highlightItem->isChecked());
    QCOMPARE(first->highlighter(), nullptr);
    QVERIFY(first->textRect().x() < withNumbers);
    // Read while the form is still running, so the options must be written when they change and
    // not when the program ends.
    const SettingsIni ini(m_form->programSettings()->file()->path());
    QCOMPARE(ini.readString(QStringLiteral("view"), QStringLiteral("highlight")),
             QStringLiteral("0"));
    QCOMPARE(ini.readString(QStringLiteral("view"), QStringLiteral("linenumbers")),
             QStringLiteral("0"));
    QCOMPARE(ini.readString(QStringLiteral("view"), QStringLiteral("whitespace")),
             QStringLiteral("1"));
    QCOMPARE(ini.readString(QStringLiteral("view"), QStringLiteral("wrap")), QStringLiteral("1"));

    first->setModified(false);
    // first must not be used once the form is gone; of the old document just the number in
    // withNumbers is carried over. startForm then builds a form over the same directory and so
    // over the same settings.
    m_form.reset();
    startForm();
    QVERIFY(!tools()->items().highlightItem->isChecked());
    QVERIFY(!tools()->items().lineNumbersItem->isChecked());
    Editor *second = open(QStringLiteral("<p>x</p>"));
    QVERIFY(tools()->items().whitespaceItem->isChecked() && second->showWhitespace());
    QVERIFY(tools()->items().wrapItem->isChecked() && second->wordWrap());
    QCOMPARE(second->highlighter(), nullptr);
    QVERIFY(second->textRect().x() < withNumbers);

    // The check mark follows the option also when its key or the menu turns it back on.
    tools()->items().highlightItem->trigger();
    QVERIFY(tools()->items().highlightItem->isChecked());
    QCOMPARE(second->highlighter(), &textengine::htmlHighlighter());
    QCOMPARE(ini.readString(QStringLiteral("view"), QStringLiteral("highlight")),
             QStringLiteral("1"));
}

// Ctrl+Shift+B turns block selection on and off in every document, new ones
// too; the bracket at the caret is marked with its partner.
void TestEditing::blockSelectionAndBrackets()
{
    // Brackets in this text: "(" at 3, "[" at 5, "]" at 7, ")" at 8. With the caret in front of
    // one the pair is marked, from the closing side too; at 1 there is none beside it and partner
    // is -1. The marks may come a moment later.
    Editor *first = open(QStringLiteral("if (a[1]) { x }"), 3);
    QTRY_COMPARE(first->markedBrackets().partner, 8);
    QCOMPARE(first->markedBrackets().bracket, 3);
    first->setSelStart(7);
    QTRY_COMPARE(first->markedBrackets().partner, 5);
    first->setSelStart(1);
    QTRY_COMPARE(first->markedBrackets().partner, -1);

    QVERIFY(!first->blockSelection());
    QTest::keyClick(first, Qt::Key_B, Qt::ControlModifier | Qt::ShiftModifier);
    QVERIFY(first->blockSelection());
    QVERIFY(tools()->items().blockSelectionItem->isChecked());
    Editor *second = open(QStringLiteral("ab\r\ncd"));
    QVERIFY(second->blockSelection());
    QTest::keyClick(second, Qt::Key_Down, Qt::ShiftModifier);
    QTest::keyClick(second, Qt::Key_Right, Qt::ShiftModifier);
    // The block is the first column on both lines. An ordinary selection made with the same keys
    // would be "ab\r\nc".
    QCOMPARE(second->selectedText(), QStringLiteral("a\r\nc"));
    QTest::keyClicks(second, QStringLiteral("-"));
    QCOMPARE(second->text(), QStringLiteral("-b\r\n-d"));
    QTest::keyClick(second, Qt::Key_B, Qt::ControlModifier | Qt::ShiftModifier);
    QVERIFY(!first->blockSelection() && !second->blockSelection());
    QVERIFY(!tools()->items().blockSelectionItem->isChecked());
}

void TestEditing::savingUnderANewNameChangesTheColouring()
{
    // Colouring goes by the file name, and a new document without one counts as HTML. Highlighters
    // are compared by address, as each kind is one shared object; null means no colouring.
    Editor *e = open(QStringLiteral("body { color: red }"));
    QCOMPARE(e->highlighter(), &textengine::htmlHighlighter());
    QVERIFY(m_form->ulozit(m_dir->filePath(QStringLiteral("styl.css"))));
    QCOMPARE(e->highlighter(), &textengine::cssHighlighter());
    QVERIFY(m_form->ulozit(m_dir->filePath(QStringLiteral("poznamky.txt"))));
    QCOMPARE(e->highlighter(), nullptr);
    // A file opened is coloured by its name from the start.
    QVERIFY(m_form->otevri(m_dir->filePath(QStringLiteral("styl.css"))));
    QCOMPARE(editor()->highlighter(), &textengine::cssHighlighter());
}

void TestEditing::zoomIsForAllDocuments()
{
    Editor *a = open(QStringLiteral("a"));
    Editor *b = open(QStringLiteral("b"));
    auto zooms = [&] { return QList<int>{a->zoom(), b->zoom()}; };
    QTest::keyClick(b, Qt::Key_Plus, Qt::ControlModifier);
    QCOMPARE(zooms(), QList<int>({1, 1}));
    QTest::keyClick(b, Qt::Key_Equal, Qt::ControlModifier);
    QTest::keyClick(b, Qt::Key_Plus, Qt::ControlModifier | Qt::ShiftModifier); // "+" over "="
    QCOMPARE(zooms(), QList<int>({3, 3}));
    QTest::keyClick(b, Qt::Key_Minus, Qt::ControlModifier);
    QCOMPARE(zooms(), QList<int>({2, 2}));
    const SettingsIni ini(m_form->programSettings()->file()->path());
    QCOMPARE(ini.readInteger(QStringLiteral("view"), QStringLiteral("zoom"), 0), 2);

    // A document opened now takes the zoom, and the wheel with Ctrl zooms all.
    Editor *c = open(QStringLiteral("c"));
    QCOMPARE(c->zoom(), 2);
    // One notch towards the user: an angle of -120 takes one step off, from 2 to 1. It is sent to
    // c, yet a and b have to follow.
    QWheelEvent wheel(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::ControlModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(c->textArea(), &wheel);
    QCOMPARE(zooms(), QList<int>({1, 1}));
    QCOMPARE(c->zoom(), 1);

    QTest::keyClick(c, Qt::Key_0, Qt::ControlModifier | Qt::ShiftModifier); // "0" over "é"
    QCOMPARE(zooms(), QList<int>({0, 0}));
    // More presses than there are steps: the zoom has to stop at maxZoom and not go past it, and
    // the item is then disabled. The reset still has to work from there.
    for (int i = 0; i < 50; ++i)
        QTest::keyClick(c, Qt::Key_Plus, Qt::ControlModifier);
    QCOMPARE(c->zoom(), Editor::maxZoom);
    QVERIFY(!tools()->items().zoomInItem->isEnabled());
    QTest::keyClick(c, Qt::Key_0, Qt::ControlModifier);
    QCOMPARE(zooms(), QList<int>({0, 0}));
}

void TestEditing::barOnADarkPalette()
{
    // Set for the application while the window already exists, so the window has to take over the
    // new colours.
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(0x2b, 0x2b, 0x2b));
    dark.setColor(QPalette::WindowText, QColor(0xe0, 0xe0, 0xe0));
    dark.setColor(QPalette::Base, QColor(0x1e, 0x1e, 0x1e));
    dark.setColor(QPalette::AlternateBase, QColor(0x26, 0x26, 0x26));
    dark.setColor(QPalette::Text, QColor(0xdc, 0xdc, 0xdc));
    dark.setColor(QPalette::Button, QColor(0x35, 0x35, 0x35));
    dark.setColor(QPalette::ButtonText, QColor(0xe0, 0xe0, 0xe0));
    dark.setColor(QPalette::Highlight, QColor(0x26, 0x4f, 0x78));
    dark.setColor(QPalette::HighlightedText, Qt::white);
    QApplication::setPalette(dark);
    // Offset 9 is right behind the "<" of the li tag, so that tag and its end tag are the two
    // marked ones awaited below.
    Editor *e = open(QStringLiteral("<ul>\r\n  <li>jedna</li>\r\n</ul>"), 9);
    QTest::keyClick(e, Qt::Key_F, Qt::ControlModifier);
    // The text has no "nic", so Enter fills the message label whose legibility is measured at the
    // end.
    QTest::keyClicks(bar()->findField(), QStringLiteral("nic"));
    QTest::keyClick(bar()->findField(), Qt::Key_Return);
    QTRY_COMPARE(e->markedTags().size(), 2);
    QApplication::processEvents(); // the bar's rows laid out for the window's width
    const QImage shot = m_form->grab().toImage();
    if (!qEnvironmentVariableIsEmpty("KALTO_TEST_SHOTS"))
        shot.save(qEnvironmentVariable("KALTO_TEST_SHOTS") + QStringLiteral("/window-dark.png"));
    // The bar's message reads well on the bar.
    QLabel *message = bar()->messageLabel();
    const QRect r(message->mapTo(m_form.get(), QPoint(0, 0)), message->size());
    // One pixel in from the label's top right corner, taken as free of letters. The ratio is 1 for
    // equal colours, so below 1.2 the bar is practically as dark as the palette's window colour.
    const QColor background = shot.pixelColor(r.right() - 1, r.top() + 1);
    QVERIFY(textengine::contrastRatio(background, dark.color(QPalette::Window)) < 1.2);
    // The best pixel counts, as the smoothed edges of letters have less contrast than their cores.
    // The scan covers at most the left 120 columns and stops at the label's edge. It starts from
    // 1, the lowest ratio there is.
    double best = 1;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x < r.left() + 120 && x <= r.right(); ++x)
            best = std::max(best, textengine::contrastRatio(shot.pixelColor(x, y), background));
    QVERIFY(best >= 7);
}

QTEST_MAIN(TestEditing)
#include "tst_editing.moc"
