#pragma once
// What the benchmarks of windows share: the platform they run on, keys sent
// as a user types them, and an action timed with the events it leaves.

#include "bench/support/benchclock.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QWidget>
#include <QWindow>

#include <functional>

namespace benchwindow {

// On the display when there is one, otherwise offscreen; before the
// application is made.
inline void choosePlatform()
{
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
        qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

inline void key(QWidget *to, int code, Qt::KeyboardModifiers modifiers, const QString &text = {})
{
    QKeyEvent press(QEvent::KeyPress, code, modifiers, text);
    QApplication::sendEvent(to, &press);
    QKeyEvent release(QEvent::KeyRelease, code, modifiers, text);
    QApplication::sendEvent(to, &release);
}

// The action, then the events it left (the matching tag, the repaint).
inline double timed(const std::function<void()> &action)
{
    QElapsedTimer t;
    t.start();
    action();
    QApplication::processEvents();
    return benchclock::ms(t);
}

// Shows window and waits until it is exposed and active (keys go to the
// focus widget, which only an active window has); false when it never is.
inline bool showActive(QWidget &window)
{
    window.show();
    while (!window.windowHandle() || !window.windowHandle()->isExposed())
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    window.activateWindow();
    QElapsedTimer t;
    t.start();
    while (!window.isActiveWindow() && t.elapsed() < 5000)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    return window.isActiveWindow();
}

} // namespace benchwindow
