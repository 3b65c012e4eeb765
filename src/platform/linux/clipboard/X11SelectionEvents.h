#pragma once

// The X connection the clipboard is followed on: an input-only window of our own that receives what owners
// send, and XFIXES notifications of every change of the CLIPBOARD owner, queued as they come. A wait ends
// with an event, a new owner change, its deadline, a broken connection or a wake-up to stop. One thread at a
// time.

#include <xcb/xcb.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <memory>
#include <optional>
#include <string>

#include "platform/linux/x11/X11Reply.h"

namespace quorvane {

class X11SelectionEvents {
public:
    using Clock = std::chrono::steady_clock;
    // How a wait, a request or the read of an item ended.
    enum class Outcome { read, refused, superseded, timedOut, stopped };
    struct OwnerChange {
        xcb_window_t owner = XCB_NONE;
        xcb_timestamp_t timestamp = XCB_CURRENT_TIME;
        friend bool operator==(const OwnerChange&, const OwnerChange&) = default;
    };
    // One event, or why there is none.
    struct Event {
        XcbReply<xcb_generic_event_t> event;
        Outcome outcome = Outcome::read;
    };

    // Connects to `displayName` (the environment's display when empty) and follows the clipboard's owner
    // from then on. Nothing, with `failure` set, when the display or its XFIXES extension is missing.
    static std::unique_ptr<X11SelectionEvents> open(const std::string& displayName, std::string& failure);
    ~X11SelectionEvents();
    X11SelectionEvents(const X11SelectionEvents&) = delete;
    X11SelectionEvents& operator=(const X11SelectionEvents&) = delete;

    // Waits end early when `wakeFd` is readable and `stopping` holds.
    void attach(int wakeFd, const std::atomic<bool>& stopping);

    // The next event other than an owner change; owner changes are queued and end the wait as `superseded`.
    // `timedOut` at `deadline` (none: no end), `stopped` also for a broken connection.
    Event awaitEvent(std::optional<Clock::time_point> deadline);

    // Owner changes not yet taken, oldest first.
    bool hasPendingChange() const { return !pending_.empty(); }
    std::optional<OwnerChange> takePendingChange();
    // Asks the server; XCB_NONE when nobody owns the clipboard.
    xcb_window_t currentOwner();

    xcb_atom_t intern(const std::string& name);
    xcb_connection_t* connection() const { return c_; }
    // Ours: owners answer into its properties.
    xcb_window_t window() const { return window_; }
    xcb_atom_t clipboard() const { return clipboard_; }

private:
    explicit X11SelectionEvents(xcb_connection_t* c) : c_(c) {}

    xcb_connection_t* c_;
    std::uint8_t xfixesEvent_ = 0;
    xcb_window_t window_ = XCB_NONE;
    xcb_atom_t clipboard_ = XCB_ATOM_NONE;
    std::deque<OwnerChange> pending_;
    int wakeFd_ = -1;
    const std::atomic<bool>* stopping_ = nullptr;
};

}  // namespace quorvane
