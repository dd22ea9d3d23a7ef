/*
 * Connects the text editing functions with the menus and with the keys typed in each editor. A
 * menu command goes through run(), which hands the current editor's document and selection to a
 * function that returns an edit, and apply() carries it out. Typed characters and Tab come in
 * through the hooks that prepare() sets on an editor, so an editor must pass through it before
 * they work. Both ways share m_options, which readSettings() and setOptions() replace and then
 * spread to the prepared editors.
 */
#include "editing/editingmoves.h"

#include "editing/closingtags.h"
#include "editing/commenttoggle.h"
#include "editing/editingtools.h"
#include "editing/editorsettingsdialog.h"
#include "editing/indentation.h"
#include "editing/linecommands.h"
#include "editing/sourcetext.h"
#include "platform/editor.h"
#include "platform/menushortcuts.h"
#include "platform/toolwindows.h"
#include "settings/programsettings.h"
#include "settings/settingsini.h"
#include "textengine/textedit.h"

#include <QAction>
#include <QMenu>

using textengine::TextDocument;
using textengine::TextEdit;
using textengine::TextSelection;

namespace {

// An edit without replacements, such as stepping over a closing bracket, only moves the selection,
// so it is set directly and applyEdit() is not called.
void apply(Editor *editor, const TextEdit &edit)
{
    if (edit.isEmpty()) {
        const qsizetype low = std::min(edit.selectionAfter.anchor, edit.selectionAfter.position);
        const qsizetype high = std::max(edit.selectionAfter.anchor, edit.selectionAfter.position);
        editor->setSelStart(int(low));
        editor->setSelLength(int(high - low));
    } else {
        editor->applyEdit(edit);
    }
    editor->ensureCaretVisible();
}

// The characters that may close something or step over its end as typed.
bool mayClose(QChar c)
{
    // This has to cover each character that typedWithClosing() reacts to: one left out here is
    // typed plainly and never gets that far.
    return QStringView(u"<>/([{)]}\"'`").contains(c);
}

// Typed c with what closes it: when the edit puts c at the caret and more
// after it, c is typed (joining the typing before it) and the rest is a step
// of its own, which the first undo takes back. Anything else is one step.
void typeClosing(Editor *editor, QChar c, const TextEdit &edit)
{
    const int caret = editor->selStart();
    if (!editor->hasSelection() && edit.replacements.size() == 1) {
        const textengine::TextReplacement &r = edit.replacements.front();
        // Typing "(" at 10 may give the replacement "()" at 10 with the caret after it at 11. The
        // "(" is typed, then ")" is inserted at 11, one further on because the typed character now
        // stands before it. The final text is the same as in one step, so selectionAfter holds
        // unchanged.
        if (r.offset == caret && r.length == 0 && r.text.size() > 1 && r.text.at(0) == c) {
            editor->type(QString(c));
            TextEdit rest;
            rest.replacements.push_back({r.offset + 1, 0, r.text.mid(1)});
            rest.selectionAfter = edit.selectionAfter;
            editor->applyEdit(rest);
            return;
        }
    }
    apply(editor, edit);
}

} // namespace

EditingMoves::EditingMoves(QWidget *window, EditingToolsHost &host, MenuShortcuts *shortcuts,
                           QMenu *edit, QMenu *tools, QAction *optionsItem,
                           ProgramSettings &settings)
    : QObject(window), m_window(window), m_host(host), m_settings(settings),
      m_dialog(new EditorSettingsDialog())
{
    new toolwindows::WindowKeeper(this, m_dialog);
    // Menu order is the order of these calls. The "&" in a caption marks its access key; the seven
    // captions use m, u, o, s, a, i and t, and a new one should not repeat any of them.
    auto item = [shortcuts, edit](const QString &caption, const QKeySequence &key) {
        QAction *a = edit->addAction(caption);
        shortcuts->add(edit, a, {key});
        return a;
    };
    const auto ctrl = Qt::ControlModifier, shift = Qt::ShiftModifier;
    edit->addSeparator();
    m_items.commentItem =
        item(QStringLiteral("Zako&mentovat / odkomentovat"), QKeySequence(ctrl | Qt::Key_Slash));
    m_items.duplicateItem =
        item(QStringLiteral("D&uplikovat řádek"), QKeySequence(ctrl | Qt::Key_D));
    m_items.moveUpItem =
        item(QStringLiteral("Přesunout řádek nah&oru"), QKeySequence(ctrl | shift | Qt::Key_Up));
    m_items.moveDownItem =
        item(QStringLiteral("Pře&sunout řádek dolů"), QKeySequence(ctrl | shift | Qt::Key_Down));
    m_items.deleteLineItem =
        item(QStringLiteral("Sm&azat řádek"), QKeySequence(ctrl | shift | Qt::Key_K));
    edit->addSeparator();
    m_items.indentItem =
        item(QStringLiteral("Odsad&it"), QKeySequence(ctrl | Qt::Key_BracketRight));
    m_items.unindentItem =
        item(QStringLiteral("Předsadi&t"), QKeySequence(ctrl | Qt::Key_BracketLeft));
    shortcuts->setEnableRules(edit, [this] { editRules(); });

    // Right after "Možnosti", wherever that stands.
    m_items.settingsItem = new QAction(QStringLiteral("Nastavení &editoru…"), tools);
    const QList<QAction *> toolItems = tools->actions();
    const qsizetype at = toolItems.indexOf(optionsItem);
    // insertAction() puts the item before the given one, and at the end for a null pointer. With
    // optionsItem at 2 of 5 it goes before item 3; when optionsItem is last or not in the menu, it
    // goes to the end.
    tools->insertAction(at >= 0 && at + 1 < toolItems.size() ? toolItems.at(at + 1) : nullptr,
                        m_items.settingsItem);

    connect(m_items.commentItem, &QAction::triggered, this, &EditingMoves::toggleComment);
    connect(m_items.duplicateItem, &QAction::triggered, this, &EditingMoves::duplicateLines);
    connect(m_items.moveUpItem, &QAction::triggered, this, &EditingMoves::moveLinesUp);
    connect(m_items.moveDownItem, &QAction::triggered, this, &EditingMoves::moveLinesDown);
    connect(m_items.deleteLineItem, &QAction::triggered, this, &EditingMoves::deleteLines);
    connect(m_items.indentItem, &QAction::triggered, this, &EditingMoves::indent);
    connect(m_items.unindentItem, &QAction::triggered, this, &EditingMoves::unindent);
    connect(m_items.settingsItem, &QAction::triggered, this, &EditingMoves::editorSettings);
}

EditingMoves::~EditingMoves() = default;

void EditingMoves::readSettings()
{
    // Without a settings file the options stay as they were, but are still applied.
    if (const SettingsIni *ini = m_settings.file())
        m_options = editoroptions::read(*ini);
    applyOptions();
}

void EditingMoves::setOptions(const editoroptions::EditorOptions &options)
{
    m_options = options;
    applyOptions();
}

void EditingMoves::prepare(Editor *editor)
{
    // Null entries are dropped before the new editor is added, which keeps the list from growing;
    // applyOptions() skips those that have turned null since.
    m_editors.removeAll(nullptr);
    m_editors.append(editor);
    // The hooks hold this object and the editor as plain pointers, so this object must live for as
    // long as the editor can call them.
    editor->setTypingHook([this, editor](QChar c) { return typed(editor, c); });
    editor->setTabHook([this, editor](bool backward) { return tab(editor, backward); });
    applyOptions(editor);
}

void EditingMoves::applyOptions(Editor *editor) const
{
    editor->setHistoryDepth(m_options.multiUndo ? undoSteps : 1);
}

void EditingMoves::applyOptions()
{
    // as_const keeps the loop from detaching, and so copying, a shared list.
    for (Editor *editor : std::as_const(m_editors))
        if (editor)
            applyOptions(editor);
}

// False leaves the character to the editor's ordinary typing; true says that it is already in the
// text or has been stepped over, so it must not be typed again.
bool EditingMoves::typed(Editor *editor, QChar c)
{
    // Most keys ask nothing of the text: typing stays as fast as without.
    if (!m_options.closeTags || !mayClose(c))
        return false;
    const int start = editor->selStart();
    // The anchor is always the lower end here, so the functions that take this selection see the
    // caret at its upper end.
    const TextSelection selection{start, start + editor->selLength()};
    const editing::SourceText source(editor->document(), editor->languageHighlighter(),
                                     editor->languageLineStates());
    const std::optional<TextEdit> edit = editing::typedWithClosing(source, selection, c);
    if (!edit)
        return false;
    typeClosing(editor, c, *edit);
    return true;
}

// False hands the key back to the editor when indenting by Tab is switched off. Otherwise true is
// returned on every path, whether or not the text changed.
bool EditingMoves::tab(Editor *editor, bool backward)
{
    if (!m_options.tabIndent)
        return false;
    const int start = editor->selStart();
    const TextSelection selection{start, start + editor->selLength()};
    const editing::IndentUnit unit = m_options.indentUnit();
    const std::optional<TextEdit> edit =
        backward ? editing::unindentLines(editor->document(), selection, unit)
                 : editing::typeTab(editor->document(), selection, unit, editor->tabWidth());
    if (!edit)
        return true; // nothing to indent: the key is still the text's
    // A tab or spaces typed where the selection was: typing, which the next
    // keys join; indented lines: a step of their own.
    const bool typedHere =
        edit->replacements.size() == 1 && edit->replacements.front().offset == start &&
        edit->replacements.front().length == editor->selLength() &&
        edit->selectionAfter.anchor == edit->selectionAfter.position &&
        edit->selectionAfter.position == start + edit->replacements.front().text.size();
    if (typedHere)
        editor->type(edit->replacements.front().text);
    else
        apply(editor, *edit);
    m_host.caretMoved();
    return true;
}

void EditingMoves::editRules()
{
    const bool any = m_host.documentCount() > 0;
    // The settings item is left out on purpose of this list: it needs no open document.
    for (QAction *a :
         {m_items.commentItem, m_items.duplicateItem, m_items.moveUpItem, m_items.moveDownItem,
          m_items.deleteLineItem, m_items.indentItem, m_items.unindentItem})
        a->setEnabled(any);
}

// The common path of the menu commands. Without an editor, or when move returns no edit, the text
// and the selection stay untouched and the host is not told of a caret move.
void EditingMoves::run(const Move &move)
{
    Editor *editor = m_host.currentEditor();
    if (!editor)
        return;
    const int start = editor->selStart();
    const std::optional<TextEdit> edit =
        move(editor->document(), TextSelection{start, start + editor->selLength()});
    if (edit) {
        apply(editor, *edit);
        m_host.caretMoved();
    }
}

void EditingMoves::toggleComment()
{
    Editor *editor = m_host.currentEditor();
    if (!editor)
        return;
    // A Move gets only the document and the selection, while the language comes from the editor's
    // highlighter and line states, so the editor is captured. run() asks the host for the current
    // editor again, and it has to be the same one.
    run([editor](const TextDocument &doc, TextSelection selection) {
        const editing::SourceText source(doc, editor->languageHighlighter(),
                                         editor->languageLineStates());
        return editing::toggleComment(source, selection);
    });
}

void EditingMoves::duplicateLines()
{
    run(editing::duplicateLines);
}

void EditingMoves::moveLinesUp()
{
    run(editing::moveLinesUp);
}

void EditingMoves::moveLinesDown()
{
    run(editing::moveLinesDown);
}

void EditingMoves::deleteLines()
{
    run(editing::deleteLines);
}

void EditingMoves::indent()
{
    // The unit is read when the command runs, so changed settings count from the next use.
    const editing::IndentUnit unit = m_options.indentUnit();
    run([unit](const TextDocument &doc, TextSelection selection) {
        return editing::indentLines(doc, selection, unit);
    });
}

void EditingMoves::unindent()
{
    const editing::IndentUnit unit = m_options.indentUnit();
    run([unit](const TextDocument &doc, TextSelection selection) {
        return editing::unindentLines(doc, selection, unit);
    });
}

void EditingMoves::editorSettings()
{
    // One command: one look at the file and, after OK, one write.
    m_settings.beginBatch();
    // Reading again lets the dialog start from what the file holds now. These values are applied
    // even if the dialog is then cancelled.
    readSettings();
    if (const std::optional<editoroptions::EditorOptions> chosen =
            m_dialog->execute(m_window, m_options)) {
        // The choice takes effect before it is written, so it holds for the open editors even when
        // there is no file to write to.
        setOptions(*chosen);
        if (SettingsIni *ini = m_settings.file())
            m_settings.check(editoroptions::write(*ini, m_options));
    }
    // Pairs with beginBatch() above; an early return added in between would leave the batch open.
    m_settings.endBatch();
}
