// Searching the files of a folder: what the search needs of the main window.

#include "app/tform1.h"

#include "platform/editor.h"
#include "platform/messages.h"
#include "platform/messagetexts.h"
#include "settings/filepanel.h"
#include "settings/leftpanel.h"

#include <QDir>
#include <QFileInfo>

void TForm1::setupFileSearch()
{
    m_fileSearch = new FileSearchTool(this, *this, *m_settings, m_menu.shortcuts, m_menu.pravy1,
                                      m_editing->items().replaceItem);
}

QString TForm1::selectedSearchText() const
{
    Editor *e = currentEditor();
    const QString selected = e ? e->selectedText() : QString();
    // A selection over several lines is no search text, so it gives an empty string, as does
    // having no document.
    return selected.contains(u'\r') || selected.contains(u'\n') ? QString() : selected;
}

QString TForm1::defaultSearchFolder() const
{
    // The folder of the current document comes first, then the left panel's, then the home folder.
    const QString path = currentPath();
    if (!path.isEmpty())
        return QFileInfo(path).absolutePath();
    if (m_leftPanel && !m_leftPanel->folder().isEmpty())
        return m_leftPanel->folder();
    return QDir::homePath();
}

QHash<QString, textengine::TextSnapshot> TForm1::openDocumentTexts() const
{
    QHash<QString, textengine::TextSnapshot> texts;
    for (int i = 0; i < documentCount(); ++i) {
        const QString path = documentPath(i);
        // Unsaved documents have no path to be found under and are left out; the others are keyed
        // by absolute path.
        if (!path.isEmpty())
            texts.insert(QFileInfo(path).absoluteFilePath(), documentEditor(i)->snapshot());
    }
    return texts;
}

bool TForm1::openAtMatch(const QString &path, int line, int column, int length)
{
    // A file already open is only brought forward; otherwise it must exist as an ordinary file and
    // otevri must succeed, or the result is false.
    const int tab = FindTab(path);
    if (tab >= 0) {
        setTabIndex(tab);
    } else {
        if (!QFileInfo(path).isFile()) {
            messages::error(this, texts::FileMissing);
            return false;
        }
        if (!otevri(path))
            return false;
    }
    TabControl1Change();
    Editor *editor = currentEditor();
    if (!editor)
        return false;
    // Lines and columns count from 1. The text may be shorter than when it was searched, so a line
    // past the end puts the caret at the end of the document.
    if (line > editor->lineCount()) {
        editor->setSelStart(editor->length());
    } else {
        const QString text = editor->line(line - 1);
        // The selection stays within the line: column 8 and length 5 on a line of 10 characters
        // give from 7 and a selection of 3.
        const int from = qBound(0, column - 1, int(text.size()));
        editor->setSelStart(editor->lineStart(line - 1) + from);
        editor->setSelLength(qBound(0, length, int(text.size()) - from));
    }
    editor->ensureCaretVisible();
    pohyb();
    return true;
}
