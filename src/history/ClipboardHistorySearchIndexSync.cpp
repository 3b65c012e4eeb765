#include "history/ClipboardHistorySearchIndexSync.h"

#include <algorithm>
#include <exception>
#include <functional>
#include <iterator>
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

// Returns whether `body` succeeded. With `failing`, failures after the first are not logged until a write
// works again, which one line says: a full disk fails every write alike. `closing` tells a stop for the
// program's end from one for a clear.
bool runLogged(const char* failure, const std::function<void()>& body, std::atomic<bool>* failing = nullptr,
               const std::atomic<bool>* closing = nullptr) {
    try {
        body();
    } catch (const ClipboardSearchIndexWorkAbandoned&) {
        if (closing && !closing->load()) {
            Logger::info("Clipboard search index work stopped: the history was cleared", kLogCategory);
        } else {
            Logger::info(
                "Clipboard search index work stopped for the program's end; the next start takes it up "
                "again",
                kLogCategory);
        }
        return false;
    } catch (const std::exception& error) {
        if (!failing || !failing->exchange(true)) {
            Logger::error(std::string(failure) + error.what() +
                              (failing ? " (further failures are not logged until writing works again)" : ""),
                          kLogCategory);
        }
        return false;
    }
    if (failing && failing->exchange(false))
        Logger::info("Writing the clipboard search index works again", kLogCategory);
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

// Held reads and queued clears, counted under one lock: a hold taken while the last one goes, or a clear
// queued while the one before ends, is never lost between the count and the flag it sets.
struct ClipboardHistorySearchIndexSync::Holds {
    std::mutex mutex;
    int reads = 0;
    // Taken by holdReadsForClear() and not yet handed to a clear's job.
    int readsForClear = 0;
    int clearsQueued = 0;

    void holdReads(ClipboardSearchIndexStoreProtocol& store, bool forClear = false) {
        std::lock_guard lock(mutex);
        if (forClear) ++readsForClear;
        if (reads++ == 0) store.setBeingFilled(true);
    }
    void releaseReads(ClipboardSearchIndexStoreProtocol& store, int count) {
        std::lock_guard lock(mutex);
        if (count <= 0) return;
        reads -= count;
        if (reads == 0) store.setBeingFilled(false);
    }
    // Returns the holds the clear's job lets go of.
    int clearQueued(std::atomic<bool>& stop) {
        std::lock_guard lock(mutex);
        ++clearsQueued;
        stop = true;
        return std::exchange(readsForClear, 0);
    }
    void clearRan(std::atomic<bool>& stop, const std::atomic<bool>& closing) {
        std::lock_guard lock(mutex);
        --clearsQueued;
        stop = closing.load() || clearsQueued > 0;
    }
    void stopForEnd(std::atomic<bool>& stop, std::atomic<bool>& closing) {
        std::lock_guard lock(mutex);
        closing = true;
        stop = true;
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

// Long work running in steps, shared with its jobs.
struct ClipboardHistorySearchIndexSync::Stepped {
    // Fills and reconciliations begun and not ended: drain() waits until none is left.
    std::atomic<int> running{0};
    // Of those, the fills; and the fills and reconciliations ever begun. A reconciliation waits while a fill
    // runs, and walks again from the start after one, which rewrote what it had compared.
    std::atomic<int> fills{0};
    std::atomic<int> reconciliations{0};
    std::atomic<std::uint64_t> fillsBegun{0};
};

ClipboardHistorySearchIndexSync::ClipboardHistorySearchIndexSync(
    std::shared_ptr<ClipboardSearchIndexStoreProtocol> store, UserDefaults& userDefaults,
    MainQueue* retryTimers)
    : store_(std::move(store)),
      userDefaults_(userDefaults),
      holds_(std::make_shared<Holds>()),
      retryTimer_(std::make_shared<RetryTimer>()),
      stepped_(std::make_shared<Stepped>()),
      ownQueue_(
          store_ && store_->writeQueue()
              ? nullptr
              : std::make_unique<SerialQueue>("Quorvane.ClipboardHistoryRepository.SearchIndexSyncQueue",
                                              SerialQueue::MainThreadWaits::refused)),
      queue_(ownQueue_ ? *ownQueue_ : *store_->writeQueue()) {
    retryTimer_->timers = retryTimers;
    // The timer fires on the main queue, where close() stops it: it never runs after this object is gone.
    retryTimer_->retry = [this] { retryLostWritesIfNeeded(); };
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

void ClipboardHistorySearchIndexSync::submit(const char* failure,
                                             std::function<void(ClipboardSearchIndexStoreProtocol&)> job) {
    retryLostWritesIfNeeded();
    queue_.async([store = store_, failure, job = std::move(job), lost = writesLost_, failing = writesFailing_,
                  closing = closing_, retryTimer = retryTimer_] {
        const bool wasFailing = failing->load();
        if (runLogged(
                failure, [&] { job(*store); }, failing.get(), closing.get())) {
            if (wasFailing) retryTimer->worked();
        } else {
            lost->store(true);
            retryTimer->arm(retryTimer);
        }
    });
}

void ClipboardHistorySearchIndexSync::retryLostWritesIfNeeded() {
    // A write lost to a full disk (or any failed write) is mended by the next index work, which shows the
    // disk may have room again; without this the index stays behind until the next start.
    if (!history_ || !writesLost_->exchange(false)) return;
    // Once for a run of failures: a lock held for minutes is tried again every half minute.
    if (retryTimer_->firstRetry())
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
    if (store_) holds_->holdReads(*store_, true);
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
    // clear runs.
    const int heldReads = holds_->clearQueued(*stopLongWork_);
    store_->cutLongWorkShort();
    // On the queue, so no index job of ours runs beside it; the store keeps its own merges and checkpoints
    // out of the erase.
    ++*clearJobs_;
    queue_.async([store = store_, holds = holds_, stop = stopLongWork_, closing = closing_,
                  lost = writesLost_, heldReads, clearJobs = clearJobs_, done = std::move(done)] {
        holds->clearRan(*stop, *closing);
        std::optional<std::string> failure;
        bool erased = true;
        // At the program's end the clear gives way (its emptying is cut short, its erasing not begun): its
        // record stays, and the next start deletes the index files and finishes it. A quit never waits for
        // the erasing of a large index.
        const auto endingProgram = [&] { return closing->load(); };
        try {
            if (endingProgram()) throw ClipboardSearchIndexWorkAbandoned();
            store->rebuild({});
            if (endingProgram()) throw ClipboardSearchIndexWorkAbandoned();
            erased = store->eraseRemovedData();
            // Whatever failed before concerned entries that are gone now.
            lost->store(false);
        } catch (const std::exception& error) {
            failure = endingProgram() ? "stopped for the program's end" : error.what();
            lost->store(true);
        }
        if (failure && !endingProgram())
            Logger::error("Failed to clear clipboard search index: " + *failure, kLogCategory);
        // Emptied (or, failing that, as good as the history's own answers): reads may use it again.
        holds->releaseReads(*store, heldReads);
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
    history_ = std::make_shared<const HistorySource>(std::move(source));
    if (!store_) return;
    // Until the job below has looked, the index may be an empty one about to be filled: reads step aside.
    holds_->holdReads(*store_);
    store_->setRecoveryHandler([this] {
        // Called on the store's queue: only queue the work, behind whatever was queued before the damage
        // showed.
        if (!fillPending_->load()) {
            scheduleFill("Failed to rebuild clipboard search index after recovery: ",
                         "Rebuilt clipboard search index after recovery");
        }
    });
    // Asked on the index queue, not here: the store's queue may be busy for long (reindexing an earlier
    // layout, a merge), and the start never waits for it.
    queue_.async([job = fillJob(), holds = holds_, historyHasEntries = std::move(historyHasEntries)] {
        // The history is read only for an empty index, which an ordinary start does not have.
        bool fill = false;
        runLogged("Failed to bootstrap clipboard search index: ",
                  [&] { fill = !job.stop->load() && job.store->isEmpty() && historyHasEntries(); });
        // Filled here, before the work queued after this job; a fill that a replaced file queued meanwhile
        // then finds it has nothing left to do.
        const auto release = [store = job.store, holds](const auto&, std::exception_ptr) {
            holds->releaseReads(*store, 1);
        };
        if (!fill) {
            release(std::nullopt, nullptr);
            return;
        }
        // Begun here, before the work queued after this job; a fill that a replaced file queued meanwhile
        // then finds it has nothing left to do. Its later steps queue behind the copies made meanwhile.
        runFill(job, false,
                "Failed to bootstrap clipboard search index: ", "Bootstrapped clipboard search index",
                release);
    });
}

// A fill under way: what its next step needs.
struct ClipboardHistorySearchIndexSync::SteppedFill {
    FillJob job;
    const char* failure = nullptr;
    const char* done = nullptr;
    Convert convert;
    FillCursor cursor;
    FillEnd then;
    std::exception_ptr error;
};

void ClipboardHistorySearchIndexSync::runFill(const FillJob& job, bool onlyIfPending, const char* failure,
                                              const char* done, FillEnd then, Convert convert) {
    // Another fill read the history after this one was queued: it holds all this one would write.
    const bool pending = job.pending->exchange(false);
    // A clear came after it was queued: there is nothing left to fill.
    if ((!pending && onlyIfPending) || (job.stop->load() && !job.closing->load())) {
        then(std::nullopt, nullptr);
        return;
    }
    if (!convert) {
        // The setting as it is when the fill begins, read once, not for each of possibly every entry.
        const bool pinyin = clipboardSearchPinyinIndexEnabled(*job.userDefaults);
        convert = [pinyin](const ClipboardSearchSourceDocument& source) {
            return indexDocument(source, pinyin);
        };
    }
    auto fill = std::make_shared<SteppedFill>(
        SteppedFill{job, failure, done, std::move(convert), {}, std::move(then), nullptr});
    ++job.stepped->running;
    ++job.stepped->fills;
    ++job.stepped->fillsBegun;
    runFillStep(std::move(fill));
}

void ClipboardHistorySearchIndexSync::runFillStep(std::shared_ptr<SteppedFill> fill) {
    const FillJob& job = fill->job;
    QUORVANE_EXPECT_ON(*job.queue);
    std::optional<ClipboardSearchIndexStats> stats;
    const bool stepped = runLogged(
        fill->failure,
        [&] {
            try {
                stats = fillStep(*job.store, *job.history, fill->convert, fill->cursor, job.stop.get());
            } catch (...) {
                fill->error = std::current_exception();
                throw;
            }
        },
        nullptr, job.closing.get());
    if (stepped && !stats) {
        // Behind the jobs queued meanwhile: a copy's row goes in between two steps.
        job.queue->async([fill = std::move(fill)]() mutable { runFillStep(std::move(fill)); });
        return;
    }
    if (stats) releaseFreedMemory();
    if (stats && fill->done) {
        Logger::info(std::string(fill->done) + ", documents=" + std::to_string(stats->documentCount) +
                         ", grams=" + std::to_string(stats->gramCount),
                     kLogCategory);
    }
    --job.stepped->fills;
    fill->then(stats, fill->error);
    --job.stepped->running;
}

void ClipboardHistorySearchIndexSync::scheduleFill(const char* failure, const char* done) {
    holds_->holdReads(*store_);
    fillPending_->store(true);
    queue_.async([job = fillJob(), holds = holds_, failure, done] {
        runFill(job, true, failure, done, [store = job.store, holds](const auto&, std::exception_ptr) {
            holds->releaseReads(*store, 1);
        });
    });
}

// A rebuild asked for: what its fill needs.
struct ClipboardHistorySearchIndexSync::QueuedRebuild {
    FillJob job;
    std::shared_ptr<Holds> holds;
    ClipboardHistoryRepositoryProtocol::SearchIndexConvert convert;
    std::function<void(ClipboardHistoryRepositoryProtocol::SearchIndexRebuild)> done;
};

void ClipboardHistorySearchIndexSync::scheduleRebuild(
    ClipboardHistoryRepositoryProtocol::SearchIndexConvert convert,
    std::function<void(ClipboardHistoryRepositoryProtocol::SearchIndexRebuild)> done) {
    expectNotOnIndexQueue();
    {
        const std::lock_guard lock(closeMutex_);
        if (store_ && history_) {
            holds_->holdReads(*store_);
            auto rebuild = std::make_shared<QueuedRebuild>(
                QueuedRebuild{fillJob(), holds_, std::move(convert), std::move(done)});
            queue_.async([rebuild = std::move(rebuild)]() mutable { runRebuild(std::move(rebuild)); });
            return;
        }
    }
    done(ClipboardHistoryRepositoryProtocol::SearchIndexRebuild::ofUnreadHistory());
}

void ClipboardHistorySearchIndexSync::runRebuild(std::shared_ptr<QueuedRebuild> rebuild) {
    const FillJob& job = rebuild->job;
    QUORVANE_EXPECT_ON(*job.queue);
    // The store's fill has one state: a fill under way (the start's, a refill) ends first.
    if (job.stepped->fills > 0) {
        job.queue->async([rebuild = std::move(rebuild)]() mutable { runRebuild(std::move(rebuild)); });
        return;
    }
    const auto& holds = rebuild->holds;
    // Read before anything is written: a history that cannot be read must not empty the index.
    try {
        job.history->recordIDsAfter(std::nullopt, 1);
    } catch (const std::exception& error) {
        Logger::error(std::string("Failed to fetch clipboard search source documents: ") + error.what(),
                      kLogCategory);
        holds->releaseReads(*job.store, 1);
        rebuild->done(ClipboardHistoryRepositoryProtocol::SearchIndexRebuild::ofUnreadHistory());
        return;
    }
    auto indexed = std::make_shared<std::int64_t>(0);
    runFill(
        job, false, "Failed to rebuild clipboard search index: ", nullptr,
        [store = job.store, holds, indexed, closing = job.closing, done = std::move(rebuild->done)](
            const auto& stats, std::exception_ptr error) {
            holds->releaseReads(*store, 1);
            // Stopped, or not begun: a clear came meanwhile, or the program's end.
            if (!stats && (!error || abandoned(error))) {
                error = std::make_exception_ptr(std::runtime_error(
                    closing->load() ? "stopped for the program's end" : "the history was cleared meanwhile"));
            }
            done({stats, *indexed, false, error});
        },
        [convert = std::move(rebuild->convert), indexed](const ClipboardSearchSourceDocument& source) {
            ++*indexed;
            return convert(source);
        });
}

void ClipboardHistorySearchIndexSync::scheduleReconciliation() {
    expectNotOnIndexQueue();
    if (!store_ || !history_) return;
    retryLostWritesIfNeeded();
    queueReconciliation();
}

// A reconciliation under way: what its next step needs.
struct ClipboardHistorySearchIndexSync::SteppedReconciliation {
    FillJob job;
    std::shared_ptr<Holds> holds;
    std::function<void()> mended;
    std::shared_ptr<std::atomic<bool>> lost;
    std::shared_ptr<RetryTimer> retryTimer;
    std::shared_ptr<std::atomic<bool>> failing;
    // Writes lost meanwhile; the reconciliation mends them unless it fails too.
    void lose() {
        lost->store(true);
        retryTimer->arm(retryTimer);
    }
    Convert convert;
    ReconcileCursor cursor;
    bool begun = false;
    std::uint64_t fillsAt = 0;
};

void ClipboardHistorySearchIndexSync::queueReconciliation() {
    auto reconciliation = std::make_shared<SteppedReconciliation>();
    reconciliation->job = fillJob();
    reconciliation->holds = holds_;
    reconciliation->mended = documentsMended_;
    reconciliation->lost = writesLost_;
    reconciliation->retryTimer = retryTimer_;
    reconciliation->failing = writesFailing_;
    queue_.async([reconciliation = std::move(reconciliation)]() mutable {
        runReconciliationStep(std::move(reconciliation));
    });
}

void ClipboardHistorySearchIndexSync::runReconciliationStep(
    std::shared_ptr<SteppedReconciliation> reconciliation) {
    auto& r = *reconciliation;
    const FillJob& job = r.job;
    QUORVANE_EXPECT_ON(*job.queue);
    Stepped& stepped = *job.stepped;
    const auto again = [&] {
        job.queue->async([reconciliation = std::move(reconciliation)]() mutable {
            runReconciliationStep(std::move(reconciliation));
        });
    };
    const auto end = [](Stepped& ended) {
        --ended.reconciliations;
        --ended.running;
    };
    if (!r.begun) {
        // A fill cut short before it already said the next start takes the work up; after a clear there is
        // nothing to compare.
        if (job.stop->load()) return;
        // One at a time: a second one queued meanwhile (writes lost since) compares what the first mended.
        if (stepped.fills > 0 || stepped.reconciliations > 0) {
            again();
            return;
        }
        r.begun = true;
        ++stepped.running;
        ++stepped.reconciliations;
        r.fillsAt = stepped.fillsBegun;
        // Read once, as a fill does, not for each of possibly every entry.
        const bool pinyin = clipboardSearchPinyinIndexEnabled(*job.userDefaults);
        r.convert = [pinyin](const ClipboardSearchSourceDocument& source) {
            return indexDocument(source, pinyin);
        };
    }
    // A fill writes its steps between other jobs: the comparison waits, queued again behind the fill's next
    // step, and walks again from the start once it ended.
    if (stepped.fills > 0) {
        again();
        return;
    }
    if (r.fillsAt != stepped.fillsBegun) {
        r.cursor = {};
        r.fillsAt = stepped.fillsBegun;
    }
    constexpr const char* kFailure = "Failed to reconcile clipboard search index: ";
    bool ended = false;
    const bool stepOK = runLogged(
        kFailure,
        [&] {
            ended = reconcileStep(*job.store, *job.history, r.convert, r.cursor, kReconciliationPageSize,
                                  job.stop.get());
        },
        r.failing.get(), job.closing.get());
    if (!stepOK) {
        r.lose();
        end(stepped);
        return;
    }
    // Behind the jobs queued meanwhile: a copy's row goes in between two steps.
    if (!ended) {
        again();
        return;
    }
    const auto report = [](const SteppedReconciliation& done) {
        const Reconciliation& counts = done.cursor.counts;
        releaseFreedMemory();
        Logger::info("Reconciled clipboard search index with history, entries=" +
                         std::to_string(counts.entries) + ", added=" + std::to_string(counts.added) +
                         ", removed=" + std::to_string(counts.removed) + (counts.rebuilt ? ", rebuilt" : ""),
                     kLogCategory);
        if ((counts.added > 0 || counts.removed > 0) && done.mended) done.mended();
    };
    if (!r.cursor.counts.rebuilt) {
        report(r);
        r.retryTimer->worked();
        end(stepped);
        return;
    }
    // Most of the index is wrong: refilled by the fill's steps, and searches step aside to the history
    // until it ended.
    r.holds->holdReads(*job.store);
    runFill(job, false, kFailure, nullptr,
            [reconciliation, report, end](const auto& filled, std::exception_ptr) {
                auto& r = *reconciliation;
                r.holds->releaseReads(*r.job.store, 1);
                if (filled) {
                    report(r);
                    r.retryTimer->worked();
                } else {
                    r.lose();
                }
                end(*r.job.stepped);
            });
}

std::optional<ClipboardSearchIndexStats> ClipboardHistorySearchIndexSync::fillStep(
    ClipboardSearchIndexStoreProtocol& store, const HistorySource& source, const Convert& convert,
    FillCursor& cursor, const std::atomic<bool>* stop) {
    if (stop && stop->load()) throw ClipboardSearchIndexWorkAbandoned();
    // Ranking and indexing every document is the longest work: steps of its own, behind the copies made
    // while the last page was written.
    if (cursor.read) return store.finishSteppedRebuild();
    if (!cursor.begun) {
        store.beginSteppedRebuild();
        cursor.begun = true;
    }
    std::vector<ClipboardSearchIndexDocument> rows;
    cursor.after = source.documentPage(cursor.after, kFillBatchSize,
                                       [&](std::vector<ClipboardSearchSourceDocument>& documents) {
                                           if (stop && stop->load())
                                               throw ClipboardSearchIndexWorkAbandoned();
                                           rows.clear();
                                           rows.reserve(documents.size());
                                           for (const auto& document : documents)
                                               rows.push_back(convert(document));
                                           store.addToSteppedRebuild(rows);
                                       });
    cursor.read = !cursor.after;
    return std::nullopt;
}

ClipboardSearchIndexStats ClipboardHistorySearchIndexSync::refill(ClipboardSearchIndexStoreProtocol& store,
                                                                  const HistorySource& source,
                                                                  const Convert& convert,
                                                                  const std::atomic<bool>* stop) {
    FillCursor cursor;
    for (;;) {
        if (auto stats = fillStep(store, source, convert, cursor, stop)) return *stats;
    }
}

namespace {

// What one stretch of ids holds on one side and not the other, both ascending.
struct IDDifference {
    std::vector<std::string> missing;  // entries without a document
    std::vector<std::string> orphans;  // documents without an entry
};

void checkAscending(const std::vector<std::string>& ids, const std::optional<std::string>& after,
                    const char* side) {
    // A page out of order would make entries look missing and documents orphaned: better no mending.
    const bool ascending = std::adjacent_find(ids.begin(), ids.end(), std::greater_equal<>()) == ids.end();
    if (!ascending || (after && !ids.empty() && ids.front() <= *after))
        throw std::runtime_error(std::string("the ") + side + " gave its ids out of order");
}

// One stretch of the index's ids and the history's side by side: what differs in it, the entries it holds,
// and where the next one starts (nothing at the end of both).
struct Stretch {
    IDDifference difference;
    std::size_t entries = 0;
    std::optional<std::string> last;
};

Stretch compareStretch(ClipboardSearchIndexStoreProtocol& store,
                       const ClipboardHistorySearchIndexSync::HistorySource& source, std::size_t pageSize,
                       const std::optional<std::string>& after) {
    pageSize = std::max<std::size_t>(pageSize, 1);
    // For every stretch the index is read before the history. Every index write follows its entry's history
    // save (queued behind this step), so an entry saved between the two reads looks missing and is written
    // once more, never an orphan deleted; an entry deleted meanwhile is an orphan either way, its document
    // going with it or with its own queued deletion. A write that runs between two steps leaves its entry
    // in step on both sides.
    const std::vector<std::string> indexed = store.documentItemIDsAfter(after, pageSize);
    checkAscending(indexed, after, "search index");
    const std::vector<std::string> history = source.recordIDsAfter(after, pageSize);
    checkAscending(history, after, "history");
    Stretch stretch;
    // The stretch both pages cover: up to the smaller last id of a full page; a short page reaches the end
    // of its side.
    if (indexed.size() >= pageSize) stretch.last = indexed.back();
    if (history.size() >= pageSize && (!stretch.last || history.back() < *stretch.last))
        stretch.last = history.back();
    const auto endOf = [&](const std::vector<std::string>& ids) {
        return stretch.last ? std::upper_bound(ids.begin(), ids.end(), *stretch.last) : ids.end();
    };
    const auto indexedEnd = endOf(indexed);
    const auto historyEnd = endOf(history);
    auto& difference = stretch.difference;
    std::set_difference(history.begin(), historyEnd, indexed.begin(), indexedEnd,
                        std::back_inserter(difference.missing));
    std::set_difference(indexed.begin(), indexedEnd, history.begin(), historyEnd,
                        std::back_inserter(difference.orphans));
    // Only records without a document are read whole, to leave out those that are no entries: an ordinary
    // start reads none.
    stretch.entries = static_cast<std::size_t>(historyEnd - history.begin());
    if (!difference.missing.empty()) {
        const std::size_t before = difference.missing.size();
        difference.missing = source.entriesAmong(difference.missing);
        stretch.entries -= before - std::min(before, difference.missing.size());
    }
    return stretch;
}

// When most of the index is wrong (a replaced or reset history), one rebuild is far cheaper than writing the
// documents one by one.
bool mostlyWrong(std::size_t missing, std::size_t entries) {
    return missing * 2 > entries;
}

}  // namespace

bool ClipboardHistorySearchIndexSync::reconcileStep(ClipboardSearchIndexStoreProtocol& store,
                                                    const HistorySource& source, const Convert& convert,
                                                    ReconcileCursor& cursor, std::size_t pageSize,
                                                    const std::atomic<bool>* stop) {
    if (stop && stop->load()) throw ClipboardSearchIndexWorkAbandoned();
    Stretch stretch = compareStretch(store, source, pageSize, cursor.after);
    const IDDifference& difference = stretch.difference;
    Reconciliation& counts = cursor.counts;
    counts.entries += stretch.entries;
    cursor.missing += difference.missing.size();
    counts.removed += difference.orphans.size();
    if (cursor.mending) {
        // Should the history have been replaced since the count, the walk stops writing and counts on, and
        // the rebuild follows it.
        counts.rebuilt = counts.rebuilt || mostlyWrong(cursor.missing, cursor.countedEntries);
        if (!counts.rebuilt && (!difference.missing.empty() || !difference.orphans.empty())) {
            // One group of store calls a stretch.
            store.syncVoid([&] {
                if (!difference.missing.empty()) {
                    source.documentsOf(difference.missing, kFillBatchSize,
                                       [&](std::vector<ClipboardSearchSourceDocument>& documents) {
                                           for (const auto& document : documents)
                                               store.upsert(convert(document));
                                           counts.added += documents.size();
                                       });
                }
                if (!difference.orphans.empty()) store.deleteDocuments(difference.orphans);
            });
        }
    }
    if (stretch.last) {
        cursor.after = std::move(stretch.last);
        return false;
    }
    if (cursor.mending) {
        if (counts.rebuilt) counts.added = cursor.missing;
        return true;
    }
    // The count is whole. An ordinary start has nothing to mend and reads nothing more; a mostly wrong index
    // is rebuilt; otherwise the ids are walked once more, mending stretch by stretch.
    if (cursor.missing == 0 && counts.removed == 0) return true;
    if (mostlyWrong(cursor.missing, counts.entries)) {
        counts.added = cursor.missing;
        counts.rebuilt = true;
        return true;
    }
    const std::size_t counted = counts.entries;
    cursor = {};
    cursor.mending = true;
    cursor.countedEntries = counted;
    return false;
}

ClipboardHistorySearchIndexSync::Reconciliation ClipboardHistorySearchIndexSync::reconcile(
    ClipboardSearchIndexStoreProtocol& store, const HistorySource& source, const Convert& convert,
    std::size_t pageSize, const std::atomic<bool>* stop) {
    ReconcileCursor cursor;
    while (!reconcileStep(store, source, convert, cursor, pageSize, stop)) {
    }
    if (cursor.counts.rebuilt) refill(store, source, convert, stop);
    return cursor.counts;
}

void ClipboardHistorySearchIndexSync::drain() {
    // A fill queues its next step behind the jobs queued meanwhile, this wait among them.
    do {
        queue_.drain();
    } while (stepped_->running.load() > 0);
    // The step of merging that the jobs' writes queued behind themselves.
    queue_.drain();
}

void ClipboardHistorySearchIndexSync::stopLongWork() {
    // A fill, reindexing or reconciliation of a large history takes minutes: it stops here and starts over
    // at the next start, instead of holding up the program's end. The writes of copies queued behind it
    // still run.
    holds_->stopForEnd(*stopLongWork_, *closing_);
    if (store_) store_->abandonLongWork();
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
    retryTimer_->stop();
    const std::lock_guard lock(closeMutex_);
    // Closed before: the queue was the index store's, which may be gone with it.
    if (!store_ && !ownQueue_) return;
    stopLongWork();
    if (store_) {
        // Unhooked first, so a late recovery report cannot queue work that reads a closing history.
        store_->setRecoveryHandler(nullptr);
    }
    queue_.drain();
    store_.reset();
}

}  // namespace quorvane
