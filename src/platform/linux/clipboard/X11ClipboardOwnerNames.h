#pragma once

// Names the owner of the clipboard for log lines, so the program whose copies are missing from the history
// can be found: "window 0x..., program NAME". The name is the instance name its window's class declares, else
// the process behind the window's process id, else the process of the X client that made the window (Qt owns
// the clipboard with a hidden window, "Qt Selection Owner for ...", that carries neither), else the window's
// title, else unknown. Toolkits often own the clipboard with an inner window of the program's top-level
// window, which alone carries the class and the process id. Uses the caller's connection and thread.

#include <xcb/xcb.h>

#include <string>
#include <vector>

#include "platform/linux/x11/X11WindowProgramLookup.h"

namespace quorvane {

class X11ClipboardOwnerNames {
public:
    explicit X11ClipboardOwnerNames(xcb_connection_t* connection);

    std::string describe(xcb_window_t owner) const;

private:
    // The window, then its parents below the root, nearest first.
    std::vector<xcb_window_t> windowAndAncestors(xcb_window_t window) const;

    xcb_connection_t* connection_;
    X11WindowProgramLookup programs_;
};

}  // namespace quorvane
