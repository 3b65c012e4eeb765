#include "history/ClipboardHistoryClear.h"

#include <exception>

#include "base/Logger.h"
#include "base/ThreadRule.h"
#include "history/ClipboardHistoryClearRecord.h"
#include "history/ClipboardHistoryRepositoryProtocol.h"
#include "history/PendingChangesGuard.h"

namespace quorvane {

namespace {

constexpr const char* kLogCategory = "ClipboardHistoryRepository";

void removeRecord(const std::filesystem::path& folder) {
    try {
        ClipboardHistoryClearRecord::end(folder);
    } catch (const std::exception& error) {
        // Harmless: the next start finds nothing more to clear than what was saved before this moment.
        Logger::warning(std::string("Failed to remove the record of a finished clear: ") + error.what(),
                        kLogCategory);
    }
}

}  // namespace

ClipboardHistoryClear::ClipboardHistoryClear(ClipboardHistorySearchIndexSync& indexSync,
                                             SerialQueue& readQueue, MainQueue& mainQueue,
                                             NotificationCenter& notificationCenter, const Clock& clock)
    : indexSync_(indexSync),
      readQueue_(readQueue),
      mainQueue_(mainQueue),
      notificationCenter_(notificationCenter),
      clock_(clock) {}

ClipboardHistoryClear::~ClipboardHistoryClear() = default;

std::optional<std::string> ClipboardHistoryClear::run(const std::shared_ptr<ClipboardHistoryStore>& store) {
    QUORVANE_EXPECT_ON(mainQueue_);
    const std::filesystem::path folder = store->file().parent_path();
    // Recorded first: a clear cut short by the program's end is finished at the next start.
    try {
        ClipboardHistoryClearRecord::begin(folder, clock_.now());
    } catch (const std::exception& error) {
        return std::string("the clear could not be recorded in the storage folder: ") + error.what();
    }
    std::optional<std::string> saveFailure;
    store->writeAndWait([&](ClipboardHistoryStoreContext& context) {
        PendingChangesGuard guard(context);
        context.deleteAllIndexes();
        context.deleteAllContents();
        // The deletions run when the context is saved, so a failed save is a failed clear, and nothing of
        // it is left to finish.
        try {
            context.save();
        } catch (const std::exception& error) {
            saveFailure = error.what();
        }
    });
    if (saveFailure) {
        // An earlier clear still being finished keeps its record.
        std::error_code ignored;
        if (!finishing_) std::filesystem::remove(folder / ClipboardHistoryClearRecord::fileName, ignored);
        return saveFailure;
    }
    postChange();
    // A new clear supersedes one being finished: it erases all over again.
    ++generation_;
    finishing_.reset();
    retry_.cancel();
    // Cleared means unreadable: the removed texts must not linger in the index, in freed pages or in a log.
    std::optional<std::string> failure;
    bool indexErased = true;
    if (auto indexFailure = indexSync_.clearNow(indexErased))
        failure = "the search index was not cleared: " + *indexFailure;
    // Reads that started before the clear may still hold the log; the erase waits for them.
    readQueue_.drain();
    bool historyErased = true;
    try {
        // The store's own checkpoint would make the log's truncation fail: none runs beside it.
        store->writeAndWait([&](ClipboardHistoryStoreContext& context) {
            store->withoutCheckpoints([&] { historyErased = context.eraseRemovedData(); });
        });
    } catch (const std::exception& error) {
        const std::string cause =
            std::string("the cleared entries were not erased from the history file: ") + error.what();
        failure = failure ? *failure + "; " + cause : cause;
    }
    if (failure) return failure;
    if (!historyErased || !indexErased) {
        // Another program reads the files (a backup, a sqlite3 shell): the entries are gone, and what its
        // snapshot still shows is erased as soon as it lets go, without the main thread waiting for it.
        finishing_ = Finishing{store, folder};
        finishLater(!historyErased, !indexErased);
        return std::nullopt;
    }
    removeRecord(folder);
    return std::nullopt;
}

void ClipboardHistoryClear::storeClosed() {
    finishing_.reset();
    retry_.cancel();
}

void ClipboardHistoryClear::finishLater(bool historyHeld, bool indexHeld) {
    Logger::warning(std::string("Another program is reading the clipboard ") +
                        (historyHeld && indexHeld ? "history and its search index"
                         : historyHeld            ? "history"
                                                  : "search index") +
                        "; the cleared entries are erased from the files as soon as it stops",
                    kLogCategory);
    finishing_->historyHeld = historyHeld;
    finishing_->indexHeld = indexHeld;
    scheduleRetry();
}

void ClipboardHistoryClear::scheduleRetry() {
    retry_ = mainQueue_.postAfter(retryIntervalSeconds, [this, alive = std::weak_ptr<int>(alive_)] {
        if (!alive.expired()) retryErase();
    });
}

void ClipboardHistoryClear::retryErase() {
    if (!finishing_) return;
    const auto store = finishing_->store.lock();
    if (!store) {
        // Closed for a move or the program's end: the record stays, and the next open finishes the clear.
        finishing_.reset();
        return;
    }
    // Answered on the worker that tried; heard on the main thread.
    const auto answer = [this](bool history) {
        return [this, history, generation = generation_, alive = std::weak_ptr<int>(alive_),
                &mainQueue = mainQueue_](std::optional<bool> erased) {
            mainQueue.post([this, history, generation, alive, erased] {
                if (!alive.expired()) eraseAnswered(generation, history, erased);
            });
        };
    };
    finishing_->answersAwaited = (finishing_->historyHeld ? 1 : 0) + (finishing_->indexHeld ? 1 : 0);
    if (finishing_->historyHeld) store->finishErasingRemovedData(answer(true));
    if (finishing_->indexHeld) indexSync_.scheduleEraseRetry(answer(false));
}

void ClipboardHistoryClear::eraseAnswered(std::uint64_t generation, bool history,
                                          std::optional<bool> erased) {
    if (!finishing_ || generation != generation_) return;
    if (!erased) finishing_->failed = true;
    if (erased.value_or(false)) (history ? finishing_->historyHeld : finishing_->indexHeld) = false;
    if (--finishing_->answersAwaited > 0) return;
    if (finishing_->failed) {
        // Logged where it failed; the record stays, so the next start finishes the clear.
        finishing_.reset();
        postChange();
        return;
    }
    if (finishing_->historyHeld || finishing_->indexHeld) return scheduleRetry();
    removeRecord(finishing_->folder);
    finishing_.reset();
    Logger::info("Finished Clear All History: no cleared entry is left in any file", kLogCategory);
    // The storage page says the clear is over.
    postChange();
}

void ClipboardHistoryClear::postChange() {
    notificationCenter_.post(clipboardHistoryDidChange);
}

}  // namespace quorvane
