/*
 * Reports pointer events on colour swatches as signals and shows the window that holds them. A
 * swatch sends hovered on entering, moving and pressing, and clicked only when a left press and
 * its release both fall on it. The window hides itself on Esc, but on losing activation it only
 * emits deactivated and leaves the hiding to whoever is connected.
 */
#include "aids/colorpicker.h"

#include "aids/colortext.h"
#include "platform/toolwindows.h"

#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWindow>

ColorSwatch::ColorSwatch(int index, quint32 color, QWidget *parent)
    : QWidget(parent), m_index(index), m_color(color)
{
    const colortext::Rgb rgb = colortext::fromValue(color);
    QPalette p = palette();
    p.setColor(QPalette::Window, QColor(rgb.red, rgb.green, rgb.blue));
    setPalette(p);
    setAutoFillBackground(true);
    // Without tracking, Qt sends move events only while a button is held.
    setMouseTracking(true);
}

void ColorSwatch::enterEvent(QEnterEvent *event)
{
    Q_EMIT hovered(this);
    QWidget::enterEvent(event);
}

void ColorSwatch::mouseMoveEvent(QMouseEvent *event)
{
    Q_EMIT hovered(this);
    QWidget::mouseMoveEvent(event);
}

void ColorSwatch::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        m_pressed = true;
        Q_EMIT hovered(this);
    }
}

void ColorSwatch::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !m_pressed)
        return;
    m_pressed = false;
    // Qt sends the release to the swatch that was pressed even when the pointer has left it, so
    // dragging off before letting go cancels the click.
    if (rect().contains(event->position().toPoint()))
        Q_EMIT clicked(this);
}

ColorWindow::ColorWindow(QWidget *owner)
    : QWidget(nullptr, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                           Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint),
      m_owner(owner)
{
    setWindowTitle(QStringLiteral("Vložit barvu"));
    setFont(toolwindows::uiFont(8));
    setFixedSize(clientWidth, clientHeight);
}

void ColorWindow::showFor(QWidget *over)
{
    if (isVisible())
        hide();
    if (!m_placed) {
        toolwindows::centreOver(this, m_owner);
        m_placed = true;
    }
    // A window that stands above a modal dialog in this way is not blocked by
    // it, so it takes input without being modal, and clicks elsewhere close it.
    winId();
    // winId() has to come first, because windowHandle() is null until the native window exists.
    if (windowHandle() && over && over->window()->windowHandle())
        windowHandle()->setTransientParent(over->window()->windowHandle());
    show();
    raise();
    activateWindow();
}

bool ColorWindow::event(QEvent *event)
{
    if (event->type() == QEvent::WindowDeactivate)
        Q_EMIT deactivated();
    return QWidget::event(event);
}

void ColorWindow::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        hide();
        return;
    }
    QWidget::keyPressEvent(event);
}
