/*
 * Decides whether a tray host is there and reports when that may have changed. The Watch keeps a
 * private X connection, read on Qt's loop through a socket notifier, for XFIXES events on the
 * _NET_SYSTEM_TRAY_Sn selection. A session-bus watcher on the StatusNotifier watcher sits beside
 * it, and both call announceAvailabilityChange. isAvailable asks the selection owner on that
 * connection and, when there is no owner, the StatusNotifier watcher's host flag. When the
 * connection cannot answer, it falls back on Qt's own check.
 */
#include "platform/linux/qt/QtTrayHost.h"

#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QDBusServiceWatcher>
#include <QSocketNotifier>
#include <QSystemTrayIcon>
#include <optional>
#include <string>

#include "base/Logger.h"
#include "platform/linux/x11/X11Reply.h"

namespace quorvane {

namespace {
constexpr const char* kLogCategory = "TrayHost";
constexpr const char* statusNotifierWatcher = "org.kde.StatusNotifierWatcher";
}  // namespace

struct QtTrayHost::Watch {
    xcb_connection_t* connection = nullptr;
    xcb_atom_t selection = XCB_ATOM_NONE;
    std::unique_ptr<QSocketNotifier> notifier;
    std::unique_ptr<QDBusServiceWatcher> bus;

    // The notifier goes before the connection, so it never watches a descriptor that
    // xcb_disconnect has closed.
    ~Watch() {
        notifier.reset();
        if (connection) xcb_disconnect(connection);
    }

    // Follows the owner of the screen's XEmbed tray selection; false when the display cannot report it.
    bool followSystemTray(const std::function<void()>& changed) {
        int screenNumber = 0;
        // Connects to the default display; screenNumber comes back as that display's default
        // screen, which picks both the root window and the selection name.
        connection = xcb_connect(nullptr, &screenNumber);
        if (xcb_connection_has_error(connection)) return false;
        const xcb_query_extension_reply_t* xfixes = xcb_get_extension_data(connection, &xcb_xfixes_id);
        if (!xfixes || !xfixes->present) return false;
        // XFIXES needs the client to announce the version it speaks before its other requests; the
        // reply is only waited for, never read.
        xcbReply(
            xcb_xfixes_query_version_reply(connection, xcb_xfixes_query_version(connection, 1, 0), nullptr));
        xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
        // Walks to that screen's root and stops at the last screen, so `screens.data` never points
        // past the list.
        for (int i = 0; i < screenNumber && screens.rem > 1; ++i) xcb_screen_next(&screens);
        const std::string name = "_NET_SYSTEM_TRAY_S" + std::to_string(screenNumber);
        const auto atom = xcbReply(xcb_intern_atom_reply(
            connection, xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(name.size()), name.c_str()),
            nullptr));
        if (!atom) return false;
        selection = atom->atom;
        xcb_xfixes_select_selection_input(connection, screens.data->root, atom->atom,
                                          XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER |
                                              XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY |
                                              XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
        xcb_flush(connection);
        // Qt's loop reads the X connection whenever it becomes readable.
        notifier =
            std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(connection), QSocketNotifier::Read);
        QObject::connect(notifier.get(), &QSocketNotifier::activated, [this, changed] {
            // Drains every queued event at once, and any one of them counts as a change, so a
            // burst of selection events gives a single announcement.
            bool any = false;
            while (xcbReply(xcb_poll_for_event(connection))) any = true;
            if (xcb_connection_has_error(connection)) {
                Logger::error("Failed to follow the system tray: the display closed the connection",
                              kLogCategory);
                // A broken connection would keep the socket readable; disabling the notifier keeps
                // this handler from firing again and again.
                notifier->setEnabled(false);
                return;
            }
            if (any) changed();
        });
        return true;
    }

    // Whether the XEmbed tray selection has an owner now, asked on our own connection: Qt keeps the tray
    // window it found until its own connection hears that window go, which comes after our selection event.
    std::optional<bool> systemTrayOwned() const {
        // No selection atom or a broken connection gives nullopt, so the caller falls back on Qt's
        // own check.
        if (selection == XCB_ATOM_NONE || xcb_connection_has_error(connection)) return std::nullopt;
        const auto owner = xcbReply(xcb_get_selection_owner_reply(
            connection, xcb_get_selection_owner(connection, selection), nullptr));
        if (!owner) return std::nullopt;
        return owner->owner != XCB_WINDOW_NONE;
    }
};

namespace {

// A StatusNotifier watcher with a host registered: a panel that shows items over D-Bus.
bool statusNotifierHostRegistered() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface() ||
        !bus.interface()->isServiceRegistered(statusNotifierWatcher))
        return false;
    QDBusInterface watcher(statusNotifierWatcher, "/StatusNotifierWatcher", statusNotifierWatcher, bus);
    return watcher.isValid() && watcher.property("IsStatusNotifierHostRegistered").toBool();
}

}  // namespace

QtTrayHost::QtTrayHost() : watch_(std::make_unique<Watch>()) {
    const auto changed = [this] { announceAvailabilityChange(); };
    reports_ = watch_->followSystemTray(changed);
    // Without the X watch no D-Bus watcher is set up either, and reportsAvailabilityChanges stays
    // false.
    if (!reports_) {
        Logger::error("Failed to follow the system tray; its host is looked for again from time to time",
                      kLogCategory);
        return;
    }
    watch_->bus = std::make_unique<QDBusServiceWatcher>(
        statusNotifierWatcher, QDBusConnection::sessionBus(),
        QDBusServiceWatcher::WatchForRegistration | QDBusServiceWatcher::WatchForUnregistration);
    QObject::connect(watch_->bus.get(), &QDBusServiceWatcher::serviceRegistered, changed);
    QObject::connect(watch_->bus.get(), &QDBusServiceWatcher::serviceUnregistered, changed);
}

QtTrayHost::~QtTrayHost() = default;

bool QtTrayHost::isAvailable() const {
    // Example: a tray selection with no owner but a panel with a StatusNotifier host registered
    // gives true; without reports_, or with an unanswered owner query, QSystemTrayIcon decides.
    const std::optional<bool> owned = reports_ ? watch_->systemTrayOwned() : std::nullopt;
    if (!owned) return QSystemTrayIcon::isSystemTrayAvailable();
    return *owned || statusNotifierHostRegistered();
}

}  // namespace quorvane
