/*
 * Tracks a run of failed history saves: saveFailed logs the first failure of the run and posts
 * didChangeNotification whenever the failure shown changes, and saveWorked logs the recovery,
 * resets the count and posts once the failure clears.
 */
#include "history/ClipboardHistorySaveState.h"

#include "base/Logger.h"

namespace quorvane {

namespace {

constexpr const char* kLogCategory = "ClipboardHistoryRepository";

}  // namespace

ClipboardHistorySaveState::ClipboardHistorySaveState(NotificationCenter& notificationCenter)
    : notificationCenter_(notificationCenter) {}

void ClipboardHistorySaveState::saveFailed(const std::exception& error) {
    // The count is tested before it is incremented, so only the first failure since the last
    // working save logs an ERROR.
    if (failedSaves_++ == 0) {
        Logger::error(std::string("Failed to save clipboard history context: ") + error.what() +
                          " (further failures are not logged until saving works again)",
                      kLogCategory);
    }
    // Failures compare by message and result code, so a repeat of the same error posts nothing.
    if (auto failure = ClipboardHistorySaveFailure::of(error); failure_ != failure) {
        failure_ = std::move(failure);
        notificationCenter_.post(didChangeNotification);
    }
}

void ClipboardHistorySaveState::saveWorked() {
    if (failedSaves_ > 0) {
        Logger::info(
            "Saving clipboard history works again after " + std::to_string(failedSaves_) + " failed saves",
            kLogCategory);
        failedSaves_ = 0;
    }
    if (failure_) {
        failure_.reset();
        notificationCenter_.post(didChangeNotification);
    }
}

}  // namespace quorvane
