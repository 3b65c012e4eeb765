#pragma once

// Another program on the test display that pastes a selection on a thread of its own, as a terminal or an
// editor does: it asks for one target and reads the answer, in pieces (INCR) when the owner sends it so. Its
// hooks let a test hold it between pieces or make its window vanish in the middle of a transfer. Each wait
// for the owner has a generous deadline that only a failing paste reaches.

#include <xcb/xcb.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace quorvane::testing {

class TestSelectionRequestor {
public:
    struct Options {
        std::string selection = "CLIPBOARD";
        std::string target = "UTF8_STRING";
        // The time the request is stamped with.
        xcb_timestamp_t time = XCB_CURRENT_TIME;
        // In a transfer in pieces: once this many bytes have arrived, waits for resume() before reading on.
        std::optional<std::size_t> holdAfterBytes = std::nullopt;
        // In a transfer in pieces: once this many bytes have arrived, destroys the window and stops.
        std::optional<std::size_t> vanishAfterBytes = std::nullopt;
    };
    struct Result {
        // False when the owner refused, or missed a deadline (see `failure`).
        bool answered = false;
        bool inPieces = false;
        std::string bytes;
        std::string failure;
    };

    // Connects and makes its window at once; pasting starts with start().
    explicit TestSelectionRequestor(Options options);
    ~TestSelectionRequestor();
    TestSelectionRequestor(const TestSelectionRequestor&) = delete;
    TestSelectionRequestor& operator=(const TestSelectionRequestor&) = delete;

    void start();
    // True once the owner's answer (or the announcement of one in pieces) has arrived.
    bool heardAnswer() const { return heard_.load(); }
    // True while held by holdAfterBytes.
    bool isHeld() const { return held_.load(); }
    void resume();
    // Waits for the paste to end, at most `limit`; nothing if it has not.
    std::optional<Result> waitFor(std::chrono::seconds limit);

private:
    Result paste();
    // The next event on the connection, at most `limit` away; nothing at the deadline.
    xcb_generic_event_t* nextEvent(std::chrono::seconds limit);
    std::optional<std::string> takeProperty(std::string& type);

    Options options_;
    xcb_connection_t* c_;
    xcb_window_t window_ = XCB_NONE;
    xcb_atom_t property_ = XCB_ATOM_NONE;
    std::atomic<bool> heard_{false};
    std::atomic<bool> held_{false};
    std::mutex mutex_;
    std::condition_variable changed_;
    bool resumed_ = false;
    bool done_ = false;
    Result result_;
    std::thread thread_;
};

}  // namespace quorvane::testing
