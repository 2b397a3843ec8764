#pragma once

// Mouse clicks and keys delivered the way the window system delivers them: through the
// platform's event queue into a window, so a window that a modal window blocks does not
// get them, exactly as for a player at the screen. (Sending events straight to a widget
// would skip that check and hide a frozen application.)

#include <QCoreApplication>
#include <QPointF>
#include <QWidget>
#include <QWindow>

// Exported by Qt Gui for input simulation (its own test library declares them the same way).
Q_GUI_EXPORT void qt_handleMouseEvent(QWindow *window, const QPointF &local, const QPointF &global,
                                      Qt::MouseButtons state, Qt::MouseButton button, QEvent::Type type,
                                      Qt::KeyboardModifiers mods, int timestamp);
Q_GUI_EXPORT void qt_handleKeyEvent(QWindow *window, QEvent::Type t, int k, Qt::KeyboardModifiers mods,
                                    const QString &text, bool autorep, ushort count);

namespace cr::test {

inline int NextInputTimestamp()
{
    static int stamp = 1000;
    stamp += 20;
    return stamp;
}

// A left click (press and release) in the middle of Widget, or at At in its coordinates.
// Returns false when the widget's window is not on screen (nothing was sent).
inline bool UserClick(QWidget *Widget, QPoint At = QPoint(-1, -1))
{
    QWidget *top = Widget ? Widget->window() : nullptr;
    QWindow *window = top ? top->windowHandle() : nullptr;
    if (!window || !window->isVisible())
        return false;
    const QPoint local = At.x() < 0 ? Widget->rect().center() : At;
    const QPointF inWindow = Widget->mapTo(top, local);
    const QPointF global = top->mapToGlobal(inWindow.toPoint());
    qt_handleMouseEvent(window, inWindow, global, Qt::LeftButton, Qt::LeftButton, QEvent::MouseButtonPress,
                        Qt::NoModifier, NextInputTimestamp());
    qt_handleMouseEvent(window, inWindow, global, Qt::NoButton, Qt::LeftButton, QEvent::MouseButtonRelease,
                        Qt::NoModifier, NextInputTimestamp());
    QCoreApplication::processEvents();
    return true;
}

// A key pressed and released in Window (it goes to the window's focus widget).
inline bool UserKey(QWidget *Window, int Key, const QString &Text = {})
{
    QWindow *window = Window ? Window->window()->windowHandle() : nullptr;
    if (!window || !window->isVisible())
        return false;
    qt_handleKeyEvent(window, QEvent::KeyPress, Key, Qt::NoModifier, Text, false, 1);
    qt_handleKeyEvent(window, QEvent::KeyRelease, Key, Qt::NoModifier, Text, false, 1);
    QCoreApplication::processEvents();
    return true;
}

} // namespace cr::test
