/*
 * Tests the SQLite wrapper: open failures surface as typed errors, created files and their log get
 * owner-only permissions, prepared statements are finalized on success, failure and move, texts
 * and blobs round-trip with embedded NULs and with empty kept apart from absent, whether copied or
 * borrowed, a file that is no database reports corruption, and transactions keep writes only when
 * committed. Failures are checked through SQLiteError's kind, message, result code and corruption
 * flag. gtest builds a new fixture for each test, so each one works in its own temporary
 * directory.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include "sqlite/SQLiteDatabase.h"
#include "sqlite/SQLiteError.h"
#include "sqlite/SQLiteTransaction.h"
#include "support/TemporaryDirectory.h"

namespace quorvane {
namespace {

class SQLiteDatabaseTest : public ::testing::Test {
protected:
    testing::TemporaryDirectory directory_;
};

TEST_F(SQLiteDatabaseTest, OpenFailureThrowsOpenErrorWithTheConnectionMessage) {
    // A directory cannot be opened as a database file; the handle sqlite3_open hands out must not leak
    // (the sanitizer build checks that).
    try {
        SQLiteDatabase db(directory_.path());
        FAIL() << "opening a directory succeeded";
    } catch (const SQLiteError& error) {
        EXPECT_EQ(error.kind(), SQLiteError::Kind::open);
        EXPECT_FALSE(error.message().empty());
        EXPECT_FALSE(error.isCorruption());
    }
}

TEST_F(SQLiteDatabaseTest, CreatedDatabaseAndItsLogArePrivateToTheUser) {
    const auto path = directory_ / "private.sqlite";
    // With umask 022 a new file would get 0666 & ~022 = 0644, so finding 0600 shows the wrapper
    // narrows the mode itself rather than relying on the umask.
    const mode_t previous = ::umask(022);
    {
        SQLiteDatabase db(path);
        db.execute("PRAGMA journal_mode = WAL; CREATE TABLE t (v TEXT); INSERT INTO t VALUES ('secret');");
        struct stat info {};
        // The -wal file is checked inside this scope because it is tied to the open WAL
        // connection, so its mode is looked at while db is still alive.
        ASSERT_EQ(::stat((path.string() + "-wal").c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0600u);
    }
    ::umask(previous);
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(SQLiteDatabaseTest, StatementsAreFinalizedOnEveryPath) {
    SQLiteDatabase db(directory_ / "a.sqlite");
    db.execute("CREATE TABLE t (v TEXT NOT NULL UNIQUE);");
    {
        auto insert = db.prepare("INSERT INTO t (v) VALUES (?);");
        insert.bindText(1, std::string_view("x"));
        insert.stepDone();
    }
    // Inserting "x" a second time breaks the UNIQUE constraint; the failure surfaces at stepDone
    // as Kind::step, and the statement must still be finalized as the exception unwinds.
    try {
        auto insert = db.prepare("INSERT INTO t (v) VALUES (?);");
        insert.bindText(1, std::string_view("x"));
        insert.stepDone();
        FAIL() << "a duplicate passed the UNIQUE constraint";
    } catch (const SQLiteError& error) {
        EXPECT_EQ(error.kind(), SQLiteError::Kind::step);
        EXPECT_NE(error.message().find("UNIQUE"), std::string::npos) << error.message();
    }
    EXPECT_THROW(db.prepare("SELECT nothing FROM nowhere;"), SQLiteError);
    auto moved = db.prepare("SELECT v FROM t;");
    // Moving leaves `moved` holding nothing; assigning over `target` on the next line must
    // finalize the "SELECT v" statement it held.
    auto target = std::move(moved);
    target = db.prepare("SELECT COUNT(*) FROM t;");
    ASSERT_TRUE(target.step());
    EXPECT_EQ(target.columnInt64(0), 1);
    // Only the statement still alive remains.
    EXPECT_EQ(sqlite3_next_stmt(db.handle(), nullptr), target.handle());
    EXPECT_EQ(sqlite3_next_stmt(db.handle(), target.handle()), nullptr);
}

TEST_F(SQLiteDatabaseTest, TextsKeepEmbeddedNulsBothWays) {
    SQLiteDatabase db(directory_ / "a.sqlite");
    db.execute("CREATE TABLE t (v TEXT);");
    // The length argument keeps the NUL; building from the bare literal would stop at "ab".
    const std::string text("ab\0cd", 5);
    {
        auto insert = db.prepare("INSERT INTO t (v) VALUES (?), (?);");
        insert.bindText(1, text);
        insert.bindOptionalText(2, std::nullopt);
        insert.stepDone();
    }
    auto select = db.prepare("SELECT v, length(CAST(v AS BLOB)), instr(v, 'cd') FROM t ORDER BY rowid;");
    ASSERT_TRUE(select.step());
    EXPECT_EQ(select.columnText(0), text);
    // Casting to BLOB counts bytes, so 5 proves nothing was cut at the NUL, and instr finding "cd"
    // shows the bytes after it are searchable.
    EXPECT_EQ(select.columnInt64(1), 5);
    EXPECT_GT(select.columnInt64(2), 0);
    ASSERT_TRUE(select.step());
    EXPECT_EQ(select.columnText(0), std::nullopt);
    EXPECT_TRUE(select.columnIsNull(0));
    EXPECT_FALSE(select.step());
}

// Borrowed bytes are stored exactly as copied ones: NULs, empty against absent, a text and blob side by side.
TEST_F(SQLiteDatabaseTest, BorrowedBytesAreStoredAsCopiedOnes) {
    SQLiteDatabase db(directory_ / "a.sqlite");
    db.execute("CREATE TABLE t (v TEXT, b BLOB, e BLOB, n BLOB);");
    const std::string text = std::string("a\0b", 3) + std::string(100'000, 'x');
    const std::optional<std::vector<std::uint8_t>> blob = std::vector<std::uint8_t>{0, 1, 2, 255};
    const std::optional<std::vector<std::uint8_t>> empty = std::vector<std::uint8_t>{};
    constexpr auto borrowed = SQLiteStatement::Bytes::borrowed;
    {
        auto insert = db.prepare("INSERT INTO t (v, b, e, n) VALUES (?, ?, ?, ?);");
        insert.bindText(1, text, borrowed);
        insert.bindOptionalBlob(2, blob, borrowed);
        // An empty vector must be stored as a zero-length blob, not NULL, so reading it back
        // yields an empty vector rather than nullopt.
        insert.bindOptionalBlob(3, empty, borrowed);
        insert.bindOptionalBlob(4, std::nullopt, borrowed);
        insert.stepDone();
    }
    auto select = db.prepare("SELECT v, b, e, n, typeof(v) FROM t;");
    ASSERT_TRUE(select.step());
    EXPECT_EQ(select.columnText(0), text);
    EXPECT_EQ(select.columnBlob(1), blob);
    EXPECT_EQ(select.columnBlob(2), empty);
    EXPECT_TRUE(select.columnIsNull(3));
    // typeof reports "text", so text bound as borrowed is stored as TEXT and not as a blob.
    EXPECT_EQ(select.columnText(4), "text");
}

TEST_F(SQLiteDatabaseTest, AFileThatIsNoDatabaseReportsCorruption) {
    const auto path = directory_ / "garbage.sqlite";
    {
        std::FILE* file = std::fopen(path.c_str(), "wb");
        ASSERT_NE(file, nullptr);
        const std::string garbage(8192, 'g');
        std::fwrite(garbage.data(), 1, garbage.size(), file);
        std::fclose(file);
    }
    // Opening succeeds despite the garbage; the bad header only shows once a statement reads the
    // file, which is why the error kind expected below is execute and not open.
    SQLiteDatabase db(path);
    try {
        db.execute("PRAGMA journal_mode = WAL;");
        FAIL() << "garbage accepted as a database";
    } catch (const SQLiteError& error) {
        EXPECT_EQ(error.kind(), SQLiteError::Kind::execute);
        EXPECT_TRUE(error.isCorruption()) << error.resultCode();
    }
}

TEST_F(SQLiteDatabaseTest, TransactionKeepsItsWritesOnlyWhenCommitted) {
    SQLiteDatabase db(directory_ / "transactions.sqlite");
    db.execute("CREATE TABLE t (v INTEGER);");
    const auto count = [&] {
        SQLiteStatement statement = db.prepare("SELECT COUNT(*) FROM t;");
        statement.step();
        return statement.columnInt64(0);
    };

    SQLiteTransaction::run(db, [&] { db.execute("INSERT INTO t VALUES (1);"); });
    EXPECT_EQ(count(), 1);

    {
        // Leaving the scope without committing rolls the insert of 2 back.
        SQLiteTransaction abandoned(db);
        db.execute("INSERT INTO t VALUES (2);");
    }
    EXPECT_EQ(count(), 1);

    // The body's own error reaches the caller, and the connection is usable afterwards.
    EXPECT_THROW(SQLiteTransaction::run(db,
                                        [&] {
                                            db.execute("INSERT INTO t VALUES (3);");
                                            db.execute("INSERT INTO missing VALUES (4);");
                                        }),
                 SQLiteError);
    // The insert of 3 was rolled back together with the failing body, so the count stays 1.
    EXPECT_EQ(count(), 1);
    SQLiteTransaction::run(db, [&] { db.execute("INSERT INTO t VALUES (5);"); });
    // The connection still accepts a transaction after the failure: inserting 5 brings the count
    // to 2.
    EXPECT_EQ(count(), 2);
}

}  // namespace
}  // namespace quorvane
