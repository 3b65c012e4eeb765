#pragma once

// For the helper windows: asks for activation until the window manager grants it, prints "focus" then, and
// leaves the focus alone after, so that a panel can take it.

#include <QTextStream>
#include <QTimer>
#include <QWidget>

inline void activateUntilFocused(QWidget& window, QTimer& activation, QTextStream& out) {
    QObject::connect(&activation, &QTimer::timeout, [&] {
        if (window.isActiveWindow()) {
            out << "focus" << Qt::endl;
            activation.stop();
            return;
        }
        window.raise();
        window.activateWindow();
    });
    activation.start(200);
    window.show();
    window.activateWindow();
}
