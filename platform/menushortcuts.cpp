#include "platform/menushortcuts.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>

MenuShortcuts::MenuShortcuts(QWidget *window) : QObject(window), m_window(window)
{
    qApp->installEventFilter(this);
}

void MenuShortcuts::setEnableRules(QMenu *topMenu, std::function<void()> rules)
{
    m_rules.append({topMenu, rules});
    connect(topMenu, &QMenu::aboutToShow, this, [rules] { rules(); });
}

void MenuShortcuts::add(QMenu *topMenu, QAction *item, const QList<QKeySequence> &keys)
{
    // The shortcut is shown in the menu but matched here, never by Qt's own
    // shortcut map, which would skip the rules and pass a disabled item's key on.
    item->setShortcuts(keys);
    item->setShortcutContext(Qt::WidgetShortcut);
    for (const QKeySequence &k : keys)
        m_entries.append({k, topMenu, item});
}

const MenuShortcuts::Entry *MenuShortcuts::find(const QKeySequence &key) const
{
    for (const Entry &e : m_entries)
        if (e.key == key)
            return &e;
    return nullptr;
}

bool MenuShortcuts::handleKey(const QKeySequence &key)
{
    const Entry *e = find(key);
    if (!e)
        return false;
    for (const Rules &r : m_rules)
        if (r.topMenu == e->topMenu)
            r.rules();
    if (e->item->isEnabled())
        e->item->trigger();
    return true;
}

bool MenuShortcuts::inWindow(QObject *watched) const
{
    if (!watched->isWidgetType())
        return false;
    QWidget *w = static_cast<QWidget *>(watched);
    if (w->window() != m_window || !m_window->isEnabled())
        return false;
    // An open menu of the window handles its own keys.
    return !QApplication::activeModalWidget() && !QApplication::activePopupWidget();
}

static QKeySequence sequenceOf(const QKeyEvent *ke)
{
    int key = ke->key();
    if (key == Qt::Key_Enter)
        key = Qt::Key_Return; // the keypad's Enter counts as Enter
    const Qt::KeyboardModifiers mods = ke->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier |
                                                          Qt::AltModifier | Qt::MetaModifier);
    return QKeySequence(QKeyCombination(mods, Qt::Key(key)));
}

// The keys with which a text field edits its own text.
static bool isFieldEditKey(const QKeyEvent *ke)
{
    for (QKeySequence::StandardKey k :
         {QKeySequence::Copy, QKeySequence::Cut, QKeySequence::Paste, QKeySequence::Undo,
          QKeySequence::Redo, QKeySequence::SelectAll})
        if (ke->matches(k))
            return true;
    return false;
}

// Shift that only picks the character of a symbol key: not with letters,
// nor with keys that carry no character (F3 and Shift+F3 differ).
static bool shiftPicksCharacter(const QKeyEvent *ke)
{
    const int key = ke->key();
    return (ke->modifiers() & Qt::ShiftModifier) && key >= Qt::Key_Space &&
           key <= Qt::Key_AsciiTilde && !(key >= Qt::Key_A && key <= Qt::Key_Z) &&
           key != Qt::Key_Space;
}

bool MenuShortcuts::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::ShortcutOverride && event->type() != QEvent::KeyPress)
        return false;
    if (!inWindow(watched))
        return false;
    auto *ke = static_cast<QKeyEvent *>(event);
    if (qobject_cast<QLineEdit *>(watched) && isFieldEditKey(ke))
        return false;
    QKeySequence key = sequenceOf(ke);
    if (!find(key) && shiftPicksCharacter(ke))
        key = QKeySequence(key[0].toCombined() & ~int(Qt::ShiftModifier));
    if (!find(key))
        return false;
    if (event->type() == QEvent::ShortcutOverride) {
        // Claim the key for the key press that follows, where it is carried out.
        ke->accept();
        return true;
    }
    handleKey(key);
    return true;
}
