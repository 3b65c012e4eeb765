#pragma once

// Finds the dialogs a desktop test is waiting for among this program's top-level windows.

#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QString>
#include <QWidget>

#include "desktop/support/DesktopSession.h"

namespace quorvane::testing {

// A shown top-level window of type `Dialog`, or null.
template <class Dialog>
Dialog* shownDialog() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* dialog = qobject_cast<Dialog*>(widget); dialog && dialog->isVisible()) return dialog;
    }
    return nullptr;
}

// The visible label of a visible top-level window that shows `text`, or null.
inline QLabel* shownLabelHolding(const QString& text) {
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (!window->isVisible()) continue;
        for (QLabel* label : window->findChildren<QLabel*>()) {
            if (label->isVisible() && label->text().contains(text)) return label;
        }
    }
    return nullptr;
}

// Waits up to five seconds for such a window; null when none showed.
template <class Dialog>
Dialog* awaitShownDialog() {
    Dialog* dialog = nullptr;
    DesktopSession::processEventsUntil([&] { return (dialog = shownDialog<Dialog>()) != nullptr; },
                                       std::chrono::seconds(5));
    return dialog;
}

// The entry of `menu` titled `title`, or null.
inline QAction* menuEntry(const QMenu& menu, const QString& title) {
    for (QAction* action : menu.actions()) {
        if (action->text() == title) return action;
    }
    return nullptr;
}

}  // namespace quorvane::testing
