/*
 * Turns Qt's screens and pointer position into the platform's plain descriptions. Each screen
 * becomes its full and available rectangles as doubles, plus its device pixel ratio, and the list
 * puts the primary screen first.
 */
#include "platform/linux/qt/QtScreenProvider.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

namespace quorvane {

namespace {

ScreenRect toScreenRect(const QRect& rect) {
    return {static_cast<double>(rect.x()), static_cast<double>(rect.y()), static_cast<double>(rect.width()),
            static_cast<double>(rect.height())};
}

ScreenDescription describe(const QScreen* screen) {
    return {toScreenRect(screen->geometry()), toScreenRect(screen->availableGeometry()),
            screen->devicePixelRatio()};
}

}  // namespace

// With no primary screen the list holds Qt's screens in Qt's own order; the check against
// `primary` keeps the primary from being listed twice.
std::vector<ScreenDescription> QtScreenProvider::screens() const {
    std::vector<ScreenDescription> result;
    const QScreen* primary = QGuiApplication::primaryScreen();
    if (primary) result.push_back(describe(primary));
    for (const QScreen* screen : QGuiApplication::screens()) {
        if (screen != primary) result.push_back(describe(screen));
    }
    return result;
}

std::optional<ScreenDescription> QtScreenProvider::mainScreen() const {
    const QScreen* primary = QGuiApplication::primaryScreen();
    if (!primary) return std::nullopt;
    return describe(primary);
}

// The screen of the window that holds keyboard focus; none when no window of this program has
// focus or that window has no screen.
std::optional<ScreenDescription> QtScreenProvider::keyWindowScreen() const {
    const QWindow* window = QGuiApplication::focusWindow();
    if (!window || !window->screen()) return std::nullopt;
    return describe(window->screen());
}

ScreenPoint QtScreenProvider::mouseLocation() const {
    const QPoint position = QCursor::pos();
    return {static_cast<double>(position.x()), static_cast<double>(position.y())};
}

}  // namespace quorvane
