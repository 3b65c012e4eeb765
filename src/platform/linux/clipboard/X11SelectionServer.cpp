/*
 * Answers selection requests for our copies on its own connection and thread. serve() queues a
 * request under the mutex and writes the eventfd. The thread swaps the queue out, answers each
 * request, handles X events, drops transfers whose requestor stopped reading, then flushes and
 * polls. Bytes that fit one request go in one property change; larger ones go by INCR, where an
 * INCR property announces the size and each deletion by the requestor is answered with the next
 * piece, ending with an empty one.
 */
#include "platform/linux/clipboard/X11SelectionServer.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <utility>

#include "base/Logger.h"
#include "platform/linux/x11/X11Properties.h"

namespace quorvane {

namespace {

constexpr const char* kLogCategory = "Pasteboard";

std::string windowName(xcb_window_t window) {
    char name[16];
    std::snprintf(name, sizeof name, "0x%x", window);
    return name;
}

}  // namespace

std::unique_ptr<X11SelectionServer> X11SelectionServer::start(const std::string& displayName,
                                                              std::string& failure) {
    xcb_connection_t* c = xcb_connect(displayName.empty() ? nullptr : displayName.c_str(), nullptr);
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        failure = "cannot connect to the display";
        return nullptr;
    }
    // Without this descriptor neither serve() nor the destructor could wake the thread, so
    // starting fails.
    const int wakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wakeFd < 0) {
        xcb_disconnect(c);
        failure = "cannot make an event descriptor";
        return nullptr;
    }
    return std::unique_ptr<X11SelectionServer>(new X11SelectionServer(c, wakeFd));
}

X11SelectionServer::X11SelectionServer(xcb_connection_t* connection, int wakeFd)
    : c_(connection), wakeFd_(wakeFd) {
    incr_ = internAtoms(c_, {"INCR"})[0];
    // In bytes, less a ChangeProperty's header (and the longer length of a big request).
    requestBytes_ = static_cast<std::size_t>(xcb_get_maximum_request_length(c_)) * 4 - 32;
    pieceBytes_ = std::min(largestPieceBytes, requestBytes_);
    thread_ = std::thread([this] { run(); });
}

X11SelectionServer::~X11SelectionServer() {
    // Stopping is set before the wake-up, so the loop ends at its next check.
    stopping_.store(true);
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto written = ::write(wakeFd_, &one, sizeof one);
    if (thread_.joinable()) thread_.join();
    ::close(wakeFd_);
    xcb_disconnect(c_);
}

void X11SelectionServer::serve(Request request) {
    {
        std::lock_guard lock(mutex_);
        queued_.push_back(std::move(request));
    }
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto written = ::write(wakeFd_, &one, sizeof one);
}

void X11SelectionServer::run() {
    const int xFd = xcb_get_file_descriptor(c_);
    while (!stopping_.load()) {
        std::deque<Request> queued;
        {
            std::lock_guard lock(mutex_);
            // Swapping takes the whole queue under the lock, so requests are answered without
            // holding it and serve() never waits on X traffic.
            queued.swap(queued_);
        }
        for (Request& request : queued) answer(request);
        while (auto event = xcbReply(xcb_poll_for_event(c_))) handle(*event);
        // Late transfers are checked after the events, so a deletion that arrived before the
        // deadline still counts.
        dropLate();
        if (xcb_connection_has_error(c_)) break;
        xcb_flush(c_);
        pollfd fds[2] = {{xFd, POLLIN, 0}, {wakeFd_, POLLIN, 0}};
        // The wait ends on X input, a wake-up or the nearest transfer deadline; reading the
        // eventfd resets its count so the next poll can block again.
        if (::poll(fds, 2, waitMilliseconds()) > 0 && (fds[1].revents & POLLIN) != 0) {
            std::uint64_t count = 0;
            [[maybe_unused]] const auto read = ::read(wakeFd_, &count, sizeof count);
        }
    }
    connected_.store(false);
    if (!stopping_.load())
        Logger::error("Failed to serve our copies to other programs: the display closed the connection",
                      kLogCategory);
    // What is still queued or under way is let go of here, not on the thread that ends us.
    transfers_.clear();
    std::lock_guard lock(mutex_);
    queued_.clear();
}

int X11SelectionServer::waitMilliseconds() const {
    // With no transfer under way, the wait has no end (-1).
    if (transfers_.empty()) return -1;
    Clock::time_point first = Clock::time_point::max();
    for (const Transfer& transfer : transfers_) first = std::min(first, transfer.deadline);
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(first - Clock::now()).count();
    // The wait is clamped to 0 through pieceTimeout, so an overdue deadline polls without waiting
    // and dropLate runs at once.
    return static_cast<int>(std::clamp<std::int64_t>(left, 0, pieceTimeout.count()));
}

void X11SelectionServer::notify(const Request& request, xcb_atom_t property) {
    xcb_selection_notify_event_t event{};
    event.response_type = XCB_SELECTION_NOTIFY;
    event.time = request.time;
    event.requestor = request.requestor;
    event.selection = request.selection;
    event.target = request.target;
    event.property = property;
    xcb_send_event(c_, 0, request.requestor, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&event));
}

void X11SelectionServer::answer(Request& request) {
    const std::string_view bytes = request.bytes.view;
    // When the bytes fit one request, they are written whole and notified, and nothing is kept.
    if (bytes.size() <= requestBytes_) {
        xcb_change_property(c_, XCB_PROP_MODE_REPLACE, request.requestor, request.property, request.target, 8,
                            static_cast<std::uint32_t>(bytes.size()), bytes.data());
        notify(request, request.property);
        return;
    }
    // Told of the requestor's deletions (and of its window going) before it can hear of the transfer.
    const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_change_window_attributes(c_, request.requestor, XCB_CW_EVENT_MASK, &mask);
    // The announced size is 32 bits, so larger sizes are announced as UINT32_MAX, while sendPiece
    // still sends every byte.
    const auto announced = static_cast<std::uint32_t>(std::min<std::size_t>(bytes.size(), UINT32_MAX));
    // The announcing request's sequence is kept so that a deletion of the property from before the
    // announcement is not taken as a request for a piece.
    const xcb_void_cookie_t announcing = xcb_change_property(c_, XCB_PROP_MODE_REPLACE, request.requestor,
                                                             request.property, incr_, 32, 1, &announced);
    notify(request, request.property);
    transfers_.push_back({request.requestor, request.property, request.target, std::move(request.bytes), 0,
                          Clock::now() + pieceTimeout, announcing.sequence});
}

bool X11SelectionServer::sendPiece(Transfer& transfer) {
    const std::string_view bytes = transfer.bytes.view;
    // For example, 600000 bytes in 262108-byte pieces go as 262108, 262108 and 75784, then 0.
    const std::size_t size = std::min(pieceBytes_, bytes.size() - transfer.sent);
    xcb_change_property(c_, XCB_PROP_MODE_REPLACE, transfer.window, transfer.property, transfer.type, 8,
                        static_cast<std::uint32_t>(size), bytes.data() + transfer.sent);
    // Each piece written gives the requestor a fresh pieceTimeout to delete it.
    transfer.deadline = Clock::now() + pieceTimeout;
    // The empty piece ends the transfer; nothing more is waited for.
    if (size == 0) return false;
    transfer.sent += size;
    return true;
}

void X11SelectionServer::handle(const xcb_generic_event_t& event) {
    switch (event.response_type & 0x7f) {
        // Response type 0 marks an error; a window error carries the missing window in
        // resource_id.
        case 0: {
            // A request of ours on a window that is gone (or never was): its transfer cannot go on.
            const auto& error = reinterpret_cast<const xcb_generic_error_t&>(event);
            if (error.error_code == XCB_WINDOW) drop(error.resource_id, "its window is gone");
            break;
        }
        case XCB_PROPERTY_NOTIFY: {
            const auto& change = reinterpret_cast<const xcb_property_notify_event_t&>(event);
            // Only deletions count, because the requestor deletes the property after reading each
            // piece.
            if (change.state != XCB_PROPERTY_DELETE) break;
            const auto found =
                std::find_if(transfers_.begin(), transfers_.end(), [&](const Transfer& transfer) {
                    return transfer.window == change.window && transfer.property == change.atom &&
                           static_cast<std::int32_t>(event.full_sequence - transfer.announcedAt) >= 0;
                });
            if (found == transfers_.end()) break;
            // More remains, so the transfer waits for the next deletion.
            if (sendPiece(*found)) break;
            const xcb_window_t window = found->window;
            transfers_.erase(found);
            // After the empty piece, the requestor's events are no longer needed unless another
            // transfer to it is under way.
            forget(window);
            break;
        }
        case XCB_DESTROY_NOTIFY:
            drop(reinterpret_cast<const xcb_destroy_notify_event_t&>(event).window, "its window is gone");
            break;
        default:
            break;
    }
}

void X11SelectionServer::drop(xcb_window_t window, const char* why) {
    const auto gone = std::remove_if(transfers_.begin(), transfers_.end(), [&](const Transfer& transfer) {
        if (transfer.window != window) return false;
        Logger::warning("Stopped sending our copy to window " + windowName(window) + " after " +
                            std::to_string(transfer.sent) + " of " +
                            std::to_string(transfer.bytes.view.size()) + " bytes: " + why,
                        kLogCategory);
        return true;
    });
    transfers_.erase(gone, transfers_.end());
}

// Windows are gathered first because drop erases from transfers_, which this loop is still
// walking.
void X11SelectionServer::dropLate() {
    const Clock::time_point now = Clock::now();
    std::vector<xcb_window_t> late;
    for (const Transfer& transfer : transfers_) {
        if (transfer.deadline <= now) late.push_back(transfer.window);
    }
    for (const xcb_window_t window : late) {
        drop(window, "the program stopped reading it");
        forget(window);
    }
}

void X11SelectionServer::forget(xcb_window_t window) {
    const bool stillWritten =
        std::any_of(transfers_.begin(), transfers_.end(),
                    [&](const Transfer& transfer) { return transfer.window == window; });
    // Another transfer to the same window still needs its property and structure events.
    if (stillWritten) return;
    const std::uint32_t none = XCB_EVENT_MASK_NO_EVENT;
    xcb_change_window_attributes(c_, window, XCB_CW_EVENT_MASK, &none);
}

}  // namespace quorvane
