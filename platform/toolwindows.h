#pragma once
// Helpers for the program's own windows besides the main window. Dialogs and
// tool windows are top-level windows with no Qt parent: the main window is
// disabled while the element dialog or the About box is up, and a disabled
// parent would disable them too.

#include <QFont>
#include <QList>
#include <QObject>
#include <QPointer>

class QWidget;

namespace toolwindows {

// "MS Sans Serif" where installed, else the system font, at pointSize.
QFont uiFont(int pointSize);

// Places control at x,y with the given size, larger where its caption needs it.
void placeControl(QWidget *control, int x, int y, int width, int height);

// A dialog laid out in pixels for width, whose controls stand in group boxes
// 8 pixels in from the dialog's sides: where a control's caption would reach
// past its box, the boxes reach to 8 pixels from the wider dialog's side and
// the buttons move right by as much, so that no caption is cut off. Returns
// the dialog's width.
int widenForCaptions(int width, const QList<QWidget *> &controls, const QList<QWidget *> &boxes,
                     const QList<QWidget *> &buttons);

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
