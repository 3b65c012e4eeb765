#pragma once

// The Vim server a gvim window's program serves (Vim's X11 client-server protocol, on by default in gvim):
// through it the editor's mode can be read and keys given to it as if typed, without any mapping. Main queue
// only; each call waits for the server at most a short deadline.

#include <optional>
#include <string>
#include <string_view>

#include "platform/WindowActivation.h"

namespace quorvane {

class VimRemote {
public:
    static constexpr double answerDeadline = 0.15;

    virtual ~VimRemote() = default;

    // The name of the server (GVIM, GVIM1, ...) whose program made `target`; nothing when none does.
    virtual std::optional<std::string> serverFor(const ReturnTarget& target) = 0;
    // What mode() answers in `server` ("n", "i", "v", "c", ...); nothing when it does not answer in time.
    virtual std::optional<std::string> mode(const std::string& server) = 0;
    // Gives `keys` (Vim's <> notation) to `server`; true only once the server has taken them.
    virtual bool sendKeys(const std::string& server, std::string_view keys) = 0;
};

// The keys that paste the "+" register (the clipboard) in Vim's `mode` (what mode() answers) with no mapping
// of the user's; nothing for a mode where no such keys are known (an operator pending, select mode, a
// terminal, a prompt).
std::optional<std::string_view> vimPasteKeys(std::string_view mode);

}  // namespace quorvane
