// The main window's handlers of the document set: each of its steps delegates
// to DocumentSet; the window keeps the status bar current and ties each new
// editor to the window's parts.

#include "app/documentset.h"
#include "app/pagechecks.h"
#include "app/tform1.h"
#include "editing/editingmoves.h"
#include "editing/editingtools.h"
#include "platform/captions.h"
#include "platform/editor.h"
#include "platform/filedialogs.h"
#include "platform/messagetexts.h"
#include "platform/tabstrip.h"
#include "platform/textfile.h"
#include "recovery/documentsafety.h"

int TForm1::tabIndex() const
{
    return m_documents->current();
}

void TForm1::setTabIndex(int i)
{
    m_documents->setCurrent(i);
}

int TForm1::documentCount() const
{
    return m_documents->count();
}

Editor *TForm1::documentEditor(int i) const
{
    return m_documents->editor(i);
}

QString TForm1::documentPath(int i) const
{
    return m_documents->path(i);
}

Editor *TForm1::currentEditor() const
{
    return m_documents->currentEditor();
}

QString TForm1::currentPath() const
{
    return m_documents->currentPath();
}

int TForm1::FindTab(const QString &path) const
{
    return m_documents->find(path);
}

Editor *TForm1::addDocument(const QString &path)
{
    return m_documents->add(path);
}

bool TForm1::otevri(const QString &path, bool load)
{
    return m_documents->open(path, load);
}

bool TForm1::zavrit()
{
    return m_documents->closeCurrent();
}

bool TForm1::ulozit(const QString &path)
{
    return m_documents->saveCurrent(path);
}

void TForm1::InsertText(const QString &text, int back)
{
    m_documents->insertText(text, back);
}

// ---- What the document set tells the window ------------------------------------

void TForm1::documentAdded(Editor *editor, const QString &path)
{
    // A document changed behind the current one (a reload) is no news for the
    // status bar, which shows the current document's state.
    connect(editor, &Editor::changed, this, [this, editor] {
        if (editor == currentEditor())
            zmena();
    });
    // The status bar follows a new format at once, and a byte order mark
    // added or removed (an edit of the first character, also by undo).
    connect(editor, &Editor::formatChosen, this, [this, editor] {
        if (editor == currentEditor()) {
            setStatus(StatusPanel::Modified, texts::Modified);
            showFileFormat();
        }
    });
    connect(&editor->document(), &textengine::TextDocument::changed, this,
            [this, editor](const textengine::TextChange &change) {
                if (change.offset == 0 && editor == currentEditor())
                    showFileFormat();
            });
    // Undo has come back to the saved text: no change any more.
    connect(editor, &Editor::savedTextAgain, this, [this, editor] {
        if (editor == currentEditor())
            setStatus(StatusPanel::Modified, QString());
    });
    connect(editor, &Editor::keyReleased, this, &TForm1::pohyb);
    connect(editor, &Editor::keyTyped, this, &TForm1::klavesa);
    connect(editor, &Editor::leftClicked, this, &TForm1::klik);
    m_editing->prepare(editor, path);
    m_moves->prepare(editor);
    m_safety->track(editor);
    m_checks->documentAdded(editor);
}

void TForm1::documentRemoved(Editor *editor)
{
    m_safety->forget(editor);
}

void TForm1::fileOpened(const QString &path)
{
    HistoryAdd(path);
    showFileFormat();
}

void TForm1::fileSaved(Editor *editor, const QString &path)
{
    HistoryAdd(path);
    refreshFileList();
    // A save ends while the user goes on: what was typed meanwhile is still a
    // change, and another document may be in front by now.
    if (editor != currentEditor())
        return;
    setStatus(StatusPanel::Modified, editor->modified() ? texts::Modified : QString());
    showFileFormat();
}

void TForm1::reopenAtNextStart(const QString &path)
{
    appendToReopenList(path);
}

void TForm1::documentModified()
{
    setStatus(StatusPanel::Modified, texts::Modified);
}

bool TForm1::askSavePath(const QString &caption, QString &path)
{
    SaveDialog1()->setFileName(caption);
    if (!SaveDialog1()->execute())
        return false;
    path = SaveDialog1()->fileName();
    return true;
}

// ---- The current document in the status bar -------------------------------------

void TForm1::TabControl1Change()
{
    Editor *editor = currentEditor();
    if (!editor) {
        for (StatusPanel panel :
             {StatusPanel::Caret, StatusPanel::Modified, StatusPanel::Path, StatusPanel::Format})
            setStatus(panel, QString());
        return;
    }
    m_tabs->bringToFront(editor);
    editor->setFocus();
    setStatus(StatusPanel::Modified, editor->modified() ? texts::Modified : QString());
    const QString path = currentPath();
    setStatus(StatusPanel::Path, path.isEmpty() ? texts::Unsaved : path);
    showFileFormat();
    showCaretPosition();
}

void TForm1::showFileFormat()
{
    const Editor *editor = currentEditor();
    setStatus(StatusPanel::Format,
              editor
                  ? textfile::formatCaption(editor->fileFormat(), editor->startsWithByteOrderMark(),
                                            editor->mixedBreaks())
                  : QString());
}

// Needs a current editor; its callers here test for one first.
void TForm1::showCaretPosition()
{
    const QPoint p = currentEditor()->caretPos();
    setStatus(StatusPanel::Caret, captions::caretPosition(p.x(), p.y()));
}

void TForm1::pohyb()
{
    if (currentEditor())
        showCaretPosition();
}

void TForm1::klik()
{
    if (currentEditor())
        showCaretPosition();
}

void TForm1::klavesa(QChar key)
{
    // The pick list sees the key before the indenting does; keep this order when adding a further
    // step.
    m_pickList->keyTyped(key);
    m_smartIndent.keyTyped(currentEditor(), key);
}

void TForm1::zmena()
{
    setStatus(StatusPanel::Modified, texts::Modified);
    m_smartIndent.changed(currentEditor());
}
