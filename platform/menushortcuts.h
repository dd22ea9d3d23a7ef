#pragma once
// Menu shortcuts that obey the menus' enable rules.
//
// A top-level menu's rules run when it opens and also before one of its items'
// shortcuts is carried out; the command then runs only if its item is enabled,
// and the key of a disabled item does nothing at all: it reaches neither the
// item nor the widget with the focus (an editor would copy or paste by itself).
//
// A one-line text field of the window (a search text, say) keeps its own
// editing keys: copy, cut, paste, undo, redo and select all act in the field.
// A key whose character needs Shift counts also without it (Ctrl++ typed as
// Ctrl+Shift+= on some keyboards, Ctrl+0 as Ctrl+Shift+0 on others).

#include <QKeySequence>
#include <QList>
#include <QObject>
#include <functional>

class QAction;
class QMenu;
class QWidget;

class MenuShortcuts : public QObject
{
    Q_OBJECT
public:
    // Keys count only inside window, and only while no modal window is up.
    explicit MenuShortcuts(QWidget *window);

    // The rules of a top-level menu; they also run whenever the menu opens.
    void setEnableRules(QMenu *topMenu, std::function<void()> rules);
    // Registers item's shortcut(s) (also shown in the menu) as belonging to topMenu.
    void add(QMenu *topMenu, QAction *item, const QList<QKeySequence> &keys);

    // Carries out a key as the menu would; true when it belonged to an item.
    bool handleKey(const QKeySequence &key);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Entry
    {
        QKeySequence key;
        QMenu *topMenu;
        QAction *item;
    };
    struct Rules
    {
        QMenu *topMenu;
        std::function<void()> rules;
    };
    const Entry *find(const QKeySequence &key) const;
    bool inWindow(QObject *watched) const;

    QWidget *m_window;
    QList<Entry> m_entries;
    QList<Rules> m_rules;
};
