#pragma once
// The tag pick list at the right edge of the main window: a typed "<" opens
// it after a delay to complete the tag, the "HTML tag" command opens it at
// once to put a whole tag around the selection.

#include <QObject>
#include <QString>

class Editor;
class ElementDatabase;
class QListWidget;
class QTimer;
class QWidget;
class TForm2;

// What the pick list needs of the window it serves: the document it inserts
// into.
class PickListHost
{
public:
    // The current document's editor, or nullptr when none is open.
    virtual Editor *currentEditor() const = 0;
    // Replaces the current document's selection with text, the caret back
    // characters before its end.
    virtual void InsertText(const QString &text, int back) = 0;

protected:
    ~PickListHost() = default;
};

class PickList : public QObject
{
    Q_OBJECT
public:
    enum class Mode {
        // Opened by a typed "<": the rest of the tag is completed.
        Typed,
        // Opened from the menu: the whole tag goes around the selection.
        Menu,
    };

    // The list is a hidden child of listParent; the window puts it in its layout.
    PickList(QWidget *listParent, PickListHost &host);

    QListWidget *list() const { return m_list; }
    // The element database whose names the list shows, and the element dialog
    // its Space and double click open; both are given before the list is used.
    void setDatabase(const ElementDatabase *database) { m_database = database; }
    void setElementDialog(TForm2 *dialog) { m_dialog = dialog; }
    Mode mode() const { return m_mode; }

    // How long after a typed "<" the list opens; one second unless changed.
    void setDelay(int ms);
    bool delayRunning() const;

    // A character typed in the document: any character hides the list and
    // stops the delay; "<" starts the delay again.
    void keyTyped(QChar key);
    // Fills and shows the list in a mode, with the focus and the first name selected.
    void show(Mode mode);

    // Handles Enter, Esc and Space; false leaves the key to the list.
    bool handleKey(QChar key);

private:
    // The delay after "<" is over: the list opens.
    void delayElapsed();
    // Space or a double click: the element dialog for the selected name.
    void openElementDialog();
    void hideList();
    QString selectedName() const;

    PickListHost &m_host;
    const ElementDatabase *m_database = nullptr;
    TForm2 *m_dialog = nullptr;
    QListWidget *m_list;
    QTimer *m_delay;
    Mode m_mode = Mode::Typed;
};
