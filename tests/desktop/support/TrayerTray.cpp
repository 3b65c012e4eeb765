#include "desktop/support/TrayerTray.h"

#include <xcb/xcb.h>

#include <QProcessEnvironment>
#include <cstdlib>
#include <string>

#include "desktop/support/DesktopSession.h"

namespace quorvane::testing {

using namespace std::chrono_literals;

namespace {

// Whether screen 0's XEmbed tray selection has an owner, asked afresh: Qt keeps the tray window it found
// until its own connection hears of its end.
bool trayOwned() {
    xcb_connection_t* connection = xcb_connect(DesktopSession::display().c_str(), nullptr);
    bool owned = false;
    if (!xcb_connection_has_error(connection)) {
        const char* name = "_NET_SYSTEM_TRAY_S0";
        auto* atom = xcb_intern_atom_reply(
            connection,
            xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::string(name).size()), name),
            nullptr);
        if (atom) {
            auto* owner = xcb_get_selection_owner_reply(
                connection, xcb_get_selection_owner(connection, atom->atom), nullptr);
            owned = owner && owner->owner != XCB_WINDOW_NONE;
            std::free(owner);
            std::free(atom);
        }
    }
    xcb_disconnect(connection);
    return owned;
}

}  // namespace

TrayerTray::~TrayerTray() {
    if (process_.state() == QProcess::NotRunning) return;
    process_.kill();
    process_.waitForFinished(5000);
    DesktopSession::processEventsUntil([] { return !trayOwned(); }, 5s);
}

::testing::AssertionResult TrayerTray::start() {
    if (!DesktopSession::processEventsUntil([] { return !trayOwned(); }, 10s))
        return ::testing::AssertionFailure() << "another tray is still there";
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("DISPLAY", QString::fromStdString(DesktopSession::display()));
    process_.setProcessEnvironment(environment);
    process_.start("trayer", {"--edge",        "top",     "--align",      "left",  "--widthtype",   "pixel",
                              "--width",       "96",      "--heighttype", "pixel", "--height",      "32",
                              "--SetDockType", "true",    "--expand",     "false", "--transparent", "false",
                              "--tint",        "0x000000"});
    if (!process_.waitForStarted(5000)) return ::testing::AssertionFailure() << "trayer is missing";
    if (!DesktopSession::processEventsUntil(trayOwned, 20s))
        return ::testing::AssertionFailure() << "trayer did not take the tray selection";
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult TrayerTray::stop() {
    process_.terminate();
    if (!process_.waitForFinished(5000)) process_.kill();
    if (!DesktopSession::processEventsUntil([] { return !trayOwned(); }, 20s))
        return ::testing::AssertionFailure() << "the tray selection still has an owner";
    return ::testing::AssertionSuccess();
}

}  // namespace quorvane::testing
