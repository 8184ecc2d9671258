// Tests run the window system headless: Qt's offscreen platform.
#pragma once

#include <QCoreApplication>
#include <QMouseEvent>
#include <QWidget>
#include <cstdlib>
#include <string>

#include "platform/appkit/run_loop.h"

inline bool OffscreenApplication() {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    std::string why;
    return NSApplicationLoad(&why);
}

// A left click at the middle of on, pressed and released with modifiers,
// sent as the window system would deliver it.
inline void SendClick(QWidget* on, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    const QPointF at(on->width() / 2.0, on->height() / 2.0);
    QMouseEvent press(QEvent::MouseButtonPress, at, on->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, modifiers);
    QMouseEvent release(QEvent::MouseButtonRelease, at, on->mapToGlobal(at), Qt::LeftButton, Qt::NoButton, modifiers);
    QCoreApplication::sendEvent(on, &press);
    QCoreApplication::sendEvent(on, &release);
}
