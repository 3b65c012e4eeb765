#pragma once

// The history store file ("clipboard_history.sqlite"): one table per record class, a unique id per table,
// write-ahead logging, and secure deletion so cleared history does not stay readable in the file. The header
// carries our application id and the schema version; a file that is not ours, or that a newer version wrote,
// is refused and left untouched. A marker file beside the store lives while the store is open; found at the
// next open it means the last run did not stop cleanly, and the store is checked for damage first. A damaged
// store is refused untouched too.
//
// One writer: every write runs on the store's write queue, through its one write context, so no write of
// ours ever waits for another of ours behind SQLite's lock, and the main thread never writes. Long work
// (lookup indexes, a clear's erasing) runs there in steps that a waiting write comes between.
// makeReadContext() is safe from any thread and gives each read job a connection of its own. The write-ahead
// log is folded back into the file on a worker of the store's own, after a quiet second or once it grew,
// never inside a commit. Lookup indexes that a file of an earlier release lacks are built behind the start;
// queries read the same rows without them meanwhile, only more slowly.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "base/RunAndWait.h"
#include "base/SerialQueue.h"
#include "base/ThreadRule.h"
#include "history/store/ClipboardHistoryStoreContext.h"
#include "sqlite/SQLiteCheckpointWorker.h"

struct sqlite3;

namespace quorvane {

class ClipboardHistoryStore {
public:
    // "QVHS" in the header's application-id field.
    static constexpr std::int32_t applicationID = 0x51564853;
    static constexpr std::int64_t schemaVersion = 1;

    // Opens or creates the store at `file` (created with mode 0600). Throws HistoryStoreError.
    explicit ClipboardHistoryStore(std::filesystem::path file);
    // Removes the marker: this was a clean stop.
    ~ClipboardHistoryStore();
    ClipboardHistoryStore(const ClipboardHistoryStore&) = delete;
    ClipboardHistoryStore& operator=(const ClipboardHistoryStore&) = delete;

    const std::filesystem::path& file() const { return file_; }
    // The marker of an open store: "<file>.running".
    static std::filesystem::path runningMarker(const std::filesystem::path& file);
    // A file a run left marked (it died) is read whole for damage before it is opened: seconds at a million
    // entries. True while that check is due. Cheap; safe from any thread.
    static bool isDamageCheckDue(const std::filesystem::path& file);
    // Runs that check now, on the caller's thread (a worker, so that no user waits for it): a store opened
    // next on the file takes its answer instead of checking again, unless the file changed since. Once
    // `stop` is set (and interruptDamageChecksAhead() told), the check stops and keeps no answer. Safe from
    // any thread.
    static void checkDamageAhead(const std::filesystem::path& file, const std::atomic<bool>* stop = nullptr);
    // For the program's end, after setting `stop`: interrupts the checks running ahead with it (SQLite's
    // progress handler is not called inside the check) and returns once none of them runs. Safe from any
    // thread.
    static void interruptDamageChecksAhead(const std::atomic<bool>& stop);
    using WriteJob = std::function<void(ClipboardHistoryStoreContext&)>;
    // Queues a write behind every write queued before it; safe from any thread but the write queue. A write
    // waiting here makes running long work yield at its next step.
    void write(WriteJob job);
    // Queues one step of long work; skipped once the store closes. From any thread.
    void writeLongWorkStep(WriteJob step);
    // write() that waits for the job and returns its result: for tools and tests, never for the program's
    // own threads. Exceptions thrown by `job` reach the caller.
    template <class F>
    auto writeAndWait(F&& job) -> decltype(job(std::declval<ClipboardHistoryStoreContext&>())) {
        return runReturning(
            [this](const std::function<void()>& wrapped) { writeQueue_.syncEvenFromMainThread(wrapped); },
            [&] { return job(*writeContext_); });
    }
    // The write context: on the write queue only.
    ClipboardHistoryStoreContext& writeContext() {
        QUORVANE_EXPECT_ON(writeQueue_);
        return *writeContext_;
    }
    bool isWriteQueue() const { return writeQueue_.isCurrent(); }
    // True while a write is queued and not yet started: long work stops at its next step for it.
    bool hasWaitingWrites() const { return waitingWrites_.load() > 0; }
    // Set by close(): long work stops, waits for a busy file give up.
    bool isClosing() const { return closing_.load(); }
    const std::atomic<bool>& closingFlag() const { return closing_; }
    // Stops long work and runs the writes queued so far; later writes are still run. Any thread but the
    // write queue.
    void close();
    // Waits until the writes queued so far have run. Any thread but the write queue.
    void drainWrites() { writeQueue_.drain(); }
    // How many writes were queued so far: a read takes it when asked for and waits, on its own queue, for
    // those writes (waitForWrites()), unless a write waits for a lock another program holds, or the store
    // closes. Safe from any thread.
    std::uint64_t writesQueued() const { return writesQueued_.load(); }
    void waitForWrites(std::uint64_t writes);
    // Said by a write that waits for a lock held elsewhere, and once it is over: reads stop waiting for it.
    void setWaitingForLockElsewhere(bool waiting);
    // The longest a write waits at once for a lock that another program holds, before it logs and tries
    // again.
    static constexpr std::chrono::milliseconds writeLockWait{1000};
    // A fresh read-only context that sees everything saved so far. Throws HistoryStoreError.
    std::unique_ptr<ClipboardHistoryStoreContext> makeReadContext() const;
    // A read context lent for one job, and kept for the next when the handle goes: searches of the history
    // run one after another as the user types, and each would open its connections anew. At most
    // keptReadContexts are kept; close() closes them, and those given back after it. Safe from any thread;
    // the store must outlive the handle. Throws HistoryStoreError.
    using LentReadContext =
        std::unique_ptr<ClipboardHistoryStoreContext, std::function<void(ClipboardHistoryStoreContext*)>>;
    LentReadContext lendReadContext() const;
    static constexpr std::size_t keptReadContexts = 8;
    // Waits until the log checkpoints asked for so far have run.
    void drainCheckpoints() { checkpoints_->drain(); }
    // Runs `body` and waits for it, with no checkpoint of the store's running beside it.
    void withoutCheckpoints(const std::function<void()>& body) { checkpoints_->sync(body); }
    // After ClipboardHistoryStoreContext::eraseRemovedData() found the log held by another program: one more
    // try at truncating it, queued on the store's checkpoint worker (see
    // SQLiteCheckpointWorker::truncateLater).
    void finishErasingRemovedData(std::function<void(std::optional<bool> truncated)> done) {
        checkpoints_->truncateLater(std::move(done));
    }
    // Waits until the lookup indexes built behind the start are there (or their building gave up). For
    // tests and tools.
    void waitForLookupIndexes();
    // A write that finds the lock held past its busy wait tries this often before it gives up (a program
    // that holds the history for so long is gone or hung).
    static constexpr int lookupIndexBusyTries = 30;
    // How often a lookup index gives way to waiting writes before it is built in one go.
    static constexpr int lookupIndexYields = 5;
    // The quiet time after the last commit before the log is folded back into the file.
    static constexpr std::chrono::milliseconds quietCheckpointTime{1000};

private:
    // Builds lookup index `which` and queues the next. Gives way (rolls back and queues itself again) to a
    // write that waits, at most lookupIndexYields times; a lock held elsewhere is waited out.
    void buildLookupIndex(int which, int yielded, int busyTries);

    // The read contexts kept for lending; shared with the handles, which may be given back from any thread.
    struct ReadContextShelf {
        std::mutex mutex;
        bool closed = false;
        std::vector<std::unique_ptr<ClipboardHistoryStoreContext>> idle;
    };
    void closeKeptReadContexts();

    std::atomic<bool> closing_{false};
    std::atomic<int> waitingWrites_{0};
    std::atomic<std::uint64_t> writesQueued_{0};
    std::mutex writesMutex_;
    std::condition_variable writesDone_;
    // Under writesMutex_.
    std::uint64_t writesRun_ = 0;
    bool waitingForLockElsewhere_ = false;
    std::atomic<bool> lookupIndexesPending_{false};
    std::filesystem::path file_;
    std::unique_ptr<ClipboardHistoryStoreContext> writeContext_;
    sqlite3* writer_ = nullptr;
    std::unique_ptr<SQLiteCheckpointWorker> checkpoints_;
    std::shared_ptr<ReadContextShelf> readShelf_ = std::make_shared<ReadContextShelf>();
    // Last, so that its jobs, run at destruction, still find everything above.
    SerialQueue writeQueue_{"Quorvane.ClipboardHistoryStore.WriteQueue",
                            SerialQueue::MainThreadWaits::refused};
};

}  // namespace quorvane
