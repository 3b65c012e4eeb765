#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "sqlite/SQLiteCheckpointWorker.h"
#include "support/LogCapture.h"
#include "support/TemporaryDirectory.h"

namespace quorvane {
namespace {

// Writes `count` rows of a page each in one commit.
void commitPages(SQLiteDatabase& db, int count) {
    db.execute("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
               std::to_string(count) + ") INSERT INTO pages SELECT zeroblob(4000) FROM n;");
}

class SQLiteCheckpointWorkerTest : public ::testing::Test {
protected:
    std::filesystem::path file() const { return directory_ / "log.sqlite"; }
    std::uintmax_t logBytes() const { return std::filesystem::file_size(file().string() + "-wal"); }

    testing::TemporaryDirectory directory_;
};

// The commits themselves never fold the log back (automatic checkpoints are off on the writer); the worker
// does, beside them, so a long run of commits keeps the log to about the threshold instead of letting it
// grow without end.
TEST_F(SQLiteCheckpointWorkerTest, TheWorkerFoldsTheLogBackSoItStaysShortAcrossManyCommits) {
    SQLiteDatabase writer(file());
    writer.execute("PRAGMA journal_mode = WAL; PRAGMA wal_autocheckpoint = 0;");
    writer.execute("CREATE TABLE pages (body BLOB);");
    int opened = 0;
    SQLiteCheckpointWorker worker(
        [&] {
            ++opened;
            return std::make_unique<SQLiteDatabase>(file(), SQLITE_OPEN_READWRITE);
        },
        "Failed to checkpoint the test file: ", "Test");
    worker.hook(writer.handle());
    for (int commit = 0; commit < 40; ++commit) {
        commitPages(writer, 200);
        worker.drain();
    }
    // 8,000 pages written in all; the log holds about the threshold's worth at most.
    EXPECT_LT(logBytes(), 3u * SQLiteCheckpointWorker::kFrames * 4200u);
    EXPECT_EQ(opened, 1) << "one connection serves every checkpoint";
    SQLiteCheckpointWorker::unhook(writer.handle());
    // A replaced file is checkpointed on a new connection.
    worker.closeConnection();
    commitPages(writer, 1200);
    worker.hook(writer.handle());
    writer.execute("INSERT INTO pages VALUES (1);");
    worker.drain();
    EXPECT_EQ(opened, 2);
}

// A writer that commits back to back outruns the checkpoints beside it, and its log grows by all it writes;
// folding the log back between two commits lets the next one start it over. A reader in the middle of the
// log keeps it until it is gone.
TEST_F(SQLiteCheckpointWorkerTest, FoldingBackBetweenCommitsBoundsTheLogOfAWriterThatNeverPauses) {
    SQLiteDatabase writer(file());
    writer.execute(
        "PRAGMA journal_mode = WAL; PRAGMA wal_autocheckpoint = 0; PRAGMA journal_size_limit = 1000000;"
        "CREATE TABLE pages (body BLOB);");
    SQLiteCheckpointWorker worker(
        [&] { return std::make_unique<SQLiteDatabase>(file(), SQLITE_OPEN_READWRITE); },
        "Failed to checkpoint the test file: ", "Test");
    worker.hook(writer.handle());
    constexpr int kBound = 400;
    constexpr int kPagesPerCommit = 200;
    // Pages of 4,096 bytes and a header each; the last commit may come on top of the bound.
    constexpr std::uintmax_t kMostLogBytes = (kBound + 2 * kPagesPerCommit) * 4200u;
    std::uintmax_t longest = 0;
    for (int commit = 0; commit < 30; ++commit) {
        commitPages(writer, kPagesPerCommit);
        worker.foldBackIfLonger(kBound);
        longest = std::max(longest, logBytes());
    }
    EXPECT_LE(longest, kMostLogBytes) << "6,000 pages were written";

    SQLiteDatabase reader(file(), SQLITE_OPEN_READONLY);
    reader.execute("BEGIN; SELECT COUNT(*) FROM pages;");
    for (int commit = 0; commit < 6; ++commit) {
        commitPages(writer, kPagesPerCommit);
        worker.foldBackIfLonger(kBound);
    }
    EXPECT_GT(logBytes(), kMostLogBytes) << "the reader's snapshot keeps the log";
    reader.execute("COMMIT;");
    commitPages(writer, kPagesPerCommit);
    worker.foldBackIfLonger(kBound);
    commitPages(writer, kPagesPerCommit);
    EXPECT_LE(logBytes(), kMostLogBytes) << "once the reader is gone the log starts over and is cut back";
    SQLiteCheckpointWorker::unhook(writer.handle());
}

TEST_F(SQLiteCheckpointWorkerTest, AConnectionThatCannotBeMadeIsLoggedWithTheOwnersWords) {
    SQLiteDatabase writer(file());
    writer.execute(
        "PRAGMA journal_mode = WAL; PRAGMA wal_autocheckpoint = 0; CREATE TABLE pages (body BLOB);");
    testing::LogCapture log;
    SQLiteCheckpointWorker worker(
        []() -> std::unique_ptr<SQLiteDatabase> { throw std::runtime_error("no disk"); },
        "Failed to checkpoint the test file: ", "Test");
    worker.hook(writer.handle());
    commitPages(writer, 1200);
    worker.drain();
    EXPECT_TRUE(log.contains("ERROR", "Failed to checkpoint the test file: no disk"));
    SQLiteCheckpointWorker::unhook(writer.handle());
}

}  // namespace
}  // namespace quorvane
