#pragma once
// The colour picker's widgets: the swatches and the tool window that holds
// them. ColorChoice builds them and handles their events.

#include <QWidget>

// A flat colour square without border. It reports the pointer over it on
// entering, moving and pressing, so the preview always shows the swatch that
// is clicked, even when the window appeared under a pointer that stood still.
class ColorSwatch : public QWidget
{
    Q_OBJECT
public:
    // color is laid out as 00BBGGRR.
    ColorSwatch(int index, quint32 color, QWidget *parent);
    int index() const { return m_index; }
    quint32 color() const { return m_color; }

Q_SIGNALS:
    void hovered(ColorSwatch *swatch);
    void clicked(ColorSwatch *swatch);

protected:
    void enterEvent(QEnterEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    int m_index;
    quint32 m_color;
    bool m_pressed = false;
};

// The tool window "Vložit barvu": fixed size, shown without blocking, centred
// over its owner the first time and at its last place afterwards.
class ColorWindow : public QWidget
{
    Q_OBJECT
public:
    // The client area the layout needs: swatches up to 270 wide, the preview
    // bar down to 210.
    static constexpr int clientWidth = 272;
    static constexpr int clientHeight = 212;

    explicit ColorWindow(QWidget *owner);

    // Shows and activates the window, kept above over (the main window, or the
    // modal dialog whose field it fills). It is never modal itself: it closes
    // as soon as another window becomes active, or on Esc.
    void showFor(QWidget *over);

Q_SIGNALS:
    // The window stopped being the active window.
    void deactivated();

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QWidget *m_owner;
    bool m_placed = false;
};
