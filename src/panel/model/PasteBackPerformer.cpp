#include "panel/model/PasteBackPerformer.h"

#include <optional>
#include <string>
#include <utility>

#include "base/Logger.h"

namespace quorvane {

namespace {

constexpr const char* kLogCategory = "PasteBack";

std::string describedClass(const std::optional<WindowClass>& windowClass) {
    if (!windowClass) return "class unreadable";
    return "class " + windowClass->instance + "/" + windowClass->className;
}

// Vim's mode as Vim shows it: control characters (block selection is Ctrl+V) as "^V", so a server's answer
// cannot break the log line.
std::string shownVimMode(const std::string& mode) {
    std::string shown;
    for (const char c : mode) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f) {
            shown += '^';
            shown += static_cast<char>(byte ^ 0x40);
        } else {
            shown += c;
        }
    }
    return shown;
}

}  // namespace

PasteBackPerformer::PasteBackPerformer(MainQueue& mainQueue, WindowActivation& activation,
                                       PasteShortcutPoster& poster, Pasteboard& pasteboard,
                                       double activationTimeout)
    : mainQueue_(mainQueue),
      activation_(activation),
      poster_(poster),
      pasteboard_(pasteboard),
      activationTimeout_(activationTimeout) {}

void PasteBackPerformer::paste(const ReturnTarget& target, double settleDelay,
                               std::function<void(PasteBackOutcome)> completion) {
    if (busy_) {
        Logger::info("Paste-back already in progress, ignoring another request", kLogCategory);
        if (completion)
            mainQueue_.post(
                [completion = std::move(completion)] { completion(PasteBackOutcome::ignoredWhileBusy); });
        return;
    }
    busy_ = true;
    ++pasteNumber_;
    target_ = target;
    settleDelay_ = settleDelay;
    waited_ = 0;
    waitedForWrite_ = 0;
    primaryWritten_ = false;
    completion_ = std::move(completion);

    if (!activation_.isActive(target_) && !activation_.activate(target_)) {
        Logger::warning(
            "Failed to activate the paste target window " + std::to_string(target_.window) + "; not pasting",
            kLogCategory);
        timer_ = mainQueue_.postAfter(0, [this] { finish(PasteBackOutcome::targetNotActive); });
        return;
    }
    timer_ = mainQueue_.postAfter(0, [this] { poll(); });
}

void PasteBackPerformer::poll() {
    if (activation_.isActive(target_)) {
        timer_ = mainQueue_.postAfter(settleDelay_, [this] { postIfStillActive(); });
        return;
    }
    if (waited_ >= activationTimeout_) {
        Logger::warning(
            "Paste target window " + std::to_string(target_.window) + " did not become active; not pasting",
            kLogCategory);
        finish(PasteBackOutcome::targetNotActive);
        return;
    }
    waited_ += activationPollInterval;
    timer_ = mainQueue_.postAfter(activationPollInterval, [this] { poll(); });
}

bool PasteBackPerformer::targetStillActive() {
    if (activation_.isActive(target_)) return true;
    Logger::warning(
        "Paste target window " + std::to_string(target_.window) + " lost focus before the paste; not pasting",
        kLogCategory);
    finish(PasteBackOutcome::targetNotActive);
    return false;
}

void PasteBackPerformer::postIfStillActive() {
    if (!targetStillActive()) return;
    // The target asks for the entry as soon as the key arrives; asked before the clipboard's bytes are
    // prepared, the program would stop until they are. After the bound it is asked anyway.
    if (!pasteboard_.isWriteBuilt() && waitedForWrite_ < writeBuildTimeout) {
        waitedForWrite_ += activationPollInterval;
        timer_ = mainQueue_.postAfter(activationPollInterval, [this] { postIfStillActive(); });
        return;
    }
    windowClass_ = activation_.windowClass(target_);
    method_ = pasteMethodFor(windowClass_);
    if (!method_.keystroke) {
        Logger::warning("No paste key is known for the terminal " + method_.program + " (window " +
                            std::to_string(target_.window) + "); the entry is on the clipboard, not pasted",
                        kLogCategory);
        finish(PasteBackOutcome::notPasteable);
        return;
    }
    if (vimRemote_ && method_.program == "gvim" && pasteboard_.hasString()) {
        pasteThroughVimServer();
        return;
    }
    postKeystroke();
}

void PasteBackPerformer::postKeystroke() {
    const std::string window = std::to_string(target_.window);
    const PasteMethod& method = method_;
    if (method.needsPrimarySelection() && !primaryWritten_) {
        if (!preparePrimarySelection(method)) {
            finish(PasteBackOutcome::notPasteable);
            return;
        }
        primaryWritten_ = true;
    }
    // The primary selection is taken as the clipboard is: the key waits for it in the same way.
    if (!pasteboard_.isWriteBuilt() && waitedForWrite_ < writeBuildTimeout) {
        waitedForWrite_ += activationPollInterval;
        timer_ = mainQueue_.postAfter(activationPollInterval, [this] {
            if (targetStillActive()) postKeystroke();
        });
        return;
    }
    const std::string keystroke(pasteKeystrokeName(*method.keystroke));
    if (!poster_.postPasteShortcut(*method.keystroke)) {
        Logger::warning("Failed to post " + keystroke + " into window " + window, kLogCategory);
        finish(PasteBackOutcome::postFailed);
        return;
    }
    if (method.isConfirmed()) {
        Logger::info("Pasted into window " + window + " with " + keystroke + " (" +
                         (method.isTerminal() ? "terminal " : "") + method.program + ")",
                     kLogCategory);
    } else if (method.isKnownProgram()) {
        Logger::info("Sent " + keystroke + " to window " + window + " (" + method.program + "); " +
                         method.program +
                         " pastes with it only where its setup maps the key, so the paste "
                         "is not confirmed",
                     kLogCategory);
    } else {
        // For a program not in the table Ctrl+V is a guess: say what was sent, not that it pasted.
        Logger::info("Sent " + keystroke + " to window " + window + " (" + describedClass(windowClass_) +
                         "); its program is not in the paste table, so the paste is not confirmed",
                     kLogCategory);
    }
    finish(PasteBackOutcome::posted);
}

template <class Step>
auto PasteBackPerformer::whileCurrent(Step step) {
    return [this, alive = std::weak_ptr<char>(lifetime_), pasteNumber = pasteNumber_,
            step = std::move(step)](auto answer) {
        if (alive.expired() || !busy_ || pasteNumber != pasteNumber_) return;
        step(std::move(answer));
    };
}

void PasteBackPerformer::pasteThroughVimServer() {
    vimRemote_->serverFor(target_, whileCurrent([this](std::optional<std::string> server) {
                              vimServerFound(std::move(server));
                          }));
}

void PasteBackPerformer::vimServerFound(std::optional<std::string> server) {
    if (!server)
        Logger::info(
            "No Vim server serves window " + std::to_string(target_.window) + "; gvim gets its Shift+Insert",
            kLogCategory);
    // The remote may have been taken away while it was asked.
    if (!server || !vimRemote_) {
        fallBackFromVimServer();
        return;
    }
    vimRemote_->mode(*server, whileCurrent([this, server = *server](std::optional<std::string> mode) {
        vimModeTold(server, std::move(mode));
    }));
}

void PasteBackPerformer::vimModeTold(const std::string& server, std::optional<std::string> mode) {
    if (!mode) {
        Logger::warning("Vim server " + server + " did not tell its mode in time; gvim gets its Shift+Insert",
                        kLogCategory);
        fallBackFromVimServer();
        return;
    }
    const auto keys = vimPasteKeys(*mode);
    if (!keys)
        Logger::info(
            "No paste keys are known for Vim mode " + shownVimMode(*mode) + "; gvim gets its Shift+Insert",
            kLogCategory);
    if (!keys || !vimRemote_) {
        fallBackFromVimServer();
        return;
    }
    vimRemote_->sendKeys(server, *keys,
                         whileCurrent([this, server, keys = std::string(*keys), mode = *mode](bool taken) {
                             vimKeysSent(server, keys, mode, taken);
                         }));
}

void PasteBackPerformer::vimKeysSent(const std::string& server, const std::string& keys,
                                     const std::string& mode, bool taken) {
    const std::string window = std::to_string(target_.window);
    if (taken) {
        Logger::info("Pasted into window " + window + " (gvim, mode " + shownVimMode(mode) + ")",
                     kLogCategory);
    } else {
        // They may still arrive: a Shift+Insert as well could paste twice.
        Logger::warning("Sent " + keys + " to Vim server " + server + " of window " + window +
                            "; it did not confirm taking them, so the paste is not confirmed",
                        kLogCategory);
    }
    finish(PasteBackOutcome::posted);
}

void PasteBackPerformer::fallBackFromVimServer() {
    if (!targetStillActive()) return;
    postKeystroke();
}

bool PasteBackPerformer::preparePrimarySelection(const PasteMethod& method) {
    if (!pasteboard_.hasString()) {
        Logger::warning(method.program +
                            " pastes only text from the primary selection and the entry has none; it is "
                            "on the clipboard, not pasted",
                        kLogCategory);
        return false;
    }
    if (!pasteboard_.writeTextToPrimarySelection()) {
        Logger::warning("Failed to put the entry on the primary selection for " + method.program +
                            "; it is on the clipboard, not pasted",
                        kLogCategory);
        return false;
    }
    return true;
}

void PasteBackPerformer::finish(PasteBackOutcome outcome) {
    busy_ = false;
    timer_.cancel();
    auto completion = std::exchange(completion_, nullptr);
    if (completion) completion(outcome);
}

}  // namespace quorvane
