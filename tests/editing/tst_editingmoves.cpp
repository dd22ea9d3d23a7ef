// The editing moves in the main window, used through their menu items and
// keys: each command changes the current document as one edit that one undo
// takes back, and the dialog of their options keeps them in the settings file.

#include "app/tform1.h"
#include "editing/editingmoves.h"
#include "editing/editorsettingsdialog.h"
#include "platform/editor.h"
#include "platform/menushortcuts.h"
#include "settings/programsettings.h"
#include "settings/settingsini.h"
#include "tests/support/markedtext.h"
#include "tests/support/modal.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// Finds a top-level menu by its visible caption. The "&" mnemonic marks are dropped from the copy
// that text() returns, so the action itself is not changed. Without a match the result is null,
// which a caller has to check before it uses the menu.
QMenu *topMenu(QMainWindow *window, const QString &caption)
{
    for (QAction *a : window->menuBar()->actions())
        if (a->text().remove(u'&') == caption)
            return a->menu();
    return nullptr;
}

} // namespace

// Qt Test runs the private slots in order of declaration, except that init() and cleanup() frame
// every test function and every data row, and a slot ending in _data supplies the rows of the slot
// it is named after. So a test starts with a fresh directory and form, and nothing it sets can
// reach the next one.
class TestEditingMoves : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void itemsInTheirMenus_data();
    void itemsInTheirMenus();
    void commandsByTheirKeys_data();
    void commandsByTheirKeys();
    void commandsNeedADocument();
    void commentKnowsTheLanguageWithColouringOff();
    void keysWithTheOptions_data();
    void keysWithTheOptions();
    void closingWithColouringOffFollowsEdits();
    void tabTypesNothingWithTheOptionOff();
    void undoHistoryStepByStep();
    void undoHistoryFollowsTheSavedText();
    void settingsDialogKeepsTheOptions();
    void settingsDialogCancelledWritesNothing();

private:
    Editor *open(const QString &written);
    void setOptions(bool multiUndo, bool tabIndent, bool closeTags);
    QString shown(Editor *e) const;
    // Asks the form again at every call, so after open() it gives the document just made and not
    // an earlier one.
    Editor *editor() const { return m_form->currentEditor(); }
    EditingMoves *moves() const { return m_form->editingMoves(); }
    // Reads through a SettingsIni of its own made from the file's path, so the tests see what was
    // written to the settings file and not the options the running form holds in memory. A key
    // that is not there comes back as an empty string.
    QString stored(const QString &key) const
    {
        return SettingsIni(m_form->programSettings()->file()->path())
            .readString(QStringLiteral("editor"), key);
    }

    // Declared before the form, so that the form, which was built on this directory's path, is
    // destroyed first. cleanup() keeps the same order by hand.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<TForm1> m_form;
};

void TestEditingMoves::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_form = std::make_unique<TForm1>(m_dir->path());
    m_form->show();
    // Key clicks and the hasFocus() checks depend on an active window, so a test does not begin
    // until the form is one. If the wait fails here, Qt Test does not run the test function.
    QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
}

void TestEditingMoves::cleanup()
{
    // The modified flags are cleared first, so the form goes away without unsaved changes in any
    // of its documents. The check covers a form that was never made.
    if (m_form)
        for (Editor *e : m_form->documents()->editors())
            e->setModified(false);
    m_form.reset();
    m_dir.reset();
}

// A new document with the text and selection written as the move tests write
// them: "«" the other end of the selection, "|" the caret.
Editor *TestEditingMoves::open(const QString &written)
{
    const MarkedText m(written);
    // An empty name gives a new document, and editor() then returns that one. The text is loaded
    // into it afterwards, with the marks already taken out by MarkedText.
    m_form->otevri(QString());
    Editor *e = editor();
    e->load(m.text, textfile::Format());
    m_form->TabControl1Change();
    // Without a "«" the offset is negative and the caret stands in for it, which gives a selection
    // of length zero. For "a«bc|d" the anchor is 1 and the caret 3, so the selection starts at 1
    // and is 2 long. The smaller of the two is the start, so the marks may be written in either
    // order.
    const qsizetype anchor = m.offset >= 0 ? m.offset : m.caret;
    e->setSelStart(int(std::min(anchor, m.caret)));
    e->setSelLength(int(std::abs(m.caret - anchor)));
    e->setFocus();
    return e;
}

// The editor's text with its selection: "«" at its start and "|" at its end.
QString TestEditingMoves::shown(Editor *e) const
{
    QString text = e->text();
    // The mark at the end goes in first, because a "«" put in earlier would move the end by one.
    // With "abcd", start 1 and length 2, the text becomes "abc|d" and then "a«bc|d".
    const int end = e->selStart() + e->selLength();
    text.insert(end, u'|');
    if (e->selLength() > 0)
        text.insert(e->selStart(), u'«');
    // Line breaks are shortened last: the selection counts characters of the text as the editor
    // returns it, so shortening them earlier would put the marks in the wrong places on later
    // lines.
    return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

// Options not named here, such as the indent width, keep the defaults of EditorOptions. The
// options are handed straight to the moves, without going through the dialog.
void TestEditingMoves::setOptions(bool multiUndo, bool tabIndent, bool closeTags)
{
    editoroptions::EditorOptions options;
    options.multiUndo = multiUndo;
    options.tabIndent = tabIndent;
    options.closeTags = closeTags;
    moves()->setOptions(options);
}

void TestEditingMoves::itemsInTheirMenus_data()
{
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("keys");
    QTest::newRow("comment") << "Zakomentovat / odkomentovat"
                             << "Ctrl+/";
    QTest::newRow("duplicate") << "Duplikovat řádek"
                               << "Ctrl+D";
    QTest::newRow("move up") << "Přesunout řádek nahoru"
                             << "Ctrl+Shift+Up";
    QTest::newRow("move down") << "Přesunout řádek dolů"
                               << "Ctrl+Shift+Down";
    QTest::newRow("delete line") << "Smazat řádek"
                                 << "Ctrl+Shift+K";
    QTest::newRow("indent") << "Odsadit"
                            << "Ctrl+]";
    QTest::newRow("unindent") << "Předsadit"
                              << "Ctrl+[";
    // An item may have more than one shortcut; they are listed in the item's own order, joined by
    // a comma and a space.
    QTest::newRow("redo") << "Znovu"
                          << "Ctrl+Y, Ctrl+Shift+Z";
}

void TestEditingMoves::itemsInTheirMenus()
{
    QFETCH(QString, caption);
    QFETCH(QString, keys);
    QMenu *edit = topMenu(m_form.get(), QStringLiteral("Úpravy"));
    QVERIFY(edit);
    QAction *item = nullptr;
    for (QAction *a : edit->actions())
        if (a->text().remove(u'&') == caption)
            item = a;
    QVERIFY2(item, qPrintable(caption));
    QStringList shown;
    // PortableText gives the same key names on every platform and in every language, so the rows
    // can hold them as plain strings.
    for (const QKeySequence &k : item->shortcuts())
        shown << k.toString(QKeySequence::PortableText);
    QCOMPARE(shown.join(QStringLiteral(", ")), keys);
    // "Znovu" has a fixed place as well: directly below the undo item.
    if (caption == u"Znovu")
        QCOMPARE(edit->actions().at(edit->actions().indexOf(item) - 1), m_form->menu().Zpt1);
    // The dialog of the options stands right after "Možnosti".
    const QList<QAction *> tools = topMenu(m_form.get(), QStringLiteral("Nástroje"))->actions();
    const qsizetype options = tools.indexOf(m_form->menu().Monosti1);
    // indexOf() gives -1 for an item that is not in the menu, and the item may also be the last
    // one. Both are ruled out before the next entry is read.
    QVERIFY(options >= 0 && options + 1 < tools.size());
    QCOMPARE(tools.at(options + 1)->text().remove(u'&'), QStringLiteral("Nastavení editoru…"));
}

void TestEditingMoves::commandsByTheirKeys_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    const int ctrl = Qt::ControlModifier, ctrlShift = Qt::ControlModifier | Qt::ShiftModifier;
    // The comment goes around the whole line, and the caret stays at the same character: it stood
    // at 4, after "<p>a", and the five characters of "<!-- " bring it to 9.
    QTest::newRow("comment a line of the page") << int(Qt::Key_Slash) << ctrl << "<p>a|</p>"
                                                << "<!-- <p>a|</p> -->";
    // Inside a script the same key puts "// " before each selected line, and the selection grows
    // to take in the mark of its first line.
    QTest::newRow("comment lines of a script")
        << int(Qt::Key_Slash) << ctrl << "<script>\n«a();\nb();|\n</script>"
        << "<script>\n«// a();\n// b();|\n</script>";
    // The caret ends in the lower copy, in the column it had before.
    QTest::newRow("duplicate") << int(Qt::Key_D) << ctrl << "a|b\nc"
                               << "ab\na|b\nc";
    QTest::newRow("move up") << int(Qt::Key_Up) << ctrlShift << "a\nb|"
                             << "b|\na";
    // The selected lines move as one block, so "c" passes over both of them, and the selection
    // goes along with the block.
    QTest::newRow("move down") << int(Qt::Key_Down) << ctrlShift << "«a\nb|\nc\nd"
                               << "c\n«a\nb|\nd";
    // The caret keeps its column on the line that moves up: it was after one character of "bc" and
    // ends after "d".
    QTest::newRow("delete line") << int(Qt::Key_K) << ctrlShift << "a\nb|c\nd"
                                 << "a\nd|";
    QTest::newRow("indent lines") << int(Qt::Key_BracketRight) << ctrl << "«a\nb|"
                                  << "«    a\n    b|";
    // One level of four spaces is taken off the six, which leaves two.
    QTest::newRow("unindent") << int(Qt::Key_BracketLeft) << ctrl << "      x|"
                              << "  x|";
}

void TestEditingMoves::commandsByTheirKeys()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, before);
    QFETCH(QString, after);
    Editor *e = open(before);
    // The original is read back from the editor, because the row's text still holds the marks and
    // may have other line breaks than the editor returns.
    const QString original = e->text();
    QTest::keyClick(e, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(shown(e), after);
    QVERIFY(e->modified());
    // One edit: one undo takes it back whole.
    QTest::keyClick(e, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(e->text(), original);
}

void TestEditingMoves::commandsNeedADocument()
{
    QCOMPARE(m_form->documentCount(), 0);
    const EditingMoves::Items &items = moves()->items();
    for (QAction *a : {items.commentItem, items.duplicateItem, items.moveUpItem, items.moveDownItem,
                       items.deleteLineItem, items.indentItem, items.unindentItem}) {
        const QKeySequence key = a->shortcut();
        // With no document there is no editor to send the key to, so it is given to the shortcut
        // handling directly. The key counts as handled even though its command stays disabled.
        QVERIFY2(m_form->menu().shortcuts->handleKey(key), qPrintable(key.toString()));
        QVERIFY2(!a->isEnabled(), qPrintable(a->text()));
    }
    // The options can be set without a document.
    QVERIFY(items.settingsItem->isEnabled());
    open(QStringLiteral("x"));
    QTest::keyClick(editor(), Qt::Key_D, Qt::ControlModifier);
    // The editor's text has "\r\n" between its lines, also where a command made the break.
    QCOMPARE(editor()->text(), QStringLiteral("x\r\nx"));
    QVERIFY(items.duplicateItem->isEnabled());
}

void TestEditingMoves::commentKnowsTheLanguageWithColouringOff()
{
    // Each round opens a document of its own, so the edits made with colouring on are not there
    // when the round without it starts.
    for (const bool colouring : {true, false}) {
        Editor *e = open(QStringLiteral("<style>\np { }\n</style>\n<script>\n|go();\n</script>"));
        e->setHighlighting(colouring);
        QTest::keyClick(e, Qt::Key_Slash, Qt::ControlModifier);
        QCOMPARE(e->line(4), QStringLiteral("// go();"));
        e->setSelStart(e->lineStart(1));
        QTest::keyClick(e, Qt::Key_Slash, Qt::ControlModifier);
        QCOMPARE(e->line(1), QStringLiteral("/* p { } */"));
    }
}

// Keys typed with the options on (and off): "\t" is Tab, "\b" Shift+Tab;
// then one Ctrl+Z.
void TestEditingMoves::keysWithTheOptions_data()
{
    QTest::addColumn<bool>("multiUndo");
    QTest::addColumn<bool>("tabIndent");
    QTest::addColumn<bool>("closeTags");
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("after");
    QTest::addColumn<QString>("undone");
    // The %1 is filled with a line that carries the marks, so the caret lies inside a script,
    // where brackets and quotes are closed.
    const QString script = QStringLiteral("<script>\n%1\n</script>");
    // Closing: the first undo takes the end back, the typed character stays.
    QTest::newRow("end tag") << true << false << true << "<p class=\"a\"|"
                             << ">"
                             << "<p class=\"a\">|</p>"
                             << "<p class=\"a\">|";
    // Even with a single level of undo the inserted end tag is a step apart from the typed ">".
    QTest::newRow("end tag, one level of undo") << false << false << true << "<li|"
                                                << ">"
                                                << "<li>|</li>"
                                                << "<li>|";
    // "br" takes no end tag, so nothing is inserted, and the undo takes back the typed ">" itself.
    QTest::newRow("void element") << true << false << true << "<br|"
                                  << ">"
                                  << "<br>|"
                                  << "<br|";
    QTest::newRow("not in a comment") << true << false << true << "<!-- <b| -->"
                                      << ">"
                                      << "<!-- <b>| -->"
                                      << "<!-- <b| -->";
    // The end is completed from "</" with the name of the element opened last, "em" and not "div".
    // The undo leaves the two typed characters.
    QTest::newRow("innermost open element") << true << false << true << "<div><em>a|"
                                            << "</"
                                            << "<div><em>a</em>|"
                                            << "<div><em>a</|";
    // Typing "(" inserts ")" behind the caret, and the typed ")" then moves over it without adding
    // a second one. Stepping over is no edit, so the undo takes back the inserted partner and
    // "go(" remains.
    QTest::newRow("bracket and its partner stepped over")
        << true << false << true << script.arg(QStringLiteral("go|")) << "()"
        << script.arg(QStringLiteral("go()|")) << script.arg(QStringLiteral("go(|"));
    // The "x" typed between the quotes is a step of its own: the undo removes it and leaves both
    // quotes standing.
    QTest::newRow("quote in a script")
        << true << false << true << script.arg(QStringLiteral("a = |;")) << "'x"
        << script.arg(QStringLiteral("a = 'x|';")) << script.arg(QStringLiteral("a = '|';"));
    // With a word right after the caret no partner is inserted, since it would fall between the
    // bracket and that word.
    QTest::newRow("never inside a word")
        << true << false << true << script.arg(QStringLiteral("|go")) << "("
        << script.arg(QStringLiteral("(|go")) << script.arg(QStringLiteral("|go"));
    QTest::newRow("closing off") << true << false << false << "<p|"
                                 << ">"
                                 << "<p>|"
                                 << "<p|";
    // Tab: typing that joins the keys around it, or lines indented as one step.
    QTest::newRow("tab typed as spaces") << true << true << false << "ab|"
                                         << "\tc"
                                         << "ab  c|"
                                         << "ab|";
    // A selection within one line is replaced like any typed text. The caret stands at column 1
    // once "bc" is gone, so three spaces follow, and the undo restores the selection too.
    QTest::newRow("tab over a selection in a line") << true << true << false << "a«bc|d"
                                                    << "\t"
                                                    << "a   |d"
                                                    << "a«bc|d";
    // The empty line between the two gets no spaces, so indenting leaves no blanks on it.
    QTest::newRow("lines indented") << true << true << false << "«a\n\nb|"
                                    << "\t"
                                    << "«    a\n\n    b|"
                                    << "«a\n\nb|";
    // A line with less than a full level loses what it has: four spaces go from the first line and
    // two from the second.
    QTest::newRow("lines unindented") << true << true << false << "«    a\n  b|"
                                      << "\b"
                                      << "«a\nb|"
                                      << "«    a\n  b|";
    // A tab at the start counts as a whole level, so it goes alone and the space after it stays.
    QTest::newRow("one line unindented") << false << true << false << "\t x|"
                                         << "\b"
                                         << " x|"
                                         << "\t x|";
}

void TestEditingMoves::keysWithTheOptions()
{
    QFETCH(bool, multiUndo);
    QFETCH(bool, tabIndent);
    QFETCH(bool, closeTags);
    QFETCH(QString, before);
    QFETCH(QString, keys);
    QFETCH(QString, after);
    QFETCH(QString, undone);
    // The options are set before the document is opened; tabTypesNothingWithTheOptionOff() covers
    // the other order.
    setOptions(multiUndo, tabIndent, closeTags);
    Editor *e = open(before);
    for (QChar c : keys) {
        if (c == u'\t')
            QTest::keyClick(e, Qt::Key_Tab);
        else if (c == u'\b')
            QTest::keyClick(e, Qt::Key_Backtab, Qt::ShiftModifier);
        else
            QTest::keyClick(e, c.toLatin1());
    }
    QCOMPARE(shown(e), after);
    // Tab and Shift+Tab normally move the focus to another widget. Here the editor must keep it,
    // or the keys after them would go elsewhere.
    QVERIFY(e->hasFocus());
    QTest::keyClick(e, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(shown(e), undone);
}

// Without colouring on screen the editor keeps states of its own: they must
// follow the edits made after they were worked out.
void TestEditingMoves::closingWithColouringOffFollowsEdits()
{
    setOptions(true, false, true);
    Editor *e = open(QStringLiteral("<script>\n|;\n</script>"));
    e->setHighlighting(false);
    // This bracket gets its partner, which needs the state of the script line, so that state has
    // been worked out before the edit above it.
    QTest::keyClick(e, '(');
    QCOMPARE(shown(e), QStringLiteral("<script>\n(|);\n</script>"));
    // The line becomes part of a comment: a bracket there has no partner.
    e->setSelStart(8);
    QTest::keyClick(e, '/');
    QTest::keyClick(e, '*');
    e->setSelStart(e->lineStart(1));
    QTest::keyClick(e, '(');
    QCOMPARE(shown(e), QStringLiteral("<script>/*\n(|();\n</script>"));
}

// Tab types nothing with Tab indenting off, and an option changed holds for
// the documents open already.
void TestEditingMoves::tabTypesNothingWithTheOptionOff()
{
    Editor *e = open(QStringLiteral("a|"));
    QTest::keyClick(e, Qt::Key_Tab);
    QCOMPARE(e->text(), QStringLiteral("a"));
    // With the option off, Tab may have moved the focus away, so it is given back before the
    // second try.
    e->setFocus();
    setOptions(false, true, false);
    QTest::keyClick(e, Qt::Key_Tab);
    // From column 1 it takes three spaces to reach column 4.
    QCOMPARE(e->text(), QStringLiteral("a   "));
    QVERIFY(e->hasFocus());
}

// With the history on: typing, a line command and the program's insertions
// are steps that "Zpět" walks back and "Znovu" forward; off, "Znovu" stays
// disabled and an insertion cannot be undone.
void TestEditingMoves::undoHistoryStepByStep()
{
    Editor *e = open(QStringLiteral("|"));
    QAction *redoItem = m_form->menu().redoItem;
    // The redo item is read after pravy1Click() has run, so each check sees the state that this
    // click leaves.
    const auto redoEnabled = [this, redoItem] {
        m_form->pravy1Click();
        return redoItem->isEnabled();
    };
    QTest::keyClicks(e, QStringLiteral("ab"));
    m_form->Enterbr1Click();
    QTest::keyClick(e, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(e->text(), QStringLiteral("ab<br>")); // one level: the insertion stays
    QVERIFY(!redoEnabled());

    // The history starts with this call: the undos below go back as far as "ab<br>", the text at
    // this moment.
    setOptions(true, false, false);
    QTest::keyClicks(e, QStringLiteral("cd"));
    m_form->Enterbr1Click();
    QTest::keyClick(e, Qt::Key_D, Qt::ControlModifier);
    const QString last = e->text();
    QCOMPARE(last, QStringLiteral("ab<br>cd<br>\r\nab<br>cd<br>"));
    // The texts are listed in the order the undos reach them: without the duplicated line, without
    // the inserted "<br>", and without "cd", whose two keys make one step.
    const QStringList back = {QStringLiteral("ab<br>cd<br>"), QStringLiteral("ab<br>cd"),
                              QStringLiteral("ab<br>")};
    for (const QString &text : back) {
        QTest::keyClick(e, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(e->text(), text);
    }
    QVERIFY(redoEnabled());
    // The three redos go by different ways, Ctrl+Y, Ctrl+Shift+Z and the menu item, and each moves
    // one step forward. After the third nothing is left to redo.
    QTest::keyClick(e, Qt::Key_Y, Qt::ControlModifier);
    QCOMPARE(e->text(), back.at(1));
    QTest::keyClick(e, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(e->text(), back.at(0));
    redoItem->trigger();
    QCOMPARE(e->text(), last);
    QVERIFY(!redoEnabled());
}

// Saving keeps the history, and undo back to the saved text clears "Změna".
void TestEditingMoves::undoHistoryFollowsTheSavedText()
{
    setOptions(true, false, false);
    Editor *e = open(QStringLiteral("<p>|"));
    QLabel *status = m_form->statusPanel(TForm1::StatusPanel::Modified);
    QTest::keyClicks(e, QStringLiteral("ab"));
    QCOMPARE(status->text(), QStringLiteral("Změna"));
    // The file lies in the test's own directory and is removed together with it.
    QVERIFY(m_form->ulozit(m_dir->filePath(QStringLiteral("a.html"))));
    QVERIFY(!e->modified());
    QCOMPARE(status->text(), QString());
    // The insertion of the pick list and the element dialog.
    m_form->InsertText(QStringLiteral("<b></b>"), 4);
    QVERIFY(e->modified());
    QCOMPARE(status->text(), QStringLiteral("Změna"));
    // This undo reaches exactly the text that was saved, so the document counts as unmodified
    // again and the status panel is emptied.
    QTest::keyClick(e, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(e->text(), QStringLiteral("<p>ab"));
    QVERIFY(!e->modified());
    QCOMPARE(status->text(), QString());
    // One step further back the text differs from the file on disk, so the document is modified
    // although the change was an undo.
    QTest::keyClick(e, Qt::Key_Z, Qt::ControlModifier); // before the save
    QCOMPARE(e->text(), QStringLiteral("<p>"));
    QVERIFY(e->modified());
    QCOMPARE(status->text(), QStringLiteral("Změna"));
}

void TestEditingMoves::settingsDialogKeepsTheOptions()
{
    ModalAnswers answers;
    // The answer is prepared before the item is triggered, because a modal dialog holds up the
    // test until it is closed.
    answers.then([](QWidget *w) {
        auto *dialog = qobject_cast<EditorSettingsDialog *>(w);
        QVERIFY(dialog);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Nastavení editoru"));
        // Everything off at first, a level of four spaces.
        QVERIFY(!dialog->multiUndoBox->isChecked() && !dialog->tabIndentBox->isChecked() &&
                !dialog->closeTagsBox->isChecked() && !dialog->indentTabsBox->isChecked());
        QCOMPARE(dialog->widthBox->value(), 4);
        // The first box has the focus when the dialog opens, so Space ticks it without a click.
        // The box for closing tags is clicked instead.
        QVERIFY(dialog->multiUndoBox->hasFocus());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        dialog->closeTagsBox->click();
        dialog->widthBox->setValue(2);
        dialog->okButton->click();
    });
    moves()->items().settingsItem->trigger();
    QVERIFY(answers.done());
    QCOMPARE(answers.unexpected(), 0);
    QCOMPARE(stored(QStringLiteral("multiundo")), QStringLiteral("1"));
    // Accepting the dialog writes the options that are off as well, as "0".
    QCOMPARE(stored(QStringLiteral("tabindent")), QStringLiteral("0"));
    QCOMPARE(stored(QStringLiteral("closetags")), QStringLiteral("1"));
    QCOMPARE(stored(QStringLiteral("indentwidth")), QStringLiteral("2"));
    QCOMPARE(stored(QStringLiteral("indenttabs")), QStringLiteral("0"));
    // The width holds at once, and at the next start.
    Editor *e = open(QStringLiteral("a|"));
    QTest::keyClick(e, Qt::Key_BracketRight, Qt::ControlModifier);
    QCOMPARE(e->text(), QStringLiteral("  a"));
    // The form is replaced on the next line, so cleanup() will not see this document and its flag
    // has to be cleared here.
    e->setModified(false);
    // The second form is built on the same directory and so finds the settings file that the first
    // one wrote.
    m_form = std::make_unique<TForm1>(m_dir->path());
    QVERIFY(moves()->options().multiUndo && moves()->options().closeTags);
    QCOMPARE(moves()->options().indentWidth, 2);
}

void TestEditingMoves::settingsDialogCancelledWritesNothing()
{
    ModalAnswers answers;
    answers.then([](QWidget *w) {
        auto *dialog = qobject_cast<EditorSettingsDialog *>(w);
        QVERIFY(dialog);
        dialog->tabIndentBox->click();
        dialog->indentTabsBox->click();
        // Spaces are not counted for a level made of a tab.
        QVERIFY(!dialog->widthBox->isEnabled());
        dialog->cancelButton->click();
    });
    // The second answer is for the second trigger: one dialog is closed by its Cancel button after
    // changes, the other by Escape.
    answers.then([](QWidget *w) { QTest::keyClick(w, Qt::Key_Escape); });
    moves()->items().settingsItem->trigger();
    moves()->items().settingsItem->trigger();
    QVERIFY(answers.done());
    // An empty value means the key was never written, whereas accepting the dialog with this box
    // clear would have stored "0". The options in memory have to be unchanged too.
    QCOMPARE(stored(QStringLiteral("tabindent")), QString());
    QVERIFY(!moves()->options().tabIndent && !moves()->options().indentTabs);
}

// Supplies main() with the application object that the widgets need. The class is declared in this
// source file, so the generated moc code has to be included after it.
QTEST_MAIN(TestEditingMoves)
#include "tst_editingmoves.moc"
