#pragma once

// A client of Vim's X11 client-server protocol. Servers list themselves on the root window's "VimRegistry"
// property ("<comm window hex> <NAME>" entries, NUL-separated); a client appends a command to the server's
// comm window "Comm" property and reads the reply the server appends to its own window's "Comm" property.
// The waits for a server run on a worker with an X connection of its own, one request at a time; the
// answers come back on the main queue. Call on the main queue.

#include <xcb/xcb.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "base/SerialQueue.h"
#include "platform/MainQueue.h"
#include "platform/VimRemote.h"

namespace quorvane {

class X11WindowProgramLookup;

class X11VimRemote final : public VimRemote {
public:
    // Connects (on the worker) to `displayName`, or to $DISPLAY when absent; without a display there is no
    // server.
    explicit X11VimRemote(MainQueue& mainQueue, std::optional<std::string> displayName = std::nullopt,
                          std::chrono::milliseconds deadline =
                              std::chrono::milliseconds(static_cast<int>(answerDeadline * 1000)));
    // Requests still waiting complete unanswered; one waiting for a server stops within a few milliseconds.
    ~X11VimRemote() override;
    X11VimRemote(const X11VimRemote&) = delete;
    X11VimRemote& operator=(const X11VimRemote&) = delete;

    void serverFor(const ReturnTarget& target, TextCompletion completion) override;
    void mode(const std::string& server, TextCompletion completion) override;
    void sendKeys(const std::string& server, std::string_view keys, KeysCompletion completion) override;

private:
    // Everything below runs on the worker.
    void connect(const std::optional<std::string>& displayName);
    void disconnect();
    std::optional<std::string> findServer(const ReturnTarget& target);
    // What `expression` evaluates to in `server`, the commands in `before` run first; nothing when the
    // server is not registered or does not answer by the deadline.
    std::optional<std::string> evaluate(const std::string& server, std::string_view expression,
                                        const std::string& before = {});
    std::optional<xcb_window_t> commWindowOf(const std::string& server) const;
    std::optional<std::string> awaitReply(unsigned serial);
    // Runs `ask` on the worker and hands its answer to `completion` on the main queue; unanswered once this
    // remote is being destroyed.
    template <class Answer, class Completion>
    void request(std::function<Answer()> ask, Completion completion);

    MainQueue& mainQueue_;
    std::chrono::milliseconds deadline_;
    std::atomic<bool> stopping_{false};
    xcb_connection_t* connection_ = nullptr;
    xcb_window_t root_ = 0;
    // An unmapped window of ours: servers append their replies to its "Comm" property.
    xcb_window_t replyWindow_ = 0;
    xcb_atom_t registryAtom_ = 0;
    xcb_atom_t commAtom_ = 0;
    unsigned serial_ = 0;
    // The server serverFor() found last, with its comm window.
    std::optional<std::pair<std::string, xcb_window_t>> found_;
    std::unique_ptr<X11WindowProgramLookup> programs_;
    SerialQueue worker_{"Vim remote"};  // last, so it has stopped before the connection goes
};

}  // namespace quorvane
