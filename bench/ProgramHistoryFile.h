#pragma once

// What the program benches read of the history file the running program writes, and the texts they copy to
// it.

#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace bench {

// Stored texts in the history file, -1 while it cannot be read.
inline int storedTexts(const std::filesystem::path& history) {
    sqlite3* db = nullptr;
    int count = -1;
    if (sqlite3_open_v2(history.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_busy_timeout(db, 1000);
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT count(*) FROM ClipboardHistoryContent WHERE imageData IS NULL;",
                               -1, &statement, nullptr) == SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW) {
            count = sqlite3_column_int(statement, 0);
        }
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return count;
}

// A text of `bytes` bytes made of `line` written again and again, filled up with "x" at its end.
inline void writeRepeatedLines(const std::filesystem::path& file, std::size_t bytes,
                               const std::string& line) {
    std::ofstream out(file, std::ios::binary);
    std::size_t written = 0;
    while (written + line.size() <= bytes) {
        out << line;
        written += line.size();
    }
    out << std::string(bytes - written, 'x');
}

}  // namespace bench
