#pragma once
// The open documents: one editor per tab of the tab strip, each tied to its
// file's path (empty: a new document, never saved), and the state of the
// program's close sequence. Opening, saving and closing a document happen
// here; the window is told of each step through DocumentSetHost.

#include "platform/editor.h"
#include "platform/textfile.h"
#include "recovery/documentsafety.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

class QWidget;
class TabStrip;

// What the document set needs of the window it lives in.
class DocumentSetHost
{
public:
    // A new document's editor, tied to path, before anything is read into it.
    virtual void documentAdded(Editor *editor, const QString &path) = 0;
    // A document's editor is about to go.
    virtual void documentRemoved(Editor *editor) = 0;
    // A file was read into a document, or a document saved to its file.
    virtual void fileOpened(const QString &path) = 0;
    virtual void fileSaved(Editor *editor, const QString &path) = 0;
    // While the program closes: the document of path is to be reopened at the
    // next start.
    virtual void reopenAtNextStart(const QString &path) = 0;
    // A command put text into the current document.
    virtual void documentModified() = 0;
    // The path to save a never-saved document under, offered as caption;
    // false when the user cancelled.
    virtual bool askSavePath(const QString &caption, QString &path) = 0;

protected:
    ~DocumentSetHost() = default;
};

class DocumentSet : public QObject
{
    Q_OBJECT
public:
    // Messages appear over window; files are read and written through safety.
    DocumentSet(QWidget *window, TabStrip *tabs, DocumentSafety &safety, DocumentSetHost &host);

    int count() const { return int(m_editors.size()); }
    const QList<Editor *> &editors() const { return m_editors; }
    // The documents' paths, in the order of their tabs.
    const QStringList &paths() const { return m_paths; }
    Editor *editor(int i) const { return m_editors.at(i); }
    // The file of document i; empty for a new document or an index out of range.
    QString path(int i) const { return m_paths.value(i); }
    // The index of the document tied to path, or -1.
    int find(const QString &path) const;

    // The current document: its index (-1 when none), editor and path.
    int current() const;
    void setCurrent(int i);
    Editor *currentEditor() const;
    QString currentPath() const;

    // A new tab with its editor at the end, made current, tied to path (empty:
    // a new document, captioned with the next number).
    Editor *add(const QString &path);
    // Adds a document for path and reads its file into it (with load false, or
    // an empty path, it starts empty). When the file cannot be read the error is
    // reported, the new document goes again, the one current before is current
    // again and false is returned.
    bool open(const QString &path, bool load);
    // Saves the current document to path, which it is tied to from then on;
    // a failure is reported and gives false. Returns when the file is
    // written; the window stays painted meanwhile and input waits.
    bool saveCurrent(const QString &path);
    // The same save, begun and left to run while the user goes on: the
    // document is tied to path and marked saved (at the text as it was when
    // the save began) when the file is written, a failure reported then. A
    // save begun while one of the document runs follows that one.
    void startSavingCurrent(const QString &path);
    // Returns when the saves of the current document, or of every document,
    // have ended.
    void waitForCurrentSave();
    void waitForSaves();
    // True while a save is waited for: the window takes no command that would
    // start another.
    bool isWaiting() const;
    // Reads the current document's file again in encoding, first asking
    // whether to save it when it is modified; false when the user cancelled,
    // a save or the reading failed (reported; the document stays as it was).
    bool reopenCurrent(textfile::Encoding encoding);
    // The name of the encoding editor's page declares in its head, when that
    // is not encoding; else empty.
    static QString declaredOtherThan(const Editor *editor, textfile::Encoding encoding);
    // Closes the current document, first asking whether to save it when it is
    // modified; false when the user cancelled or the save failed.
    bool closeCurrent();
    // Replaces the current document's selection with text, the caret back
    // characters before its end.
    void insertText(const QString &text, int back);

    // The close sequence of the program: while it runs, every document closed
    // with a path (saved, unmodified or thrown away) is kept for the next start.
    void startClosing();
    // A document refused to close ("Zavřít vše" stopped).
    void closeRefused() { m_closeCancelled = true; }
    // Ends the sequence; true when no document refused.
    bool finishClosing();
    bool isClosing() const { return m_closing; }

private:
    // A document's saves: the one asked for while one ran, how the last
    // ended, the format to go back to when a save in UTF-8 instead fails.
    struct Saving
    {
        bool pending = false;
        QString pendingPath;
        bool succeeded = false;
        std::optional<textfile::Format> formatBefore;
    };
    void startSaving(Editor *editor, const QString &path);
    void saveEnded(Editor *editor, const QString &path, const Editor::SavePoint &point,
                   const DocumentSafety::SaveOutcome &outcome);
    // After a save refused for a character the file's encoding cannot hold:
    // offers UTF-8 and begins a save in it when the user agrees. False when it
    // was not that or not agreed to (problem then empty).
    bool saveInUtf8Instead(Editor *editor, const QString &path, const textfile::Format &format,
                           const QString &unencodable, QString &problem);
    void remove(int k);

    QWidget *m_window;
    TabStrip *m_tabs;
    DocumentSafety &m_safety;
    DocumentSetHost &m_host;
    QList<Editor *> m_editors;
    QStringList m_paths;
    QHash<Editor *, Saving> m_saves;
    // The number of the last new document ("Nový1", "Nový2", ...).
    int m_newCounter = 0;
    bool m_closing = false;
    bool m_closeCancelled = false;
};
