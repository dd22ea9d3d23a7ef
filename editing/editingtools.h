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

class Editor;
class FindBar;
class GoToLineDialog;
class QAction;
class TForm1;

class EditingTools : public QObject
{
    Q_OBJECT
public:
    // Adds the menu items to form1's menus and the find bar below its documents.
    explicit EditingTools(TForm1 *form1);

    // Takes the view options from the settings file (once it is open).
    void readSettings();
    // A new document's editor, tied to path (empty: never saved), is shown
    // with the view options.
    void prepare(Editor *editor, const QString &path);

    const viewoptions::ViewOptions &options() const { return m_options; }
    FindBar *findBar() const;
    GoToLineDialog *goToLineDialog() const { return m_goToLine; }

    QAction *findItem = nullptr;
    QAction *findNextItem = nullptr;
    QAction *findPreviousItem = nullptr;
    QAction *replaceItem = nullptr;
    QAction *goToLineItem = nullptr;
    QAction *editTagItem = nullptr;
    QAction *highlightItem = nullptr;
    QAction *lineNumbersItem = nullptr;
    QAction *zoomInItem = nullptr;
    QAction *zoomOutItem = nullptr;
    QAction *zoomResetItem = nullptr;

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
    void zoomBy(int steps);
    void zoomReset();

private:
    void buildMenus();
    void editRules();
    void insertRules();
    void viewRules();
    void setZoom(int zoom);
    // The selection when it is one line of text, else nothing.
    QString searchTextFromSelection() const;
    void writeResult(bool ok);

    TForm1 *m_form1;
    QPointer<FindBar> m_findBar;
    GoToLineDialog *m_goToLine = nullptr;
    viewoptions::ViewOptions m_options;
    QList<Editor *> m_editors;
};
