#pragma once

// Clear All History over the history store and the search index. Recorded in the storage folder before it
// starts (see ClipboardHistoryClearRecord). The clear is shown at once: from its start every reader leaves
// out the entries created up to it (the horizon) and the index's reads step aside, while the store's writer
// deletes them a step at a time, so a copy's save comes between two steps and a copy made meanwhile is kept.
// The index is emptied on its own queue. Once both are done the files and their logs are rewritten without
// what was cleared. A reader in another program that holds a log is not waited for: what it holds is erased
// in the background, tried again every retryIntervalSeconds, once it lets go. Main thread only, but for the
// steps, which run on the store's write queue.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "history/ClipboardHistoryClearFinishing.h"
#include "history/ClipboardHistoryClearHorizon.h"
#include "history/ClipboardHistorySearchIndexSync.h"
#include "history/store/ClipboardHistoryStore.h"
#include "platform/Clock.h"
#include "platform/MainQueue.h"
#include "platform/NotificationCenter.h"

namespace quorvane {

class ClipboardHistoryClear {
public:
    // Saves the pending changes of the write context the way every write of the history does (waiting out
    // a lock held elsewhere); false when they were not saved, which it has logged.
    using Save = std::function<bool(ClipboardHistoryStoreContext&)>;

    // All must outlive it.
    ClipboardHistoryClear(ClipboardHistorySearchIndexSync& indexSync, MainQueue& mainQueue,
                          NotificationCenter& notificationCenter, const Clock& clock,
                          ClipboardHistoryClearHorizon& horizon, Save save);
    ~ClipboardHistoryClear();
    ClipboardHistoryClear(const ClipboardHistoryClear&) = delete;
    ClipboardHistoryClear& operator=(const ClipboardHistoryClear&) = delete;

    static constexpr double retryIntervalSeconds = 1.0;
    // Entries deleted per step of the writer: a copy waits for one step at most.
    static constexpr std::size_t entriesPerStep = 500;

    // Begins clearing `store` and the index and returns why it could not begin; nothing once it has. What
    // fails later is logged, and the record stays for the next start to finish.
    std::optional<std::string> run(const std::shared_ptr<ClipboardHistoryStore>& store);
    // A clear cut short (its record lies in the store's folder) is finished as run() does, behind the start:
    // from now on the entries created up to the record's time are gone for every reader, and the writer
    // deletes them a step at a time (a record that cannot be read clears what was saved before now, and is
    // written anew with that time). Call on a store just opened, before anything else is queued on it or on
    // the index queue: the index's clear then runs before its fill. Returns whether there was a clear.
    bool resumePending(const std::shared_ptr<ClipboardHistoryStore>& store);
    ClipboardHistoryClearFinishing finishing() const;
    bool isFinishing() const { return finishing() != ClipboardHistoryClearFinishing::none; }
    // The store is closed, for a move or the program's end: its record stays, and the next open finishes
    // the clear.
    void storeClosed();

private:
    // Begins erasing what was saved up to `clearedUpTo`; the index is cleared behind the writes queued
    // before (`behindQueuedWrites`) or at once.
    void start(const std::shared_ptr<ClipboardHistoryStore>& store, Date clearedUpTo,
               bool behindQueuedWrites);
    // On the write queue: deletes the next step's entries and queues the step after it, or the erase.
    void deleteStep(std::uint64_t generation, ClipboardHistoryStore& store, Date clearedUpTo);
    void eraseStep(std::uint64_t generation, ClipboardHistoryStore& store);
    // On the main queue: a part (the history or the index) is done.
    void historyAnswered(std::uint64_t generation, std::optional<std::string> failure, bool erased);
    void indexAnswered(std::uint64_t generation, std::optional<std::string> failure, bool erased);
    void partAnswered();
    void onMain(std::function<void()> job);
    void finishLater();
    void scheduleRetry();
    void retryErase();
    void eraseAnswered(std::uint64_t generation, bool history, std::optional<bool> erased);
    void finished();
    void postChange();

    ClipboardHistorySearchIndexSync& indexSync_;
    MainQueue& mainQueue_;
    NotificationCenter& notificationCenter_;
    const Clock& clock_;
    ClipboardHistoryClearHorizon& horizon_;
    Save save_;
    struct Finishing {
        std::weak_ptr<ClipboardHistoryStore> store;
        std::filesystem::path folder;
        ClipboardHistoryClearFinishing state = ClipboardHistoryClearFinishing::erasing;
        // Of the erasing: which parts answered, and what failed.
        bool historyDone = false;
        bool indexDone = false;
        std::optional<std::string> failure;
        // Of the wait for a reader.
        bool historyHeld = false;
        bool indexHeld = false;
        int answersAwaited = 0;
        bool failed = false;
    };
    std::optional<Finishing> finishing_;
    // Each clear takes the next number; answers for an earlier one are dropped. Read by the steps.
    std::atomic<std::uint64_t> generation_{0};
    Timer retry_;
    // Late answers hold it weakly and do nothing once the clear is gone.
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace quorvane
