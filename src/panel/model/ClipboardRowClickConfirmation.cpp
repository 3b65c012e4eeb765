/*
 * Puts off a row's confirmation on the main queue: each click re-arms one timer, and when it fires
 * the callback checks this object still exists, disarms the timer and passes the clicked entry to
 * the confirm callback.
 */
#include "panel/model/ClipboardRowClickConfirmation.h"

#include <utility>

namespace quorvane {

ClipboardRowClickConfirmation::ClipboardRowClickConfirmation(MainQueue& mainQueue, Confirm confirm)
    : mainQueue_(mainQueue), confirm_(std::move(confirm)) {}

void ClipboardRowClickConfirmation::clicked(const ClipboardHistoryIndexSnapshot& entry,
                                            double doubleClickInterval) {
    std::weak_ptr<char> alive = lifetime_;
    pending_ = mainQueue_.postAfter(doubleClickInterval, [this, alive, entry] {
        if (alive.expired()) return;
        // Disarmed before confirming, so isPending() reads false while the confirm callback runs.
        pending_.cancel();
        confirm_(entry);
    });
}

}  // namespace quorvane
