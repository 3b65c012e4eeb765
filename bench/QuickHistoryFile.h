#pragma once

// A history of many short text entries written straight into the history's SQLite file: the store makes the
// file (its tables, indexes and marks are the program's own), then the rows go in with one statement each in
// a single transaction without a journal. 1,000,000 entries take seconds, where the store's own saves take
// minutes. Entries are lines of a few words with their duplicate fingerprints, one second apart, the last a
// little before now.

#include <sqlite3.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>

#include "SearchCorpus.h"
#include "history/ClipboardHistoryFingerprint.h"
#include "history/store/ClipboardHistoryStore.h"
#include "model/ClipboardContentType.h"

namespace bench {

namespace quick {

inline void execute(sqlite3* db, const char* sql) {
    char* error = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        const std::string message = std::string(sql) + ": " + (error ? error : "?");
        sqlite3_free(error);
        throw std::runtime_error(message);
    }
}

inline sqlite3_stmt* prepare(sqlite3* db, const char* sql) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) != SQLITE_OK)
        throw std::runtime_error(std::string(sql) + ": " + sqlite3_errmsg(db));
    return statement;
}

// An entry's words, six of them drawn at random after its number.
inline const char* const kWords[] = {"alpha",  "bravo",    "charlie", "delta",  "echo",    "foxtrot",
                                     "golf",   "hotel",    "india",   "juliet", "kilo",    "lima",
                                     "mike",   "november", "oscar",   "papa",   "quebec",  "romeo",
                                     "sierra", "tango",    "uniform", "victor", "whiskey", "yankee"};

inline void stepAndReset(sqlite3* db, sqlite3_stmt* statement) {
    if (sqlite3_step(statement) != SQLITE_DONE) throw std::runtime_error(sqlite3_errmsg(db));
    sqlite3_reset(statement);
}

}  // namespace quick

// Writes `count` text entries into a new history `file` (anything there before is replaced).
inline void writeQuickHistory(const std::filesystem::path& file, int count) {
    for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(file.string() + suffix);
    { quorvane::ClipboardHistoryStore made(file); }
    sqlite3* db = nullptr;
    if (sqlite3_open(file.c_str(), &db) != SQLITE_OK)
        throw std::runtime_error("cannot open " + file.string());
    try {
        quick::execute(db,
                       "PRAGMA journal_mode = DELETE; PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF;"
                       " PRAGMA cache_size = -1000000; PRAGMA secure_delete = OFF; BEGIN;");
        sqlite3_stmt* index = quick::prepare(
            db,
            "INSERT INTO ClipboardHistoryIndex (id, preview, searchText, createdAt, accessCount, contentType)"
            " VALUES (?, ?, ?, ?, 0, ?)");
        sqlite3_stmt* content = quick::prepare(
            db, "INSERT INTO ClipboardHistoryContent (id, content, duplicateFingerprint) VALUES (?, ?, ?)");
        std::mt19937 random(20261213);
        const double newest =
            std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count() - 3600;
        const std::string type(quorvane::rawValue(quorvane::ClipboardContentType::text));
        for (int i = 0; i < count; ++i) {
            std::string text = "entry " + std::to_string(i);
            for (int word = 0; word < 6; ++word)
                text += std::string(" ") + quick::kWords[random() % std::size(quick::kWords)];
            const std::string id = uuidOf(i);
            const std::string fingerprint = quorvane::clipboardTextFingerprint(text);
            sqlite3_bind_text(index, 1, id.c_str(), int(id.size()), SQLITE_STATIC);
            sqlite3_bind_text(index, 2, text.c_str(), int(text.size()), SQLITE_STATIC);
            sqlite3_bind_text(index, 3, text.c_str(), int(text.size()), SQLITE_STATIC);
            sqlite3_bind_double(index, 4, newest - (count - i));
            sqlite3_bind_text(index, 5, type.c_str(), int(type.size()), SQLITE_STATIC);
            quick::stepAndReset(db, index);
            sqlite3_bind_text(content, 1, id.c_str(), int(id.size()), SQLITE_STATIC);
            sqlite3_bind_text(content, 2, text.c_str(), int(text.size()), SQLITE_STATIC);
            sqlite3_bind_text(content, 3, fingerprint.c_str(), int(fingerprint.size()), SQLITE_STATIC);
            quick::stepAndReset(db, content);
        }
        sqlite3_finalize(index);
        sqlite3_finalize(content);
        quick::execute(db, "COMMIT; PRAGMA journal_mode = WAL;");
    } catch (...) {
        sqlite3_close(db);
        throw;
    }
    sqlite3_close(db);
}

}  // namespace bench
