#pragma once
// "Hledat v souborech" in the main window: the menu item, the window that
// asks for the search, the search itself and its findings in a results panel
// below the documents.
//
// Keys: the item's shortcut opens the window with the focus in the search
// text; Enter there starts the search and the window goes; once the first
// findings arrive the panel takes the focus with the first one selected;
// Enter or a double click opens a finding's file (or makes its tab current)
// with the match selected, the focus staying in the panel so that the next
// finding is one key away; Esc in the panel stops a running search, and
// otherwise hands the focus back to the document.

#include "filesearch/filesearch.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>

class FileSearchDialog;
class MenuShortcuts;
class ProgramSettings;
class QAction;
class QMenu;
class QWidget;
class ResultsPanel;

// What the search needs of the window whose documents it works beside.
class FileSearchHost
{
public:
    // The folder offered first: the current document's, else the file panel's.
    virtual QString defaultSearchFolder() const = 0;
    // The current document's selection when it is one line of text, else empty.
    virtual QString selectedSearchText() const = 0;
    // The full paths of the documents open from files, with their text as it stands.
    virtual QHash<QString, textengine::TextSnapshot> openDocumentTexts() const = 0;
    virtual void showResultsPanel(ResultsPanel *panel) = 0;
    // Opens path (or makes its tab current) and selects length characters at
    // column (from 1) of line (from 1); a line that is no longer there puts
    // the caret at the end. False when the file cannot be opened.
    virtual bool openAtMatch(const QString &path, int line, int column, int length) = 0;

protected:
    ~FileSearchHost() = default;
};

class FileSearchTool : public QObject
{
    Q_OBJECT
public:
    // Puts the item into menu after the item after (at the end when null),
    // its shortcut among shortcuts; the window comes up over window. The
    // mask and options of the last search are kept in settings.
    FileSearchTool(QWidget *window, FileSearchHost &host, ProgramSettings &settings,
                   MenuShortcuts *shortcuts, QMenu *menu, QAction *after);
    ~FileSearchTool() override;

    QAction *item() const { return m_item; }
    FileSearchDialog *dialog();
    ResultsPanel *panel() const { return m_panel; }
    filesearch::FileSearch *search() const { return m_search; }

    // Asks for a search (the document's selected text, when one line,
    // becomes its text) and runs it.
    void ask();
    // Runs query, showing its findings as they come.
    void run(const filesearch::Query &query);
    // The panel's text for counts of a search running (or over).
    static QString statusText(const filesearch::Counts &counts, bool running, bool stopped);

private:
    void addFindings(const QList<filesearch::Finding> &findings);
    void showCounts(const filesearch::Counts &counts);
    void finished(const filesearch::Counts &counts);
    void activate(int row);

    QWidget *m_window;
    FileSearchHost &m_host;
    ProgramSettings &m_settings;
    QAction *m_item;
    FileSearchDialog *m_dialog = nullptr;
    // The window may take the panel down with its splitter first.
    QPointer<ResultsPanel> m_panel;
    filesearch::FileSearch *m_search;
    filesearch::Query m_last;
    bool m_focusOnFirst = false;
};
