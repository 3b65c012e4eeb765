/*
 * Sets the window's user time and then sends the activation client message to the root window,
 * both on Qt's own X connection so that the window manager sees the time before the request. It
 * returns without sending anything when Qt has no X11 connection or either atom cannot be
 * interned.
 */
#include "platform/linux/x11/X11ActivationRequest.h"

#include <xcb/xcb.h>

#include <QGuiApplication>

#include "platform/linux/x11/X11Properties.h"

namespace quorvane {

void requestX11ActivationForUserInput(std::uintptr_t window, std::uint32_t userTime) {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection()) return;
    xcb_connection_t* connection = x11->connection();
    const auto [userTimeAtom, activeWindowAtom] =
        internAtoms(connection, {"_NET_WM_USER_TIME", "_NET_ACTIVE_WINDOW"});
    if (userTimeAtom == XCB_ATOM_NONE || activeWindowAtom == XCB_ATOM_NONE) return;
    const auto xcbWindow = static_cast<xcb_window_t>(window);
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, xcbWindow, userTimeAtom, XCB_ATOM_CARDINAL, 32, 1,
                        &userTime);
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = xcbWindow;
    message.type = activeWindowAtom;
    message.data.data32[0] = 1;  // an application acting on the user's own input
    message.data.data32[1] = userTime;
    message.data.data32[2] = XCB_WINDOW_NONE;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    // Client messages meant for the window manager go to the root window with both substructure
    // masks, which the window manager selects there.
    xcb_send_event(connection, 0, root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&message));
    // xcb buffers requests, so flushing sends both at once rather than whenever Qt next flushes.
    xcb_flush(connection);
}

}  // namespace quorvane
