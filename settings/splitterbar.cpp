/*
 * Turns a mouse drag on the bar into sizes for the target widget. A left press stores the pointer
 * position and the target's size; moves and the release add the pointer's travel to that size and
 * hand it to propose, which limits it, asks the owner and fixes the target's width or height.
 * Other buttons go to QFrame.
 */
#include "settings/splitterbar.h"

#include <QMouseEvent>

SplitterBar::SplitterBar(Qt::Orientation orientation, QWidget *target, QWidget *parent)
    : QFrame(parent), m_orientation(orientation), m_target(target)
{
    setFrameShape(QFrame::Panel);
    setFrameShadow(QFrame::Raised);
    setLineWidth(1);
    if (orientation == Qt::Vertical) {
        setFixedWidth(3);
        setCursor(Qt::SplitHCursor);
    } else {
        setFixedHeight(3);
        setCursor(Qt::SplitVCursor);
    }
}

int SplitterBar::targetSize() const
{
    return m_orientation == Qt::Vertical ? m_target->width() : m_target->height();
}

int SplitterBar::along(const QPoint &p) const
{
    return m_orientation == Qt::Vertical ? p.x() : p.y();
}

void SplitterBar::propose(int newSize)
{
    // The upper limit comes first, so the minimum wins over it: with minimum 30 and limit 20, a
    // proposal of 50 ends at 30, or at 0 with auto-snap.
    if (maxSize)
        newSize = qMin(newSize, maxSize());
    if (m_autoSnap && newSize <= m_minSize)
        newSize = 0;
    else if (newSize < m_minSize)
        newSize = m_minSize;
    bool accept = true;
    if (canResize)
        canResize(newSize, accept);
    if (!accept || newSize == targetSize())
        return;
    if (m_orientation == Qt::Vertical)
        m_target->setFixedWidth(newSize);
    else
        m_target->setFixedHeight(newSize);
}

void SplitterBar::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QFrame::mousePressEvent(event);
    m_dragging = true;
    m_startPos = along(event->globalPosition().toPoint());
    m_startSize = targetSize();
}

void SplitterBar::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_dragging)
        return QFrame::mouseMoveEvent(event);
    // Measured from the press in global coordinates, so the sum holds when the bar itself moves:
    // size 150, pressed at 200, now at 230, gives 180.
    propose(m_startSize + along(event->globalPosition().toPoint()) - m_startPos);
}

void SplitterBar::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && m_dragging) {
        propose(m_startSize + along(event->globalPosition().toPoint()) - m_startPos);
        m_dragging = false;
        return;
    }
    QFrame::mouseReleaseEvent(event);
}
