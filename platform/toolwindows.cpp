/*
 * Lets controls grow to fit their captions, works out the dialog width they then need, centres
 * windows over an owner, and deletes a parentless window along with the object it is tied to.
 */
#include "platform/toolwindows.h"

#include <QFontInfo>
#include <QScreen>
#include <QWidget>

namespace toolwindows {

QFont uiFont(int pointSize)
{
    QFont font(QStringLiteral("MS Sans Serif"));
    if (!QFontInfo(font).exactMatch())
        font = QFont();
    font.setPointSize(pointSize);
    return font;
}

void placeControl(QWidget *control, int x, int y, int width, int height)
{
    control->setGeometry(x, y, qMax(width, control->sizeHint().width()),
                         qMax(height, control->sizeHint().height()));
}

int widenForCaptions(int width, const QList<QWidget *> &controls, const QList<QWidget *> &boxes,
                     const QList<QWidget *> &buttons)
{
    // The control's right edge in its box, the box's place and its margin, the dialog's.
    int right = width;
    for (const QWidget *control : controls)
        right = qMax(right, control->geometry().right() + 8 + 8 + 8);
    const int grown = right - width;
    if (grown > 0) {
        for (QWidget *box : boxes)
            box->resize(right - 8 - 8, box->height());
        for (QWidget *button : buttons)
            button->move(button->x() + grown, button->y());
    }
    return right;
}

void centreOver(QWidget *window, const QWidget *owner)
{
    const QSize size = window->frameGeometry().size();
    QPoint topLeft = owner->frameGeometry().center() - QPoint(size.width() / 2, size.height() / 2);
    if (const QScreen *screen = owner->screen()) {
        const QRect room = screen->availableGeometry();
        // The inner qMax keeps the upper bound from falling below the lower, so a window wider
        // than the screen starts at its left edge.
        topLeft.setX(
            qBound(room.left(), topLeft.x(), qMax(room.left(), room.right() - size.width())));
        topLeft.setY(
            qBound(room.top(), topLeft.y(), qMax(room.top(), room.bottom() - size.height())));
    }
    window->move(topLeft);
}

WindowKeeper::WindowKeeper(QObject *owner, QWidget *window) : QObject(owner), m_window(window) {}

WindowKeeper::~WindowKeeper()
{
    // The QPointer is null when the window was deleted elsewhere first.
    if (!m_window)
        return;
    // The search is recursive, so nested controls are disconnected too.
    const QList<QObject *> children = m_window->findChildren<QObject *>();
    for (QObject *child : children)
        child->disconnect();
    m_window->disconnect();
    delete m_window.data();
}

} // namespace toolwindows
