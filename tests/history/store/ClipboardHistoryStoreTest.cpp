/*
 * Exercises ClipboardHistoryStore, a SQLite file of history records split into index rows and
 * content rows. Records are written through a context passed to writeAndWait and read through read
 * contexts. Staged inserts and deletions reach the file only on save, and a failed save rolls back
 * all of them. Tests close and reopen the file, and reach into it with raw SQLite, a statement
 * recorder and a log capture. These check the header and permissions, log checkpointing, lookup
 * indexes built after the open, the damage check after a stop that left the running marker,
 * refusal of foreign and newer files, id paging, batched reads and lent read contexts.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <iterator>
#include <set>
#include <thread>

#include "history/store/ClipboardHistoryStore.h"
#include "support/LogCapture.h"
#include "support/PagedIDs.h"
#include "support/RawSqlite.h"
#include "support/StatementRecorder.h"
#include "support/TemporaryDirectory.h"

namespace quorvane {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Reads the whole file as raw bytes, so a test can compare it before and after an open or search
// it for text.
std::string fileBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

using testing::runRawSql;

// A text record whose preview and search text derive from the id. It has no last access, a zero
// access count, and no bundle identifier or classification.
ClipboardHistoryIndex makeIndex(const std::string& id, double createdAt = 1000) {
    return {id,
            "preview " + id,
            "search " + id,
            Date(createdAt),
            std::nullopt,
            0,
            ClipboardContentType::text,
            std::nullopt,
            std::nullopt};
}

// Content "content <id>" with no image, OCR or rich text, and fingerprint "fp-<id>", which the
// fingerprint lookups below match on.
ClipboardHistoryContent makeContent(const std::string& id) {
    return {id, "content " + id, std::nullopt, std::nullopt, std::nullopt, std::nullopt, "fp-" + id};
}

class ClipboardHistoryStoreTest : public ::testing::Test {
protected:
    std::filesystem::path file() const { return directory_ / "clipboard_history.sqlite"; }
    testing::TemporaryDirectory directory_;
};

// The values are chosen to break a careless binding: a newline and a non-ASCII letter in the
// preview, a search text of ten bytes with a NUL inside, content with a NUL, and image bytes up to
// 255.
TEST_F(ClipboardHistoryStoreTest, EveryFieldSurvivesSaveAndReopen) {
    ClipboardHistoryIndex index{"A",           "pré\nview", std::string("nul\0inside", 10), Date(1234.5),
                                Date(2000.25), 7,           ClipboardContentType::image,    "org.example",
                                std::string()};
    ClipboardHistoryContent content{"A",     std::string("a\0b", 3), Bytes{0, 1, 2, 255}, "ocr",
                                    Bytes{}, Bytes{'<', 'b', '>'},   std::string(64, 'f')};
    {
        ClipboardHistoryStore store(file());
        // Each writeAndWait runs a separate call on the writer's context, yet the two staged
        // inserts are committed by the third call's save, so staged changes persist between calls.
        store.writeAndWait([&](ClipboardHistoryStoreContext& c) { return c.insert(index); });
        store.writeAndWait([&](ClipboardHistoryStoreContext& c) { return c.insert(content); });
        store.writeAndWait([&](ClipboardHistoryStoreContext& c) { return c.save(); });
    }
    // The first store was destroyed at the closing brace, so this reads what reached the file, not
    // what one connection cached.
    ClipboardHistoryStore reopened(file());
    auto context = reopened.makeReadContext();
    const auto indexes = context->fetchIndexes();
    const auto contents = context->fetchContents();
    ASSERT_EQ(indexes.size(), 1u);
    ASSERT_EQ(contents.size(), 1u);
    EXPECT_EQ(indexes[0], index);
    EXPECT_EQ(contents[0], content);
    // Empty and absent blobs stay apart: the RTF form is empty, the image of another record absent.
    ASSERT_TRUE(contents[0].richTextRTFData.has_value());
    EXPECT_TRUE(contents[0].richTextRTFData->empty());
    EXPECT_EQ(indexes[0].classification, std::optional<std::string>(""));
}

// A second insert of id "A" replaces both rows rather than adding a record. A fingerprint set to
// nullopt reads back as absent.
TEST_F(ClipboardHistoryStoreTest, InsertingAnExistingIdUpdatesTheRecord) {
    ClipboardHistoryStore store(file());
    store.writeAndWait([&](ClipboardHistoryStoreContext& context) {
        context.insert(makeIndex("A"));
        context.insert(makeContent("A"));
        context.save();
        ClipboardHistoryIndex changed = makeIndex("A", 5000);
        changed.accessCount = 9;
        changed.lastAccessedAt = Date(6000);
        ClipboardHistoryContent changedContent = makeContent("A");
        changedContent.imageData = Bytes{9};
        changedContent.duplicateFingerprint = std::nullopt;
        context.insert(changed);
        context.insert(changedContent);
        context.save();
        EXPECT_EQ(context.fetchIndexes(), std::vector<ClipboardHistoryIndex>{changed});
        EXPECT_EQ(context.fetchContents(), std::vector<ClipboardHistoryContent>{changedContent});
    });
}

TEST_F(ClipboardHistoryStoreTest, FetchesFilterAndSortAsAsked) {
    ClipboardHistoryStore store(file());
    store.writeAndWait([&](ClipboardHistoryStoreContext& context) {
        for (auto [id, created] : {std::pair{"old", 100.0}, {"mid", 200.0}, {"new", 300.0}}) {
            context.insert(makeIndex(id, created));
            context.insert(makeContent(id));
        }
        context.save();
        const auto newestFirst = context.fetchIndexes({.newestFirst = true});
        ASSERT_EQ(newestFirst.size(), 3u);
        EXPECT_EQ(newestFirst[0].id, "new");
        EXPECT_EQ(newestFirst[2].id, "old");
        // createdBefore is a strict bound: with cutoff 200, only "old" (100) qualifies and "mid"
        // (200) does not.
        const auto before = context.fetchIndexes({.createdBefore = Date(200)});
        ASSERT_EQ(before.size(), 1u);  // strictly earlier: the entry at the cutoff stays
        EXPECT_EQ(before[0].id, "old");
        // Lookups by id, fingerprint and content each return the one matching record.
        EXPECT_EQ(context.fetchIndexes({.idEquals = "mid"}).at(0).id, "mid");
        EXPECT_EQ(context.fetchContents({.duplicateFingerprintEquals = "fp-new"}).at(0).id, "new");
        EXPECT_EQ(context.fetchContents({.contentEquals = "content old"}).at(0).id, "old");
        // Values are bound, so SQL in a value is only text.
        EXPECT_TRUE(context.fetchContents({.contentEquals = "' OR 1=1 --"}).empty());
    });
}

TEST_F(ClipboardHistoryStoreTest, FailedSaveRollsBackAndNeverLeaksIntoTheNextSave) {
    { ClipboardHistoryStore create(file()); }
    // The trigger aborts only the content insert for id 'bad'. The save therefore fails after the
    // index row was already written within the same transaction.
    runRawSql(file(),
              "CREATE TRIGGER refuse BEFORE INSERT ON ClipboardHistoryContent WHEN NEW.id = 'bad' "
              "BEGIN SELECT RAISE(ABORT, 'refused'); END;");
    ClipboardHistoryStore store(file());
    store.writeAndWait([&](ClipboardHistoryStoreContext& context) {
        context.insert(makeIndex("bad"));
        context.insert(makeContent("bad"));
        // A failed save throws HistoryStoreError and also drops the staged changes, so hasChanges
        // is false afterwards.
        EXPECT_THROW(context.save(), HistoryStoreError);
        EXPECT_FALSE(context.hasChanges());
        // The index record written before the failing statement was rolled back with it.
        EXPECT_TRUE(context.fetchIndexes().empty());

        // Only "good" is committed by the next save; nothing staged for "bad" reappears.
        context.insert(makeIndex("good"));
        context.insert(makeContent("good"));
        context.save();
        const auto indexes = context.fetchIndexes();
        ASSERT_EQ(indexes.size(), 1u);
        EXPECT_EQ(indexes[0].id, "good");
    });
}

TEST_F(ClipboardHistoryStoreTest, DeletionsWaitForSaveAndReadContextsSeeOnlySavedData) {
    ClipboardHistoryStore store(file());
    store.writeAndWait([&](ClipboardHistoryStoreContext& context) {
        context.insert(makeIndex("A"));
        context.insert(makeContent("A"));
        context.insert(makeIndex("B"));
        context.save();
        context.deleteIndex("A");
        context.insert(makeIndex("C"));
        // A read context made while the deletion of A and the insert of C are only staged still
        // sees the two saved records A and B.
        EXPECT_EQ(store.makeReadContext()->fetchIndexes().size(), 2u);
        context.save();
        auto reader = store.makeReadContext();
        std::vector<std::string> ids;
        for (const auto& record : reader->fetchIndexes({.newestFirst = true})) ids.push_back(record.id);
        std::sort(ids.begin(), ids.end());
        EXPECT_EQ(ids, (std::vector<std::string>{"B", "C"}));
        EXPECT_EQ(reader->fetchContents().size(), 1u);  // the content half of A was not asked to go

        context.deleteAllIndexes();
        context.deleteAllContents();
        // discardChanges drops both staged deletions, so the following save commits nothing and B
        // and C remain.
        context.discardChanges();
        context.save();
        EXPECT_EQ(context.fetchIndexes().size(), 2u);
        context.deleteAllIndexes();
        context.deleteAllContents();
        context.save();
        EXPECT_TRUE(context.fetchIndexes().empty());
        EXPECT_TRUE(context.fetchContents().empty());
    });
}

// Commits never fold the log into the file themselves; the store's worker does, so the log stays a few
// commits long however much is written, and everything written is there after a reopen.
TEST_F(ClipboardHistoryStoreTest, TheLogIsFoldedBackBesideTheCommitsAndStaysShort) {
    constexpr int commits = 40;
    // The write-ahead log lies beside the database, named with the suffix "-wal".
    const std::filesystem::path log = file().string() + "-wal";
    std::uintmax_t largestLog = 0;
    {
        ClipboardHistoryStore store(file());
        for (int i = 0; i < commits; ++i) {
            const std::string id = "picture-" + std::to_string(i);
            ClipboardHistoryContent content = makeContent(id);
            // Each commit adds an image of 1 << 20 bytes, so forty commits would grow an unfolded
            // log to about forty megabytes.
            content.imageData = Bytes(1 << 20, static_cast<std::uint8_t>(i));
            store.writeAndWait(
                [&](ClipboardHistoryStoreContext& c) { return c.insert(makeIndex(id, 1000 + i)); });
            store.writeAndWait([&](ClipboardHistoryStoreContext& c) { return c.insert(content); });
            store.writeAndWait([&](ClipboardHistoryStoreContext& c) { return c.save(); });
            // Waits for the worker's pending checkpoints, so the measured log size reflects them.
            store.drainCheckpoints();
            largestLog = std::max(largestLog, std::filesystem::file_size(log));
        }
    }
    // A checkpoint every four commits of a megabyte; without any the log would hold all forty.
    EXPECT_LT(largestLog, std::uintmax_t(8) << 20);
    EXPECT_FALSE(std::filesystem::exists(log)) << "the last close folds the log in and removes it";
    ClipboardHistoryStore reopened(file());
    // writeAndWait hands back the value its callback returns.
    const auto last = reopened.writeAndWait([&](ClipboardHistoryStoreContext& c) {
        return c.fetchContents({.idEquals = "picture-" + std::to_string(commits - 1)});
    });
    ASSERT_EQ(last.size(), 1u);
    EXPECT_EQ(last[0].imageData, Bytes(1 << 20, static_cast<std::uint8_t>(commits - 1)));
    EXPECT_EQ(reopened.writeAndWait([&](ClipboardHistoryStoreContext& c) { return c.fetchIndexes(); }).size(),
              std::size_t(commits));
}

// A read context accepts a staged insert but refuses to save it, and nothing reaches the file.
TEST_F(ClipboardHistoryStoreTest, ReadContextCannotWrite) {
    ClipboardHistoryStore store(file());
    auto reader = store.makeReadContext();
    reader->insert(makeIndex("A"));
    EXPECT_THROW(reader->save(), HistoryStoreError);
    EXPECT_TRUE(
        store.writeAndWait([&](ClipboardHistoryStoreContext& c) { return c.fetchIndexes(); }).empty());
}

TEST_F(ClipboardHistoryStoreTest, HeaderIsOursInWalModeAndFileIsPrivate) {
    { ClipboardHistoryStore store(file()); }
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file().c_str(), &db), SQLITE_OK);
    auto integer = [&](const char* sql) {
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(db, sql, -1, &statement, nullptr);
        sqlite3_step(statement);
        const std::string value = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
        sqlite3_finalize(statement);
        return value;
    };
    EXPECT_EQ(integer("PRAGMA application_id;"), std::to_string(ClipboardHistoryStore::applicationID));
    EXPECT_EQ(integer("PRAGMA user_version;"), "1");
    EXPECT_EQ(integer("PRAGMA journal_mode;"), "wal");
    // The two declared indexes, the one for copies stored without a fingerprint and the recency index.
    EXPECT_EQ(integer("SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL;"), "4");
    sqlite3_close(db);
    struct stat info {};
    ASSERT_EQ(::stat(file().c_str(), &info), 0);
    // Only the owner may read and write the file.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

// A file of an earlier release lacks the lookup indexes: the open does not wait for them, even while another
// connection holds the write lock; queries give the same rows meanwhile; the close stops a build it meets.
TEST_F(ClipboardHistoryStoreTest, LookupIndexesAnEarlierFileLacksAreBuiltBehindTheOpen) {
    {
        // Three records, with "mid" stored without a fingerprint, so the lookup without
        // fingerprint has exactly one match.
        ClipboardHistoryStore store(file());
        for (auto [id, created] : {std::pair{"old", 100.0}, {"mid", 200.0}, {"new", 300.0}}) {
            store.writeAndWait(
                [&](ClipboardHistoryStoreContext& c) { return c.insert(makeIndex(id, created)); });
            ClipboardHistoryContent content = makeContent(id);
            if (std::string(id) == "mid") content.duplicateFingerprint = std::nullopt;
            store.writeAndWait([&](ClipboardHistoryStoreContext& c) { return c.insert(content); });
        }
        store.writeAndWait([&](ClipboardHistoryStoreContext& c) { return c.save(); });
    }
    // Dropping the two later indexes makes the file look like one written before they existed.
    const auto dropLaterIndexes = [&] {
        runRawSql(file(),
                  "DROP INDEX ClipboardHistoryContent_contentWithoutFingerprint;"
                  "DROP INDEX ClipboardHistoryIndex_recency;");
    };
    dropLaterIndexes();
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(file().c_str(), &other), SQLITE_OK);
    const auto laterIndexes = [&] {
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(
            other,
            "SELECT COUNT(*) FROM sqlite_master WHERE name IN"
            " ('ClipboardHistoryContent_contentWithoutFingerprint', 'ClipboardHistoryIndex_recency');",
            -1, &statement, nullptr);
        const int count = sqlite3_step(statement) == SQLITE_ROW ? sqlite3_column_int(statement, 0) : -1;
        sqlite3_finalize(statement);
        return count;
    };
    // BEGIN IMMEDIATE on a second connection holds the write lock, so the store cannot create the
    // indexes yet.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE;", nullptr, nullptr, nullptr), SQLITE_OK);
    {
        testing::LogCapture log;
        ClipboardHistoryStore store(file());
        EXPECT_TRUE(log.contains("INFO", "Adding lookup indexes to the clipboard history behind the start"));
        // The open has returned while the indexes are still missing, because it does not wait for
        // them.
        EXPECT_EQ(laterIndexes(), 0);
        const auto context = store.makeReadContext();
        const auto newestFirst = context->fetchIndexes({.newestFirst = true});
        ASSERT_EQ(newestFirst.size(), 3u);
        EXPECT_EQ(newestFirst[0].id, "new");
        EXPECT_EQ(newestFirst[2].id, "old");
        // withoutDuplicateFingerprint limits matches to content stored without a fingerprint.
        // "content mid" matches, while "content new" has "fp-new" and gives nothing.
        const auto unprinted =
            context->fetchContents({.contentEquals = "content mid", .withoutDuplicateFingerprint = true});
        ASSERT_EQ(unprinted.size(), 1u);
        EXPECT_EQ(unprinted[0].id, "mid");
        EXPECT_TRUE(
            context->fetchContents({.contentEquals = "content new", .withoutDuplicateFingerprint = true})
                .empty());
        // Committing releases the lock; waitForLookupIndexes then blocks until the background
        // build finishes.
        ASSERT_EQ(sqlite3_exec(other, "COMMIT;", nullptr, nullptr, nullptr), SQLITE_OK);
        store.waitForLookupIndexes();
        EXPECT_TRUE(log.contains("INFO", "Added lookup indexes to the clipboard history"));
        EXPECT_EQ(laterIndexes(), 2);
    }
    // Closed while it waits for the lock: it stops without an error, and the next open builds them.
    dropLaterIndexes();
    // The lock is held again and the store is opened and closed at once, so its close meets a
    // build still waiting for the lock.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE;", nullptr, nullptr, nullptr), SQLITE_OK);
    {
        testing::LogCapture log;
        { ClipboardHistoryStore store(file()); }
        EXPECT_FALSE(log.contains("ERROR", "lookup indexes"));
        EXPECT_FALSE(log.contains("INFO", "Added lookup indexes"));
    }
    ASSERT_EQ(sqlite3_exec(other, "COMMIT;", nullptr, nullptr, nullptr), SQLITE_OK);
    // Even with the lock released, the stopped build left no index behind.
    EXPECT_EQ(laterIndexes(), 0);
    sqlite3_close(other);
    {
        // A fresh open, with no lock held, builds both indexes.
        ClipboardHistoryStore store(file());
        store.waitForLookupIndexes();
    }
    sqlite3_open(file().c_str(), &other);
    EXPECT_EQ(laterIndexes(), 2);
    sqlite3_close(other);
}

// Saves a record, deletes both of its rows and saves again. After the close, neither the database
// nor any remaining log may still contain the secret text's bytes.
TEST_F(ClipboardHistoryStoreTest, ClearedTextDoesNotStayReadableInTheFile) {
    const std::string secret = "correct horse battery staple 4711";
    {
        ClipboardHistoryStore store(file());
        store.writeAndWait([&](ClipboardHistoryStoreContext& context) {
            context.insert(makeIndex("A"));
            ClipboardHistoryContent content = makeContent("A");
            content.content = secret;
            context.insert(content);
            context.save();
            context.deleteAllContents();
            context.deleteAllIndexes();
            context.save();
        });
    }  // closing checkpoints the log into the file
    // The log may be gone after the close, so only the files that exist are searched.
    for (const char* suffix : {"", "-wal"}) {
        const auto path = file().string() + suffix;
        if (std::filesystem::exists(path)) {
            EXPECT_EQ(fileBytes(path).find(secret), std::string::npos) << path;
        }
    }
}

// Three files to refuse: plain text, a SQLite database without the store's application id, and one
// with that id but user_version 2, above the 1 this store writes.
TEST_F(ClipboardHistoryStoreTest, RefusesForeignAndNewerFilesWithoutTouchingThem) {
    const auto text = directory_ / "notes.sqlite";
    { std::ofstream(text) << "these are my notes, not a database"; }
    const auto other = directory_ / "other.sqlite";
    runRawSql(other, "CREATE TABLE people (name TEXT); INSERT INTO people VALUES ('ann');");
    const auto newer = directory_ / "newer.sqlite";
    runRawSql(newer, "PRAGMA application_id = " + std::to_string(ClipboardHistoryStore::applicationID) +
                         "; PRAGMA user_version = 2; CREATE TABLE future (x);");

    const std::pair<std::filesystem::path, HistoryStoreError::Kind> cases[] = {
        {text, HistoryStoreError::Kind::foreignFile},
        {other, HistoryStoreError::Kind::foreignFile},
        {newer, HistoryStoreError::Kind::newerVersion}};
    for (const auto& [path, kind] : cases) {
        // The bytes are read before the open, so the refusal can be shown to leave the file
        // unchanged.
        const std::string before = fileBytes(path);
        try {
            ClipboardHistoryStore store(path);
            ADD_FAILURE() << "opened " << path;
        } catch (const HistoryStoreError& error) {
            EXPECT_EQ(error.kind(), kind) << path << ": " << error.what();
            // The error message names the refused file.
            EXPECT_NE(std::string(error.what()).find(path.string()), std::string::npos);
        }
        EXPECT_EQ(fileBytes(path), before) << path;
        // A refusal does not even create a write-ahead log.
        EXPECT_FALSE(std::filesystem::exists(path.string() + "-wal")) << path;
    }
}

TEST_F(ClipboardHistoryStoreTest, DamageIsLookedForAfterAnUncleanStopAndRefusesTheFileUntouched) {
    // The marker exists while a store is open and is removed by a clean close. Creating it by hand
    // below imitates a stop that skipped the close.
    const auto marker = ClipboardHistoryStore::runningMarker(file());
    {
        ClipboardHistoryStore store(file());
        for (int i = 0; i < 300; ++i) {
            store.writeAndWait([&](ClipboardHistoryStoreContext& c) {
                return c.insert(makeIndex("id-" + std::to_string(i), 1000 + i));
            });
            store.writeAndWait([&](ClipboardHistoryStoreContext& c) {
                return c.insert(makeContent("id-" + std::to_string(i)));
            });
        }
        store.writeAndWait([&](ClipboardHistoryStoreContext& c) { return c.save(); });
        EXPECT_TRUE(std::filesystem::exists(marker));
    }
    EXPECT_FALSE(std::filesystem::exists(marker)) << "a clean stop leaves no marker";

    // An unclean stop of a sound store: checked, and opened.
    { std::ofstream(marker) << ""; }
    {
        ClipboardHistoryStore store(file());
        EXPECT_EQ(store.makeReadContext()->fetchIndexes().size(), 300u);
    }

    // Damages the content table's first page, so the check finds the damage.
    testing::damageFirstPageOf(file(), "ClipboardHistoryContent");
    { std::ofstream(marker) << ""; }
    const std::string before = fileBytes(file());
    try {
        ClipboardHistoryStore store(file());
        ADD_FAILURE() << "opened a damaged store";
    } catch (const HistoryStoreError& error) {
        const std::string message = error.what();
        EXPECT_EQ(error.kind(), HistoryStoreError::Kind::damaged) << message;
        // rfind at position zero tests that the message starts with "Refusing history store
        // <path>". The message must also mention ".recover".
        EXPECT_EQ(message.rfind("Refusing history store " + file().string(), 0), 0u) << message;
        EXPECT_NE(message.find(".recover"), std::string::npos) << message;
    }
    EXPECT_EQ(fileBytes(file()), before);
    // Still marked, so the next start checks again instead of taking the file into use.
    EXPECT_TRUE(std::filesystem::exists(marker));
    // The marker is still there, so a second open checks again and refuses again.
    EXPECT_THROW(ClipboardHistoryStore{file()}, HistoryStoreError);
}

// The program's end stops a check running ahead (a large file takes seconds, and SQLite's progress handler is
// not called inside it): it keeps no answer, so the next open checks for itself.
TEST_F(ClipboardHistoryStoreTest, ACheckAheadStoppedForTheEndKeepsNoAnswer) {
    {
        // Twenty thousand records of two thousand content bytes each make a file large enough that
        // the check is still running when it is stopped.
        ClipboardHistoryStore store(file());
        store.writeAndWait([&](ClipboardHistoryStoreContext& context) {
            for (int i = 0; i < 20'000; ++i) {
                context.insert(makeIndex("id-" + std::to_string(i), 1000 + i));
                auto content = makeContent("id-" + std::to_string(i));
                content.content = std::string(2'000, static_cast<char>('a' + i % 26));
                context.insert(std::move(content));
            }
            context.save();
        });
    }
    { std::ofstream(ClipboardHistoryStore::runningMarker(file())) << ""; }
    std::atomic<bool> stop{false};
    std::thread checker([&] { ClipboardHistoryStore::checkDamageAhead(file(), &stop); });
    // The flag is set and the interrupt sent while the check may not yet have started or may be
    // under way; the checker must stop in either case.
    stop = true;
    ClipboardHistoryStore::interruptDamageChecksAhead(stop);
    checker.join();
    // The check is still due, so no answer was kept from a stopped check.
    EXPECT_TRUE(ClipboardHistoryStore::isDamageCheckDue(file()));
    // A check no end stopped keeps its answer.
    ClipboardHistoryStore::checkDamageAhead(file(), nullptr);
    EXPECT_FALSE(ClipboardHistoryStore::isDamageCheckDue(file()));
}

// The check after a crash read ahead on a worker: the open takes its answer, sound or damaged, while the file
// is as it was checked, and checks for itself once it changed.
TEST_F(ClipboardHistoryStoreTest, ADamageCheckRunAheadSparesTheOpenItsOwnUntilTheFileChanges) {
    const auto marker = ClipboardHistoryStore::runningMarker(file());
    const auto writeEntries = [&](int from) {
        ClipboardHistoryStore store(file());
        for (int i = from; i < from + 200; ++i) {
            store.writeAndWait([&](ClipboardHistoryStoreContext& c) {
                return c.insert(makeIndex("id-" + std::to_string(i), 1000 + i));
            });
            store.writeAndWait([&](ClipboardHistoryStoreContext& c) {
                return c.insert(makeContent("id-" + std::to_string(i)));
            });
        }
        store.writeAndWait([&](ClipboardHistoryStoreContext& c) { return c.save(); });
    };
    const auto openChecks = [&] {
        testing::StatementRecorder recorder;
        recorder.start();
        try {
            ClipboardHistoryStore store(file());
        } catch (const HistoryStoreError&) {
        }
        return recorder.statements().count("PRAGMA quick_check(1);") > 0;
    };
    writeEntries(0);
    EXPECT_FALSE(ClipboardHistoryStore::isDamageCheckDue(file())) << "a clean stop needs no check";

    { std::ofstream(marker) << ""; }
    ASSERT_TRUE(ClipboardHistoryStore::isDamageCheckDue(file()));
    // Checks ahead with the default arguments and records that the file is sound.
    ClipboardHistoryStore::checkDamageAhead(file());
    EXPECT_FALSE(ClipboardHistoryStore::isDamageCheckDue(file()));
    EXPECT_FALSE(openChecks()) << "the open checked again a file checked ahead";

    // Written since (and left marked again): the answer no longer holds.
    writeEntries(200);
    { std::ofstream(marker) << ""; }
    EXPECT_TRUE(ClipboardHistoryStore::isDamageCheckDue(file()));
    EXPECT_TRUE(openChecks());

    // Damage found ahead refuses the file as the open's own check would, untouched.
    testing::damageFirstPageOf(file(), "ClipboardHistoryContent");
    { std::ofstream(marker) << ""; }
    // The check ahead finds the damage. The open refuses from that answer without running
    // quick_check, and leaves the file and the marker as they were.
    ClipboardHistoryStore::checkDamageAhead(file());
    const std::string before = fileBytes(file());
    testing::StatementRecorder recorder;
    recorder.start();
    try {
        ClipboardHistoryStore store(file());
        ADD_FAILURE() << "opened a damaged store";
    } catch (const HistoryStoreError& error) {
        EXPECT_EQ(error.kind(), HistoryStoreError::Kind::damaged) << error.what();
    }
    EXPECT_EQ(recorder.statements().count("PRAGMA quick_check(1);"), 0u);
    EXPECT_EQ(fileBytes(file()), before);
    EXPECT_TRUE(std::filesystem::exists(marker));
}

// A path in a missing directory is an open error, distinct from the foreign and damaged kinds.
TEST_F(ClipboardHistoryStoreTest, MissingDirectoryIsAnOpenError) {
    try {
        ClipboardHistoryStore store(directory_ / "absent" / "clipboard_history.sqlite");
        ADD_FAILURE() << "opened a file in a missing directory";
    } catch (const HistoryStoreError& error) {
        EXPECT_EQ(error.kind(), HistoryStoreError::Kind::open);
    }
}

}  // namespace
}  // namespace quorvane

namespace quorvane {
namespace {

TEST_F(ClipboardHistoryStoreTest, IdPagesGiveEveryRecordInByteOrderAndTheEntriesAmongThemLeaveUnknownTypes) {
    // Ids with upper and lower case, shared prefixes and escaped bytes above 0x7F. std::sort on
    // std::string compares chars as unsigned, so "sorted" is byte order: "B" before "a", and "a"
    // before "a0" before "ab".
    const std::vector<std::string> ids = {"b", "a", "\xc3\xa9", "B", "ab", "z", "a0", "\xe4\xb8\xad"};
    {
        ClipboardHistoryStore store(file());
        for (const auto& id : ids)
            store.writeAndWait([&](ClipboardHistoryStoreContext& c) { return c.insert(makeIndex(id)); });
        store.writeAndWait([&](ClipboardHistoryStoreContext& c) { return c.save(); });
    }
    // Records a later version wrote, of a type this build does not know.
    runRawSql(file(), "UPDATE ClipboardHistoryIndex SET contentType = 'hologram' WHERE id IN ('ab', 'z');");
    ClipboardHistoryStore store(file());
    const auto context = store.makeReadContext();
    std::vector<std::string> sorted = ids;
    std::sort(sorted.begin(), sorted.end());
    // Page sizes below, at and above the eight ids, including a single id per page and one page
    // holding all of them.
    for (const std::size_t most : {std::size_t{1}, std::size_t{3}, std::size_t{8}, std::size_t{100}}) {
        SCOPED_TRACE("pages of " + std::to_string(most));
        const auto read = testing::allPagedIDs(
            [&](const std::optional<std::string>& after, std::size_t asked) {
                auto page = context->fetchRecordIDsAfter(after, asked);
                EXPECT_LE(page.size(), asked);
                return page;
            },
            most);
        EXPECT_EQ(read, sorted);
    }
    std::vector<std::string> entries = sorted;
    std::erase_if(entries, [](const std::string& id) { return id == "ab" || id == "z"; });
    // fetchIndexIDsAmong returns only the given ids that have a record of a known type, in byte
    // order. The unknown-typed "ab" and "z", the absent "gone" and an empty request add nothing.
    EXPECT_EQ(context->fetchIndexIDsAmong(sorted), entries);
    EXPECT_EQ(context->fetchIndexIDsAmong({"a", "gone", "z"}), (std::vector<std::string>{"a"}));
    EXPECT_TRUE(context->fetchIndexIDsAmong({}).empty());
}

TEST_F(ClipboardHistoryStoreTest, BatchedReadGivesEveryRecordWithItsTextsInNewestFirstOrder) {
    {
        ClipboardHistoryStore store(file());
        store.writeAndWait([&](ClipboardHistoryStoreContext& context) {
            // Ties of createdAt, an entry without content, an image with recognised text and bytes not read.
            for (int i = 0; i < 10; ++i) {
                // createdAt is 1000 + i / 3: e0 to e2 share 1000, e3 to e5 share 1001, e6 to e8
                // share 1002 and e9 has 1003. "img" at 1001 joins a tie, and e4 gets no content
                // row.
                context.insert(makeIndex("e" + std::to_string(i), 1000 + (i / 3)));
                if (i != 4) context.insert(makeContent("e" + std::to_string(i)));
            }
            auto image = makeIndex("img", 1001);
            image.contentType = ClipboardContentType::image;
            context.insert(image);
            context.insert(ClipboardHistoryContent{"img", "", Bytes(5000, 7), "seen text", std::nullopt,
                                                   std::nullopt, std::nullopt});
            context.save();
        });
    }
    ClipboardHistoryStore store(file());
    auto context = store.makeReadContext();
    // The full newest-first read is the order every batched read must reproduce.
    const auto whole = context->fetchIndexes({.newestFirst = true});
    ASSERT_EQ(whole.size(), 11u);

    for (const std::size_t most : {std::size_t{1}, std::size_t{3}, std::size_t{11}, std::size_t{50}}) {
        SCOPED_TRACE("batches of " + std::to_string(most));
        std::vector<std::size_t> sizes;
        std::vector<HistoryIndexWithContent> read;
        // A byte bound of 1 << 20 is far above these texts, so only the record count ends a batch
        // here.
        context->fetchIndexesWithContentInBatches(most, 1 << 20,
                                                  [&](std::vector<HistoryIndexWithContent>& batch) {
                                                      sizes.push_back(batch.size());
                                                      for (auto& record : batch)
                                                          read.push_back(std::move(record));
                                                  });
        ASSERT_EQ(read.size(), whole.size());
        for (std::size_t i = 0; i < read.size(); ++i) {
            auto expected = whole[i];
            expected.searchText.clear();  // never read: the index record's own search text is not indexed
            EXPECT_EQ(read[i].index, expected) << i;
            const auto& id = read[i].index.id;
            if (id == "e4") {
                EXPECT_FALSE(read[i].content.has_value());
            } else if (id == "img") {
                ASSERT_TRUE(read[i].content.has_value());
                EXPECT_EQ(read[i].content->ocrText, std::optional<std::string>("seen text"));
                // Batches carry an image's recognised text but never its bytes.
                EXPECT_FALSE(read[i].content->imageData.has_value());
            } else {
                ASSERT_TRUE(read[i].content.has_value());
                EXPECT_EQ(read[i].content->content, "content " + id);
            }
        }
        for (std::size_t b = 0; b + 1 < sizes.size(); ++b) EXPECT_EQ(sizes[b], most);
        // The batch count is the ceiling of 11 / most: with most = 3 the sizes are 3, 3, 3 and 2,
        // so four batches; with most = 50 there is one.
        EXPECT_EQ(sizes.size(), (whole.size() + most - 1) / most);
    }

    // A batch also ends at its byte bound: each text here passes it alone.
    std::size_t batches = 0;
    // A byte bound of 10 splits the eleven records into eleven batches of one.
    context->fetchIndexesWithContentInBatches(100, 10, [&](std::vector<HistoryIndexWithContent>& batch) {
        ++batches;
        EXPECT_EQ(batch.size(), 1u);
    });
    EXPECT_EQ(batches, whole.size());
}

// The searches of the history borrow their read contexts: one search after another opens no new connection,
// and the store's close leaves none of them open, so the writer closes last and takes the log with it.
TEST_F(ClipboardHistoryStoreTest, LentReadContextsServeTheNextSearchAndCloseWithTheStore) {
    // Held by unique_ptr so the store can be closed mid-test with reset.
    auto store = std::make_unique<ClipboardHistoryStore>(file());
    store->writeAndWait([](ClipboardHistoryStoreContext& context) {
        context.insert(makeIndex("a"));
        context.save();
    });
    // Lends three contexts at once and keeps each in "lent" until the lambda returns, so the three
    // must be distinct. They go back when "lent" is destroyed.
    const auto lendThree = [&] {
        std::vector<ClipboardHistoryStore::LentReadContext> lent;
        std::set<const ClipboardHistoryStoreContext*> contexts;
        for (int i = 0; i < 3; ++i) {
            lent.push_back(store->lendReadContext());
            EXPECT_EQ(lent.back()->fetchIndexes({}).size(), 1u);
            contexts.insert(lent.back().get());
        }
        return contexts;
    };
    const auto first = lendThree();
    EXPECT_EQ(first.size(), 3u);
    // The second round lends the same three context objects again, so it opens no new connections.
    EXPECT_EQ(lendThree(), first) << "the kept contexts are lent again";

    // With every lent context closed together with the store, the writer closes last and removes
    // the log.
    store.reset();
    EXPECT_FALSE(std::filesystem::exists(file().string() + "-wal"));
    // The record saved before the close is still there for a new store.
    EXPECT_EQ(ClipboardHistoryStore(file()).makeReadContext()->fetchIndexes({}).size(), 1u);
}

}  // namespace
}  // namespace quorvane
