#pragma once
// A splitter: a thin bar that resizes the control beside it while it is dragged.
// Qt::Vertical is a vertical bar that changes the target's width, Qt::Horizontal
// a horizontal bar that changes its height. A proposed size below the minimum
// is held at the minimum, or with auto-snap closes the target to 0; the owner
// may then refuse it (canResize), and the target keeps the last accepted size.

#include <QFrame>

#include <functional>

class SplitterBar : public QFrame
{
    Q_OBJECT
public:
    SplitterBar(Qt::Orientation orientation, QWidget *target, QWidget *parent);

    void setMinSize(int size) { m_minSize = size; }
    void setAutoSnap(bool snap) { m_autoSnap = snap; }
    // Asked with each proposed size; sets accept. Everything is accepted without it.
    std::function<void(int newSize, bool &accept)> canResize;
    // The largest size the room around allows; no limit without it.
    std::function<int()> maxSize;

    int targetSize() const;
    // One step of a drag: the target would become newSize.
    void propose(int newSize);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    int along(const QPoint &p) const;

    Qt::Orientation m_orientation;
    QWidget *m_target;
    int m_minSize = 30;
    bool m_autoSnap = false;
    bool m_dragging = false;
    int m_startPos = 0;
    int m_startSize = 0;
};
