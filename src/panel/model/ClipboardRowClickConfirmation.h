#pragma once

// When a click on a result row confirms its entry. Confirming hides the panel, so confirming on the first
// click of a double click let the second one fall through to whatever window lay beneath: that window was
// raised and took the focus the paste needed. A click therefore confirms only once no double click can
// follow it; a double click confirms at once, and once. Main thread only; the pending click holds this
// weakly.

#include <functional>
#include <memory>

#include "model/ClipboardHistoryIndexSnapshot.h"
#include "platform/MainQueue.h"

namespace quorvane {

class ClipboardRowClickConfirmation {
public:
    using Confirm = std::function<void(const ClipboardHistoryIndexSnapshot& entry)>;

    // `mainQueue` must outlive this object.
    ClipboardRowClickConfirmation(MainQueue& mainQueue, Confirm confirm);
    ClipboardRowClickConfirmation(const ClipboardRowClickConfirmation&) = delete;
    ClipboardRowClickConfirmation& operator=(const ClipboardRowClickConfirmation&) = delete;

    // A click on `entry`'s row: confirms it `doubleClickInterval` seconds (the desktop's double-click time)
    // from now unless a double click comes first. Replaces a click still waiting.
    void clicked(const ClipboardHistoryIndexSnapshot& entry, double doubleClickInterval);
    // The second click of a double click on `entry`'s row: confirms it now, instead of the waiting click.
    void doubleClicked(const ClipboardHistoryIndexSnapshot& entry);
    // Forgets a waiting click (the panel hides).
    void cancel() { pending_.cancel(); }
    bool isPending() const { return pending_.isArmed(); }

private:
    MainQueue& mainQueue_;
    Confirm confirm_;
    Timer pending_;
    std::shared_ptr<char> lifetime_ = std::make_shared<char>();
};

}  // namespace quorvane
