// The document set: opening, closing and finding documents, inserting text,
// showing the current document and keeping the status bar current.

#include "app/captions.h"
#include "app/tform1.h"

#include "editing/editingtools.h"
#include "platform/editor.h"
#include "platform/filedialogs.h"
#include "platform/messages.h"
#include "platform/messagetexts.h"
#include "platform/tabstrip.h"
#include "platform/textfile.h"
#include "recovery/documentsafety.h"

#include <QFileInfo>
#include <QLocale>

#include <new>

int TForm1::tabIndex() const
{
    return TabControl1->tabIndex();
}

void TForm1::setTabIndex(int i)
{
    TabControl1->setTabIndex(i);
}

Editor *TForm1::currentEditor() const
{
    const int i = tabIndex();
    // The range check covers -1, the index when no tab exists, so callers can test for null.
    return i >= 0 && i < Editors.size() ? Editors.at(i) : nullptr;
}

QString TForm1::currentPath() const
{
    const int k = tabIndex();
    return k >= 0 && k < FilePaths.size() ? FilePaths.at(k) : QString();
}

int TForm1::FindTab(const QString &path) const
{
    // Compares exact text, so two spellings of one file count as different paths. An empty path
    // matches the first document never saved.
    for (int i = 0; i < FilePaths.size(); ++i)
        if (FilePaths.at(i) == path)
            return i;
    return -1;
}

Editor *TForm1::addDocument(const QString &path)
{
    QString caption;
    if (path.isEmpty()) {
        // Only counts up here, so closing a new document does not free its number.
        ++NewCounter;
        caption = captions::newDocument(NewCounter);
    } else {
        caption = captions::forPath(path);
    }
    auto *editor = new Editor(TabControl1);
    TabControl1->addTab(caption, editor);
    Editors.append(editor);
    FilePaths.append(path);
    // Selected only after both lists have grown; before that the new index would have no editor or
    // path behind it.
    setTabIndex(documentCount() - 1);
    connectEditor(editor);
    editing->prepare(editor, path);
    safety->track(editor);
    return editor;
}

bool TForm1::otevri(const QString &path, bool load)
{
    // Taken before addDocument(), which moves the selection to the new tab.
    const int previous = tabIndex();
    Editor *editor = addDocument(path);
    if (path.isEmpty() || !load)
        return true;
    // Stays empty unless readDocument() fills it or the catch below replaces it; it becomes the
    // reported reason.
    QString error;
    // Opening a file must never end the program: a file too big for the memory
    // left fails here, and every other document stays as it was.
    try {
        textfile::Decoded decoded;
        if (safety->readDocument(editor, path, decoded, error)) {
            // The text is moved rather than copied, which spares a second copy of a big file. The
            // try covers this call as well as the reading, since both can run out of memory.
            editor->load(std::move(decoded.text), decoded.format);
            HistoryAdd(path);
            return true;
        }
    } catch (const std::bad_alloc &) {
        error = QString::fromUtf8("Na otevření souboru (%1 bajtů) nezbývá dost paměti; ostatní "
                                  "dokumenty zůstaly, jak byly.")
                    .arg(QLocale(QLocale::Czech).toString(QFileInfo(path).size()));
    }
    // A document whose file could not be read must not stay tied to that path.
    removeDocument(documentCount() - 1);
    // The failed document was the last tab, so removing it shifted no other index and the
    // remembered one still fits.
    setTabIndex(previous);
    messages::reportSystemError(this, texts::about(path, error));
    return false;
}

void TForm1::connectEditor(Editor *editor)
{
    // All signals end at this one window, and the slots look up the current editor instead of the
    // sender. Qt drops the connections when the editor is deleted.
    connect(editor, &Editor::changed, this, &TForm1::zmena);
    connect(editor, &Editor::keyReleased, this, &TForm1::pohyb);
    connect(editor, &Editor::keyTyped, this, &TForm1::klavesa);
    connect(editor, &Editor::leftClicked, this, &TForm1::klik);
}

// Editors, FilePaths and the tab strip share one index, so all three must lose entry k together.
// safety hears of the editor while the object still exists, and deletion comes last. k must be a
// valid index.
void TForm1::removeDocument(int k)
{
    Editor *editor = Editors.takeAt(k);
    FilePaths.removeAt(k);
    TabControl1->removeTab(k);
    safety->forget(editor);
    delete editor;
}

// Needs a current document, as the editor is used without a null test. Each early false leaves the
// document in its tab; only the end of the method removes it.
bool TForm1::zavrit()
{
    Editor *editor = currentEditor();
    const int k = tabIndex();
    if (editor->modified()) {
        const QString caption = TabControl1->tabs().at(k);
        switch (messages::confirmYesNoCancel(this, texts::documentModifiedSave(caption))) {
        case messages::Answer::Cancel:
            return false;
        case messages::Answer::Yes:
            if (!FilePaths.at(k).isEmpty()) {
                if (!ulozit(FilePaths.at(k)))
                    return false;
            } else {
                // A document without a path gets its tab caption as the suggested file name.
                // Cancelling the dialog cancels the closing too.
                SaveDialog1->setFileName(caption);
                if (!SaveDialog1->execute())
                    return false;
                if (!ulozit(SaveDialog1->fileName()))
                    return false;
            }
            break;
        case messages::Answer::No:
            // The changes are discarded, but the file on disk can still be reopened; a document
            // without a path has nothing to reopen.
            if (Closing && !FilePaths.at(k).isEmpty())
                appendToReopenList(FilePaths.at(k));
            break;
        }
    } else if (Closing) {
        appendToReopenList(FilePaths.at(k));
    }
    removeDocument(k);
    // The last remaining tab becomes current, not the neighbour: closing tab 0 of three leaves two
    // and selects index 1. After the last document goes, the index is -1.
    setTabIndex(documentCount() - 1);
    return true;
}

void TForm1::InsertText(const QString &text, int back)
{
    Editor *editor = currentEditor();
    editor->setFocus();
    editor->setSelStart(editor->selStart());
    editor->ensureCaretVisible();
    editor->replaceSelection(text);
    // Puts the caret inside the inserted text: "<b></b>" put in at 0 ends at 7, and back = 4 moves
    // the caret to 3, between the tags.
    editor->setSelStart(editor->selStart() - back);
    editor->setModified(true);
    setStatus(StatusPanel::Modified, texts::Modified);
}

// Brings the window into line with the selected tab. Commands that change the selection through
// setTabIndex() call it afterwards to show the editor and refresh the status bar.
void TForm1::TabControl1Change()
{
    Editor *editor = currentEditor();
    if (!editor) {
        // Without a document the three panels are blanked, so nothing of the last closed one stays
        // in sight.
        for (StatusPanel panel : {StatusPanel::Caret, StatusPanel::Modified, StatusPanel::Path})
            setStatus(panel, QString());
        return;
    }
    TabControl1->bringToFront(editor);
    editor->setFocus();
    setStatus(StatusPanel::Modified, editor->modified() ? texts::Modified : QString());
    const QString &path = FilePaths.at(tabIndex());
    setStatus(StatusPanel::Path, path.isEmpty() ? texts::Unsaved : path);
    showCaretPosition();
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
