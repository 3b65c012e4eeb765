#pragma once

// When a click on a result row confirms its entry. Confirming hides the panel, so a click that came after
// the confirming one fell through to whatever window lay beneath: that window was raised and took the focus
// the paste needed (the first click of a double click, or the third of a triple click). A row therefore
// confirms once the clicks on it have ended, the desktop's double-click time after the last of them: a
// single, double or triple click confirms once, and every click of it lands on the panel. Main thread only;
// the pending click holds this weakly.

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

    // A click on `entry`'s row, the second of a double click included: confirms it `doubleClickInterval`
    // seconds (the desktop's double-click time) from now unless another click comes first. Replaces a click
    // still waiting.
    void clicked(const ClipboardHistoryIndexSnapshot& entry, double doubleClickInterval);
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
