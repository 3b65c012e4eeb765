#pragma once

// From an X11 window to the program behind it: what its own properties say (GTK application id, KDE desktop
// file, WM_CLASS, title, _NET_WM_PID), the process of the X client that made it (X-Resource extension, for
// windows that carry none of these, as Qt's hidden "Qt Selection Owner for ..." window), the process's name,
// and the application identity all of it gives. Uses the caller's connection, on the caller's thread.

#include <xcb/xcb.h>

#include <cstdint>
#include <optional>
#include <string>

#include "platform/PasteKeys.h"
#include "platform/WindowIdentity.h"

namespace quorvane {

// What a window's own properties tell of its program.
struct X11WindowProgram {
    WindowIdentity identity;
    // _NET_WM_PID, when positive.
    std::optional<std::int64_t> processIdentifier;
};

class X11WindowProgramLookup {
public:
    // Interns the atoms it reads: one round trip.
    explicit X11WindowProgramLookup(xcb_connection_t* connection);

    // Every property asked for at once: one round trip. Nothing when the window carries none of them or is
    // gone.
    std::optional<X11WindowProgram> program(xcb_window_t window) const;
    std::optional<std::int64_t> processIdentifier(xcb_window_t window) const;
    // Nothing when WM_CLASS is missing or not a string; its names may be empty.
    std::optional<WindowClass> windowClass(xcb_window_t window) const;
    // The process of the local X client that made `window`.
    std::optional<std::int64_t> clientProcessIdentifier(xcb_window_t window) const;

    // The short name the system gives the process (/proc/ID/comm).
    static std::optional<std::string> processName(std::int64_t processIdentifier);
    // The resolver's answer (a desktop entry), else the identity the window gives on its own.
    static std::optional<ApplicationIdentity> applicationIdentity(
        const WindowIdentity& window, const ApplicationIdentityResolver& resolver);

private:
    xcb_connection_t* connection_;
    xcb_atom_t gtkApplicationId_ = XCB_ATOM_NONE;
    xcb_atom_t kdeDesktopFile_ = XCB_ATOM_NONE;
    xcb_atom_t processId_ = XCB_ATOM_NONE;
    xcb_atom_t name_ = XCB_ATOM_NONE;
};

}  // namespace quorvane
