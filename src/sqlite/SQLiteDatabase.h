#pragma once

// One SQLite connection, open for the object's whole life and closed when it goes away; a failed open leaves
// no handle behind. Not thread-safe: use each connection from one thread or serial queue at a time.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "sqlite/SQLiteStatement.h"

struct sqlite3;

namespace quorvane {

// The connection's current message, or "Unknown SQLite error" when there is no connection or no message.
std::string sqliteErrorMessage(sqlite3* db);

class SQLiteDatabase {
public:
    // Opens `path` for reading and writing, creating the file when missing. Throws SQLiteError(open).
    explicit SQLiteDatabase(const std::filesystem::path& path);
    // Opens `path` with these sqlite3_open_v2 flags (read-only connections, no creation). Throws
    // SQLiteError(open).
    SQLiteDatabase(const std::filesystem::path& path, int openFlags);
    ~SQLiteDatabase();
    SQLiteDatabase(const SQLiteDatabase&) = delete;
    SQLiteDatabase& operator=(const SQLiteDatabase&) = delete;

    // Runs SQL text without parameters or results. Throws SQLiteError(execute).
    void execute(const std::string& sql);
    // Compiles one statement. Throws SQLiteError(prepare).
    SQLiteStatement prepare(std::string_view sql);
    // Long enough for a read or checkpoint of this program's own to end, too short for a user to notice.
    static constexpr std::chrono::milliseconds momentaryWait{250};

    // How long a statement waits for another connection's lock before it fails with SQLITE_BUSY.
    void setBusyTimeout(std::chrono::milliseconds timeout);
    // Rewrites the file from its live rows, then truncateLog(wait): no removed row stays readable in the
    // file or its log once it returns true. False when a reader (another program) still holds part of the
    // log; the removed rows are gone for good once a later truncateLog() returns true. Throws
    // SQLiteError(execute) on any other failure.
    bool rewriteWithoutRemovedData(std::chrono::milliseconds wait);
    // Copies the whole write-ahead log back into the file and truncates it to nothing, trying again for up to
    // `wait` while readers or another checkpoint hold it (writers are kept out only for a moment at a time).
    // Returns false when they still hold it then. Throws SQLiteError(execute) on any other failure.
    bool truncateLog(std::chrono::milliseconds wait);
    // The rowid of the last successful INSERT on this connection.
    std::int64_t lastInsertRowID() const;

    sqlite3* handle() const { return db_; }

private:
    sqlite3* db_ = nullptr;
    std::chrono::milliseconds busyTimeout_{0};
};

}  // namespace quorvane
