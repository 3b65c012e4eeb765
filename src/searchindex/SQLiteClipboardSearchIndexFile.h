#pragma once

// The search index's file and its three connections: the write connection on its serial queue (the schema
// brought up to date at the open, an earlier layout reindexed in the background, full-text segments merged
// between writes), the read connection on a second queue, and checkpoints on a third. A file that is not a
// database, or whose contents are damaged (found at the open or by any later statement), is moved aside
// (never deleted) and replaced by an empty index; the recovery handler hears of it. Used by
// SQLiteClipboardSearchIndexStore alone. Safe from any thread.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/RunAndWait.h"
#include "base/SerialQueue.h"
#include "base/ThreadRule.h"
#include "platform/Clock.h"
#include "searchindex/ClipboardSearchIndexLongWork.h"
#include "searchindex/ClipboardSearchIndexReindexing.h"
#include "searchindex/ClipboardSearchMappedPages.h"
#include "searchindex/ClipboardSearchTableSteps.h"
#include "searchindex/SQLiteClipboardSearchIndexStoreError.h"
#include "sqlite/SQLiteCheckpointWorker.h"
#include "sqlite/SQLiteDatabase.h"
#include "sqlite/SQLiteError.h"

struct sqlite3;

namespace quorvane {

class SQLiteClipboardSearchIndexFile {
public:
    // How long a statement waits for another connection's lock, as the history store's connections do.
    static constexpr int busyTimeoutMilliseconds = 5000;
    // The size the write-ahead log is cut back to once its contents are in the file.
    static constexpr std::int64_t kLogSizeLimitBytes = 16 * 1024 * 1024;
    // Log pages (64 MB) past which the log is folded back between two writes, so that a fill, whose steps
    // commit back to back, needs that much beside the file instead of several times the index's size.
    static constexpr int kLogFramesBeforeFoldBack = 16384;
    // The read connection's page cache, used for the part of the file beyond its memory map.
    static constexpr std::int64_t kReadCacheKilobytes = 32 * 1024;

    // Opens (creating) the file at `databasePath`, creating its parent directory, and brings its schema up to
    // date. Throws std::filesystem::filesystem_error or SQLiteClipboardSearchIndexStoreError. `clock` dates
    // set-aside files; `forgetCaches` runs on the write queue whenever what the connections read may have
    // changed under the owner's caches (a file replaced).
    SQLiteClipboardSearchIndexFile(std::filesystem::path databasePath, std::shared_ptr<const Clock> clock,
                                   std::function<void()> forgetCaches);
    ~SQLiteClipboardSearchIndexFile();
    SQLiteClipboardSearchIndexFile(const SQLiteClipboardSearchIndexFile&) = delete;
    SQLiteClipboardSearchIndexFile& operator=(const SQLiteClipboardSearchIndexFile&) = delete;

    const std::filesystem::path& databasePath() const { return databasePath_; }

    // Runs `body` with the write connection on the write queue and returns its result, turning SQLite
    // failures into the store's error and setting a damaged file aside.
    template <class F>
    auto write(F&& body) -> decltype(body(std::declval<SQLiteDatabase&>()));
    // Runs `body` in one snapshot of the read connection on the read queue, so searches never wait behind
    // writes (the write-ahead log lets them read the last committed state meanwhile). Throws
    // ClipboardSearchIndexBuildingError while the index is being filled or reindexed.
    template <class F>
    auto read(F&& body) -> decltype(body(std::declval<SQLiteDatabase&>()));
    // Runs `body` on the write queue and waits for it, from any thread, as write() does.
    void sync(const std::function<void()>& body) { queue_.syncEvenFromMainThread(body); }
    // The one queue the file is written on; its owner queues its own jobs there too.
    SerialQueue& writeQueue() { return queue_; }

    // One step of readying the read connection before the first search needs it.
    using WarmStep = std::function<void(SQLiteDatabase&)>;
    // Runs `steps` on the read queue one job each, without waiting, so a search queued meanwhile runs
    // between two of them; each in a snapshot of its own, as read() runs. A step is skipped while the file
    // cannot be read (filled, reindexed, replaced), and once the program's end began; failures are logged.
    void warmUp(std::vector<WarmStep> steps);
    // Waits until the steps of warmUp() ran or were skipped. For tests and benchmarks.
    void waitUntilWarm();
    // The pages the read connection found in its page cache and those it read into it with a system call
    // (the pages its memory map does not hold), since it opened; zeros before it did. Waits for the read
    // queue. For benchmarks.
    struct ReadPageCounts {
        std::int64_t cached = 0;
        std::int64_t read = 0;
    };
    ReadPageCounts readPageCounts();

    // A write took place: counts towards trusting a refilled file again. On the write queue only.
    void noteWrite() {
        QUORVANE_EXPECT_ON(queue_);
        ++writesSinceRecovery_;
    }
    // Adds the merging of the full-text segments the writes left to the long work, unless it is there
    // already: one step at a time, so writes queued meanwhile run between the steps, and stopped by a clear
    // or the program's end as the rest of the long work. On the write queue only.
    void scheduleTidy();
    // Rewrites the file without the pages and log frames of removed rows. Waits for the write queue. False
    // when a reader in another program still holds part of the log: finishErasingRemovedData() then ends it.
    bool eraseRemovedData();
    // One more try, without waiting for readers, at truncating the log that eraseRemovedData() left held;
    // true once it is. Waits for the write queue.
    bool finishErasingRemovedData();

    // Whether the search tables are being filled again from the documents (an earlier layout was opened).
    bool isReindexing() const { return reindexing_.isRunning(); }
    // Waits for the writes queued so far and, step after step, for the reindexing. For tests and benchmarks.
    void waitUntilReindexed() {
        do {
            queue_.syncEvenFromMainThread([] {});
        } while (reindexing_.isRunning());
    }
    // The reindexing of an earlier form, which a fill's ranking makes moot. On the write queue.
    ClipboardSearchIndexReindexing& reindexing() { return reindexing_; }
    // The owner of the index's long work, on the write queue: the reindexing runs through it, and so do the
    // history's fills and reconciliations.
    ClipboardSearchIndexLongWork& longWork() { return longWork_; }
    // Stops the long work for the program's end (see ClipboardSearchIndexLongWork::stopForEnd()): a
    // reindexing or a write inside longWork() throws ClipboardSearchIndexWorkAbandoned and what it wrote is
    // rolled back, so the next open starts it again. A warm step running stops, later ones and the merging of
    // segments are not begun. Other writes go on as before. Safe from any thread.
    void abandonLongWork() { longWork_.stopForEnd(); }
    // Runs `body`, a long write on the write queue (a refill or a step), so that the program's end or a clear
    // queued meanwhile cuts it short.
    template <class F>
    auto longWork(F&& body) -> decltype(body());
    // Runs the next step of `steps` as long work in a transaction of its own, with a wide page cache, and
    // `atEnd` inside the last step's transaction. `steps` advances only once the step commits, and so does
    // what the writes leave alone, so the writes after a failed one go by what was committed. True when it
    // was the last. On the write queue.
    bool runStep(ClipboardSearchTableSteps& steps,
                 const std::function<void(SQLiteDatabase&)>& atEnd = nullptr);
    // Replaces the file by a new empty index at once, whatever its size: every connection closes, the file
    // and its log are deleted and a new one is opened with its schema; searches meanwhile fail as during the
    // replacement of a damaged file. A crash at any point leaves the old index or an empty or absent one.
    // False, with the old file open again, when it could not be deleted: its caller empties it by statements.
    // Throws the store's error when no file could be opened. On the write queue only.
    bool replaceWithEmpty();
    // Set by the history's first fill of an empty index; reads step aside meanwhile.
    void setBeingFilled(bool filling) { beingFilled_ = filling; }
    // Set while a fill that stopped part-way waits to be begun again (see throwSteppingAside()).
    void setFillStopped(bool stopped) { fillStopped_ = stopped; }
    // Throws what a read that steps aside to the history throws: ClipboardSearchIndexUnfinishedError while
    // a stopped fill waits, else ClipboardSearchIndexBuildingError.
    [[noreturn]] void throwSteppingAside() const;
    // Runs `handler` on the write queue whenever a damaged file has been replaced; a replacement that had no
    // handler to hear of it is told to the first one set. A handler is set on the queue, behind the work
    // queued before, without waiting; null waits until no report can reach the earlier handler.
    void setRecoveryHandler(std::function<void()> handler);

    // The store's error for a failure of SQLite.
    static SQLiteClipboardSearchIndexStoreError storeError(const SQLiteError& error);

private:
    // Between two writes on the write queue: folds a long log back into the file (see
    // kLogFramesBeforeFoldBack).
    void keepLogShort();
    // Runs `body` with the write connection, on the write queue, while no checkpoint and no search of ours
    // runs; the next search opens its connection anew.
    bool withoutOwnReaders(const std::function<bool(SQLiteDatabase&)>& body);

    void openConnection();
    void configure(SQLiteDatabase& db);
    void openReadConnection();
    // One step of the merging; true once nothing is left to merge.
    bool tidyStep();
    // SQLite's progress handler of the write connection: a nonzero answer interrupts the running statement.
    static int progress(void* context);
    // The read connection's: a nonzero answer interrupts a warm step at the program's end.
    static int readProgress(void* context);
    // Moves the damaged file aside and opens an empty index in its place; false when that failed too.
    bool recoverFromCorruption(const SQLiteError& error);
    // Closes the three connections, none of them copying the log back into the file, before the file is
    // moved or deleted. On the write queue.
    void closeConnections();
    // Opens the write connection on whatever the path holds now, logging a failure after `failureMessage`.
    // On the write queue.
    void reopenConnection(const char* failureMessage);
    // Opens the write connection again after it was lost, the other connections closed first. On the write
    // queue.
    void openAgain();
    std::filesystem::path moveDamagedFilesAside();
    // Thrown by read() while the file is being replaced or rebuilt.
    void throwUnlessReadable() const;
    // The read connection's view of a failure: a damaged file is queued for recovery on the write queue.
    void readFailed(const SQLiteError& error);
    // Runs warm step `next` of `steps` and queues the one after it.
    void warmStep(std::shared_ptr<const std::vector<WarmStep>> steps, std::size_t next);

    std::filesystem::path databasePath_;
    std::shared_ptr<const Clock> clock_;
    std::function<void()> forgetCaches_;
    // The index's one writer: the history's index sync runs its jobs here, so a write of theirs runs at once
    // instead of waiting for a second queue. Fills and reindexing run here: the main thread never waits.
    // Before the queue, so it outlives the queue's last job.
    ClipboardSearchIndexLongWork longWork_{queue_};
    SerialQueue queue_{"SQLiteClipboardSearchIndexStore.Queue", SerialQueue::MainThreadWaits::refused};
    // Absent only after a damaged file could not be replaced.
    std::unique_ptr<SQLiteDatabase> db_;
    // Used on the queue only. A replacement with no handler to hear of it waits in `recoveryPending_`.
    std::function<void()> recoveryHandler_;
    bool recoveryPending_ = false;
    // Whether the open file replaced a damaged one, and the writes it has taken since its refill.
    bool onRecoveredFile_ = false;
    std::uint64_t writesSinceRecovery_ = 0;
    bool tidyScheduled_ = false;
    // Whether this connection has turned FTS5's merging inside writes off (see tidyStep()).
    bool automergeOff_ = false;
    // Counts replacements of a damaged file; a read connection opened before one is reopened.
    std::atomic<std::uint64_t> fileGeneration_{0};
    // Set up by configure() at every open; searches fail while it is needed.
    ClipboardSearchIndexReindexing reindexing_{longWork_};
    std::atomic<bool> beingFilled_{false};
    std::atomic<bool> fillStopped_{false};
    // Whether the running write may stop (write queue only), and the clears counted when it began: a later
    // one stops it.
    bool inLongWork_ = false;
    std::atomic<std::uint64_t> cutsAtLongWork_{0};
    // Set while a damaged file is moved aside and replaced.
    std::atomic<bool> recovering_{false};
    // Whether warm steps are still queued; waitUntilWarm() waits for `warmed_`.
    std::mutex warmMutex_;
    std::condition_variable warmed_;
    bool warming_ = false;
    // Whether a warm step runs now; on the read queue only.
    bool inWarmStep_ = false;
    SerialQueue readQueue_{"SQLiteClipboardSearchIndexStore.ReadQueue"};
    // Checkpoints run on their own connection and worker, so neither writes nor reads wait for them.
    SQLiteCheckpointWorker checkpoints_;
    std::unique_ptr<SQLiteDatabase> readDb_;
    std::uint64_t readGeneration_ = 0;
    // Keeps what the read connection's memory map holds in this process bounded. On the read queue only.
    std::optional<ClipboardSearchMappedPages> mappedPages_;
};

template <class F>
auto SQLiteClipboardSearchIndexFile::write(F&& body) -> decltype(body(std::declval<SQLiteDatabase&>())) {
    // The program's writes run on the queue itself (its owner's jobs); a tool or test that calls the store
    // directly waits for the queue from whichever thread it runs on.
    return runReturning([this](const std::function<void()>& job) { queue_.syncEvenFromMainThread(job); },
                        [&] {
                            // A connection lost to a replacement that failed (a folder read-only for a
                            // while, a full disk) is sought again rather than every write failing until the
                            // next start.
                            if (!db_) openAgain();
                            if (!db_) {
                                throw SQLiteClipboardSearchIndexStoreError(
                                    SQLiteClipboardSearchIndexStoreError::Kind::openDatabase,
                                    "Unknown SQLite error");
                            }
                            try {
                                if constexpr (std::is_void_v<decltype(body(*db_))>) {
                                    body(*db_);
                                    keepLogShort();
                                } else {
                                    auto result = body(*db_);
                                    keepLogShort();
                                    return result;
                                }
                            } catch (const SQLiteError& error) {
                                if (error.isCorruption()) recoverFromCorruption(error);
                                throw storeError(error);
                            }
                        });
}

template <class F>
auto SQLiteClipboardSearchIndexFile::longWork(F&& body) -> decltype(body()) {
    QUORVANE_EXPECT_ON(queue_);
    struct Marked {
        bool& flag;
        explicit Marked(bool& f) : flag(f) { flag = true; }
        ~Marked() { flag = false; }
    } marked(inLongWork_);
    cutsAtLongWork_ = longWork_.clears();
    if (longWork_.isEnding()) throw ClipboardSearchIndexWorkAbandoned();
    try {
        return body();
    } catch (...) {
        // An interrupted statement fails with whatever error its caller makes of it.
        if (longWork_.isEnding() || longWork_.clears() != cutsAtLongWork_)
            throw ClipboardSearchIndexWorkAbandoned();
        throw;
    }
}

template <class F>
auto SQLiteClipboardSearchIndexFile::read(F&& body) -> decltype(body(std::declval<SQLiteDatabase&>())) {
    return readQueue_.syncResult([&] {
        throwUnlessReadable();
        try {
            if (!readDb_ || readGeneration_ != fileGeneration_) openReadConnection();
            // One snapshot for every statement of a read: a search looks words up before it matches them.
            readDb_->execute("BEGIN;");
            try {
                auto result = body(*readDb_);
                readDb_->execute("COMMIT;");
                mappedPages_->afterRead();
                return result;
            } catch (...) {
                try {
                    readDb_->execute("ROLLBACK;");
                } catch (const SQLiteError&) {
                    // The read's own error is the one to report.
                }
                throw;
            }
        } catch (const SQLiteError& error) {
            readFailed(error);
            throw storeError(error);
        }
    });
}

}  // namespace quorvane
