#pragma once
// Helpers for the program's own windows besides the main window. Dialogs and
// tool windows are top-level windows with no Qt parent: the main window is
// disabled while the element dialog or the About box is up, and a disabled
// parent would disable them too.

#include <QFont>
#include <QObject>
#include <QPointer>

class QWidget;

namespace toolwindows {

// "MS Sans Serif" where installed, else the system font, at pointSize.
QFont uiFont(int pointSize);

// Moves window so that it stands centred over owner, kept on owner's screen.
void centreOver(QWidget *window, const QWidget *owner);

// Child of the main window that deletes a parentless window with it. The
// window's and its children's connections go first, so nothing calls back into
// a main window that is being destroyed.
class WindowKeeper : public QObject
{
public:
    WindowKeeper(QObject *owner, QWidget *window);
    ~WindowKeeper() override;

private:
    QPointer<QWidget> m_window;
};

} // namespace toolwindows
