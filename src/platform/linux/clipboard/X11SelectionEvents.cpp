/*
 * Opens the connection the clipboard is followed on. It connects, checks for XFIXES, creates an
 * input-only window on the chosen screen's root, and asks XFIXES to report owner sets, owner
 * window destruction and owner client close for CLIPBOARD. awaitEvent flushes and drains events
 * already read, queuing XFIXES notifications as owner changes and returning other events. It polls
 * the socket and the wake descriptor only when nothing is buffered.
 */
#include "platform/linux/clipboard/X11SelectionEvents.h"

#include <poll.h>
#include <xcb/xfixes.h>

#include <algorithm>

namespace quorvane {

std::unique_ptr<X11SelectionEvents> X11SelectionEvents::open(const std::string& displayName,
                                                             std::string& failure) {
    int screenNumber = 0;
    xcb_connection_t* c = xcb_connect(displayName.empty() ? nullptr : displayName.c_str(), &screenNumber);
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        failure = "cannot connect to the display";
        return nullptr;
    }
    // The object is made before the XFIXES check, so on the failures below its destructor
    // disconnects.
    auto events = std::unique_ptr<X11SelectionEvents>(new X11SelectionEvents(c));
    const xcb_query_extension_reply_t* xfixes = xcb_get_extension_data(c, &xcb_xfixes_id);
    if (!xfixes || !xfixes->present) {
        failure = "the display has no XFIXES extension";
        return nullptr;
    }
    // XFIXES selection notifications arrive as first_event plus their offset, and awaitEvent
    // matches that code.
    events->xfixesEvent_ = xfixes->first_event + XCB_XFIXES_SELECTION_NOTIFY;
    // XFIXES expects a client to state its version before its other requests; the reply itself is
    // not used.
    xcbReply(xcb_xfixes_query_version_reply(c, xcb_xfixes_query_version(c, 1, 0), nullptr));

    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(c));
    // Steps to the connection's screen, but stops at the last screen when the number is out of
    // range.
    for (int i = 0; i < screenNumber && screens.rem > 1; ++i) xcb_screen_next(&screens);
    events->window_ = xcb_generate_id(c);
    // Owners' answers arrive as property changes on this window.
    const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(c, XCB_COPY_FROM_PARENT, events->window_, screens.data->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &mask);
    events->clipboard_ = events->intern("CLIPBOARD");
    // Selected before the owner is asked for: no change between the two goes unseen.
    xcb_xfixes_select_selection_input(c, events->window_, events->clipboard_,
                                      XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER |
                                          XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY |
                                          XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
    xcb_flush(c);
    if (xcb_connection_has_error(c)) {
        failure = "the display closed the connection";
        return nullptr;
    }
    return events;
}

X11SelectionEvents::~X11SelectionEvents() {
    xcb_disconnect(c_);
}

void X11SelectionEvents::attach(int wakeFd, const std::atomic<bool>& stopping) {
    wakeFd_ = wakeFd;
    stopping_ = &stopping;
}

X11SelectionEvents::Event X11SelectionEvents::awaitEvent(std::optional<Clock::time_point> deadline) {
    for (;;) {
        xcb_flush(c_);
        if (auto event = xcbReply(xcb_poll_for_event(c_))) {
            // Masking the top bit drops the sent-event flag, so generated and sent notifications
            // match alike.
            if ((event->response_type & 0x7f) == xfixesEvent_) {
                const auto* notify = reinterpret_cast<xcb_xfixes_selection_notify_event_t*>(event.get());
                pending_.push_back(OwnerChange{notify->owner, notify->selection_timestamp});
                // Returns at once, so the caller sees the change before it acts on any later
                // event.
                return {nullptr, Outcome::superseded};
            }
            return {std::move(event), Outcome::read};
        }
        if (xcb_connection_has_error(c_) || (stopping_ && stopping_->load()))
            return {nullptr, Outcome::stopped};
        int timeout = -1;
        if (deadline) {
            // Rounded up, so a wait with 0.4 ms left polls for 1 ms rather than spinning at 0.
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - Clock::now());
            if (left.count() <= 0) return {nullptr, Outcome::timedOut};
            timeout = static_cast<int>(left.count());
        }
        // The result of poll is not looked at: the loop drains events again and checks the
        // connection, stopping and the deadline before the next wait.
        pollfd fds[2] = {{xcb_get_file_descriptor(c_), POLLIN, 0}, {wakeFd_, POLLIN, 0}};
        ::poll(fds, wakeFd_ >= 0 ? 2 : 1, timeout);
    }
}

std::optional<X11SelectionEvents::OwnerChange> X11SelectionEvents::takePendingChange() {
    if (pending_.empty()) return std::nullopt;
    const OwnerChange change = pending_.front();
    pending_.pop_front();
    return change;
}

xcb_window_t X11SelectionEvents::currentOwner() {
    const auto reply =
        xcbReply(xcb_get_selection_owner_reply(c_, xcb_get_selection_owner(c_, clipboard_), nullptr));
    // A failed request reads as no owner.
    return reply ? reply->owner : static_cast<xcb_window_t>(XCB_NONE);
}

xcb_atom_t X11SelectionEvents::intern(const std::string& name) {
    const auto reply = xcbReply(xcb_intern_atom_reply(
        c_, xcb_intern_atom(c_, 0, static_cast<std::uint16_t>(name.size()), name.c_str()), nullptr));
    return reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
}

}  // namespace quorvane
