#pragma once

// Whether saving the history works, as the log and the user hear it. A full disk fails every copy alike, so a
// run of failed saves is one ERROR line, and one INFO line says when saving works again; each change of the
// failure the user is shown posts didChangeNotification. Main thread only.

#include <cstdint>
#include <exception>
#include <optional>
#include <string>

#include "history/ClipboardHistorySaveFailure.h"
#include "platform/NotificationCenter.h"

namespace quorvane {

class ClipboardHistorySaveState {
public:
    // The notification center must outlive it.
    explicit ClipboardHistorySaveState(NotificationCenter& notificationCenter);
    ClipboardHistorySaveState(const ClipboardHistorySaveState&) = delete;
    ClipboardHistorySaveState& operator=(const ClipboardHistorySaveState&) = delete;

    static constexpr const char* didChangeNotification = "Quorvane.ClipboardHistorySaveStateDidChange";

    // Why the last save failed, while saves fail; nothing once one works again.
    const std::optional<ClipboardHistorySaveFailure>& failure() const { return failure_; }

    void saveFailed(const std::exception& error);
    void saveWorked();

private:
    NotificationCenter& notificationCenter_;
    // Saves failed in a row: only the first is logged as an ERROR.
    std::uint64_t failedSaves_ = 0;
    std::optional<ClipboardHistorySaveFailure> failure_;
};

}  // namespace quorvane
