#include "history/ClipboardHistorySearchIndexSync.h"

#include <algorithm>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>
#include <utility>

#include "base/Logger.h"
#include "base/ReleaseFreedMemory.h"
#include "base/ThreadRule.h"
#include "preferences/SettingsAccessors.h"
#include "searchindex/SQLiteClipboardSearchIndexStoreError.h"

namespace quorvane {

namespace {

constexpr const char* kLogCategory = "ClipboardHistoryRepository";

}  // namespace

ClipboardHistorySearchIndexSync::ClipboardHistorySearchIndexSync(
    std::shared_ptr<ClipboardSearchIndexStoreProtocol> store, UserDefaults& userDefaults,
    MainQueue* retryTimers)
    : store_(std::move(store)),
      userDefaults_(userDefaults),
      ownQueue_(
          store_ && store_->writeQueue()
              ? nullptr
              : std::make_unique<SerialQueue>("Quorvane.ClipboardHistoryRepository.SearchIndexSyncQueue",
                                              SerialQueue::MainThreadWaits::refused)),
      queue_(ownQueue_ ? *ownQueue_ : *store_->writeQueue()),
      ownLongWork_(store_ && store_->longWork() ? nullptr
                                                : std::make_unique<ClipboardSearchIndexLongWork>(queue_)),
      longWork_(ownLongWork_ ? *ownLongWork_ : *store_->longWork()),
      shared_(std::make_shared<Jobs>()) {
    shared_->userDefaults = &userDefaults_;
    shared_->longWork = &longWork_;
    shared_->retryTimer->timers = retryTimers;
    // The timer fires on the main queue, where close() stops it: it never runs after this object is gone.
    shared_->retryTimer->retry = [this] { retryLostWritesIfNeeded(); };
    // Reindexing an earlier layout ends there too.
    longWork_.setWorkEndedHandler([shared = std::weak_ptr<Jobs>(shared_)] {
        if (const auto alive = shared.lock()) alive->tellFillEnded();
    });
}

ClipboardHistorySearchIndexSync::~ClipboardHistorySearchIndexSync() {
    close();
}

void ClipboardHistorySearchIndexSync::setDocumentsMendedHandler(std::function<void()> handler) {
    shared_->documentsMended = std::move(handler);
}

void ClipboardHistorySearchIndexSync::setFillEndedHandler(std::function<void()> handler) {
    std::lock_guard lock(shared_->fillEndedMutex);
    shared_->fillEnded = std::move(handler);
}

void ClipboardHistorySearchIndexSync::submit(const char* failure,
                                             std::function<void(ClipboardSearchIndexStoreProtocol&)> job) {
    retryLostWritesIfNeeded();
    queue_.async([store = store_, shared = shared_, failure, job = std::move(job)] {
        const bool wasFailing = shared->writesFailing.load();
        if (Jobs::runLogged(
                failure, [&] { job(*store); }, shared->longWork->isEnding(), &shared->writesFailing)) {
            if (wasFailing) shared->retryTimer->worked();
        } else {
            shared->lose();
        }
    });
}

void ClipboardHistorySearchIndexSync::retryLostWritesIfNeeded() {
    // A write lost to a full disk (or any failed write) is mended by the next index work, which shows the
    // disk may have room again; without this the index stays behind until the next start.
    if (!shared_->history || !shared_->writesLost.exchange(false)) return;
    // Once for a run of failures: a lock held for minutes is tried again every half minute.
    if (shared_->retryTimer->firstRetry())
        Logger::info("Retrying clipboard search index writes that failed earlier", kLogCategory);
    scheduleReconciliation();
}

void ClipboardHistorySearchIndexSync::scheduleUpsert(ClipboardSearchSourceDocument document) {
    expectNotOnIndexQueue();
    if (!store_) return;
    // The setting as it is at the write; the row itself (normalised text, pinyin) is made on the index queue,
    // so the writer only hands the entry over.
    const bool pinyin = clipboardSearchPinyinIndexEnabled(userDefaults_);
    // Moved: the document may hold a big copied text.
    submit("Failed to upsert clipboard search index document: ",
           [document = std::move(document), pinyin](ClipboardSearchIndexStoreProtocol& store) {
               store.upsert(Jobs::indexDocument(document, pinyin));
           });
}

void ClipboardHistorySearchIndexSync::scheduleDelete(const std::vector<std::string>& ids) {
    expectNotOnIndexQueue();
    if (!store_ || ids.empty()) return;
    const std::set<std::string> unique(ids.begin(), ids.end());
    submit("Failed to delete clipboard search index documents: ",
           [ids = std::vector<std::string>(unique.begin(), unique.end())](
               ClipboardSearchIndexStoreProtocol& store) { store.deleteDocuments(ids); });
}

void ClipboardHistorySearchIndexSync::holdReadsForClear() {
    if (store_) shared_->holds.holdReads(*store_, true);
}

void ClipboardHistorySearchIndexSync::scheduleClear(
    std::function<void(std::optional<std::string> failure, bool erased)> done) {
    expectNotOnIndexQueue();
    if (!store_) {
        queue_.async([done = std::move(done)] { done(std::nullopt, true); });
        return;
    }
    // A fill, reindexing or reconciliation of a large history takes minutes, and all it would write goes
    // with the clear: it stops at its next step instead of holding the clear up. Work queued after the
    // clear runs once the clear's job did.
    const int heldReads = shared_->holds.clearQueued();
    longWork_.clearQueued();
    // On the queue, so no index job of ours runs beside it; the store keeps its own merges and checkpoints
    // out of the erase.
    queue_.async([store = store_, shared = shared_, heldReads, done = std::move(done)] {
        shared->longWork->clearRan();
        shared->indexWorkBegins(*store);
        std::optional<std::string> failure;
        bool erased = true;
        // At the program's end the clear gives way (its emptying is cut short, its erasing not begun):
        // its record stays, and the next start deletes the index files and finishes it. A quit never
        // waits for the erasing of a large index.
        const auto endingProgram = [&] { return shared->longWork->isEnding(); };
        try {
            if (endingProgram()) throw ClipboardSearchIndexWorkAbandoned();
            store->rebuild({});
            if (endingProgram()) throw ClipboardSearchIndexWorkAbandoned();
            erased = store->eraseRemovedData();
            // Whatever failed before concerned entries that are gone now.
            shared->writesLost = false;
            shared->fillStopEnded(*store);
        } catch (const std::exception& error) {
            failure = endingProgram() ? "stopped for the program's end" : error.what();
            shared->writesLost = true;
        }
        if (failure && !endingProgram()) {
            Logger::error("Failed to clear clipboard search index: " + *failure, kLogCategory);
            shared->indexWorkFailed(*store);
        }
        // Emptied (or, failing that, as good as the history's own answers): reads may use it again.
        shared->releaseReads(*store, heldReads);
        shared->longWork->clearEnded();
        done(std::move(failure), erased);
    });
}

void ClipboardHistorySearchIndexSync::expectNotOnIndexQueue() const {
    QUORVANE_EXPECT_THREAD(!queue_.isCurrent(), "scheduled from outside the search-index sync queue");
}

void ClipboardHistorySearchIndexSync::scheduleEraseRetry(
    std::function<void(std::optional<bool> erased)> done) {
    queue_.async([store = store_, done = std::move(done)] {
        std::optional<bool> erased = true;
        try {
            if (store) erased = store->finishErasingRemovedData();
        } catch (const std::exception& error) {
            erased.reset();
            Logger::error(std::string("Failed to erase the cleared clipboard search index: ") + error.what(),
                          kLogCategory);
        }
        done(erased);
    });
}

void ClipboardHistorySearchIndexSync::scheduleTouch(const std::string& id, Date sortAt,
                                                    std::optional<Date> lastAccessedAt,
                                                    std::int64_t accessCount) {
    expectNotOnIndexQueue();
    if (!store_) return;
    submit("Failed to touch clipboard search index document: ",
           [=](ClipboardSearchIndexStoreProtocol& store) {
               store.updateAccess(id, sortAt, lastAccessedAt, accessCount);
           });
}

void ClipboardHistorySearchIndexSync::attachHistory(HistorySource source,
                                                    std::function<bool()> historyHasEntries) {
    QUORVANE_EXPECT_THREAD(thread_rule::onMainThreadIfMarked(), "attached on the main thread");
    shared_->history = std::make_shared<const HistorySource>(std::move(source));
    if (!store_) return;
    // Until the job below has looked, the index may be an empty one about to be filled: reads step aside.
    shared_->holds.holdReads(*store_);
    store_->setRecoveryHandler([this] {
        // Called on the store's queue: only queue the work, behind whatever was queued before the damage
        // showed.
        if (!shared_->fillPending.load()) {
            scheduleFill("Failed to rebuild clipboard search index after recovery: ",
                         "Rebuilt clipboard search index after recovery");
        }
    });
    // Asked on the index queue, not here: the store's queue may be busy for long (reindexing an earlier
    // layout, a merge), and the start never waits for it.
    queue_.async([store = store_, shared = shared_, historyHasEntries = std::move(historyHasEntries)] {
        // The history is read only for an empty index, which an ordinary start does not have.
        bool fill = false;
        const auto& longWork = *shared->longWork;
        Jobs::runLogged(
            "Failed to bootstrap clipboard search index: ",
            [&] {
                fill = !longWork.isEnding() && !longWork.clearIsPending() && store->isEmpty() &&
                       historyHasEntries();
            },
            longWork.isEnding());
        const auto release = [store, shared](const auto&, std::exception_ptr) {
            shared->releaseReads(*store, 1);
        };
        if (!fill) {
            release(std::nullopt, nullptr);
            return;
        }
        // Begun here, before the work queued after this job; a fill that a replaced file queued meanwhile
        // then finds it has nothing left to do. Its later steps queue behind the copies made meanwhile.
        Jobs::addFill(store, shared, false,
                      "Failed to bootstrap clipboard search index: ", "Bootstrapped clipboard search index",
                      release, nullptr, false, true);
    });
}

void ClipboardHistorySearchIndexSync::scheduleFill(const char* failure, const char* done) {
    shared_->holds.holdReads(*store_);
    shared_->fillPending = true;
    Jobs::addFill(
        store_, shared_, true, failure, done,
        [store = store_, shared = shared_](const auto&, std::exception_ptr) {
            shared->releaseReads(*store, 1);
        },
        nullptr);
}

void ClipboardHistorySearchIndexSync::scheduleRebuild(
    ClipboardHistoryRepositoryProtocol::SearchIndexConvert convert,
    std::function<void(ClipboardHistoryRepositoryProtocol::SearchIndexRebuild)> done) {
    expectNotOnIndexQueue();
    const std::lock_guard lock(closeMutex_);
    if (!store_ || !shared_->history) {
        done(ClipboardHistoryRepositoryProtocol::SearchIndexRebuild::ofUnreadHistory());
        return;
    }
    shared_->holds.holdReads(*store_);
    using Rebuild = ClipboardHistoryRepositoryProtocol::SearchIndexRebuild;
    auto answer = std::make_shared<std::function<void(Rebuild)>>(std::move(done));
    auto indexed = std::make_shared<std::int64_t>(0);
    // Read before anything is written: a history that cannot be read must not empty the index.
    auto mayBegin = [store = store_, shared = shared_, answer] {
        try {
            shared->history->recordIDsAfter(std::nullopt, 1);
            return true;
        } catch (const std::exception& error) {
            Logger::error(std::string("Failed to fetch clipboard search source documents: ") + error.what(),
                          kLogCategory);
            shared->releaseReads(*store, 1);
            (*answer)(Rebuild::ofUnreadHistory());
            return false;
        }
    };
    Jobs::addFill(
        store_, shared_, false, "Failed to rebuild clipboard search index: ", nullptr,
        [store = store_, shared = shared_, indexed, answer](const auto& stats, std::exception_ptr error) {
            shared->releaseReads(*store, 1);
            // Stopped, or not begun: a clear came meanwhile, or the program's end.
            if (!stats && (!error || Jobs::abandoned(error))) {
                error = std::make_exception_ptr(
                    std::runtime_error(shared->longWork->isEnding() ? "stopped for the program's end"
                                                                    : "the history was cleared meanwhile"));
            }
            (*answer)({stats, *indexed, false, error});
        },
        [convert = std::move(convert), indexed](const ClipboardSearchSourceDocument& source) {
            ++*indexed;
            return convert(source);
        },
        false, false, std::move(mayBegin));
}

void ClipboardHistorySearchIndexSync::scheduleReconciliation() {
    expectNotOnIndexQueue();
    if (!store_ || !shared_->history) return;
    retryLostWritesIfNeeded();
    Jobs::addReconciliation(store_, shared_);
}

void ClipboardHistorySearchIndexSync::drain() {
    // Closed: the queue and its long work were the index store's, which may be gone with it.
    if (!store_ && !ownQueue_) return;
    // Each step queues the next behind the jobs queued meanwhile, this wait among them; the merging the
    // jobs' writes left is long work too.
    longWork_.waitUntilIdle();
}

void ClipboardHistorySearchIndexSync::stopLongWork() {
    // A fill, reindexing or reconciliation of a large history takes minutes: it stops here and starts over
    // at the next start, instead of holding up the program's end. The writes of copies queued behind it
    // still run.
    longWork_.stopForEnd();
}

bool ClipboardHistorySearchIndexSync::closeUnlessClearing() {
    if (!longWork_.clearIsUnfinished()) {
        close();
        return true;
    }
    // Its emptying stops at its next step where it has one, and its erasing is not begun.
    stopLongWork();
    return false;
}

void ClipboardHistorySearchIndexSync::close() {
    shared_->retryTimer->stop();
    const std::lock_guard lock(closeMutex_);
    // Closed before: the queue was the index store's, which may be gone with it.
    if (!store_ && !ownQueue_) return;
    stopLongWork();
    if (store_) {
        // Unhooked first, so a late recovery report cannot queue work that reads a closing history.
        store_->setRecoveryHandler(nullptr);
    }
    longWork_.waitUntilIdle();
    queue_.drain();
    longWork_.setWorkEndedHandler(nullptr);
    store_.reset();
}

}  // namespace quorvane
