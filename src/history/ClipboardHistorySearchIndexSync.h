#pragma once

// The history store's side of the search index: turns entries into index rows and writes, deletes, empties
// and touches them as jobs on the search-index sync queue, so history writes never wait for SQLite. That
// queue is the index store's own write queue: the jobs are the index's one writer. Fills an
// empty index once at start-up on the same queue, then reconciles the index with the history, and refills the
// index whenever the store had to replace a damaged file. Schedule from the main thread or the history's
// writer, never from the index queue (asserted); jobs run in submission order and keep their own reference to
// the index store, so they finish after the repository is gone.

#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "base/Date.h"
#include "base/SerialQueue.h"
#include "history/ClipboardHistoryRepositoryProtocol.h"
#include "platform/MainQueue.h"
#include "platform/UserDefaults.h"
#include "searchindex/ClipboardSearchIndexStoreProtocol.h"
#include "searchindex/ClipboardSearchSourceDocument.h"

namespace quorvane {

class ClipboardHistorySearchIndexSync {
public:
    // How index jobs read the history: callable from the index queue, each call with a connection of its own;
    // both may throw.
    struct HistorySource {
        // At most `most` ids of the history's records, those after `after` (from the first without it), in
        // ascending byte order (std::string's, as the index store gives its own); fewer only when no more
        // follow. A record of a type this build does not know is no entry: `entriesAmong` tells.
        std::function<std::vector<std::string>(const std::optional<std::string>& after, std::size_t most)>
            recordIDsAfter;
        // Those of `ids` (ascending, each once) that are entries, in that order.
        std::function<std::vector<std::string>(const std::vector<std::string>& ids)> entriesAmong;
        // Takes one batch; it may move the documents out.
        using Batch = std::function<void(std::vector<ClipboardSearchSourceDocument>&)>;
        // The documents of the entries of `ids` (ascending, each once) that are stored, in id order, handed
        // over at most `most` at a time (fewer when their texts are large).
        std::function<void(const std::vector<std::string>& ids, std::size_t most, const Batch& visit)>
            documentsOf;
        // A place in the newest-first order of the entries (capture time, then the later record first).
        struct Position {
            double createdAt = 0;
            std::int64_t row = 0;
        };
        // One page of the documents of every entry, newest first: those after `after` (from the newest
        // without it), at most `most` records read, handed over in batches (fewer when their texts are
        // large). Returns the place of the last record read, where the next page starts; nothing when none
        // was left to read.
        std::function<std::optional<Position>(const std::optional<Position>& after, std::size_t most,
                                              const Batch& visit)>
            documentPage;
    };

    // Counts of one reconciliation.
    struct Reconciliation {
        std::size_t entries = 0;
        std::size_t added = 0;
        std::size_t removed = 0;
        bool rebuilt = false;
    };

    // Without a store every operation does nothing, silently. With `retryTimers` (the main queue), index
    // writes that failed (another program held the index's lock, the disk was full) are tried again on a
    // timer until they work; without, at the next scheduled write.
    ClipboardHistorySearchIndexSync(std::shared_ptr<ClipboardSearchIndexStoreProtocol> store,
                                    UserDefaults& userDefaults, MainQueue* retryTimers = nullptr);
    // Seconds before failed writes are first tried again; each next try waits twice as long, up to the last.
    static constexpr double kFirstRetrySeconds = 1;
    static constexpr double kLongestRetrySeconds = 30;
    // Runs the queued jobs; the store no longer reports to this object.
    ~ClipboardHistorySearchIndexSync();
    ClipboardHistorySearchIndexSync(const ClipboardHistorySearchIndexSync&) = delete;
    ClipboardHistorySearchIndexSync& operator=(const ClipboardHistorySearchIndexSync&) = delete;

    // Queued behind the jobs queued before it, a fill or reindexing among them: a copy never waits for the
    // index, and a fill that read the history before the copy cannot leave its document out.
    void scheduleUpsert(ClipboardSearchSourceDocument document);
    // Each id once; an empty list queues nothing.
    void scheduleDelete(const std::vector<std::string>& ids);
    // From now until the job of the next scheduleClear() has run, searches and recent pages step aside to the
    // history, so a list shown meanwhile never holds a cleared entry read from the index. Safe from any
    // thread.
    void holdReadsForClear();
    // Queues the clear of the index without waiting for it, and returns at once: a fill, reindexing or
    // reconciliation running or queued stops at its next step, the index is emptied through a rebuild and
    // what it held is erased from its files. The job then lets go of the reads held by holdReadsForClear()
    // before this call and calls `done` on the index queue with why it failed (logged) or nothing, and
    // whether it is erased (false when a reader in another program kept part of the log). Not from the index
    // queue.
    void scheduleClear(std::function<void(std::optional<std::string> failure, bool erased)> done);
    // Queues, as an index job, one more try at erasing what a clear left held, waiting for no reader.
    // `done` runs on the index queue with whether it is erased now (true without an index), or with nothing
    // after a failure, which is logged.
    void scheduleEraseRetry(std::function<void(std::optional<bool> erased)> done);
    void scheduleTouch(const std::string& id, Date sortAt, std::optional<Date> lastAccessedAt,
                       std::int64_t accessCount);
    // Reads the history through `source` from now on, and returns without waiting for the index. On the
    // index queue: when the index holds no document (a one-row read) and `historyHasEntries()` (asked only
    // then, on the index queue; it may throw), fills the index from the history; writes queued meanwhile are
    // applied after it. Searches and recent pages step aside to the history until that job has looked and
    // filled. An index that holds anything is left alone. Then, each time the store replaces a damaged
    // file, a refill is queued behind the jobs queued before it (also for a replacement made before this
    // call). Failures are logged and leave the index as it was.
    void attachHistory(HistorySource source, std::function<bool()> historyHasEntries);
    // Queues the comparison of the history's entry ids with the index's document ids: missing documents are
    // added, orphans deleted, one INFO line gives the counts. Needs attachHistory(). It runs in steps of a
    // page each, every one queued again behind the writes asked for meanwhile, and its rebuild is a fill's
    // steps; it waits while a fill or another reconciliation runs.
    void scheduleReconciliation();
    // Entries read, converted and written per step when the whole index is refilled from the history: a few
    // megabytes of text at a time, whatever the size of the history, and tens of milliseconds that a copy's
    // row may wait for.
    static constexpr std::size_t kFillBatchSize = 2000;
    using Convert = std::function<ClipboardSearchIndexDocument(const ClipboardSearchSourceDocument&)>;
    // Where a fill in steps stands: the history is read newest first, one page a step.
    struct FillCursor {
        bool begun = false;
        bool read = false;
        std::optional<HistorySource::Position> after;
    };
    // One step of replacing the whole index by the history's documents (the store's stepped rebuild): the
    // first begins it, each next reads and writes one page of entries, the last ones rank and index them all
    // and the very last returns the statistics. Throws what the history or the store throws, and, once `stop`
    // is set, ClipboardSearchIndexWorkAbandoned; the index then holds what the steps before wrote and stays
    // marked unfilled. On the store's write queue.
    static std::optional<ClipboardSearchIndexStats> fillStep(ClipboardSearchIndexStoreProtocol& store,
                                                             const HistorySource& source,
                                                             const Convert& convert, FillCursor& cursor,
                                                             const std::atomic<bool>* stop = nullptr);
    // Every step of a fill, one after the other on the calling thread: for tests and tools.
    static ClipboardSearchIndexStats refill(ClipboardSearchIndexStoreProtocol& store,
                                            const HistorySource& source, const Convert& convert,
                                            const std::atomic<bool>* stop = nullptr);
    // Ids compared per page when the index is reconciled with the history: the memory it takes is that of a
    // few pages, whatever the size of the history.
    static constexpr std::size_t kReconciliationPageSize = 4096;
    // Where a reconciliation in steps stands. The ids are walked once to count what differs, and once more
    // to mend it when there is something to mend and most of the index is not wrong.
    struct ReconcileCursor {
        bool mending = false;
        std::optional<std::string> after;
        // Entries without a document found so far in this walk, and the entries the counting walk found.
        std::size_t missing = 0;
        std::size_t countedEntries = 0;
        // So far; once the walk ended, the outcome.
        Reconciliation counts;
    };
    // One stretch of the reconciliation's walk: the history's ids and the index's side by side in id order,
    // `pageSize` of each. True once the walk has ended and `cursor.counts` holds the outcome; when it says
    // `rebuilt`, the index is still to be refilled from the history by the caller (one rebuild is far
    // cheaper than writing most documents one by one). Throws what the history or the store throws, and
    // when either gives its ids out of order; the stretches mended before then stay mended. Once `stop` is
    // set, throws ClipboardSearchIndexWorkAbandoned.
    static bool reconcileStep(ClipboardSearchIndexStoreProtocol& store, const HistorySource& source,
                              const Convert& convert, ReconcileCursor& cursor,
                              std::size_t pageSize = kReconciliationPageSize,
                              const std::atomic<bool>* stop = nullptr);
    // Every step of a reconciliation and its refill, one after the other on the calling thread: for tests
    // and tools.
    static Reconciliation reconcile(ClipboardSearchIndexStoreProtocol& store, const HistorySource& source,
                                    const Convert& convert, std::size_t pageSize = kReconciliationPageSize,
                                    const std::atomic<bool>* stop = nullptr);

    // Replaces the whole index by `convert` of every entry's document, by the fill's steps, queued behind the
    // jobs queued before and begun once a fill under way ended: a copy's row goes in between two steps, and
    // searches and recent pages step aside to the history until it ends. The history is read first: one that
    // cannot be read leaves the index as it was. `done` runs on the index queue with how it ended; failures
    // are logged. Needs attachHistory().
    void scheduleRebuild(ClipboardHistoryRepositoryProtocol::SearchIndexConvert convert,
                         std::function<void(ClipboardHistoryRepositoryProtocol::SearchIndexRebuild)> done);

    // Called on the index queue after a reconciliation added or removed documents (entries stored while the
    // index could not be written, for one), so lists read from the index can be read again. Set before
    // attachHistory(); it must be safe from any thread.
    void setDocumentsMendedHandler(std::function<void()> handler) { documentsMended_ = std::move(handler); }

    // Queues `job` as an index job of its own, with or without an index store; it must not throw.
    void scheduleJob(std::function<void()> job) { queue_.async(std::move(job)); }

    // Waits for every job queued so far, and for the work they left queued (one step of merging what their
    // writes added, every step of a fill). For tests and the program's end: it waits for a running fill.
    void drain();
    // Stops a fill, reindexing or reconciliation that is running or queued at its next step, for the
    // program's end (the next start begins it again); other jobs still run. Returns at once, safe from any
    // thread; it cannot be undone.
    void stopLongWork();
    // stopLongWork(), then waits for the other queued jobs and lets go of the index store; later calls do
    // nothing.
    void close();
    // close() for the program's end, unless a clear's job is queued or running: emptying a large index
    // holds SQLite in one statement for seconds that nothing interrupts, and what it was to erase goes
    // anyway (the clear's record has the next start delete the index files). Then it returns false at once
    // and the index store is left to the process's end; it must not be let go of before.
    bool closeUnlessClearing();

private:
    // The pinyin setting is read for every write, so a changed setting applies from the next write on.
    static ClipboardSearchIndexDocument indexDocument(const ClipboardSearchSourceDocument& source,
                                                      bool pinyin);
    // Queues the replacement of the whole index by the history's documents; reads step aside until it ends.
    void scheduleFill(const char* failure, const char* done);
    // Long work running in steps (defined in the source file).
    struct Stepped;
    // What a fill or reconciliation job holds: it may outlive this object.
    struct FillJob {
        std::shared_ptr<ClipboardSearchIndexStoreProtocol> store;
        std::shared_ptr<const HistorySource> history;
        UserDefaults* userDefaults = nullptr;
        std::shared_ptr<std::atomic<bool>> pending;
        std::shared_ptr<std::atomic<bool>> stop;
        std::shared_ptr<std::atomic<bool>> closing;
        // Where the next step is queued, and what runs in steps now (drain() waits for it).
        SerialQueue* queue = nullptr;
        std::shared_ptr<Stepped> stepped;
    };
    FillJob fillJob() {
        return {store_, history_, &userDefaults_, fillPending_, stopLongWork_, closing_, &queue_, stepped_};
    }
    struct SteppedFill;
    // Runs on the index queue once a fill ended: with the statistics when it filled the index, else with the
    // error that stopped it, if any.
    using FillEnd =
        std::function<void(const std::optional<ClipboardSearchIndexStats>& stats, std::exception_ptr error)>;
    // Begins the fill on the index queue, one step now and each next one queued behind the jobs queued
    // meanwhile; logged as `done` with the counts (unless null) or as `failure`. `onlyIfPending`: nothing
    // when no fill is pending any more, because one that read the history since has done the work. Rows are
    // made by `convert`, or from the documents as a copy's are when it is null.
    static void runFill(const FillJob& job, bool onlyIfPending, const char* failure, const char* done,
                        FillEnd then, Convert convert = nullptr);
    static void runFillStep(std::shared_ptr<SteppedFill> fill);
    struct QueuedRebuild;
    // Begins a rebuild's fill, or queues itself again behind a fill that runs: two fills never interleave.
    static void runRebuild(std::shared_ptr<QueuedRebuild> rebuild);
    struct SteppedReconciliation;
    static void runReconciliationStep(std::shared_ptr<SteppedReconciliation> reconciliation);
    // Queues `job` with the store; errors are logged as `failure` followed by the error's description.
    void submit(const char* failure, std::function<void(ClipboardSearchIndexStoreProtocol&)> job);

    // Queues the reconciliation's first step.
    void queueReconciliation();
    // Queues a reconciliation when an index job failed since the last one.
    void retryLostWritesIfNeeded();
    // Scheduling is done outside the index queue: a job that scheduled would order itself behind itself.
    void expectNotOnIndexQueue() const;

    // Which reads step aside and which long work stops, shared with the jobs (defined in the source file).
    struct Holds;

    std::shared_ptr<ClipboardSearchIndexStoreProtocol> store_;
    // Held by close() and by scheduleRebuild(), which the search service calls on its own thread while
    // another may close: a rebuild is queued before the close drains the queue, or finds no store.
    std::mutex closeMutex_;
    UserDefaults& userDefaults_;
    // Set on the main thread before any job that reads it is queued.
    std::shared_ptr<const HistorySource> history_;
    std::function<void()> documentsMended_;
    // A fill is queued and has not read the history yet: a damaged file replaced meanwhile needs no other,
    // and a queued fill that finds it cleared has been overtaken by one that read the history later.
    std::shared_ptr<std::atomic<bool>> fillPending_ = std::make_shared<std::atomic<bool>>(false);
    std::shared_ptr<Holds> holds_;
    // Set by a failed index job (on the queue); the next scheduled work then reconciles first.
    std::shared_ptr<std::atomic<bool>> writesLost_ = std::make_shared<std::atomic<bool>>(false);
    // The timer that reconciles after failed writes without waiting for the next one (defined in the source
    // file).
    struct RetryTimer;
    std::shared_ptr<RetryTimer> retryTimer_;
    // Set by close(): the long jobs still queued or running stop.
    std::shared_ptr<std::atomic<bool>> closing_ = std::make_shared<std::atomic<bool>>(false);
    // Clear jobs queued or running.
    std::shared_ptr<std::atomic<int>> clearJobs_ = std::make_shared<std::atomic<int>>(0);
    // Set by stopLongWork() and, until their jobs ran, by clears: fills, reindexing and reconciliations stop.
    std::shared_ptr<std::atomic<bool>> stopLongWork_ = std::make_shared<std::atomic<bool>>(false);
    // Fills and reconciliations running in steps: drain() waits until none is left.
    std::shared_ptr<Stepped> stepped_;
    // Set from a failed index write until one works again; only the first failure is logged.
    std::shared_ptr<std::atomic<bool>> writesFailing_ = std::make_shared<std::atomic<bool>>(false);
    // The index store's own write queue, so that the jobs are its one writer and a job's write runs at once
    // instead of waiting for a second queue; a queue of this object's own without a store, or for a store
    // that has none. It runs fills and reconciliations of minutes: the main thread never waits for it by
    // accident.
    std::unique_ptr<SerialQueue> ownQueue_;
    SerialQueue& queue_;
};

}  // namespace quorvane
