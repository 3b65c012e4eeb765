#pragma once

// Pastes into the window the user came from: asks the window manager to activate it, waits (bounded) until it
// really is active, lets it settle, then posts the window's paste key: the key its program pastes with (the
// entry put on the primary selection too where that key reads it), else Ctrl+V. A keystroke posted earlier
// would land in whatever window happens to have focus, so when the target never becomes active nothing is
// posted; nor is anything posted into a terminal whose paste key is unknown. The key also waits (bounded)
// until the clipboard has prepared what it serves of the entry: the target asks for it at once, and the
// program would stop until then. One paste-back at a time: a second request while one runs (a double click)
// is ignored. Main queue only.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/MainQueue.h"
#include "platform/PasteKeys.h"
#include "platform/PasteShortcutPoster.h"
#include "platform/Pasteboard.h"
#include "platform/VimRemote.h"
#include "platform/WindowActivation.h"

namespace quorvane {

enum class PasteBackOutcome {
    posted,
    // The target did not become active in time, or lost focus before the keystroke.
    targetNotActive,
    postFailed,
    // The target is a terminal with no known paste key, or a program that pastes the primary selection and
    // the entry has no text to put there: the entry is on the clipboard only.
    notPasteable,
    // Another paste-back was still running.
    ignoredWhileBusy,
};

class PasteBackPerformer {
public:
    static constexpr double defaultActivationTimeout = 0.5;
    static constexpr double activationPollInterval = 0.02;
    // How long the keystroke waits for the clipboard's bytes to be prepared (Pasteboard::isWriteBuilt).
    static constexpr double writeBuildTimeout = 10;

    // `pasteboard` holds the entry by the time paste() is called.
    PasteBackPerformer(MainQueue& mainQueue, WindowActivation& activation, PasteShortcutPoster& poster,
                       Pasteboard& pasteboard, double activationTimeout = defaultActivationTimeout);
    PasteBackPerformer(const PasteBackPerformer&) = delete;
    PasteBackPerformer& operator=(const PasteBackPerformer&) = delete;

    // Starts a paste-back into `target`, posting `settleDelay` seconds after it became active. The
    // completion runs on the main queue, never inside this call; for a request ignored while busy it still
    // runs (with ignoredWhileBusy).
    void paste(const ReturnTarget& target, double settleDelay,
               std::function<void(PasteBackOutcome)> completion = {});

    bool isBusy() const { return busy_; }

    // gvim pastes through its Vim server where it has one: the keys that paste in the mode it is in, which
    // need no mapping. Without it (or with no server answering) gvim gets its Shift+Insert, unconfirmed.
    // The server's answers are waited for on the main queue, not in it: the program goes on meanwhile.
    void setVimRemote(VimRemote* vimRemote) { vimRemote_ = vimRemote; }

private:
    void poll();
    void postIfStillActive();
    // False (logged, and the paste-back finished) when the target is no longer the active window: a key
    // posted now would land in whatever window has the focus.
    bool targetStillActive();
    // Puts the entry's text on the primary selection; false (logged) when there is none to put there.
    bool preparePrimarySelection(const PasteMethod& method);
    // Posts the window's paste key (the entry on the primary selection first where the key reads it, and
    // the key once that is taken).
    void postKeystroke();
    // Asks gvim's Vim server for its mode and gives it the keys that paste in it; falls back to
    // postKeystroke() where the server is not found, does not answer or the mode has no such keys.
    void pasteThroughVimServer();
    void vimServerFound(std::optional<std::string> server);
    void vimModeTold(const std::string& server, std::optional<std::string> mode);
    void vimKeysSent(const std::string& server, const std::string& keys, const std::string& mode, bool taken);
    // Shift+Insert after the server failed; the user may have left the window while it was asked.
    void fallBackFromVimServer();
    // Wraps a step that runs when a Vim server answers: it does nothing once this performer is gone or the
    // paste-back it belongs to has ended.
    template <class Step>
    auto whileCurrent(Step step);
    void finish(PasteBackOutcome outcome);

    MainQueue& mainQueue_;
    WindowActivation& activation_;
    PasteShortcutPoster& poster_;
    Pasteboard& pasteboard_;
    double activationTimeout_;
    VimRemote* vimRemote_ = nullptr;

    bool busy_ = false;
    // Counts paste-backs, so that a late answer of the Vim server to an earlier one is told apart.
    std::uint64_t pasteNumber_ = 0;
    ReturnTarget target_;
    std::optional<WindowClass> windowClass_;
    PasteMethod method_;
    double settleDelay_ = 0;
    double waited_ = 0;
    double waitedForWrite_ = 0;
    // The entry was put on the primary selection for this paste (the key may still wait for it).
    bool primaryWritten_ = false;
    std::function<void(PasteBackOutcome)> completion_;
    Timer timer_;
    std::shared_ptr<char> lifetime_ = std::make_shared<char>();
};

// What a panel pastes back with: the window activation, the keystroke and the performer over both. The
// program has one set, so one paste-back runs at a time across both panels.
struct PasteBackServices {
    WindowActivation& windowActivation;
    PasteShortcutPoster& pasteShortcutPoster;
    PasteBackPerformer& performer;
};

}  // namespace quorvane
