#pragma once

// A client of Vim's X11 client-server protocol. Servers list themselves on the root window's "VimRegistry"
// property ("<comm window hex> <NAME>" entries, NUL-separated); a client appends a command to the server's
// comm window "Comm" property and reads the reply the server appends to its own window's "Comm" property.
// Holds its own X connection; call on the main queue.

#include <xcb/xcb.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/VimRemote.h"

namespace quorvane {

class X11WindowProgramLookup;

class X11VimRemote final : public VimRemote {
public:
    // Connects to `displayName`, or to $DISPLAY when absent; without a display there is no server.
    explicit X11VimRemote(const char* displayName = nullptr,
                          std::chrono::milliseconds deadline = std::chrono::milliseconds(150));
    ~X11VimRemote() override;
    X11VimRemote(const X11VimRemote&) = delete;
    X11VimRemote& operator=(const X11VimRemote&) = delete;

    std::optional<std::string> serverFor(const ReturnTarget& target) override;
    std::optional<std::string> mode(const std::string& server) override;
    bool sendKeys(const std::string& server, std::string_view keys) override;

    // What `expression` evaluates to in `server`, the commands in `before` run first; nothing when the
    // server is not registered or does not answer by the deadline.
    std::optional<std::string> evaluate(const std::string& server, std::string_view expression,
                                        const std::string& before = {});

private:
    std::optional<xcb_window_t> commWindowOf(const std::string& server) const;
    std::optional<std::string> awaitReply(unsigned serial);

    xcb_connection_t* connection_ = nullptr;
    xcb_window_t root_ = 0;
    // An unmapped window of ours: servers append their replies to its "Comm" property.
    xcb_window_t replyWindow_ = 0;
    xcb_atom_t registryAtom_ = 0;
    xcb_atom_t commAtom_ = 0;
    std::chrono::milliseconds deadline_;
    unsigned serial_ = 0;
    // The server serverFor() found last, with its comm window.
    std::optional<std::pair<std::string, xcb_window_t>> found_;
    std::unique_ptr<X11WindowProgramLookup> programs_;
};

}  // namespace quorvane
