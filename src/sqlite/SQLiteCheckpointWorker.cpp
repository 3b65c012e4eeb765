#include "sqlite/SQLiteCheckpointWorker.h"

#include <sqlite3.h>

#include "base/Logger.h"
#include "base/ThreadRule.h"

namespace quorvane {

SQLiteCheckpointWorker::SQLiteCheckpointWorker(std::function<std::unique_ptr<SQLiteDatabase>()> open,
                                               std::string failure, std::string logCategory)
    : open_(std::move(open)),
      failure_(std::move(failure)),
      logCategory_(std::move(logCategory)),
      queue_(logCategory_ + ".CheckpointQueue") {}

SQLiteCheckpointWorker::~SQLiteCheckpointWorker() {
    closeConnection();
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

int SQLiteCheckpointWorker::committed(void* context, sqlite3*, const char*, int frames) {
    auto* worker = static_cast<SQLiteCheckpointWorker*>(context);
    if (frames >= kFrames && !worker->scheduled_.exchange(true)) {
        worker->queue_.async([worker] { worker->checkpoint(); });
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

void SQLiteCheckpointWorker::checkpoint() {
    QUORVANE_EXPECT_ON(queue_);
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
