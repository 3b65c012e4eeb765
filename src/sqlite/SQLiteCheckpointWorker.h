#pragma once

// A database's write-ahead log folded back into its file on a worker thread of its own, in place of SQLite's
// automatic checkpoint, which runs inside whichever commit passes the threshold (on the main thread, for a
// copy). Once hooked, a writer connection's commit asks for a checkpoint when the log has grown past
// `kFrames` pages; the worker checkpoints passively, on a connection of its own made when first needed, so it
// never waits for the writer or for readers. With a quiet time, a log that stayed small is folded back too
// once no commit came for that long, so the file alone holds what was written (a backup that copies only the
// file gets it). Safe from any thread.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "base/SerialQueue.h"
#include "sqlite/SQLiteDatabase.h"

struct sqlite3;

namespace quorvane {

class SQLiteCheckpointWorker {
public:
    // Log pages after which a commit asks for a checkpoint: SQLite's own default.
    static constexpr int kFrames = 1000;

    // `open` makes the worker's connection, on the worker; it may throw. A failed checkpoint is logged as
    // `failure` followed by SQLite's message, in `logCategory`.
    SQLiteCheckpointWorker(std::function<std::unique_ptr<SQLiteDatabase>()> open, std::string failure,
                           std::string logCategory,
                           std::optional<std::chrono::milliseconds> quietTime = std::nullopt);
    // Runs the checkpoints already asked for, then closes the worker's connection.
    ~SQLiteCheckpointWorker();
    SQLiteCheckpointWorker(const SQLiteCheckpointWorker&) = delete;
    SQLiteCheckpointWorker& operator=(const SQLiteCheckpointWorker&) = delete;

    // Makes `writer`'s commits ask this worker for checkpoints, until unhook(); call on the writer's thread.
    void hook(sqlite3* writer);
    static void unhook(sqlite3* writer);
    // Runs `body` on the worker and waits for it: no checkpoint of this worker runs beside it.
    void sync(const std::function<void()>& body) { queue_.sync(body); }
    // Closes the worker's connection, waiting for a checkpoint that runs; the next one opens a new connection
    // (the file was replaced).
    void closeConnection();
    // Waits until the checkpoints asked for so far have run.
    void drain() { queue_.drain(); }
    // When the log held more than `frames` pages after the hooked writer's last commit, folds it back into
    // the file now, on the worker, and waits for it. A writer that commits back to back (a fill's steps)
    // never lets the log start over, since the checkpoints beside it never catch up with it: the log then
    // grows by all it writes. Called on the writer's thread between two of its transactions, this leaves the
    // whole log in the file, so the writer's next commit starts it over and cuts it back to its size limit. A
    // reader in the middle of the log keeps it, until a later call finds it gone; failures are logged.
    void foldBackIfLonger(int frames);
    // Queues one try at copying the whole log back and truncating it, waiting for no reader
    // (SQLiteDatabase::truncateLog). `done` runs on the worker with whether the log is truncated now, or with
    // nothing after a failure, which is logged.
    void truncateLater(std::function<void(std::optional<bool> truncated)> done);

private:
    static int committed(void* worker, sqlite3* db, const char* database, int frames);
    void schedule();
    void checkpoint();
    // Queues a checkpoint once `quietTime_` passed after the last commit that it did not fold back yet.
    void waitForQuiet();
    // The worker's connection, opened when first needed. On the queue only; throws what opening throws.
    SQLiteDatabase& connection();

    std::function<std::unique_ptr<SQLiteDatabase>()> open_;
    std::string failure_;
    std::string logCategory_;
    // Used on the queue only.
    std::unique_ptr<SQLiteDatabase> connection_;
    std::atomic<bool> scheduled_{false};
    // Pages in the log after the hooked writer's last commit; 0 once foldBackIfLonger() emptied it.
    std::atomic<int> logFrames_{0};
    std::optional<std::chrono::milliseconds> quietTime_;
    std::mutex quietMutex_;
    std::condition_variable quietWake_;
    // The last commit not yet folded back, and whether the timer is to end; under quietMutex_.
    std::optional<std::chrono::steady_clock::time_point> unfoldedCommit_;
    bool stopping_ = false;
    SerialQueue queue_;
    // Last: it uses everything above.
    std::thread quietTimer_;
};

}  // namespace quorvane
