/*
 * Opens its own X connection to read the root window's _NET_ACTIVE_WINDOW and to ask the window
 * manager to raise a window through a client message sent to the root. The constructor sets up the
 * connection, two atoms, a program lookup and a hidden clock window, and every public method
 * returns early when the connection failed. activate() first checks that the window still exists.
 * It then stamps the request with a server time, got by touching a property on the clock window
 * and waiting for the event that reports it.
 */
#include "platform/linux/x11/X11WindowActivation.h"

#include <memory>
#include <string>

#include "base/Logger.h"
#include "platform/linux/x11/X11Properties.h"
#include "platform/linux/x11/X11WindowProgramLookup.h"

namespace quorvane {

namespace {

constexpr const char* kLogCategory = "WindowActivation";
// _NET_ACTIVE_WINDOW's source indication for pagers and tools acting for the user.
constexpr std::uint32_t sourceIndicationPager = 2;

}  // namespace

// On failure connection_ stays null, which every method checks. xcb_connect hands back a
// connection object even when it fails, so that object is still disconnected to free it.
X11WindowActivation::X11WindowActivation(const char* displayName) {
    int screenNumber = 0;
    xcb_connection_t* connection = xcb_connect(displayName, &screenNumber);
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        Logger::error("Failed to connect to the X display; windows cannot be activated", kLogCategory);
        return;
    }
    connection_ = connection;
    auto screens = xcb_setup_roots_iterator(xcb_get_setup(connection_));
    // Steps along the screen list to the screen xcb_connect chose. For example, display ":0.1"
    // gives screenNumber 1, which is one step.
    for (int i = 0; i < screenNumber && screens.rem > 0; ++i) xcb_screen_next(&screens);
    root_ = screens.data->root;
    const auto atoms = internAtoms(connection_, {"_NET_ACTIVE_WINDOW", "_QUORVANE_TIMESTAMP"});
    activeWindowAtom_ = atoms[0];
    clockAtom_ = atoms[1];
    programs_ = std::make_unique<X11WindowProgramLookup>(connection_);

    clockWindow_ = xcb_generate_id(connection_);
    // The values follow the mask's bit order. Override-redirect (1) keeps the window manager off
    // the window, and the event mask makes its property changes arrive on this connection.
    const std::uint32_t values[] = {1, XCB_EVENT_MASK_PROPERTY_CHANGE};
    xcb_create_window(connection_, XCB_COPY_FROM_PARENT, clockWindow_, root_, -1, -1, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT,
                      XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, values);
    xcb_flush(connection_);
}

// Nothing was created when the connection failed, so there is nothing to release.
X11WindowActivation::~X11WindowActivation() {
    if (!connection_) return;
    xcb_destroy_window(connection_, clockWindow_);
    xcb_disconnect(connection_);
}

std::optional<ReturnTarget> X11WindowActivation::activeWindow() const {
    if (!connection_) return std::nullopt;
    const auto reply = takeProperty(connection_, askProperty(connection_, root_, activeWindowAtom_));
    // A missing property, a non-32-bit property, or window 0 (none) all give no active window.
    const auto window = propertyCardinal(reply.get());
    if (!window || *window == XCB_WINDOW_NONE) return std::nullopt;
    ReturnTarget target;
    target.window = *window;
    // Taken from the window's own _NET_WM_PID, so it is absent when the client does not set one.
    target.processIdentifier = programs_->processIdentifier(*window);
    return target;
}

std::optional<WindowClass> X11WindowActivation::windowClass(const ReturnTarget& target) const {
    if (!connection_ || target.window == 0) return std::nullopt;
    return programs_->windowClass(static_cast<xcb_window_t>(target.window));
}

xcb_timestamp_t X11WindowActivation::currentServerTime() {
    // Appending nothing to a property still makes the server report the change, with its time.
    xcb_change_property(connection_, XCB_PROP_MODE_APPEND, clockWindow_, clockAtom_, XCB_ATOM_CARDINAL, 32, 0,
                        nullptr);
    xcb_flush(connection_);
    // Only the clock window selects events on this connection, so the next property event is ours.
    while (const auto event = xcbReply(xcb_wait_for_event(connection_))) {
        if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY) continue;
        const auto* notify = reinterpret_cast<const xcb_property_notify_event_t*>(event.get());
        if (notify->window == clockWindow_) return notify->time;
    }
    // Reached only when xcb_wait_for_event returns null on a broken connection. XCB_CURRENT_TIME
    // then goes into the message.
    return XCB_CURRENT_TIME;
}

bool X11WindowActivation::activate(const ReturnTarget& target) {
    if (!connection_ || target.window == 0) return false;
    // A window that is gone cannot be activated; asking for its attributes tells.
    xcb_generic_error_t* error = nullptr;
    const auto attributes = xcbReply(xcb_get_window_attributes_reply(
        connection_, xcb_get_window_attributes(connection_, static_cast<xcb_window_t>(target.window)),
        &error));
    // Frees the error; its kind is not inspected, so any failure counts as the window being gone.
    const XcbReply<xcb_generic_error_t> gone(error);
    if (!attributes) {
        Logger::warning(
            "Failed to activate window " + std::to_string(target.window) + ": it no longer exists",
            kLogCategory);
        return false;
    }

    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = static_cast<xcb_window_t>(target.window);
    message.type = activeWindowAtom_;
    // data32 holds the source indication, the timestamp, and the requester's active window, which
    // is none here.
    message.data.data32[0] = sourceIndicationPager;
    message.data.data32[1] = currentServerTime();
    message.data.data32[2] = XCB_WINDOW_NONE;
    // Sent to the root with the substructure masks so that the window manager receives it;
    // propagate is 0.
    xcb_send_event(connection_, 0, root_,
                   XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&message));
    xcb_flush(connection_);
    // True means the request went out on a healthy connection, not that the window manager
    // honoured it.
    return xcb_connection_has_error(connection_) == 0;
}

}  // namespace quorvane
