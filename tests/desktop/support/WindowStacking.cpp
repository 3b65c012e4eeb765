/*
 * Reads the window manager's stacking list by running xprop through DesktopSession, and splits it
 * into native window ids. The stacking check polls that list for up to 5 s until both widgets' ids
 * appear, then compares their positions. saveScreen lets the session settle, then grabs and writes
 * the whole screen to the screenshot folder.
 */
#include "desktop/support/WindowStacking.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <algorithm>
#include <chrono>

#include "desktop/support/DesktopSession.h"

namespace quorvane::testing {

std::vector<WId> stackingOrder() {
    const QString line =
        QString::fromUtf8(DesktopSession::run("xprop", {"-root", "_NET_CLIENT_LIST_STACKING"}).output);
    std::vector<WId> ids;
    // With no '#', xprop printed no list and the result is empty. Otherwise every comma-separated
    // entry after it is read in base 16, for example "# 0x1a00003, 0x1c00007" gives two ids,
    // bottom first.
    const auto from = line.indexOf('#');
    if (from < 0) return ids;
    for (const QString& id : line.mid(from + 1).split(',', Qt::SkipEmptyParts))
        ids.push_back(id.trimmed().toULongLong(nullptr, 16));
    return ids;
}

::testing::AssertionResult stackedAbove(const QWidget& upper, const QWidget& lower) {
    std::vector<WId> order;
    const bool listed = DesktopSession::processEventsUntil(
        [&] {
            order = stackingOrder();
            // Each id must appear exactly once before positions are compared.
            return std::count(order.begin(), order.end(), upper.winId()) == 1 &&
                   std::count(order.begin(), order.end(), lower.winId()) == 1;
        },
        std::chrono::seconds(5));
    if (!listed) return ::testing::AssertionFailure() << "the window manager does not list both windows";
    const auto position = [&](WId id) { return std::find(order.begin(), order.end(), id) - order.begin(); };
    // A larger index is later in the bottom-first list, so it is stacked higher.
    if (position(upper.winId()) > position(lower.winId())) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "stacked at " << position(upper.winId()) << ", under " << position(lower.winId());
}

void saveScreen(const QString& name) {
    QDir().mkpath(QUORVANE_SCREENSHOT_DIR);
    // Lets pending paints and window-manager moves reach the screen before grabbing.
    DesktopSession::processEventsFor(std::chrono::milliseconds(300));
    const QImage screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
    // These ASSERTs return from the function on failure, so nothing is saved after a failed grab.
    ASSERT_FALSE(screen.isNull());
    ASSERT_TRUE(screen.save(QStringLiteral(QUORVANE_SCREENSHOT_DIR "/") + name + ".png"));
}

}  // namespace quorvane::testing
