#include "history/ClipboardHistoryClear.h"

#include <fmt/format.h>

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

ClipboardHistoryClear::ClipboardHistoryClear(ClipboardHistorySearchIndexSync& indexSync, MainQueue& mainQueue,
                                             NotificationCenter& notificationCenter, const Clock& clock,
                                             ClipboardHistoryClearHorizon& horizon, Save save)
    : indexSync_(indexSync),
      mainQueue_(mainQueue),
      notificationCenter_(notificationCenter),
      clock_(clock),
      horizon_(horizon),
      save_(std::move(save)) {}

ClipboardHistoryClear::~ClipboardHistoryClear() = default;

ClipboardHistoryClearFinishing ClipboardHistoryClear::finishing() const {
    return finishing_ ? finishing_->state : ClipboardHistoryClearFinishing::none;
}

std::optional<std::string> ClipboardHistoryClear::run(const std::shared_ptr<ClipboardHistoryStore>& store) {
    QUORVANE_EXPECT_ON(mainQueue_);
    const Date clearedUpTo = clock_.now();
    // Recorded first: a clear cut short by the program's end is finished at the next start.
    try {
        ClipboardHistoryClearRecord::begin(store->file().parent_path(), clearedUpTo);
    } catch (const std::exception& error) {
        return std::string("the clear could not be recorded in the storage folder: ") + error.what();
    }
    start(store, clearedUpTo, true);
    postChange();
    return std::nullopt;
}

bool ClipboardHistoryClear::resumePending(const std::shared_ptr<ClipboardHistoryStore>& store) {
    QUORVANE_EXPECT_ON(mainQueue_);
    const std::filesystem::path folder = store->file().parent_path();
    if (!ClipboardHistoryClearRecord::isPending(folder)) return false;
    std::optional<Date> clearedUpTo = ClipboardHistoryClearRecord::clearTime(folder);
    if (clearedUpTo) {
        Logger::warning(fmt::format("Finishing a Clear All History that did not end: removing the entries "
                                    "saved up to {}",
                                    clearedUpTo->timeIntervalSince1970),
                        kLogCategory);
    } else {
        // Everything saved before this start; recorded, so that a stop now does not take later copies too.
        clearedUpTo = clock_.now();
        Logger::warning(
            "Finishing a Clear All History that did not end: its record is unreadable, so every entry saved "
            "before this start is removed",
            kLogCategory);
        try {
            ClipboardHistoryClearRecord::begin(folder, *clearedUpTo);
        } catch (const std::exception& error) {
            Logger::warning(std::string("Failed to record the clear anew: ") + error.what(), kLogCategory);
        }
    }
    start(store, *clearedUpTo, false);
    return true;
}

void ClipboardHistoryClear::start(const std::shared_ptr<ClipboardHistoryStore>& store, Date clearedUpTo,
                                  bool behindQueuedWrites) {
    // A new clear supersedes one being finished: it erases all over again.
    const std::uint64_t generation = ++generation_;
    retry_.cancel();
    finishing_ = Finishing{};
    finishing_->store = store;
    finishing_->folder = store->file().parent_path();
    // Gone for every reader from now on; the writer catches up behind.
    horizon_.set(clearedUpTo);
    indexSync_.holdReadsForClear();
    const auto clearIndex = [this, generation] {
        indexSync_.scheduleClear([this, generation, alive = std::weak_ptr<int>(alive_)](
                                     std::optional<std::string> failure, bool erased) {
            mainQueue_.post([this, generation, alive, failure = std::move(failure), erased] {
                if (!alive.expired()) indexAnswered(generation, failure, erased);
            });
        });
    };
    if (!behindQueuedWrites) clearIndex();
    store->writeLongWorkStep([this, generation, &store = *store, clearedUpTo, behindQueuedWrites,
                              clearIndex](ClipboardHistoryStoreContext&) {
        // From the writer: the index rows of the writes queued before the clear are queued before its job.
        if (behindQueuedWrites) clearIndex();
        deleteStep(generation, store, clearedUpTo);
    });
}

void ClipboardHistoryClear::onMain(std::function<void()> job) {
    mainQueue_.post([alive = std::weak_ptr<int>(alive_), job = std::move(job)] {
        if (!alive.expired()) job();
    });
}

void ClipboardHistoryClear::deleteStep(std::uint64_t generation, ClipboardHistoryStore& store,
                                       Date clearedUpTo) {
    // A later clear took over; it deletes these too.
    if (generation != generation_) return;
    auto& context = store.writeContext();
    std::optional<std::string> failure;
    bool more = false;
    try {
        const std::vector<std::string> ids = context.fetchIDsCreatedUpTo(clearedUpTo, entriesPerStep);
        if (!ids.empty()) {
            PendingChangesGuard guard(context);
            for (const auto& id : ids) {
                context.deleteIndex(id);
                context.deleteContent(id);
            }
            if (!save_(context)) failure = "the cleared entries could not be deleted from the history file";
            more = true;
        } else {
            // Contents whose entry is gone (none is saved without one): the last of what was cleared.
            context.execute(
                "DELETE FROM ClipboardHistoryContent WHERE id NOT IN (SELECT id FROM "
                "ClipboardHistoryIndex);");
        }
    } catch (const std::exception& error) {
        failure =
            std::string("the cleared entries could not be deleted from the history file: ") + error.what();
    }
    if (failure) {
        onMain([this, generation, failure] { historyAnswered(generation, failure, false); });
        return;
    }
    if (more) {
        store.writeLongWorkStep([this, generation, &store, clearedUpTo](ClipboardHistoryStoreContext&) {
            deleteStep(generation, store, clearedUpTo);
        });
        return;
    }
    store.writeLongWorkStep(
        [this, generation, &store](ClipboardHistoryStoreContext&) { eraseStep(generation, store); });
}

void ClipboardHistoryClear::eraseStep(std::uint64_t generation, ClipboardHistoryStore& store) {
    if (generation != generation_) return;
    auto& context = store.writeContext();
    std::optional<std::string> failure;
    bool erased = true;
    try {
        // The store's own checkpoint would make the log's truncation fail: none runs beside it.
        store.withoutCheckpoints([&] { erased = context.eraseRemovedData(); });
    } catch (const std::exception& error) {
        failure = std::string("the cleared entries were not erased from the history file: ") + error.what();
    }
    onMain([this, generation, failure, erased] { historyAnswered(generation, failure, erased); });
}

void ClipboardHistoryClear::historyAnswered(std::uint64_t generation, std::optional<std::string> failure,
                                            bool erased) {
    if (!finishing_ || generation != generation_) return;
    finishing_->historyDone = true;
    finishing_->historyHeld = !failure && !erased;
    if (failure) finishing_->failure = failure;
    partAnswered();
}

void ClipboardHistoryClear::indexAnswered(std::uint64_t generation, std::optional<std::string> failure,
                                          bool erased) {
    if (!finishing_ || generation != generation_) return;
    finishing_->indexDone = true;
    finishing_->indexHeld = !failure && !erased;
    if (failure) {
        const std::string cause = "the search index was not cleared: " + *failure;
        finishing_->failure = finishing_->failure ? *finishing_->failure + "; " + cause : cause;
    }
    partAnswered();
}

void ClipboardHistoryClear::partAnswered() {
    if (!finishing_->historyDone || !finishing_->indexDone) return;
    if (finishing_->failure) {
        // The record stays, so the next start (or the next clear) finishes it. What was not deleted shows
        // again rather than hiding behind a clear that did not happen.
        Logger::error("Failed to clear clipboard history: " + *finishing_->failure, kLogCategory);
        horizon_.reset();
        finishing_.reset();
        postChange();
        return;
    }
    if (finishing_->historyHeld || finishing_->indexHeld) return finishLater();
    finished();
}

void ClipboardHistoryClear::finished() {
    removeRecord(finishing_->folder);
    finishing_.reset();
    horizon_.reset();
    Logger::info("Finished Clear All History: no cleared entry is left in any file", kLogCategory);
    // The storage page says the clear is over.
    postChange();
}

void ClipboardHistoryClear::storeClosed() {
    ++generation_;
    finishing_.reset();
    horizon_.reset();
    retry_.cancel();
}

void ClipboardHistoryClear::finishLater() {
    const bool historyHeld = finishing_->historyHeld;
    const bool indexHeld = finishing_->indexHeld;
    Logger::warning(std::string("Another program is reading the clipboard ") +
                        (historyHeld && indexHeld ? "history and its search index"
                         : historyHeld            ? "history"
                                                  : "search index") +
                        "; the cleared entries are erased from the files as soon as it stops",
                    kLogCategory);
    finishing_->state = ClipboardHistoryClearFinishing::waitingForReader;
    // Every cleared entry is deleted; only their traces in the files wait.
    horizon_.reset();
    postChange();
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
        return [this, history, generation = generation_.load(), alive = std::weak_ptr<int>(alive_),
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
    finished();
}

void ClipboardHistoryClear::postChange() {
    notificationCenter_.post(clipboardHistoryDidChange);
}

}  // namespace quorvane
