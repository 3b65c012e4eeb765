/*
 * Folds a database's write-ahead log back into its file on queue_, driven by the hooked writer's
 * commits. committed() runs inside each writer commit. At kFrames pages or more it schedules a
 * passive checkpoint; below that it stamps unfoldedCommit_, which the waitForQuiet() thread turns
 * into a checkpoint once quietTime_ passes with no newer commit. logFrames_ carries the log's size
 * from the writer's thread to foldBackIfLonger(). connection_ is opened lazily and touched only on
 * the queue.
 */
#include "sqlite/SQLiteCheckpointWorker.h"

#include <sqlite3.h>

#include "base/Logger.h"
#include "base/ThreadRule.h"

namespace quorvane {

SQLiteCheckpointWorker::SQLiteCheckpointWorker(std::function<std::unique_ptr<SQLiteDatabase>()> open,
                                               std::string failure, std::string logCategory,
                                               std::optional<std::chrono::milliseconds> quietTime)
    : open_(std::move(open)),
      failure_(std::move(failure)),
      logCategory_(std::move(logCategory)),
      quietTime_(quietTime),
      queue_(logCategory_ + ".CheckpointQueue") {
    // The thread is started in the body, after every member it reads is built, and only when there
    // is a quiet time.
    if (quietTime_) quietTimer_ = std::thread([this] { waitForQuiet(); });
}

SQLiteCheckpointWorker::~SQLiteCheckpointWorker() {
    {
        // Set under quietMutex_ so the timer cannot miss it between its check and its wait. The
        // join comes before closeConnection(); otherwise the timer could still queue a checkpoint
        // that reopens the connection.
        std::lock_guard lock(quietMutex_);
        stopping_ = true;
    }
    quietWake_.notify_all();
    if (quietTimer_.joinable()) quietTimer_.join();
    closeConnection();
}

// Each small commit moves unfoldedCommit_ and so the deadline: with a quiet time of 5 s, commits
// at 0 s and 3 s give a checkpoint at 8 s. Every wake, timed out or spurious, checks again from
// the top.
void SQLiteCheckpointWorker::waitForQuiet() {
    std::unique_lock lock(quietMutex_);
    while (!stopping_) {
        if (!unfoldedCommit_) {
            quietWake_.wait(lock);
            continue;
        }
        const auto due = *unfoldedCommit_ + *quietTime_;
        if (std::chrono::steady_clock::now() < due) {
            quietWake_.wait_until(lock, due);
            continue;
        }
        unfoldedCommit_.reset();
        // Unlocked around schedule() so a commit stamping the time on the writer's thread never
        // waits for the queuing.
        lock.unlock();
        schedule();
        lock.lock();
    }
}

void SQLiteCheckpointWorker::schedule() {
    // Only the caller that flips scheduled_ from false queues a checkpoint, so any number of
    // commits leave at most one of these waiting.
    if (!scheduled_.exchange(true)) queue_.async([this] { checkpoint(); });
}

void SQLiteCheckpointWorker::hook(sqlite3* writer) {
    sqlite3_wal_hook(writer, &SQLiteCheckpointWorker::committed, this);
}

void SQLiteCheckpointWorker::unhook(sqlite3* writer) {
    sqlite3_wal_hook(writer, nullptr, nullptr);
}

void SQLiteCheckpointWorker::closeConnection() {
    queue_.sync([this] { connection_.reset(); });
}

// Called after each commit of the hooked writer, on its thread, with the log's page count. 1000
// pages schedules a checkpoint; 999 only restarts the quiet time. Returning anything but SQLITE_OK
// would fail the commit.
int SQLiteCheckpointWorker::committed(void* context, sqlite3*, const char*, int frames) {
    auto* worker = static_cast<SQLiteCheckpointWorker*>(context);
    worker->logFrames_ = frames;
    if (frames >= kFrames) {
        worker->schedule();
    } else if (worker->quietTime_) {
        {
            std::lock_guard lock(worker->quietMutex_);
            worker->unfoldedCommit_ = std::chrono::steady_clock::now();
        }
        worker->quietWake_.notify_all();
    }
    return SQLITE_OK;
}

SQLiteDatabase& SQLiteCheckpointWorker::connection() {
    if (!connection_) {
        connection_ = open_();
        // A connection that has read nothing has not opened the log yet, and its checkpoints do nothing.
        connection_->execute("SELECT COUNT(*) FROM sqlite_schema;");
    }
    return *connection_;
}

void SQLiteCheckpointWorker::truncateLater(std::function<void(std::optional<bool> truncated)> done) {
    queue_.async([this, done = std::move(done)] {
        std::optional<bool> truncated;
        try {
            truncated = connection().truncateLog(std::chrono::milliseconds(0));
        } catch (const std::exception& error) {
            Logger::error(failure_ + error.what(), logCategory_);
        }
        done(truncated);
    });
}

void SQLiteCheckpointWorker::foldBackIfLonger(int frames) {
    // Read on the caller's thread: with frames 5000 and 1200 pages logged it returns at once,
    // without touching the queue.
    if (logFrames_ <= frames) return;
    queue_.sync([this] {
        try {
            int logged = 0;
            int copied = 0;
            // Passive still: no writer runs now, so it copies the whole log unless a reader needs part of it.
            const int result = sqlite3_wal_checkpoint_v2(connection().handle(), nullptr,
                                                         SQLITE_CHECKPOINT_PASSIVE, &logged, &copied);
            // Only a checkpoint that copied every logged page resets the count. SQLITE_BUSY is not
            // logged and keeps the count, so a later call tries again.
            if (result == SQLITE_OK && copied == logged) {
                logFrames_ = 0;
            } else if (result != SQLITE_OK && result != SQLITE_BUSY) {
                Logger::error(failure_ + sqliteErrorMessage(connection_->handle()), logCategory_);
            }
        } catch (const std::exception& error) {
            Logger::error(failure_ + error.what(), logCategory_);
        }
    });
}

void SQLiteCheckpointWorker::checkpoint() {
    QUORVANE_EXPECT_ON(queue_);
    // Cleared before checkpointing, so a commit arriving during this checkpoint queues the next
    // one instead of being lost.
    scheduled_ = false;
    try {
        // Passive: copies what no reader still needs and never waits for the writer.
        const int result = sqlite3_wal_checkpoint_v2(connection().handle(), nullptr,
                                                     SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
        if (result != SQLITE_OK && result != SQLITE_BUSY) {
            Logger::error(failure_ + sqliteErrorMessage(connection_->handle()), logCategory_);
        }
    } catch (const std::exception& error) {
        Logger::error(failure_ + error.what(), logCategory_);
    }
}

}  // namespace quorvane
