#pragma once

// Answers other programs' requests for a text we own on the X selections, from a thread and an X connection
// of its own, so that a big text is sent while the main thread does other work (or none). A text larger than
// one request goes in pieces (INCR): each piece when the requestor has deleted the previous one, then an
// empty piece. A requestor that misses a piece's deadline, or whose window goes, is dropped and logged, and
// the bytes its transfer held are let go of. Any number of transfers run at once; each keeps the bytes it
// started with, whatever is written or owned meanwhile. serve() is safe from any thread; create and destroy
// on one thread.

#include <xcb/xcb.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/linux/clipboard/SharedBytes.h"

namespace quorvane {

class X11SelectionServer {
public:
    // A SelectionRequest to answer with `bytes`, of the type of its target and 8-bit units.
    struct Request {
        xcb_window_t requestor = XCB_NONE;
        xcb_atom_t selection = XCB_ATOM_NONE;
        xcb_atom_t target = XCB_ATOM_NONE;
        xcb_atom_t property = XCB_ATOM_NONE;
        xcb_timestamp_t time = XCB_CURRENT_TIME;
        SharedBytes bytes;
    };

    // How long a requestor may take over each piece before its transfer is dropped.
    static constexpr std::chrono::milliseconds pieceTimeout{10'000};
    // The most bytes a piece holds (fewer when the server takes smaller requests).
    static constexpr std::size_t largestPieceBytes = 4u << 20;

    // Connects to `displayName` (the environment's display when empty); nothing, with `failure` set, when
    // it cannot.
    static std::unique_ptr<X11SelectionServer> start(const std::string& displayName, std::string& failure);
    ~X11SelectionServer();
    X11SelectionServer(const X11SelectionServer&) = delete;
    X11SelectionServer& operator=(const X11SelectionServer&) = delete;

    // Queues `request`; answered on the server's thread.
    void serve(Request request);
    // False once the connection broke: requests are then only dropped.
    bool isConnected() const { return connected_.load(); }

private:
    using Clock = std::chrono::steady_clock;
    struct Transfer {
        xcb_window_t window = XCB_NONE;
        xcb_atom_t property = XCB_ATOM_NONE;
        xcb_atom_t type = XCB_ATOM_NONE;
        SharedBytes bytes;
        std::size_t sent = 0;
        Clock::time_point deadline;
        // Our request that announced it: deletions the server made before it belong to an earlier transfer.
        std::uint32_t announcedAt = 0;
    };

    X11SelectionServer(xcb_connection_t* connection, int wakeFd);
    void run();
    void answer(Request& request);
    void notify(const Request& request, xcb_atom_t property);
    void handle(const xcb_generic_event_t& event);
    // Sends the transfer's next piece; false once its empty last piece is sent.
    bool sendPiece(Transfer& transfer);
    void drop(xcb_window_t window, const char* why);
    void dropLate();
    // Stops hearing of a window's property changes once no transfer writes to it.
    void forget(xcb_window_t window);
    int waitMilliseconds() const;

    xcb_connection_t* c_;
    int wakeFd_;
    xcb_atom_t incr_ = XCB_ATOM_NONE;
    std::size_t requestBytes_ = 0;
    std::size_t pieceBytes_ = 0;
    std::vector<Transfer> transfers_;
    std::mutex mutex_;
    std::deque<Request> queued_;
    std::atomic<bool> stopping_{false};
    std::atomic<bool> connected_{true};
    std::thread thread_;
};

}  // namespace quorvane
