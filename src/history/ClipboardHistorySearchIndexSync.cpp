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

// Logs why long work or a write stopped. With `failing`, failures after the first are not logged until a
// write works again, which one line says: a full disk fails every write alike. `ending` tells a stop for
// the program's end from one for a clear.
void logFailure(const char* failure, const std::exception_ptr& error, bool ending,
                std::atomic<bool>* failing = nullptr) {
    try {
        std::rethrow_exception(error);
    } catch (const ClipboardSearchIndexWorkAbandoned&) {
        if (!ending) {
            Logger::info("Clipboard search index work stopped: the history was cleared", kLogCategory);
        } else {
            Logger::info(
                "Clipboard search index work stopped for the program's end; the next start takes it up "
                "again",
                kLogCategory);
        }
    } catch (const std::exception& thrown) {
        if (!failing || !failing->exchange(true)) {
            Logger::error(std::string(failure) + thrown.what() +
                              (failing ? " (further failures are not logged until writing works again)" : ""),
                          kLogCategory);
        }
    }
}

void noteWorked(std::atomic<bool>* failing) {
    if (failing && failing->exchange(false))
        Logger::info("Writing the clipboard search index works again", kLogCategory);
}

// Returns whether `body` succeeded; logs as logFailure() does.
bool runLogged(const char* failure, const std::function<void()>& body, bool ending,
               std::atomic<bool>* failing = nullptr) {
    try {
        body();
    } catch (const std::exception&) {
        logFailure(failure, std::current_exception(), ending, failing);
        return false;
    }
    noteWorked(failing);
    return true;
}

bool abandoned(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const ClipboardSearchIndexWorkAbandoned&) {
        return true;
    } catch (...) {
        return false;
    }
}

}  // namespace

// Held reads, counted under one lock: a hold taken while the last one goes is never lost between the count
// and the flag it sets.
struct ClipboardHistorySearchIndexSync::Holds {
    std::mutex mutex;
    int reads = 0;
    // Taken by holdReadsForClear() and not yet handed to a clear's job.
    int readsForClear = 0;

    void holdReads(ClipboardSearchIndexStoreProtocol& store, bool forClear = false) {
        std::lock_guard lock(mutex);
        if (forClear) ++readsForClear;
        if (reads++ == 0) store.setBeingFilled(true);
    }
    // True when reads may use the index again.
    bool releaseReads(ClipboardSearchIndexStoreProtocol& store, int count) {
        std::lock_guard lock(mutex);
        if (count <= 0) return false;
        reads -= count;
        if (reads != 0) return false;
        store.setBeingFilled(false);
        return true;
    }
    // Returns the holds the clear's job lets go of.
    int clearQueued() {
        std::lock_guard lock(mutex);
        return std::exchange(readsForClear, 0);
    }
};

// Reconciles after failed writes, on the main queue, a while after the failure instead of at the next write:
// an entry whose write failed while another program held the index's lock would otherwise stay out of
// search until the next copy or start. Waits twice as long after each failed try, up to a bound.
struct ClipboardHistorySearchIndexSync::RetryTimer {
    std::mutex mutex;
    MainQueue* timers = nullptr;
    // Runs on the main queue once the timer fires, unless stop() came first.
    std::function<void()> retry;
    Timer timer;
    double delay = kFirstRetrySeconds;
    // Whether the retries since writes last worked were logged.
    bool announced = false;
    bool stopped = false;

    // From any thread: arms the timer unless it is armed already.
    void arm(const std::shared_ptr<RetryTimer>& self) {
        std::lock_guard lock(mutex);
        if (!timers || stopped || timer.isArmed()) return;
        timer = timers->postAfter(delay, [weak = std::weak_ptr<RetryTimer>(self)] {
            const auto retryTimer = weak.lock();
            if (!retryTimer) return;
            std::function<void()> retry;
            {
                std::lock_guard lock(retryTimer->mutex);
                if (retryTimer->stopped) return;
                retryTimer->timer = Timer();
                retry = retryTimer->retry;
            }
            retry();
        });
        delay = std::min(delay * 2, kLongestRetrySeconds);
    }
    // Whether this is the first retry since writes last worked, which is logged.
    bool firstRetry() {
        std::lock_guard lock(mutex);
        return !std::exchange(announced, true);
    }
    void worked() {
        std::lock_guard lock(mutex);
        delay = kFirstRetrySeconds;
        announced = false;
    }
    void stop() {
        std::lock_guard lock(mutex);
        stopped = true;
        timer.cancel();
    }
};

// What this object shares with the long work and the jobs it queues: they may outlive it.
struct ClipboardHistorySearchIndexSync::Shared {
    UserDefaults* userDefaults = nullptr;
    ClipboardSearchIndexLongWork* longWork = nullptr;
    // Set on the main thread before any job that reads it is queued.
    std::shared_ptr<const HistorySource> history;
    std::function<void()> documentsMended;
    // A fill is queued and has not read the history yet: a damaged file replaced meanwhile needs no other,
    // and a queued fill that finds it cleared has been overtaken by one that read the history later.
    std::atomic<bool> fillPending{false};
    Holds holds;
    // Set by a failed index job (on the queue); the next scheduled work then reconciles first.
    std::atomic<bool> writesLost{false};
    // Set from a failed index write until one works again; only the first failure is logged.
    std::atomic<bool> writesFailing{false};
    std::shared_ptr<RetryTimer> retryTimer = std::make_shared<RetryTimer>();
    std::mutex fillEndedMutex;
    std::function<void()> fillEnded;

    void tellFillEnded() {
        std::function<void()> handler;
        {
            std::lock_guard lock(fillEndedMutex);
            handler = fillEnded;
        }
        if (handler) handler();
    }
    void releaseReads(ClipboardSearchIndexStoreProtocol& store, int count) {
        if (holds.releaseReads(store, count)) tellFillEnded();
    }
    // Writes lost meanwhile; the next reconciliation mends them unless it fails too.
    void lose() {
        writesLost = true;
        retryTimer->arm(retryTimer);
    }
    std::function<bool()> stop() const {
        return [longWork = longWork] { return longWork->stepIsStopped(); };
    }
};

// A fill under way: what its steps need.
struct ClipboardHistorySearchIndexSync::FillWork {
    std::shared_ptr<ClipboardSearchIndexStoreProtocol> store;
    std::shared_ptr<Shared> shared;
    bool onlyIfPending = false;
    const char* failure = nullptr;
    const char* done = nullptr;
    FillEnd then;
    Convert convert;
    // Runs before the first step; false when the fill is not to begin and has answered itself.
    std::function<bool()> mayBegin;
    ClipboardHistorySearchIndexSteps::FillCursor cursor;
    bool begun = false;
    bool answered = false;
    std::optional<ClipboardSearchIndexStats> stats;

    bool step() {
        if (!std::exchange(begun, true)) {
            if (mayBegin && !mayBegin()) {
                answered = true;
                return true;
            }
            // Another fill read the history after this one was queued: it holds all this one would write.
            if (!shared->fillPending.exchange(false) && onlyIfPending) return true;
            if (!convert) convert = currentConvert(*shared->userDefaults);
        }
        stats = ClipboardHistorySearchIndexSteps::fillStep(*store, *shared->history, convert, cursor,
                                                           shared->stop());
        return stats.has_value();
    }
    void end(std::exception_ptr error) {
        if (answered) return;
        const bool ending = shared->longWork->isEnding();
        // A clear came before it began: there is nothing left to fill.
        if (error && !begun && !ending) error = nullptr;
        if (error) logFailure(failure, error, ending);
        if (stats) releaseFreedMemory();
        if (stats && done) {
            Logger::info(std::string(done) + ", documents=" + std::to_string(stats->documentCount) +
                             ", grams=" + std::to_string(stats->gramCount),
                         kLogCategory);
        }
        then(stats, error);
    }
};

// A reconciliation under way: what its steps need.
struct ClipboardHistorySearchIndexSync::ReconciliationWork {
    std::shared_ptr<ClipboardSearchIndexStoreProtocol> store;
    std::shared_ptr<Shared> shared;
    Convert convert;
    ClipboardHistorySearchIndexSteps::ReconcileCursor cursor;
    bool begun = false;
    std::uint64_t fillsAt = 0;
    static constexpr const char* kFailure = "Failed to reconcile clipboard search index: ";

    bool step() {
        auto& longWork = *shared->longWork;
        if (!std::exchange(begun, true)) {
            fillsAt = longWork.fillsBegun();
            convert = currentConvert(*shared->userDefaults);
        }
        // A fill rewrote what the walk had compared: it walks again from the start.
        if (fillsAt != longWork.fillsBegun()) {
            cursor = {};
            fillsAt = longWork.fillsBegun();
        }
        const bool ended = ClipboardHistorySearchIndexSteps::reconcileStep(
            *store, *shared->history, convert, cursor,
            ClipboardHistorySearchIndexSteps::kReconciliationPageSize, shared->stop());
        noteWorked(&shared->writesFailing);
        return ended;
    }
    void report() const {
        const Reconciliation& counts = cursor.counts;
        releaseFreedMemory();
        Logger::info("Reconciled clipboard search index with history, entries=" +
                         std::to_string(counts.entries) + ", added=" + std::to_string(counts.added) +
                         ", removed=" + std::to_string(counts.removed) + (counts.rebuilt ? ", rebuilt" : ""),
                     kLogCategory);
        if ((counts.added > 0 || counts.removed > 0) && shared->documentsMended) shared->documentsMended();
    }
    static void end(const std::shared_ptr<ReconciliationWork>& self, std::exception_ptr error) {
        auto& r = *self;
        if (error) {
            // A fill cut short before it already said the next start takes the work up; after a clear there
            // is nothing to compare.
            if (!r.begun) return;
            logFailure(kFailure, error, r.shared->longWork->isEnding(), &r.shared->writesFailing);
            r.shared->lose();
            return;
        }
        if (!r.cursor.counts.rebuilt) {
            r.report();
            r.shared->retryTimer->worked();
            return;
        }
        // Most of the index is wrong: refilled by the fill's steps before anything else, and searches step
        // aside to the history until it ended.
        r.shared->holds.holdReads(*r.store);
        addFill(
            r.store, r.shared, false, kFailure, nullptr,
            [self](const auto& filled, std::exception_ptr) {
                self->shared->releaseReads(*self->store, 1);
                if (filled) {
                    self->report();
                    self->shared->retryTimer->worked();
                } else {
                    self->shared->lose();
                }
            },
            nullptr, true);
    }
};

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
      shared_(std::make_shared<Shared>()) {
    shared_->userDefaults = &userDefaults_;
    shared_->longWork = &longWork_;
    shared_->retryTimer->timers = retryTimers;
    // The timer fires on the main queue, where close() stops it: it never runs after this object is gone.
    shared_->retryTimer->retry = [this] { retryLostWritesIfNeeded(); };
    // Reindexing an earlier layout ends there too.
    longWork_.setWorkEndedHandler([shared = std::weak_ptr<Shared>(shared_)] {
        if (const auto alive = shared.lock()) alive->tellFillEnded();
    });
}

ClipboardHistorySearchIndexSync::~ClipboardHistorySearchIndexSync() {
    close();
}

ClipboardSearchIndexDocument ClipboardHistorySearchIndexSync::indexDocument(
    const ClipboardSearchSourceDocument& source, bool pinyin) {
    ClipboardSearchIndexConfiguration configuration;
    configuration.isPinyinIndexEnabled = pinyin;
    return ClipboardSearchIndexDocument::make(source, configuration);
}

ClipboardHistorySearchIndexSync::Convert ClipboardHistorySearchIndexSync::currentConvert(
    UserDefaults& userDefaults) {
    const bool pinyin = clipboardSearchPinyinIndexEnabled(userDefaults);
    return [pinyin](const ClipboardSearchSourceDocument& source) { return indexDocument(source, pinyin); };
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
        if (runLogged(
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
               store.upsert(indexDocument(document, pinyin));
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
    ++*clearJobs_;
    queue_.async(
        [store = store_, shared = shared_, heldReads, clearJobs = clearJobs_, done = std::move(done)] {
            shared->longWork->clearRan();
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
            } catch (const std::exception& error) {
                failure = endingProgram() ? "stopped for the program's end" : error.what();
                shared->writesLost = true;
            }
            if (failure && !endingProgram())
                Logger::error("Failed to clear clipboard search index: " + *failure, kLogCategory);
            // Emptied (or, failing that, as good as the history's own answers): reads may use it again.
            shared->releaseReads(*store, heldReads);
            --*clearJobs;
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
        runLogged(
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
        addFill(store, shared, false,
                "Failed to bootstrap clipboard search index: ", "Bootstrapped clipboard search index",
                release, nullptr, false, true);
    });
}

void ClipboardHistorySearchIndexSync::addFill(const std::shared_ptr<ClipboardSearchIndexStoreProtocol>& store,
                                              const std::shared_ptr<Shared>& shared, bool onlyIfPending,
                                              const char* failure, const char* done, FillEnd then,
                                              Convert convert, bool next, bool now,
                                              std::function<bool()> mayBegin) {
    auto fill = std::make_shared<FillWork>();
    fill->store = store;
    fill->shared = shared;
    fill->onlyIfPending = onlyIfPending;
    fill->failure = failure;
    fill->done = done;
    fill->then = std::move(then);
    fill->convert = std::move(convert);
    fill->mayBegin = std::move(mayBegin);
    shared->longWork->add({ClipboardSearchIndexLongWork::Kind::fill, [fill] { return fill->step(); },
                           [fill](std::exception_ptr error) { fill->end(error); }},
                          next, now);
}

void ClipboardHistorySearchIndexSync::scheduleFill(const char* failure, const char* done) {
    shared_->holds.holdReads(*store_);
    shared_->fillPending = true;
    addFill(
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
    addFill(
        store_, shared_, false, "Failed to rebuild clipboard search index: ", nullptr,
        [store = store_, shared = shared_, indexed, answer](const auto& stats, std::exception_ptr error) {
            shared->releaseReads(*store, 1);
            // Stopped, or not begun: a clear came meanwhile, or the program's end.
            if (!stats && (!error || abandoned(error))) {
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
    auto reconciliation = std::make_shared<ReconciliationWork>();
    reconciliation->store = store_;
    reconciliation->shared = shared_;
    longWork_.add(
        {ClipboardSearchIndexLongWork::Kind::other, [reconciliation] { return reconciliation->step(); },
         [reconciliation](std::exception_ptr error) { ReconciliationWork::end(reconciliation, error); }});
}

void ClipboardHistorySearchIndexSync::drain() {
    // Each step queues the next behind the jobs queued meanwhile, this wait among them.
    longWork_.waitUntilIdle();
    // The step of merging that the jobs' writes queued behind themselves.
    queue_.drain();
}

void ClipboardHistorySearchIndexSync::stopLongWork() {
    // A fill, reindexing or reconciliation of a large history takes minutes: it stops here and starts over
    // at the next start, instead of holding up the program's end. The writes of copies queued behind it
    // still run.
    longWork_.stopForEnd();
}

bool ClipboardHistorySearchIndexSync::closeUnlessClearing() {
    if (clearJobs_->load() == 0) {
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
