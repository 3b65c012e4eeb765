#pragma once

// The Vim server a gvim window's program serves (Vim's X11 client-server protocol, on by default in gvim):
// through it the editor's mode can be read and keys given to it as if typed, without any mapping. Call on the
// main queue. Each call returns at once; its completion runs later on the main queue, never inside the call,
// with the answer or, when the server does not answer within a short deadline, with none. A remote destroyed
// with requests outstanding still completes them (unanswered), so holders of a completion must check that
// they are still there.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/WindowActivation.h"

namespace quorvane {

class VimRemote {
public:
    static constexpr double answerDeadline = 0.15;

    using TextCompletion = std::function<void(std::optional<std::string>)>;
    using KeysCompletion = std::function<void(bool taken)>;

    virtual ~VimRemote() = default;

    // The name of the server (GVIM, GVIM1, ...) whose program made `target`; nothing when none does.
    virtual void serverFor(const ReturnTarget& target, TextCompletion completion) = 0;
    // What mode() answers in `server` ("n", "i", "v", "c", ...); nothing when it does not answer in time.
    virtual void mode(const std::string& server, TextCompletion completion) = 0;
    // Gives `keys` (Vim's <> notation) to `server`; true only once the server has taken them.
    virtual void sendKeys(const std::string& server, std::string_view keys, KeysCompletion completion) = 0;
};

// The keys that paste the "+" register (the clipboard) in Vim's `mode` (what mode() answers) with no mapping
// of the user's; nothing for a mode where no such keys are known (an operator pending, select mode, a
// terminal, a prompt).
std::optional<std::string_view> vimPasteKeys(std::string_view mode);

}  // namespace quorvane
