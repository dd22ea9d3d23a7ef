#pragma once
// The main window's part in never losing work:
// - every modified document's text goes to a recovery journal soon after each
//   change, written on the journal's own thread; a document saved, or closed
//   without saving, loses its journal;
// - at start, the journals of a program that ended without closing are offered
//   back;
// - each document's file is remembered as it was read or saved, and a change
//   made by another program is shown above the document and asked about before
//   a save overwrites it.
//
// The document set calls in at the points named below; everything else
// happens here.

#include "platform/editor.h"
#include "recovery/fileidentity.h"
#include "recovery/journalfolder.h"

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class FileChangedBar;
class NoticeBar;
class QTimer;
class QWidget;
class SettingsIni;

namespace recovery {
class JournalWriter;
}

// What DocumentSafety needs of the window whose documents it keeps: the
// document set and the settings file.
class DocumentSafetyHost
{
public:
    virtual int documentCount() const = 0;
    virtual Editor *documentEditor(int i) const = 0;
    // The file of document i; empty for a new document or an index out of range.
    virtual QString documentPath(int i) const = 0;
    virtual int tabIndex() const = 0;
    virtual void setTabIndex(int i) = 0;
    virtual void TabControl1Change() = 0;
    virtual int FindTab(const QString &path) const = 0;
    // A new document for path at the end of the set, made current.
    virtual Editor *addDocument(const QString &path) = 0;
    // The settings file; nullptr when it is not open.
    virtual const SettingsIni *settings() const = 0;

protected:
    ~DocumentSafetyHost() = default;
};

class DocumentSafety : public QObject
{
    Q_OBJECT
public:
    // A journal is written this long after the last change...
    static constexpr int kQuietMs = 1000;
    // ... and, while changes go on, this long after the first one not written.
    static constexpr int kLongestMs = 8000;

    // Journals go to "recovery" in the program's state folder.
    // Its messages appear over window.
    DocumentSafety(QWidget *window, DocumentSafetyHost &host);
    // Writes the journals still due (documents left modified keep theirs), and
    // lets go of the folder.
    ~DocumentSafety() override;

    // ---- Called by the document set ----
    // A document has joined the set (blank, opened or recovered).
    void track(Editor *editor);
    // Reads and decodes the document's file (textfile::readDocument),
    // remembering what the file was.
    // With encoding, the file is read in it (textfile::readDocumentAs).
    bool readDocument(Editor *editor, const QString &path, textfile::Decoded &decoded,
                      QString &errorText, std::optional<textfile::Encoding> encoding = {});
    // Reads the document's file again in encoding, in place of its text (the
    // caret stays on its line); its journal goes. On failure says why and
    // leaves the document as it was.
    bool reopen(Editor *editor, textfile::Encoding encoding);
    // The document is to be a new file at its path, where nothing is now.
    void fileIsNew(Editor *editor);
    // Before a save to path: false when the user chose not to overwrite a file
    // that another program changed since it was read or saved.
    bool mayOverwrite(Editor *editor, const QString &path);
    // How a save ended: errorText says why it failed (unencodable when for a
    // character the format cannot hold), in Czech.
    struct SaveOutcome
    {
        bool ok = false;
        QString errorText;
        QString unencodable;
    };
    // Writes the text of point to path on a thread of its own while editing
    // goes on; done is called on the window thread when the save has ended,
    // and then saveEnded is emitted. On success the file is remembered anew,
    // and the journal goes, or, when the text has changed since point, is
    // written again for the new file. One save of a document at a time.
    void startSave(Editor *editor, const QString &path, const Editor::SavePoint &point,
                   std::function<void(const SaveOutcome &)> done);
    bool isSaving(const Editor *editor) const;
    // Returns when the document's save has ended (at once when none runs),
    // keeping the window painted meanwhile; the user's input waits until then.
    void waitForSave(const Editor *editor);
    // The same for the saves of every document.
    void waitForSaves();
    // True while waitForSave or waitForSaves waits.
    bool isWaiting() const { return m_waiting > 0; }
    // The document leaves the set: its journal goes.
    void forget(Editor *editor);
    // The main window became active: looks at every document's file.
    void windowActivated();
    // After start-up: offers the journals of programs no longer running.
    void offerRecovery();

    // ---- For tests and measurements ----
    // Writes every journal that is due now and waits until it is on disk.
    void writeJournalsNow();
    QString folderPath() const;
    FileChangedBar *barOf(Editor *editor) const;
    // The bar over a file that looks binary (null until one was read).
    NoticeBar *binaryBarOf(Editor *editor) const;
    // The bar that says a file was not all UTF-8 (null until one was read).
    NoticeBar *noticeBarOf(Editor *editor) const;
    // The document's file as last read or saved (and confirmed since).
    recovery::FileIdentity recordedFile(Editor *editor) const;
    // Window-thread time of the last journal write handed over, in ns.
    qint64 lastHandOverNs() const { return m_lastHandOverNs; }
    // Called on a save's thread before its first byte is made: a test holds
    // the save there.
    void setSaveGate(std::function<void()> gate) { m_saveGate = std::move(gate); }

Q_SIGNALS:
    // A save of the document has ended, successful or not.
    void saveEnded(Editor *editor);
    // The last wait for saves has ended.
    void waitEnded();
    // A journal reached the disk (a test waits for it).
    void journalWritten(const QString &fileName);

private:
    struct Doc;
    Doc *docOf(Editor *editor) const;
    int indexOf(const Doc *doc) const;
    void changed(Doc *doc);
    void writeJournal(Doc *doc);
    void dropJournal(Doc *doc);
    void writeFailed(const QString &path, const QString &errorText);
    void showBar(Doc *doc, int kind);
    // Makes the document read-only under a bar that says so, or ends both.
    void showBinaryBar(Doc *doc, bool binary);
    bool reload(Doc *doc, std::optional<textfile::Encoding> encoding = {});
    void keep(Doc *doc);
    bool restore(const recovery::JournalFolder::Found &found);
    void saveFinished(Doc *doc, const std::function<void(const SaveOutcome &)> &done);
    void waitWhile(const std::function<bool()> &saving);

    QWidget *m_form;
    DocumentSafetyHost &m_host;
    std::unique_ptr<recovery::JournalFolder> m_folder;
    std::unique_ptr<recovery::JournalWriter> m_writer;
    QHash<Editor *, Doc *> m_docs;
    QString m_folderError;
    bool m_writeFailureShown = false;
    bool m_checking = false;
    qint64 m_lastHandOverNs = 0;
    std::function<void()> m_saveGate;
    int m_waiting = 0;
};
