#pragma once

// The history store's side of the search index: turns entries into index rows and writes, deletes, empties
// and touches them as jobs on the search-index sync queue, so history writes never wait for SQLite. That
// queue is the index store's own write queue: the jobs are the index's one writer. Fills an
// empty index once at start-up on the same queue, then reconciles the index with the history, and refills the
// index whenever the store had to replace a damaged file. Schedule from the main thread or the history's
// writer, never from the index queue (asserted); jobs run in submission order and keep their own reference to
// the index store, so they finish after the repository is gone. Fills and reconciliations are long work of
// the index's one owner of it (ClipboardSearchIndexLongWork, the store's, or one of this object's own for a
// store without), in the steps of ClipboardHistorySearchIndexSteps.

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
#include "history/ClipboardHistorySearchIndexJobs.h"
#include "history/ClipboardHistorySearchIndexSteps.h"
#include "platform/MainQueue.h"
#include "platform/UserDefaults.h"
#include "searchindex/ClipboardSearchIndexLongWork.h"
#include "searchindex/ClipboardSearchIndexStoreProtocol.h"
#include "searchindex/ClipboardSearchSourceDocument.h"

namespace quorvane {

class ClipboardHistorySearchIndexSync {
public:
    using HistorySource = ClipboardHistorySearchIndexSteps::HistorySource;
    using Reconciliation = ClipboardHistorySearchIndexSteps::Reconciliation;

    // Without a store every operation does nothing, silently. With `retryTimers` (the main queue), index
    // writes that failed (another program held the index's lock, the disk was full) are tried again on a
    // timer until they work; without, at the next scheduled write.
    ClipboardHistorySearchIndexSync(std::shared_ptr<ClipboardSearchIndexStoreProtocol> store,
                                    UserDefaults& userDefaults, MainQueue* retryTimers = nullptr);
    // Seconds before failed writes are first tried again; each next try waits twice as long, up to the last.
    static constexpr double kFirstRetrySeconds = ClipboardHistorySearchIndexJobs::kFirstRetrySeconds;
    static constexpr double kLongestRetrySeconds = ClipboardHistorySearchIndexJobs::kLongestRetrySeconds;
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
    // steps, before any other long work; it waits while a fill or other long work queued before it runs.
    void scheduleReconciliation();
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
    void setDocumentsMendedHandler(std::function<void()> handler);
    // Called on the index queue each time a fill of the index (the start's, a refill, a rebuild, the
    // reindexing of an earlier layout) or other long work ended, or reads that stepped aside for a clear may
    // use the index again: lists that answered from the history meanwhile can ask the index again. Set from
    // any thread, at any time; it must not call this object.
    void setFillEndedHandler(std::function<void()> handler);

    // Queues `job` as an index job of its own, with or without an index store; it must not throw.
    void scheduleJob(std::function<void()> job) { queue_.async(std::move(job)); }

    // Waits for every job queued so far, and for the work they left queued (every step of the long work,
    // the merging of what their writes added among it). For tests and the program's end: it waits for a
    // running fill.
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
    using Jobs = ClipboardHistorySearchIndexJobs;
    // Queues the replacement of the whole index by the history's documents; reads step aside until it ends.
    void scheduleFill(const char* failure, const char* done);
    // Queues `job` with the store; errors are logged as `failure` followed by the error's description.
    void submit(const char* failure, std::function<void(ClipboardSearchIndexStoreProtocol&)> job);

    // Queues a reconciliation when an index job failed since the last one.
    void retryLostWritesIfNeeded();
    // Scheduling is done outside the index queue: a job that scheduled would order itself behind itself.
    void expectNotOnIndexQueue() const;

    std::shared_ptr<ClipboardSearchIndexStoreProtocol> store_;
    // Held by close() and by scheduleRebuild(), which the search service calls on its own thread while
    // another may close: a rebuild is queued before the close drains the queue, or finds no store.
    std::mutex closeMutex_;
    UserDefaults& userDefaults_;
    // The index store's own write queue, so that the jobs are its one writer and a job's write runs at once
    // instead of waiting for a second queue; a queue of this object's own without a store, or for a store
    // that has none. It runs fills and reconciliations of minutes: the main thread never waits for it by
    // accident.
    std::unique_ptr<SerialQueue> ownQueue_;
    SerialQueue& queue_;
    // The store's long-work owner, or one of this object's own for a store without.
    std::unique_ptr<ClipboardSearchIndexLongWork> ownLongWork_;
    ClipboardSearchIndexLongWork& longWork_;
    std::shared_ptr<Jobs> shared_;
};

}  // namespace quorvane
