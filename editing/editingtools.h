#pragma once
// Everyday editing in the main window: finding and replacing, going to a
// line, re-editing the tag under the caret, and how the documents are shown
// (colouring, line numbers, the size of the text). Its items stand at the
// ends of the menus "Úpravy", "Vložit" and "Zobrazit" and follow the menus'
// enable rules: those that work on a document are disabled without one.
//
// The view options hold for every document alike and are kept in the
// settings file (see viewoptions.h) as soon as they change.

#include "editing/viewoptions.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>

class Editor;
class FindBar;
class GoToLineDialog;
class MenuShortcuts;
class ProgramSettings;
class QAction;
class QMenu;
class QWidget;
class TabStrip;
class TForm2;

// What the editing tools need of the window whose documents they work on.
class EditingToolsHost
{
public:
    // The current document's editor, or nullptr when none is open.
    virtual Editor *currentEditor() const = 0;
    virtual int documentCount() const = 0;
    // A tool moved the current document's caret.
    virtual void caretMoved() = 0;
    // The names of the elements the element database knows, as it spells them.
    virtual QStringList elementNames() const = 0;
    // The element dialog.
    virtual TForm2 *elementDialog() const = 0;

protected:
    ~EditingToolsHost() = default;
};

// Has editor mark the bracket at its caret and its partner, counting only
// brackets in the same kind of text (code, a string, a comment).
void markBrackets(Editor &editor);

// The menus the tools' items go to, with the window's shortcuts.
struct EditingMenus
{
    MenuShortcuts *shortcuts;
    QMenu *edit, *insert, *view;
};

class EditingTools : public QObject
{
    Q_OBJECT
public:
    // Adds the items to the menus and the find bar below the documents of
    // tabs; the view options are kept in settings. Dialogs appear over window.
    EditingTools(QWidget *window, EditingToolsHost &host, const EditingMenus &menus, TabStrip *tabs,
                 ProgramSettings &settings);

    // Takes the view options from the settings file (once it is open).
    void readSettings();
    // A new document's editor, tied to path (empty: never saved), is shown
    // with the view options.
    void prepare(Editor *editor, const QString &path);

    const viewoptions::ViewOptions &options() const { return m_options; }
    FindBar *findBar();
    GoToLineDialog *goToLineDialog() const { return m_goToLine; }

    // The tools' menu items.
    struct Items
    {
        QAction *findItem = nullptr, *findNextItem = nullptr, *findPreviousItem = nullptr,
                *replaceItem = nullptr, *goToLineItem = nullptr;
        QAction *editTagItem = nullptr;
        QAction *highlightItem = nullptr, *lineNumbersItem = nullptr, *wrapItem = nullptr,
                *zoomInItem = nullptr, *zoomOutItem = nullptr, *zoomResetItem = nullptr,
                *whitespaceItem = nullptr;
        QAction *foldItem = nullptr, *unfoldAllItem = nullptr;
        QAction *blockSelectionItem = nullptr;
    };
    const Items &items() const { return m_items; }

    void find();
    void findNext();
    void findPrevious();
    void replace();
    void goToLine();
    // Opens the element dialog for the start tag under the caret, filled with
    // the tag's values; "Vložit" puts the changed tag in its place.
    void editTag();
    void setHighlighting(bool on);
    void setLineNumbers(bool on);
    void setWordWrap(bool on);
    void setWhitespace(bool on);
    // Block selection in every document (not kept: each run starts without).
    void setBlockSelection(bool on);
    bool blockSelection() const { return m_blockSelection; }
    void zoomBy(int steps);
    void zoomReset();

private:
    void buildMenus(const EditingMenus &menus);
    void editRules();
    void insertRules();
    void viewRules();
    void setZoom(int zoom);
    // The selection when it is one line of text, else nothing.
    QString searchTextFromSelection() const;
    QWidget *m_window;
    Items m_items;
    EditingToolsHost &m_host;
    ProgramSettings &m_settings;
    TabStrip *m_tabs;
    QPointer<FindBar> m_findBar;
    GoToLineDialog *m_goToLine = nullptr;
    viewoptions::ViewOptions m_options;
    bool m_blockSelection = false;
    QList<Editor *> m_editors;
};
