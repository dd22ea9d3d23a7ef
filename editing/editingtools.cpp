/*
 * Adds the find, go-to-line, tag and view items to the menus and carries each choice out on the
 * host's current editor or on the registered editors. One set of view options and one block
 * selection flag serve the documents: prepare() gives them to a new editor and registers it, and
 * the setters pass a change on to the registered editors. A changed view option then updates the
 * menu checks and goes to the settings file. readSettings() may come after the first prepare(),
 * since it updates the editors registered by then.
 */
#include "editing/editingtools.h"

#include "editing/bracketmatch.h"
#include "editing/findbar.h"
#include "editing/gotolinedialog.h"
#include "editing/sourcetext.h"
#include "html/tagedit.h"
#include "html/tform2.h"
#include "platform/editor.h"
#include "platform/menushortcuts.h"
#include "platform/messages.h"
#include "platform/messagetexts.h"
#include "platform/tabstrip.h"
#include "settings/programsettings.h"
#include "settings/settingsini.h"

#include <QAction>
#include <QCheckBox>
#include <QMenu>

void markBrackets(Editor &editor)
{
    // The finder is handed its editor as an argument and captures nothing, so it holds no
    // reference that could outlive the editor.
    editor.setBracketFinder([](const Editor &e, qsizetype caret) {
        const editing::SourceText source(e.document(), e.languageHighlighter(),
                                         e.languageLineStates());
        const editing::BracketMatch m = editing::matchingBracket(source, caret);
        return Editor::BracketPair{m.bracket, m.partner};
    });
}

EditingTools::EditingTools(QWidget *window, EditingToolsHost &host, const EditingMenus &menus,
                           TabStrip *tabs, ProgramSettings &settings)
    : QObject(window), m_window(window), m_host(host), m_settings(settings), m_tabs(tabs)
{
    // Made before the menus, whose "go to line" item uses it without a null check.
    m_goToLine = new GoToLineDialog(window);
    buildMenus(menus);
}

FindBar *EditingTools::findBar()
{
    // Made at its first use: its edit boxes' clear buttons cost the start more
    // than the rest of the window's tools.
    if (!m_findBar) {
        // The bar gets a function rather than an editor, so it can ask for the document that is
        // current at that moment. m_findBar is a QPointer and turns null if the bar is destroyed,
        // in which case the next call here builds a new one.
        m_findBar = new FindBar([this] { return m_host.currentEditor(); });
        m_tabs->setBottomBar(m_findBar);
        // The status bar's caret position follows a caret moved by the bar.
        connect(m_findBar, &FindBar::caretMoved, this, [this] { m_host.caretMoved(); });
        // Once the new document is in front.
        connect(m_tabs, &TabStrip::changed, m_findBar, &FindBar::refresh, Qt::QueuedConnection);
    }
    return m_findBar;
}

void EditingTools::buildMenus(const EditingMenus &menus)
{
    MenuShortcuts *shortcuts = menus.shortcuts;
    // Registers shortcuts just for items that have keys; an item with an empty list is reached
    // through the menu alone.
    auto item = [shortcuts](QMenu *menu, const QString &caption, const QList<QKeySequence> &keys) {
        QAction *a = menu->addAction(caption);
        if (!keys.isEmpty())
            shortcuts->add(menu, a, keys);
        return a;
    };
    const auto ctrl = Qt::ControlModifier, shift = Qt::ShiftModifier;

    QMenu *edit = menus.edit;
    edit->addSeparator();
    m_items.findItem = item(edit, QStringLiteral("&Najít…"), {QKeySequence(ctrl | Qt::Key_F)});
    m_items.findNextItem = item(edit, QStringLiteral("Najít &další"), {QKeySequence(Qt::Key_F3)});
    m_items.findPreviousItem =
        item(edit, QStringLiteral("Najít př&edchozí"), {QKeySequence(shift | Qt::Key_F3)});
    m_items.replaceItem =
        item(edit, QStringLiteral("Na&hradit…"), {QKeySequence(ctrl | Qt::Key_H)});
    edit->addSeparator();
    m_items.goToLineItem =
        item(edit, QStringLiteral("Pře&jít na řádek…"), {QKeySequence(ctrl | Qt::Key_G)});
    edit->addSeparator();
    m_items.blockSelectionItem =
        item(edit, QStringLiteral("&Blokový výběr"), {QKeySequence(ctrl | shift | Qt::Key_B)});
    m_items.blockSelectionItem->setCheckable(true);

    QMenu *insert = menus.insert;
    insert->addSeparator();
    m_items.editTagItem =
        item(insert, QStringLiteral("&Upravit tag"), {QKeySequence(ctrl | Qt::Key_E)});

    QMenu *view = menus.view;
    view->addSeparator();
    m_items.highlightItem = item(view, QStringLiteral("Zvýrazňovat &syntaxi"), {});
    m_items.highlightItem->setCheckable(true);
    m_items.lineNumbersItem = item(view, QStringLiteral("Čísla &řádků"), {});
    m_items.lineNumbersItem->setCheckable(true);
    m_items.wrapItem = item(view, QStringLiteral("Z&alamovat řádky"), {});
    m_items.wrapItem->setCheckable(true);
    m_items.whitespaceItem = item(view, QStringLiteral("Zobrazit &mezery"), {});
    m_items.whitespaceItem->setCheckable(true);
    view->addSeparator();
    m_items.foldItem = item(view, QStringLiteral("Sbalit či rozbalit &blok"),
                            {QKeySequence(ctrl | shift | Qt::Key_J)});
    m_items.unfoldAllItem = item(view, QStringLiteral("Rozbal&it vše"), {});
    view->addSeparator();
    // Ctrl++ where "+" has a key of its own (the keypad, Czech keyboards),
    // Ctrl+= where it shares one with "=".
    m_items.zoomInItem =
        item(view, QStringLiteral("&Zvětšit"),
             {QKeySequence(ctrl | Qt::Key_Plus), QKeySequence(ctrl | Qt::Key_Equal)});
    m_items.zoomOutItem =
        item(view, QStringLiteral("Zme&nšit"), {QKeySequence(ctrl | Qt::Key_Minus)});
    m_items.zoomResetItem =
        item(view, QStringLiteral("Původní &velikost"), {QKeySequence(ctrl | Qt::Key_0)});

    // The rules are handed over as functions, so they read the document count and the options when
    // they run, not when the menus are built.
    shortcuts->setEnableRules(edit, [this] { editRules(); });
    shortcuts->setEnableRules(insert, [this] { insertRules(); });
    // viewRules() depends on the options alone and also runs during construction. The items that
    // need the host's document count are therefore handled here, outside it.
    shortcuts->setEnableRules(view, [this] {
        viewRules();
        const bool any = m_host.documentCount() > 0;
        m_items.foldItem->setEnabled(any);
        m_items.unfoldAllItem->setEnabled(any);
    });

    connect(m_items.findItem, &QAction::triggered, this, &EditingTools::find);
    connect(m_items.findNextItem, &QAction::triggered, this, &EditingTools::findNext);
    connect(m_items.findPreviousItem, &QAction::triggered, this, &EditingTools::findPrevious);
    connect(m_items.replaceItem, &QAction::triggered, this, &EditingTools::replace);
    connect(m_items.goToLineItem, &QAction::triggered, this, &EditingTools::goToLine);
    connect(m_items.editTagItem, &QAction::triggered, this, &EditingTools::editTag);
    // A checkable item has already flipped its check when triggered is emitted, and the signal
    // carries the new state. The setters below receive that state as their bool.
    connect(m_items.highlightItem, &QAction::triggered, this, &EditingTools::setHighlighting);
    connect(m_items.lineNumbersItem, &QAction::triggered, this, &EditingTools::setLineNumbers);
    connect(m_items.wrapItem, &QAction::triggered, this, &EditingTools::setWordWrap);
    connect(m_items.whitespaceItem, &QAction::triggered, this, &EditingTools::setWhitespace);
    connect(m_items.blockSelectionItem, &QAction::triggered, this,
            &EditingTools::setBlockSelection);
    // With no document open the host returns nullptr and the command does nothing.
    connect(m_items.foldItem, &QAction::triggered, this, [this] {
        if (Editor *e = m_host.currentEditor())
            e->toggleFold();
    });
    connect(m_items.unfoldAllItem, &QAction::triggered, this, [this] {
        if (Editor *e = m_host.currentEditor())
            e->unfoldAll();
    });
    connect(m_items.zoomInItem, &QAction::triggered, this, [this] { zoomBy(1); });
    connect(m_items.zoomOutItem, &QAction::triggered, this, [this] { zoomBy(-1); });
    connect(m_items.zoomResetItem, &QAction::triggered, this, &EditingTools::zoomReset);
    // Gives the checks and the zoom items their first state from the initial options, before any
    // menu rule has run.
    viewRules();
}

void EditingTools::editRules()
{
    const bool any = m_host.documentCount() > 0;
    for (QAction *a : {m_items.findItem, m_items.findNextItem, m_items.findPreviousItem,
                       m_items.replaceItem, m_items.goToLineItem})
        a->setEnabled(any);
    // Block selection stays enabled without a document: the flag is held here and reaches editors
    // opened later through prepare().
    m_items.blockSelectionItem->setChecked(m_blockSelection);
}

void EditingTools::insertRules()
{
    m_items.editTagItem->setEnabled(m_host.documentCount() > 0);
}

void EditingTools::viewRules()
{
    // setChecked() emits toggled but not triggered, so bringing the checks up to date does not
    // call the setters again.
    m_items.highlightItem->setChecked(m_options.highlight);
    m_items.lineNumbersItem->setChecked(m_options.lineNumbers);
    m_items.wrapItem->setChecked(m_options.wrap);
    m_items.whitespaceItem->setChecked(m_options.whitespace);
    // At either end of the range the item that would go past it is disabled; setZoom() clamps as
    // well, for requests that come from an editor.
    m_items.zoomInItem->setEnabled(m_options.zoom < Editor::maxZoom);
    m_items.zoomOutItem->setEnabled(m_options.zoom > Editor::minZoom);
}

void EditingTools::readSettings()
{
    // Without an open settings file the present options stay, and are still applied to the editors
    // below.
    if (const SettingsIni *ini = m_settings.file())
        m_options = viewoptions::read(*ini);
    // The file may hold any number. From here on m_options.zoom lies within the editor's limits,
    // which viewRules() and setZoom() rely on.
    m_options.zoom = std::clamp(m_options.zoom, Editor::minZoom, Editor::maxZoom);
    // std::as_const keeps the range loop from detaching the Qt list, here and in the setters.
    // Block selection is left out because it does not come from the file.
    for (Editor *e : std::as_const(m_editors)) {
        e->setHighlighting(m_options.highlight);
        e->setLineNumbers(m_options.lineNumbers);
        e->setWordWrap(m_options.wrap);
        e->setShowWhitespace(m_options.whitespace);
        e->setZoom(m_options.zoom);
    }
    viewRules();
}

// Call it once for each editor: a second call would connect zoomRequested twice, so that one
// request zooms by two steps, and would list the editor twice.
void EditingTools::prepare(Editor *editor, const QString &path)
{
    editor->setFileName(path);
    editor->setHighlighting(m_options.highlight);
    editor->setLineNumbers(m_options.lineNumbers);
    editor->setWordWrap(m_options.wrap);
    editor->setShowWhitespace(m_options.whitespace);
    editor->setBlockSelection(m_blockSelection);
    markBrackets(*editor);
    editor->setZoom(m_options.zoom);
    // A zoom asked for in one editor goes through the shared option and so changes the registered
    // editors together.
    connect(editor, &Editor::zoomRequested, this, &EditingTools::zoomBy);
    m_editors.append(editor);
    // destroyed is emitted from QObject's destructor, when the Editor part is already gone. The
    // pointer serves here just as a value to look up and must not be dereferenced.
    connect(editor, &QObject::destroyed, this, [this, editor] {
        m_editors.removeOne(editor);
        // Uses m_findBar directly, since findBar() would create the bar just to hide it when the
        // last document closes.
        if (m_editors.isEmpty() && m_findBar)
            m_findBar->hide();
    });
}

// ---- Find and replace ---------------------------------------------------------

QString EditingTools::searchTextFromSelection() const
{
    const Editor *editor = m_host.currentEditor();
    if (!editor || !editor->hasSelection())
        return QString();
    // A selection that ends with a line break counts as more than one line: "abc" is returned,
    // "abc" with its line break gives an empty string.
    const QString text = editor->selectedText();
    return text.contains(u'\r') || text.contains(u'\n') ? QString() : text;
}

void EditingTools::find()
{
    // An empty text is passed on when nothing suitable is selected.
    findBar()->openFind(searchTextFromSelection());
}

void EditingTools::replace()
{
    findBar()->openReplace(searchTextFromSelection());
}

void EditingTools::findNext()
{
    // Without a search text there is nothing to look for yet: ask for one.
    if (!findBar()->hasSearchText()) {
        find();
        return;
    }
    // The bar may be hidden and still have a search text, so it is shown again before the search
    // goes on.
    findBar()->show();
    findBar()->findNext();
}

void EditingTools::findPrevious()
{
    // The same fallback as in findNext(): with no text to search for, the bar is opened for typing
    // one.
    if (!findBar()->hasSearchText()) {
        find();
        return;
    }
    findBar()->show();
    findBar()->findPrevious();
}

// ---- Go to line -----------------------------------------------------------------

void EditingTools::goToLine()
{
    Editor *editor = m_host.currentEditor();
    if (!editor)
        return;
    const qsizetype line = m_goToLine->ask(editor->caretPos().y() + 1, editor->lineCount());
    // The dialog's closing may have left the document behind.
    if (line > 0 && m_host.currentEditor() == editor) {
        editor->goToLine(int(line - 1));
        // Puts the keyboard focus back into the text after the dialog, so that typing goes on at
        // the new line.
        editor->setFocus();
        m_host.caretMoved();
    }
}

// ---- The tag under the caret ------------------------------------------------------

void EditingTools::editTag()
{
    // The tag is scanned first and the dialog filled from it; the accepted values are then merged
    // into the scanned tag, whose offset and length say what to replace. Leaving at any step
    // before the replacement keeps the document unchanged.
    Editor *editor = m_host.currentEditor();
    if (!editor)
        return;
    const tagscan::StartTag tag = editor->startTagAtCaret();
    if (!tag.isValid()) {
        messages::information(m_window, texts::NoStartTagAtCaret);
        return;
    }
    // The database's own spelling of the name: sections match without case.
    QString section;
    for (const QString &name : m_host.elementNames())
        if (name.compare(tag.name, Qt::CaseInsensitive) == 0) {
            section = name;
            break;
        }
    if (section.isEmpty()) {
        messages::information(m_window, texts::elementUnknown(tag.name));
        return;
    }
    // The caret is taken as the end of the selection and measured from the tag's start: with the
    // tag at 100 and the caret at 108 this is 8. It is worked out before the dialog runs and used
    // after it.
    const qsizetype caretInTag = editor->selStart() + editor->selLength() - tag.offset;
    TForm2 *dialog = m_host.elementDialog();
    // Keep this order: attributes() is read for the fields after the section has been opened.
    dialog->otevriseznam(section);
    dialog->fillFields(tagedit::fieldsFromTag(tag, dialog->attributes()));
    // Only the start tag is replaced: an end tag is not put in.
    if (dialog->EndTagCheck) {
        // Unchecked as well as disabled, because disabling alone would leave an earlier check set.
        dialog->EndTagCheck->setChecked(false);
        dialog->EndTagCheck->setEnabled(false);
    }
    // The offsets in tag belong to this editor's text, so the result is dropped if another
    // document is current after the dialog. The comparison does not dereference the old pointer.
    if (dialog->exec() != QDialog::Accepted || m_host.currentEditor() != editor)
        return;
    const QString text =
        tagedit::rebuildStartTag(tag, dialog->FilledAttributes, dialog->FilledFields);
    // An unchanged tag makes no edit at all.
    if (text == tag.text)
        return;
    // The caret stays where it stood in the tag, before its ">" at the latest,
    // so that the tag can be edited again at once.
    const qsizetype caret = tag.offset + std::clamp<qsizetype>(caretInTag, 1, text.size() - 1);
    // The range is the old tag's, while the caret is an offset in the new text. With the tag at
    // 100, a caret 8 characters in and a new text of 8 characters, the clamp gives 7 and the caret
    // goes to 107.
    editor->replaceRange(int(tag.offset), int(tag.length()), text, int(caret));
    m_host.caretMoved();
}

// ---- View options ---------------------------------------------------------------

void EditingTools::setHighlighting(bool on)
{
    // The option is set first, because viewRules() takes the check from it and prepare() gives it
    // to later editors.
    m_options.highlight = on;
    for (Editor *e : std::as_const(m_editors))
        e->setHighlighting(on);
    viewRules();
    // Without an open settings file the change still holds for this run. Otherwise just this one
    // key is written, and its result goes to check().
    if (SettingsIni *ini = m_settings.file())
        m_settings.check(viewoptions::writeHighlight(*ini, on));
}

// This setter and the two after it keep the order of setHighlighting(): option, editors, menu,
// file.
void EditingTools::setLineNumbers(bool on)
{
    m_options.lineNumbers = on;
    for (Editor *e : std::as_const(m_editors))
        e->setLineNumbers(on);
    viewRules();
    if (SettingsIni *ini = m_settings.file())
        m_settings.check(viewoptions::writeLineNumbers(*ini, on));
}

void EditingTools::setWordWrap(bool on)
{
    m_options.wrap = on;
    for (Editor *e : std::as_const(m_editors))
        e->setWordWrap(on);
    viewRules();
    if (SettingsIni *ini = m_settings.file())
        m_settings.check(viewoptions::writeWrap(*ini, on));
}

void EditingTools::setWhitespace(bool on)
{
    m_options.whitespace = on;
    for (Editor *e : std::as_const(m_editors))
        e->setShowWhitespace(on);
    viewRules();
    if (SettingsIni *ini = m_settings.file())
        m_settings.check(viewoptions::writeWhitespace(*ini, on));
}

void EditingTools::setBlockSelection(bool on)
{
    // The flag is kept apart from m_options and no settings key is written for it.
    m_blockSelection = on;
    for (Editor *e : std::as_const(m_editors))
        e->setBlockSelection(on);
    // viewRules() does not cover this item, so its check is set here, which matters when the call
    // does not come from the menu.
    m_items.blockSelectionItem->setChecked(on);
}

void EditingTools::zoomBy(int steps)
{
    // The sum may lie one or more steps outside the range; setZoom() brings it back.
    setZoom(m_options.zoom + steps);
}

void EditingTools::zoomReset()
{
    setZoom(0);
}

void EditingTools::setZoom(int zoom)
{
    // Clamping comes before the comparison: one step in at maxZoom gives maxZoom again, which
    // equals the present zoom, so neither the editors nor the file are touched.
    zoom = std::clamp(zoom, Editor::minZoom, Editor::maxZoom);
    if (zoom == m_options.zoom)
        return;
    m_options.zoom = zoom;
    for (Editor *e : std::as_const(m_editors))
        e->setZoom(zoom);
    viewRules();
    if (SettingsIni *ini = m_settings.file())
        m_settings.check(viewoptions::writeZoom(*ini, zoom));
}
