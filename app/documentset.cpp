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

// The tab strip is the Qt parent, so this object is deleted with it at the latest. safety and host
// are held by reference and must outlive the set.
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
    // value() yields an empty string for an index out of range, so -1 needs no test.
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
    // Both lists must hold the new entry by now, because selecting it makes currentEditor() and
    // currentPath() look there.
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
    m_saves.remove(editor);
    m_tabs->removeTab(k);
    m_host.documentRemoved(editor);
    delete editor;
}

bool DocumentSet::saveCurrent(const QString &path)
{
    Editor *editor = currentEditor();
    // A save begun before ends first; this one writes the text as it is then.
    m_safety.waitForSave(editor);
    startSaving(editor, path);
    m_safety.waitForSave(editor);
    return m_saves.value(editor).succeeded;
}

void DocumentSet::startSavingCurrent(const QString &path)
{
    startSaving(currentEditor(), path);
}

void DocumentSet::waitForCurrentSave()
{
    if (Editor *editor = currentEditor())
        m_safety.waitForSave(editor);
}

void DocumentSet::waitForSaves()
{
    m_safety.waitForSaves();
}

bool DocumentSet::isWaiting() const
{
    return m_safety.isWaiting();
}

void DocumentSet::startSaving(Editor *editor, const QString &path)
{
    Saving &s = m_saves[editor];
    if (m_safety.isSaving(editor)) {
        // Saved once more when the save under way ends, with the text as it is then.
        s.pending = true;
        s.pendingPath = path;
        return;
    }
    s.succeeded = false;
    if (!m_safety.mayOverwrite(editor, path))
        return;
    const Editor::SavePoint point = editor->savePoint();
    // The text is the save's to hold while it writes, and no longer.
    Editor::SavePoint mark = point;
    mark.text = textengine::TextSnapshot();
    m_safety.startSave(editor, path, point,
                       [this, editor, path, mark](const DocumentSafety::SaveOutcome &outcome) {
                           saveEnded(editor, path, mark, outcome);
                       });
}

void DocumentSet::saveEnded(Editor *editor, const QString &path, const Editor::SavePoint &point,
                            const DocumentSafety::SaveOutcome &outcome)
{
    const int k = int(m_editors.indexOf(editor));
    if (k < 0)
        return;
    Saving &s = m_saves[editor];
    if (outcome.ok) {
        s.succeeded = true;
        s.formatBefore.reset();
        m_paths[k] = path;
        editor->setFileName(path);
        editor->setSaved(point);
        m_host.fileSaved(editor, path);
        if (m_closing)
            m_host.reopenAtNextStart(path);
    } else {
        s.succeeded = false;
        QString problem = outcome.errorText;
        if (saveInUtf8Instead(editor, path, point.format, outcome.unencodable, problem))
            return;
        if (s.formatBefore) {
            editor->setFileFormat(*s.formatBefore);
            s.formatBefore.reset();
        }
        // What was asked for during a failed save would fail the same way.
        s.pending = false;
        if (!problem.isEmpty())
            messages::error(m_window, texts::saveFailed(problem));
    }
    if (s.pending) {
        s.pending = false;
        startSaving(editor, s.pendingPath);
    }
}

bool DocumentSet::saveInUtf8Instead(Editor *editor, const QString &path,
                                    const textfile::Format &format, const QString &unencodable,
                                    QString &problem)
{
    if (unencodable.isEmpty() || format.encoding == textfile::Encoding::Utf8 ||
        format.encoding == textfile::Encoding::Utf16Le ||
        format.encoding == textfile::Encoding::Utf16Be)
        return false;
    if (!messages::confirmYesNo(
            m_window,
            texts::offerUtf8(unencodable, declaredOtherThan(editor, textfile::Encoding::Utf8)))) {
        problem.clear(); // the user's answer, no failure to report
        return false;
    }
    m_saves[editor].formatBefore = editor->fileFormat();
    textfile::Format utf8 = editor->fileFormat();
    utf8.encoding = textfile::Encoding::Utf8;
    editor->setFileFormat(utf8);
    startSaving(editor, path);
    if (m_safety.isSaving(editor))
        return true;
    // The user chose not to write over a file changed meanwhile.
    editor->setFileFormat(*m_saves[editor].formatBefore);
    m_saves[editor].formatBefore.reset();
    problem.clear();
    return false;
}

bool DocumentSet::reopenCurrent(textfile::Encoding encoding)
{
    Editor *editor = currentEditor();
    const QString path = currentPath();
    // A save under way ends first: its result decides whether there is anything to lose.
    m_safety.waitForSave(editor);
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
    // Whether there is anything to ask about is known when its save has ended.
    m_safety.waitForSave(editor);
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
    // Cleared at each start, so a refusal in an earlier attempt does not block this one.
    m_closeCancelled = false;
}

bool DocumentSet::finishClosing()
{
    // From here closing a single document no longer touches the reopen list. The refusal flag is
    // kept until the next startClosing().
    m_closing = false;
    return !m_closeCancelled;
}
