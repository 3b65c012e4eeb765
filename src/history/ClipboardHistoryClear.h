#pragma once

// Clear All History over the history store and the search index. Recorded in the storage folder before it
// starts (see ClipboardHistoryClearRecord); waits until the index is empty and both files and their logs hold
// nothing cleared. A reader in another program that holds a log is not waited for: the clear counts as done,
// and the erase is finished in the background (isFinishing()), tried again every retryIntervalSeconds off
// the main thread, once the reader lets go. Main thread only.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "base/SerialQueue.h"
#include "history/ClipboardHistorySearchIndexSync.h"
#include "history/store/ClipboardHistoryStore.h"
#include "platform/Clock.h"
#include "platform/MainQueue.h"
#include "platform/NotificationCenter.h"

namespace quorvane {

class ClipboardHistoryClear {
public:
    // `readQueue` runs the reads of the history, which may hold its log; all must outlive it.
    ClipboardHistoryClear(ClipboardHistorySearchIndexSync& indexSync, SerialQueue& readQueue,
                          MainQueue& mainQueue, NotificationCenter& notificationCenter, const Clock& clock);
    ~ClipboardHistoryClear();
    ClipboardHistoryClear(const ClipboardHistoryClear&) = delete;
    ClipboardHistoryClear& operator=(const ClipboardHistoryClear&) = delete;

    static constexpr double retryIntervalSeconds = 1.0;

    // Clears `store` and the index; why it failed, nothing when it worked.
    std::optional<std::string> run(const std::shared_ptr<ClipboardHistoryStore>& store);
    bool isFinishing() const { return finishing_.has_value(); }
    // The store is closed, for a move or the program's end: its record stays, and the next open finishes
    // the clear.
    void storeClosed();

private:
    void finishLater(bool historyHeld, bool indexHeld);
    void scheduleRetry();
    void retryErase();
    void eraseAnswered(std::uint64_t generation, bool history, std::optional<bool> erased);
    void postChange();

    ClipboardHistorySearchIndexSync& indexSync_;
    SerialQueue& readQueue_;
    MainQueue& mainQueue_;
    NotificationCenter& notificationCenter_;
    const Clock& clock_;
    // A clear whose erase waits for readers elsewhere.
    struct Finishing {
        std::weak_ptr<ClipboardHistoryStore> store;
        std::filesystem::path folder;
        bool historyHeld = false;
        bool indexHeld = false;
        int answersAwaited = 0;
        bool failed = false;
    };
    std::optional<Finishing> finishing_;
    // Each clear takes the next number; answers for an earlier one are dropped.
    std::uint64_t generation_ = 0;
    Timer retry_;
    // Late answers hold it weakly and do nothing once the clear is gone.
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace quorvane
