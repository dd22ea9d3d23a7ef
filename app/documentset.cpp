#include "app/documentset.h"

#include "platform/captions.h"
#include "platform/editor.h"
#include "platform/messages.h"
#include "platform/messagetexts.h"
#include "platform/tabstrip.h"
#include "platform/textfile.h"
#include "recovery/documentsafety.h"

#include <QFileInfo>

#include <new>

DocumentSet::DocumentSet(QWidget *window, TabStrip *tabs, DocumentSafety &safety,
                         DocumentSetHost &host)
    : QObject(tabs), m_window(window), m_tabs(tabs), m_safety(safety), m_host(host)
{
}

int DocumentSet::find(const QString &path) const
{
    return int(m_paths.indexOf(path));
}

int DocumentSet::current() const
{
    return m_tabs->tabIndex();
}

void DocumentSet::setCurrent(int i)
{
    m_tabs->setTabIndex(i);
}

Editor *DocumentSet::currentEditor() const
{
    const int i = current();
    return i >= 0 && i < count() ? m_editors.at(i) : nullptr;
}

QString DocumentSet::currentPath() const
{
    return m_paths.value(current());
}

Editor *DocumentSet::add(const QString &path)
{
    QString caption;
    if (path.isEmpty()) {
        ++m_newCounter;
        caption = captions::newDocument(m_newCounter);
    } else {
        caption = captions::forPath(path);
    }
    auto *editor = new Editor(m_tabs);
    m_tabs->addTab(caption, editor);
    m_editors.append(editor);
    m_paths.append(path);
    setCurrent(count() - 1);
    m_host.documentAdded(editor, path);
    return editor;
}

bool DocumentSet::open(const QString &path, bool load)
{
    const int previous = current();
    Editor *editor = add(path);
    if (path.isEmpty())
        return true;
    if (!load) {
        // Made at the first save; a file another program puts there first is
        // not overwritten without the question.
        m_safety.fileIsNew(editor);
        return true;
    }
    QString error;
    // Opening a file must never end the program: a file too big for the memory
    // left fails here, and every other document stays as it was.
    try {
        textfile::Decoded decoded;
        if (m_safety.readDocument(editor, path, decoded, error)) {
            editor->load(std::move(decoded.text), decoded.format, std::move(decoded.breakKinds));
            m_host.fileOpened(path);
            return true;
        }
    } catch (const std::bad_alloc &) {
        error = texts::noMemoryToOpen(QFileInfo(path).size());
    }
    // A document whose file could not be read must not stay tied to that path.
    remove(count() - 1);
    setCurrent(previous);
    messages::reportSystemError(m_window, texts::about(path, error));
    return false;
}

void DocumentSet::remove(int k)
{
    Editor *editor = m_editors.takeAt(k);
    m_paths.removeAt(k);
    m_tabs->removeTab(k);
    m_host.documentRemoved(editor);
    delete editor;
}

bool DocumentSet::saveCurrent(const QString &path)
{
    Editor *editor = currentEditor();
    if (!m_safety.mayOverwrite(editor, path))
        return false;
    QString problem;
    if (!m_safety.saveFile(editor, path, editor->fileBytes(), problem) &&
        !saveInUtf8Instead(editor, path, problem)) {
        if (!problem.isEmpty())
            messages::error(m_window, texts::saveFailed(problem));
        return false;
    }
    m_paths[current()] = path;
    editor->setFileName(path);
    editor->setModified(false);
    m_host.fileSaved(path);
    if (m_closing)
        m_host.reopenAtNextStart(path);
    return true;
}

bool DocumentSet::saveInUtf8Instead(Editor *editor, const QString &path, QString &problem)
{
    const textfile::Format format = editor->fileFormat();
    QString unencodable;
    if (format.encoding == textfile::Encoding::Utf8 ||
        format.encoding == textfile::Encoding::Utf16Le ||
        format.encoding == textfile::Encoding::Utf16Be || editor->encodable(unencodable))
        return false;
    if (!messages::confirmYesNo(
            m_window,
            texts::offerUtf8(unencodable, declaredOtherThan(editor, textfile::Encoding::Utf8)))) {
        problem.clear(); // the user's answer, no failure to report
        return false;
    }
    textfile::Format utf8 = format;
    utf8.encoding = textfile::Encoding::Utf8;
    editor->setFileFormat(utf8);
    if (m_safety.saveFile(editor, path, editor->fileBytes(), problem))
        return true;
    editor->setFileFormat(format);
    return false;
}

bool DocumentSet::reopenCurrent(textfile::Encoding encoding)
{
    Editor *editor = currentEditor();
    const QString path = currentPath();
    if (editor->modified()) {
        m_tabs->bringToFront(editor);
        switch (messages::confirmYesNoCancel(
            m_window, texts::reopenModified(m_tabs->tabs().at(current()),
                                            textfile::encodingName(encoding)))) {
        case messages::Answer::Cancel:
            return false;
        case messages::Answer::Yes:
            if (!saveCurrent(path))
                return false;
            break;
        case messages::Answer::No:
            break;
        }
    }
    return m_safety.reopen(editor, encoding);
}

QString DocumentSet::declaredOtherThan(const Editor *editor, textfile::Encoding encoding)
{
    textfile::Encoding declared = encoding;
    return editor->declaredEncoding(declared) && declared != encoding
               ? textfile::encodingName(declared)
               : QString();
}

bool DocumentSet::closeCurrent()
{
    Editor *editor = currentEditor();
    const int k = current();
    const QString path = m_paths.at(k);
    if (editor->modified()) {
        const QString caption = m_tabs->tabs().at(k);
        // The question is about this document: it is the one in sight while asked.
        m_tabs->bringToFront(editor);
        switch (messages::confirmYesNoCancel(m_window, texts::documentModifiedSave(caption))) {
        case messages::Answer::Cancel:
            return false;
        case messages::Answer::Yes: {
            QString target = path;
            if (target.isEmpty() && !m_host.askSavePath(caption, target))
                return false;
            if (!saveCurrent(target))
                return false;
            break;
        }
        case messages::Answer::No:
            if (m_closing && !path.isEmpty())
                m_host.reopenAtNextStart(path);
            break;
        }
    } else if (m_closing) {
        m_host.reopenAtNextStart(path);
    }
    remove(k);
    setCurrent(count() - 1);
    return true;
}

void DocumentSet::insertText(const QString &text, int back)
{
    Editor *editor = currentEditor();
    editor->setFocus();
    editor->setSelStart(editor->selStart());
    editor->ensureCaretVisible();
    editor->replaceSelection(text);
    editor->setSelStart(editor->selStart() - back);
    // The insertion has marked the text changed, unless it changed nothing;
    // marking it again would forget where the undo history meets the saved text.
    if (!editor->modified())
        editor->setModified(true);
    m_host.documentModified();
}

void DocumentSet::startClosing()
{
    m_closing = true;
    m_closeCancelled = false;
}

bool DocumentSet::finishClosing()
{
    m_closing = false;
    return !m_closeCancelled;
}
