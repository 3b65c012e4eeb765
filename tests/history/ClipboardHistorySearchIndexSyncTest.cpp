// The history and its search index agree after every start: damage, lost writes and replaced files are
// mended from the history, the only source of truth. Real files on both sides, and the reconciliation's walk
// over both ids in memory, where saves and deletions can be made to land between its reads.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <iterator>
#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <set>
#include <stdexcept>
#include <thread>

#include "history/ClipboardHistoryClearRecord.h"
#include "history/ClipboardHistoryRepository.h"
#include "history/ClipboardHistorySearchSource.h"
#include "history/RecordingSearchIndexStore.h"
#include "platform/memory/FakeClock.h"
#include "platform/memory/InMemoryUserDefaults.h"
#include "platform/memory/ManualRunLoop.h"
#include "platform/memory/RecordingWorkspaceOpener.h"
#include "searchindex/ClipboardSearchIndexReader.h"
#include "searchindex/ClipboardSearchTokenizers.h"
#include "searchindex/SQLiteClipboardSearchIndexStore.h"
#include "sqlite/SQLiteDatabase.h"
#include "support/LogCapture.h"
#include "support/PagedIDs.h"
#include "support/RawSqlite.h"
#include "support/TemporaryDirectory.h"

namespace quorvane {
namespace {

// A gate a job waits at until the test opens it.
class Gate {
public:
    void wait() {
        std::unique_lock lock(mutex_);
        entered_ = true;
        changed_.notify_all();
        changed_.wait(lock, [this] { return open_; });
    }
    bool waitUntilEntered() {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(10), [this] { return entered_; });
    }
    void open() {
        std::lock_guard lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool entered_ = false;
    bool open_ = false;
};

using Bytes = std::vector<std::uint8_t>;

class ClipboardHistorySearchIndexSyncTest : public ::testing::Test {
protected:
    ClipboardHistorySearchIndexSyncTest()
        : loop_(*clock_),
          center_(loop_),
          directories_(*defaults_, workspace_, [this](const std::string& name) -> std::optional<std::string> {
              if (name == "QUORVANE_STORAGE_DIRECTORY") return storage().string();
              return std::nullopt;
          }) {}
    ~ClipboardHistorySearchIndexSyncTest() override { stop(); }

    std::filesystem::path storage() const { return directory_ / "data"; }
    std::filesystem::path historyFile() const { return storage() / "clipboard_history.sqlite"; }
    std::filesystem::path indexFile() const { return storage() / "clipboard_search.sqlite"; }

    // Opens both files as the container does, and waits for the start-up index jobs.
    ClipboardHistoryRepository& start() {
        std::filesystem::create_directories(storage());
        index_ = std::make_shared<SQLiteClipboardSearchIndexStore>(indexFile(), defaults_, clock_);
        repository_ = std::make_unique<ClipboardHistoryRepository>(directories_, index_, loop_, center_,
                                                                   *defaults_, *clock_);
        repository_->waitForSearchIndexJobs();
        return *repository_;
    }
    // A clean stop: queued jobs run, both files close.
    void stop() {
        if (repository_) repository_->quiesce();
        repository_.reset();
        index_.reset();
    }

    void saveTexts(int count, const std::string& prefix = "entry") {
        saveTextsQueued(count, prefix);
        repository_->waitForSearchIndexJobs();
    }
    // Saves without waiting for the index jobs the saves queue.
    void saveTextsQueued(int count, const std::string& prefix) {
        for (int i = 0; i < count; ++i) {
            clock_->advance(1);
            repository_->saveTextItem({.id = prefix + "-" + std::to_string(i),
                                       .preview = "preview",
                                       .searchText = "search",
                                       .content = prefix + " number " + std::to_string(i)});
        }
    }

    std::vector<std::string> indexedIDs() {
        if (repository_) repository_->waitForSearchIndexJobs();
        return testing::allPagedIDs([&](const std::optional<std::string>& after, std::size_t most) {
            return index_->documentItemIDsAfter(after, most);
        });
    }
    std::vector<std::string> historyIDs() {
        ClipboardHistoryStore store(historyFile());
        const auto context = store.makeReadContext();
        return testing::allPagedIDs([&](const std::optional<std::string>& after, std::size_t most) {
            return context->fetchRecordIDsAfter(after, most);
        });
    }
    // How many documents a full-text search for `text` finds.
    std::size_t found(const std::string& text) {
        return index_->search(ClipboardSearchQueryText(text), {}, 1000, 0).items.size();
    }

    testing::TemporaryDirectory directory_;
    std::shared_ptr<FakeClock> clock_ = std::make_shared<FakeClock>(Date(1'000'000));
    ManualRunLoop loop_;
    NotificationCenter center_;
    std::shared_ptr<InMemoryUserDefaults> defaults_ = std::make_shared<InMemoryUserDefaults>();
    RecordingWorkspaceOpener workspace_;
    DataDirectoryManager directories_;
    std::shared_ptr<SQLiteClipboardSearchIndexStore> index_;
    std::unique_ptr<ClipboardHistoryRepository> repository_;
};

TEST_F(ClipboardHistorySearchIndexSyncTest, DamagedIndexPageFoundAfterTheOpenIsRebuiltFromTheHistory) {
    start();
    saveTexts(200);
    stop();
    // The gram table and its index: a count may read either.
    testing::damageFirstPageOf(indexFile(), "search_words_data");
    testing::damageFirstPageOf(indexFile(), "search_trigrams_data");

    testing::LogCapture log;
    start();
    // The damage shows at the first read of a full-text table: the index's own warm-up behind the start, or
    // the first search, which then steps aside (its caller answers from the history). Either way the empty
    // index that replaced the file is filled again from the history on the index queue.
    index_->waitUntilWarm();
    try {
        found("entry number");
    } catch (const SQLiteClipboardSearchIndexStoreError&) {
    }
    index_->syncVoid([] {});
    repository_->waitForSearchIndexJobs();
    EXPECT_TRUE(log.contains("ERROR", "moved it to"));
    EXPECT_TRUE(log.contains("INFO", "Rebuilt clipboard search index after recovery, documents=200") ||
                log.contains("INFO", "Bootstrapped clipboard search index, documents=200"));
    EXPECT_EQ(indexedIDs(), historyIDs());
    // Captured after the recovery: written on top of the rebuilt index, not lost under it.
    saveTexts(1, "later");
    stop();

    start();
    EXPECT_EQ(indexedIDs().size(), 201u);
    EXPECT_EQ(found("entry number"), 200u);
    EXPECT_EQ(found("number 137"), 1u);
    EXPECT_EQ(found("later"), 1u);
}

// The Rebuild of a filled index, with a copy made as it is asked for and a stale document only the index
// held: searches meanwhile step aside to the history, and right after it they read the rebuilt index, which
// holds the history and the copy, and no longer the stale document.
TEST_F(ClipboardHistorySearchIndexSyncTest,
       ARebuildOfAFilledIndexIsSearchedRightAfterWithTheCopyMadeDuringIt) {
    start();
    saveTexts(300);
    ClipboardSearchSourceDocument stale;
    stale.id = "stale";
    stale.searchableText = "quillwort";
    stale.createdAt = Date(5);
    index_->upsert(ClipboardSearchIndexDocument::make(stale, {}));
    // Searched once, so the read connection is open when the Rebuild begins.
    ASSERT_EQ(found("quillwort"), 1u);

    // The index's writes wait until the search below ran: on a busy machine the whole Rebuild could end
    // first.
    Gate writes;
    std::thread holder([&] { index_->syncVoid([&] { writes.wait(); }); });
    ASSERT_TRUE(writes.waitUntilEntered());
    std::optional<ClipboardHistoryRepositoryProtocol::SearchIndexRebuild> rebuilt;
    repository_->rebuildSearchIndexInSteps(
        [](const ClipboardSearchSourceDocument& source) {
            return ClipboardSearchIndexDocument::make(source, {});
        },
        [&](auto result) { rebuilt = std::move(result); });
    clock_->advance(10);
    repository_->saveTextItem(
        {.id = "copy", .preview = "copy", .searchText = "copy", .content = "zephyr quokka"});
    EXPECT_THROW(found("zephyr"), ClipboardSearchIndexBuildingError);
    writes.open();
    holder.join();
    repository_->waitForSearchIndexJobs();
    ASSERT_TRUE(rebuilt.has_value());
    ASSERT_TRUE(rebuilt->stats.has_value());
    EXPECT_EQ(rebuilt->stats->documentCount, 301);

    EXPECT_EQ(found("quillwort"), 0u);
    EXPECT_EQ(found("zephyr quokka"), 1u);
    EXPECT_EQ(found("number 137"), 1u);
    EXPECT_EQ(index_->fetchRecent(1, 0).items.at(0).id, "copy");
    EXPECT_EQ(indexedIDs(), historyIDs());
}

// Writes `count` text entries ("entry N ..." a second apart) straight into the history file with SQL in one
// transaction: the repository's own saves would take minutes for a large history.
void writeHistoryDirectly(const std::filesystem::path& file, int count) {
    { ClipboardHistoryStore made(file); }
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "PRAGMA synchronous = OFF; BEGIN;", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_stmt* index = nullptr;
    sqlite3_stmt* content = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT INTO ClipboardHistoryIndex (id, preview, searchText, createdAt, accessCount, "
                       "contentType) VALUES (?1, ?2, ?2, ?3, 0, 'text');",
                       -1, &index, nullptr);
    sqlite3_prepare_v2(db, "INSERT INTO ClipboardHistoryContent (id, content) VALUES (?1, ?2);", -1, &content,
                       nullptr);
    static const char* const kWords[] = {"amber", "birch", "cedar", "delta",
                                         "ember", "fjord", "grove", "harbor"};
    for (int i = 0; i < count; ++i) {
        const std::string id = "entry-" + std::to_string(i);
        std::string text = "entry " + std::to_string(i);
        for (int word = 0; word < 6; ++word) text += std::string(" ") + kWords[(i * 7 + word * 3) % 8];
        for (sqlite3_stmt* statement : {index, content}) {
            sqlite3_bind_text(statement, 1, id.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(statement, 2, text.c_str(), -1, SQLITE_TRANSIENT);
        }
        sqlite3_bind_double(index, 3, 1'000'000.0 - count + i);
        ASSERT_EQ(sqlite3_step(index), SQLITE_DONE);
        ASSERT_EQ(sqlite3_step(content), SQLITE_DONE);
        sqlite3_reset(index);
        sqlite3_reset(content);
    }
    sqlite3_finalize(index);
    sqlite3_finalize(content);
    ASSERT_EQ(sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
}

// What another reader of the index file sees: its committed state, searched by the store's own query code.
class IndexFileReader {
public:
    explicit IndexFileReader(const std::filesystem::path& file) : db_(file, SQLITE_OPEN_READONLY) {
        ClipboardSearchTokenizers::registerWith(db_.handle());
        db_.setBusyTimeout(std::chrono::milliseconds(1000));
    }
    std::int64_t documents() { return single("SELECT COUNT(*) FROM documents;"); }
    // Whether a fill has begun and not ended.
    bool unfilled() {
        return single("SELECT EXISTS (SELECT 1 FROM meta WHERE key = 'unfilled_since');") != 0;
    }
    std::vector<std::string> search(const std::string& text) {
        db_.execute("BEGIN;");
        const auto page = ClipboardSearchIndexReader(db_).textOnly(ClipboardSearchQueryText(text), 10, 0);
        db_.execute("COMMIT;");
        std::vector<std::string> ids;
        for (const auto& item : page.items) ids.push_back(item.id);
        return ids;
    }

private:
    std::int64_t single(const char* sql) {
        auto statement = db_.prepare(sql);
        return statement.step() ? statement.columnInt64(0) : -1;
    }
    SQLiteDatabase db_;
};

// Checks `condition` until it holds or `limit` passed; whether it held.
template <class Condition>
bool holdsWithin(std::chrono::milliseconds limit, Condition condition) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

TEST_F(ClipboardHistorySearchIndexSyncTest, ACopyMadeDuringALargeFillIsSearchableBeforeTheFillEnds) {
    constexpr int kEntries = 100'000;
    std::filesystem::create_directories(storage());
    writeHistoryDirectly(historyFile(), kEntries);
    index_ = std::make_shared<SQLiteClipboardSearchIndexStore>(indexFile(), defaults_, clock_);
    testing::LogCapture log;
    repository_ = std::make_unique<ClipboardHistoryRepository>(directories_, index_, loop_, center_,
                                                               *defaults_, *clock_);
    IndexFileReader reader(indexFile());
    // Well into the fill: a fifth of the history is in.
    ASSERT_TRUE(holdsWithin(std::chrono::minutes(2), [&] { return reader.documents() >= kEntries / 5; }));
    ASSERT_TRUE(reader.unfilled());

    clock_->advance(10);
    repository_->saveTextItem({.id = "copy",
                               .preview = "copy",
                               .searchText = "copy",
                               .content = "zephyr quokka \xe5\x89\xaa\xe8\xb4\xb4"});
    bool unfilledWhenFound = false;
    EXPECT_TRUE(holdsWithin(std::chrono::seconds(1), [&] {
        if (reader.search("zephyr quokka").empty()) return false;
        unfilledWhenFound = reader.unfilled();
        return true;
    }));
    EXPECT_TRUE(unfilledWhenFound) << "the fill ended before the copy was found";
    // Meanwhile searches still step aside to the history, which holds every entry.
    EXPECT_THROW(index_->fetchRecent(1, 0), ClipboardSearchIndexBuildingError);

    repository_->waitForSearchIndexJobs();
    EXPECT_FALSE(reader.unfilled());
    EXPECT_EQ(reader.documents(), kEntries + 1);
    EXPECT_TRUE(log.contains("INFO", "Bootstrapped clipboard search index, documents=100001"));
    // The finished index is the one a fill made at once: every entry found, the copy first as the newest.
    EXPECT_EQ(found("entry 99999"), 1u);
    EXPECT_EQ(index_->fetchRecent(2, 0).items.front().id, "copy");
    EXPECT_EQ(index_->search(ClipboardSearchQueryText("\xe5\x89\xaa\xe8\xb4\xb4"), {}, 10, 0).items.size(),
              1u);
    EXPECT_EQ(index_->fetchRecent(2, 0).items.back().id, "entry-" + std::to_string(kEntries - 1));
}

// Holds the index store's queue with a job of its own until released, or for a minute at most, as a long
// reindex or merge would.
class HeldIndexQueue {
public:
    explicit HeldIndexQueue(SQLiteClipboardSearchIndexStore& store)
        : holder_([this, &store] {
              store.syncVoid([this] {
                  std::unique_lock lock(mutex_);
                  entered_ = true;
                  changed_.notify_all();
                  timedOut_ = !changed_.wait_for(lock, std::chrono::minutes(1), [this] { return released_; });
              });
          }) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return entered_; });
    }
    ~HeldIndexQueue() { release(); }

    // Lets the queue go on; true when it was still held until now.
    bool release() {
        {
            std::lock_guard lock(mutex_);
            released_ = true;
        }
        changed_.notify_all();
        if (holder_.joinable()) holder_.join();
        return !timedOut_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool entered_ = false;
    bool released_ = false;
    bool timedOut_ = false;
    std::thread holder_;
};

TEST_F(ClipboardHistorySearchIndexSyncTest, StartFinishesWhileTheIndexQueueIsBusy) {
    start();
    saveTexts(30);
    stop();
    // Each start below meets an index whose queue stays busy: the start must not wait for it, searches step
    // aside to the history meanwhile, and the index work follows in its order once the queue is free.
    int pictures = 0;
    const auto startHeld = [&](const char* expectedLine) {
        std::filesystem::create_directories(storage());
        testing::LogCapture log;
        index_ = std::make_shared<SQLiteClipboardSearchIndexStore>(indexFile(), defaults_, clock_);
        HeldIndexQueue held(*index_);
        repository_ = std::make_unique<ClipboardHistoryRepository>(directories_, index_, loop_, center_,
                                                                   *defaults_, *clock_);
        EXPECT_THROW(found("entry"), ClipboardSearchIndexBuildingError);
        // Saved during the start: queued behind the index's own work, never lost under a fill. A picture
        // waits for the index no more than a text does.
        saveTextsQueued(1, "during");
        repository_->saveImageItem({.id = "picture-" + std::to_string(++pictures),
                                    .preview = "Image 2x2",
                                    .imageData = Bytes{1, 2, 3, static_cast<std::uint8_t>(pictures)},
                                    .ocrText = "pictured words"});
        EXPECT_TRUE(held.release()) << "the start or a save waited for the index queue";
        repository_->waitForSearchIndexJobs();
        EXPECT_EQ(indexedIDs(), historyIDs());
        EXPECT_EQ(found("entry number"), 30u);
        EXPECT_EQ(found("during"), 1u);
        EXPECT_EQ(found("pictured words"), static_cast<std::size_t>(pictures));
        EXPECT_TRUE(log.contains("INFO", expectedLine)) << expectedLine;
        stop();
    };

    // Missing: filled from the history.
    std::filesystem::remove(indexFile());
    startHeld("Bootstrapped clipboard search index, documents=3");
    // An older layout mark: reindexed in the background.
    testing::runRawSql(indexFile(), "PRAGMA user_version = 0;");
    startHeld("Clipboard search index reindexed");
    // Not a database: set aside and refilled.
    std::ofstream(indexFile(), std::ios::binary | std::ios::trunc) << std::string(10000, 'z');
    startHeld("Bootstrapped clipboard search index, documents=3");
}

// A clear meets a fill of a large history, or the reindexing of an older index: both stop, the clear does not
// wait for them, and the index then holds exactly what was copied after the clear.
TEST_F(ClipboardHistorySearchIndexSyncTest, ClearStopsAFillOrReindexingInsteadOfWaitingForIt) {
    constexpr int kEntries = 20'000;
    std::filesystem::create_directories(storage());
    {
        ClipboardHistoryStore store(historyFile());
        for (int i = 0; i < kEntries; ++i) {
            const std::string id = "seeded-" + std::to_string(i);
            const std::string text = "seeded entry " + std::to_string(i) + " with a few words";
            store.writeAndWait([&](ClipboardHistoryStoreContext& c) {
                return c.insert(ClipboardHistoryIndex{id, text, text, Date(1000 + i), std::nullopt, 0,
                                                      ClipboardContentType::text, std::nullopt,
                                                      std::nullopt});
            });
            store.writeAndWait([&](ClipboardHistoryStoreContext& c) {
                return c.insert(ClipboardHistoryContent{id, text, std::nullopt, std::nullopt, std::nullopt,
                                                        std::nullopt, std::nullopt});
            });
        }
        store.writeAndWait([&](ClipboardHistoryStoreContext& c) { return c.save(); });
    }
    const std::filesystem::path kept = directory_ / "kept-history.sqlite";
    std::filesystem::copy_file(historyFile(), kept);
    const auto clearAtOnce = [&](const char* stoppedLine) {
        testing::LogCapture log;
        index_ = std::make_shared<SQLiteClipboardSearchIndexStore>(indexFile(), defaults_, clock_);
        repository_ = std::make_unique<ClipboardHistoryRepository>(directories_, index_, loop_, center_,
                                                                   *defaults_, *clock_);
        EXPECT_EQ(repository_->tryClearHistory(), std::nullopt);
        saveTexts(2, "after");
        EXPECT_EQ(indexedIDs(), (std::vector<std::string>{"after-0", "after-1"}));
        EXPECT_EQ(found("seeded"), 0u);
        EXPECT_EQ(found("after"), 2u);
        // Stopped part-way when the clear came in time; whatever it wrote went with the clear.
        if (stoppedLine && !log.contains("INFO", "Clipboard search index reindexed")) {
            EXPECT_TRUE(log.contains("INFO", stoppedLine)) << stoppedLine;
        }
        stop();
    };

    // No index: the fill begins at once.
    clearAtOnce(nullptr);

    // An index of the earlier layout over the whole history: reindexed from the open on.
    std::filesystem::copy_file(kept, historyFile(), std::filesystem::copy_options::overwrite_existing);
    std::filesystem::remove(indexFile());
    // The record of the clear the stop cut short would have the start finish it.
    ClipboardHistoryClearRecord::end(historyFile().parent_path());
    start();
    ASSERT_EQ(indexedIDs().size(), static_cast<std::size_t>(kEntries));
    stop();
    testing::runRawSql(indexFile(), "PRAGMA user_version = 0;");
    clearAtOnce("Clipboard search index reindexing stopped for a clear of the history");
}

TEST_F(ClipboardHistorySearchIndexSyncTest, ZeroByteOrReplacedHistoryLeavesNoOrphanDocuments) {
    start();
    saveTexts(5, "old");
    stop();
    std::filesystem::resize_file(historyFile(), 0);

    testing::LogCapture log;
    start();
    EXPECT_TRUE(indexedIDs().empty());
    EXPECT_EQ(found("old"), 0u);
    EXPECT_TRUE(log.contains("INFO",
                             "Reconciled clipboard search index with history, entries=0, added=0, "
                             "removed=5"));
    saveTexts(3, "other");
    stop();

    // A history from elsewhere takes the file's place: its entries, and only they, become searchable.
    const auto kept = directory_ / "other-history.sqlite";
    std::filesystem::copy_file(historyFile(), kept);
    start();
    saveTexts(4, "fresh");
    stop();
    std::filesystem::copy_file(kept, historyFile(), std::filesystem::copy_options::overwrite_existing);

    start();
    EXPECT_EQ(indexedIDs(), historyIDs());
    EXPECT_EQ(indexedIDs().size(), 3u);
    EXPECT_EQ(found("fresh"), 0u);
    EXPECT_EQ(found("other"), 3u);
}

TEST_F(ClipboardHistorySearchIndexSyncTest, EntryWhoseIndexWriteWasLostGetsItsDocumentAtTheNextStart) {
    start();
    saveTexts(10);
    // A crash between the history's commit and the index's: the history holds the entry, the index not.
    index_->deleteDocuments({"entry-3", "entry-7"});
    ASSERT_EQ(found("number 3"), 0u);
    stop();

    testing::LogCapture log;
    start();
    EXPECT_EQ(indexedIDs(), historyIDs());
    EXPECT_EQ(found("number 3"), 1u);
    EXPECT_EQ(found("number 7"), 1u);
    EXPECT_TRUE(log.contains("INFO",
                             "Reconciled clipboard search index with history, entries=10, added=2, "
                             "removed=0"));

    // In step: nothing to mend, one line all the same.
    stop();
    testing::LogCapture again;
    start();
    EXPECT_TRUE(again.contains("INFO", "entries=10, added=0, removed=0"));
    EXPECT_EQ(again.count("Reconciled"), 1u);
}

// Another program holds the index's write lock for longer than a write waits for it: the copies made
// meanwhile are written once it lets go, by the retry on a timer, with no later copy and no restart.
TEST_F(ClipboardHistorySearchIndexSyncTest,
       CopiesMadeWhileAnotherProgramLocksTheIndexAreIndexedOnItsRelease) {
    start();
    saveTexts(1, "before");
    testing::LogCapture log;
    {
        SQLiteDatabase other(indexFile(), SQLITE_OPEN_READWRITE);
        other.execute("BEGIN IMMEDIATE;");
        saveTextsQueued(2, "locked");
        // Each write waits out the lock and fails.
        repository_->waitForSearchIndexJobs();
        other.execute("ROLLBACK;");
    }
    EXPECT_EQ(found("locked number"), 0u);
    EXPECT_EQ(log.count("Failed to upsert clipboard search index document: "), 1u);

    loop_.advance(ClipboardHistorySearchIndexSync::kFirstRetrySeconds);
    repository_->waitForSearchIndexJobs();
    EXPECT_EQ(found("locked number"), 2u);
    EXPECT_EQ(indexedIDs(), historyIDs());
    EXPECT_EQ(log.count("Retrying clipboard search index writes that failed earlier"), 1u);
    EXPECT_TRUE(log.contains("INFO", "Writing the clipboard search index works again"));
}

TEST_F(ClipboardHistorySearchIndexSyncTest, BothFilesAreWalkedInOneByteOrderAcrossPages) {
    // Ids whose order depends on every byte: case, a prefix before its extensions, digits against letters
    // and bytes past ASCII, which a signed comparison would put first.
    std::vector<std::string> ids = {"A",           "Z", "a", "a-", "a0", "aa", "ab", "b", "\xc3\xa9t\xc3\xa9",
                                    "\xe4\xb8\xad"};
    for (int i = 0; i < 1290; ++i) ids.push_back("u" + std::to_string(i * 7919 % 100000));
    std::filesystem::create_directories(storage());
    auto history = std::make_shared<ClipboardHistoryStore>(historyFile());
    for (const auto& id : ids) {
        history->writeAndWait([&](ClipboardHistoryStoreContext& c) {
            return c.insert(ClipboardHistoryIndex{id, "preview", "", Date(1000), std::nullopt, 0,
                                                  ClipboardContentType::text, std::nullopt, std::nullopt});
        });
        history->writeAndWait([&](ClipboardHistoryStoreContext& c) {
            return c.insert(ClipboardHistoryContent{id, "words of " + id, std::nullopt, std::nullopt,
                                                    std::nullopt, std::nullopt, std::nullopt});
        });
    }
    history->writeAndWait([&](ClipboardHistoryStoreContext& c) { return c.save(); });
    const auto convert = [](const ClipboardSearchSourceDocument& source) {
        return ClipboardSearchIndexDocument::make(source, ClipboardSearchIndexConfiguration{});
    };
    const auto source = ClipboardHistorySearchSource::historySource(history);
    // The index lacks the edge ids and most of the rest (600 of 1300: more in one page than one read of
    // chosen ids takes) and holds orphans between them.
    const auto fillIndex = [&] {
        std::vector<ClipboardSearchIndexDocument> documents;
        source.documentPage(std::nullopt, 2000, [&](std::vector<ClipboardSearchSourceDocument>& batch) {
            for (const auto& document : batch) {
                const bool edge = document.id[0] != 'u';
                if (!edge && documents.size() < 700) documents.push_back(convert(document));
            }
        });
        for (const auto& orphan : {"B", "a!", "a00", "u", "\xc3\xa9", "\xff"}) {
            ClipboardSearchSourceDocument document;
            document.id = orphan;
            document.searchableText = "orphan words";
            documents.push_back(convert(document));
        }
        index_->rebuild(documents);
    };
    index_ = std::make_shared<SQLiteClipboardSearchIndexStore>(indexFile(), defaults_, clock_);
    std::sort(ids.begin(), ids.end());

    for (const std::size_t pageSize : {std::size_t{1}, std::size_t{3}, std::size_t{2000}}) {
        SCOPED_TRACE("pages of " + std::to_string(pageSize));
        fillIndex();
        const auto counts = ClipboardHistorySearchIndexSteps::reconcile(*index_, source, convert, pageSize);
        EXPECT_EQ(counts.entries, ids.size());
        EXPECT_EQ(counts.added, ids.size() - 700);
        EXPECT_EQ(counts.removed, 6u);
        EXPECT_FALSE(counts.rebuilt);
        EXPECT_EQ(indexedIDs(), ids);
        EXPECT_EQ(found("orphan"), 0u);
        EXPECT_EQ(found("words of \xc3\xa9t\xc3\xa9"), 1u);
    }
}

// The reconciliation's work over an index and a history in memory, with hooks where the walk reads them.
class ClipboardHistoryReconciliationTest : public ::testing::Test {
protected:
    using Batch = ClipboardHistorySearchIndexSync::HistorySource::Batch;
    using Position = ClipboardHistorySearchIndexSync::HistorySource::Position;

    static ClipboardSearchSourceDocument sourceDocument(const std::string& id) {
        ClipboardSearchSourceDocument document;
        document.id = id;
        document.preview = id;
        document.searchableText = "text of " + id;
        return document;
    }
    static ClipboardSearchIndexDocument convert(const ClipboardSearchSourceDocument& source) {
        return ClipboardSearchIndexDocument::make(source, ClipboardSearchIndexConfiguration{});
    }

    void addEntry(const std::string& id) { history_[id] = sourceDocument(id); }
    void addDocument(const std::string& id) { store_->rows[id] = convert(sourceDocument(id)); }

    ClipboardHistorySearchIndexSync::HistorySource source() {
        return {[this](const std::optional<std::string>& after, std::size_t most) {
                    if (beforeIDPage_) beforeIDPage_(after);
                    pagesAsked_.push_back(most);
                    std::vector<std::string> ids;
                    for (auto entry = after ? history_.upper_bound(*after) : history_.begin();
                         entry != history_.end() && ids.size() < most; ++entry) {
                        ids.push_back(entry->first);
                    }
                    if (shuffled_) std::reverse(ids.begin(), ids.end());
                    return ids;
                },
                [this](const std::vector<std::string>& ids) {
                    std::vector<std::string> entries;
                    for (const auto& id : ids) {
                        if (history_.contains(id) && !unknownTypes_.contains(id)) entries.push_back(id);
                    }
                    return entries;
                },
                [this](const std::vector<std::string>& ids, std::size_t most, const Batch& visit) {
                    if (beforeDocuments_) beforeDocuments_(ids);
                    asked_.push_back(ids);
                    std::vector<ClipboardSearchSourceDocument> batch;
                    for (const auto& id : ids) {
                        const auto entry = history_.find(id);
                        if (entry == history_.end() || unknownTypes_.contains(id)) continue;
                        batch.push_back(entry->second);
                        if (batch.size() == most) {
                            visit(batch);
                            batch.clear();
                        }
                    }
                    if (!batch.empty()) visit(batch);
                },
                [this](const std::optional<Position>& after, std::size_t most,
                       const Batch& visit) -> std::optional<Position> {
                    fillBatchSizes_.push_back(most);
                    // The place is the count of records before; two documents per batch whatever is asked,
                    // as a byte bound would cut them.
                    std::int64_t row = 0;
                    std::optional<Position> last;
                    std::vector<ClipboardSearchSourceDocument> batch;
                    for (const auto& [id, document] : history_) {
                        if (after && row <= after->row) {
                            ++row;
                            continue;
                        }
                        last = Position{0, row++};
                        if (!unknownTypes_.contains(id)) batch.push_back(document);
                        if (batch.size() == 2) {
                            if (beforeFillBatch_) beforeFillBatch_();
                            visit(batch);
                            batch.clear();
                        }
                        if (static_cast<std::size_t>(row - (after ? after->row + 1 : 0)) == most) break;
                    }
                    if (!batch.empty()) visit(batch);
                    return last;
                }};
    }
    ClipboardHistorySearchIndexSync::Reconciliation reconcile(
        std::size_t pageSize = ClipboardHistorySearchIndexSteps::kReconciliationPageSize) {
        const auto history = source();
        return ClipboardHistorySearchIndexSteps::reconcile(*store_, history, convert, pageSize);
    }
    std::vector<std::string> indexedIDs() const {
        std::vector<std::string> ids;
        for (const auto& [id, row] : store_->rows) ids.push_back(id);
        return ids;
    }
    std::vector<std::string> historyIDs() const {
        std::vector<std::string> ids;
        for (const auto& [id, document] : history_) ids.push_back(id);
        return ids;
    }

    std::shared_ptr<testing::RecordingSearchIndexStore> store_ =
        std::make_shared<testing::RecordingSearchIndexStore>();
    std::map<std::string, ClipboardSearchSourceDocument> history_;
    // Records of history_ of a type this build does not know: no entries.
    std::set<std::string> unknownTypes_;
    std::function<void(const std::optional<std::string>&)> beforeIDPage_;
    std::function<void(const std::vector<std::string>&)> beforeDocuments_;
    // Runs before a fill hands over each full batch.
    std::function<void()> beforeFillBatch_;
    bool shuffled_ = false;
    std::vector<std::size_t> pagesAsked_;
    std::vector<std::vector<std::string>> asked_;
    std::vector<std::size_t> fillBatchSizes_;
};

TEST_F(ClipboardHistoryReconciliationTest, AddsMissingAndDeletesOrphansOrRebuildsOnceWhenMostIsWrong) {
    for (const auto& id : {"a", "b", "c", "d"}) addEntry(id);
    for (const auto& id : {"a", "b", "c", "zombie"}) addDocument(id);

    auto counts = reconcile();
    EXPECT_EQ(counts.entries, 4u);
    EXPECT_EQ(counts.added, 1u);
    EXPECT_EQ(counts.removed, 1u);
    EXPECT_FALSE(counts.rebuilt);
    EXPECT_EQ(asked_, (std::vector<std::vector<std::string>>{{"d"}}));
    EXPECT_TRUE(store_->rebuilds.empty());
    EXPECT_EQ(store_->deletes, (std::vector<std::vector<std::string>>{{"zombie"}}));
    EXPECT_EQ(indexedIDs(), historyIDs());

    // In step: the ids are read, nothing else.
    asked_.clear();
    store_->upserts.clear();
    counts = reconcile();
    EXPECT_EQ(counts.entries, 4u);
    EXPECT_EQ(counts.added + counts.removed, 0u);
    EXPECT_TRUE(asked_.empty());
    EXPECT_TRUE(store_->upserts.empty());

    // Most of the index wrong: one rebuild from the whole history, read batch by batch, never whole.
    history_.clear();
    for (const auto& id : {"e", "f", "g", "a", "h"}) addEntry(id);
    counts = reconcile();
    // One page read whole, then the end found.
    EXPECT_EQ(fillBatchSizes_,
              (std::vector<std::size_t>(2, ClipboardHistorySearchIndexSteps::kFillBatchSize)));
    EXPECT_TRUE(asked_.empty());
    EXPECT_TRUE(counts.rebuilt);
    EXPECT_EQ(counts.entries, 5u);
    EXPECT_EQ(counts.added, 4u);
    EXPECT_EQ(counts.removed, 3u);
    ASSERT_EQ(store_->rebuilds.size(), 1u);
    EXPECT_EQ(store_->rebuilds[0].size(), 5u);
    EXPECT_EQ(indexedIDs(), historyIDs());
}

TEST_F(ClipboardHistoryReconciliationTest, EveryPageSizeEndsWhereComparingTheWholeListsWould) {
    struct Case {
        std::string name;
        std::vector<std::string> entries;
        std::vector<std::string> documents;
    };
    const auto numbered = [](const std::string& prefix, int count) {
        std::vector<std::string> ids;
        for (int i = 0; i < count; ++i) ids.push_back(prefix + std::to_string(1000 + i));
        return ids;
    };
    std::vector<Case> cases;
    {
        // A few missing and a few orphans spread over many pages.
        Case spread{"spread", numbered("e", 60), {}};
        for (std::size_t i = 0; i < spread.entries.size(); ++i) {
            if (i % 17 != 3) spread.documents.push_back(spread.entries[i]);
            if (i % 13 == 5) spread.documents.push_back(spread.entries[i] + "x");
        }
        spread.documents.push_back("f-after-the-last-entry");
        spread.documents.push_back("0-before-the-first");
        cases.push_back(spread);
    }
    // Ids that end pages on one side inside a run of the other's: prefixes, case, bytes past ASCII.
    cases.push_back({"prefixes",
                     {"a", "aa", "aaa", "ab", "b", "ba", "B", "\xc3\xa9", "\xc3\xa9t\xc3\xa9", "z"},
                     {"a", "a-", "aa", "aab", "ab", "abc", "b", "B", "Ba", "\xc3\xa9", "\xe4\xb8\xad", "z"}});
    cases.push_back({"history emptied", {}, numbered("d", 25)});
    cases.push_back({"history replaced wholesale", numbered("n", 30), numbered("o", 30)});
    cases.push_back({"index empty", numbered("e", 12), {}});
    cases.push_back({"half missing, no rebuild", numbered("e", 10), numbered("e", 5)});
    cases.push_back({"more than half missing", numbered("e", 9), numbered("e", 4)});
    cases.push_back({"both empty", {}, {}});

    for (const auto& test : cases) {
        // What comparing both whole lists gives.
        const std::set<std::string> entries(test.entries.begin(), test.entries.end());
        const std::set<std::string> documents(test.documents.begin(), test.documents.end());
        std::vector<std::string> missing;
        std::vector<std::string> orphans;
        std::set_difference(entries.begin(), entries.end(), documents.begin(), documents.end(),
                            std::back_inserter(missing));
        std::set_difference(documents.begin(), documents.end(), entries.begin(), entries.end(),
                            std::back_inserter(orphans));
        const bool rebuilt = missing.size() * 2 > entries.size();
        std::map<std::string, ClipboardSearchIndexDocument> expectedRows;
        for (const auto& id : entries) expectedRows[id] = convert(sourceDocument(id));

        for (const std::size_t pageSize : {std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{5},
                                           std::size_t{7}, std::size_t{64}}) {
            SCOPED_TRACE(test.name + ", pages of " + std::to_string(pageSize));
            history_.clear();
            store_ = std::make_shared<testing::RecordingSearchIndexStore>();
            for (const auto& id : entries) addEntry(id);
            for (const auto& id : documents) addDocument(id);
            pagesAsked_.clear();
            asked_.clear();

            const auto counts = reconcile(pageSize);
            EXPECT_EQ(counts.entries, entries.size());
            EXPECT_EQ(counts.added, missing.size());
            EXPECT_EQ(counts.removed, orphans.size());
            EXPECT_EQ(counts.rebuilt, rebuilt);
            EXPECT_EQ(store_->rebuilds.size(), rebuilt ? 1u : 0u);
            ASSERT_EQ(store_->rows.size(), expectedRows.size());
            for (const auto& [id, row] : expectedRows) {
                ASSERT_TRUE(store_->rows.contains(id)) << id;
                EXPECT_EQ(store_->rows[id].normalizedText, row.normalizedText) << id;
            }
            // Nothing read or written holds more than a page of ids.
            for (const std::size_t most : pagesAsked_) EXPECT_EQ(most, pageSize);
            for (const auto& ids : asked_) EXPECT_LE(ids.size(), pageSize);
            for (const auto& ids : store_->deletes) EXPECT_LE(ids.size(), pageSize);
            if (!rebuilt) {
                std::vector<std::string> written;
                for (const auto& ids : asked_) written.insert(written.end(), ids.begin(), ids.end());
                EXPECT_EQ(written, missing);
            }
        }
    }
}

TEST_F(ClipboardHistoryReconciliationTest, AnImageSavedBetweenTheTwoReadsOfAPageIsNeverDeletedAsAnOrphan) {
    for (int i = 0; i < 40; ++i) {
        const std::string id = "id-" + std::to_string(100 + i);
        addEntry(id);
        // A lost write, so that the walk has something to mend and goes over the ids twice.
        if (i != 21) addDocument(id);
    }
    // An image's save writes the history and then, at once, the index. Between the two reads of each page
    // (whichever side is read first), on both walks, one is saved with the smallest id the page can hold.
    int reads = 0;
    int saved = 0;
    std::vector<std::string> images;
    const auto read = [&](const std::optional<std::string>& after) {
        if (++reads % 2 != 0 || saved == 200) return;
        ++saved;
        images.push_back(after.value_or("") + "!");
        addEntry(images.back());
        store_->upsert(convert(sourceDocument(images.back())));
    };
    store_->beforeIDPage = read;
    beforeIDPage_ = read;

    const auto counts = reconcile(4);
    EXPECT_GT(saved, 20);
    EXPECT_LT(saved, 200);
    EXPECT_FALSE(counts.rebuilt);
    for (const auto& image : images) EXPECT_TRUE(store_->rows.contains(image)) << image;
    EXPECT_EQ(indexedIDs(), historyIDs());
}

TEST_F(ClipboardHistoryReconciliationTest,
       SavesAndDeletionsDuringTheWalkLeaveBothInStepOnceTheirOwnWritesRun) {
    // While the walk reads, entries are saved and deleted as the program does: a text's document and every
    // deletion queued behind the walk, an image's document written at once. Once the queued writes have
    // run, the index holds exactly the history's entries.
    for (const unsigned seed : {1u, 2u, 3u, 4u, 5u, 6u}) {
        for (const std::size_t pageSize : {std::size_t{2}, std::size_t{5}}) {
            SCOPED_TRACE("seed " + std::to_string(seed) + ", pages of " + std::to_string(pageSize));
            std::mt19937 random(seed);
            history_.clear();
            store_ = std::make_shared<testing::RecordingSearchIndexStore>();
            const auto randomID = [&] { return "u" + std::to_string(100000 + random() % 900000); };
            for (int i = 0; i < 60; ++i) {
                const std::string id = randomID();
                addEntry(id);
                if (random() % 8 != 0) addDocument(id);
            }
            for (int i = 0; i < 6; ++i) addDocument(randomID() + "-orphan");

            std::vector<std::function<void()>> queued;
            const auto meanwhile = [&] {
                switch (random() % 4) {
                    case 0: {  // a text: its document is queued
                        const std::string id = randomID();
                        addEntry(id);
                        queued.push_back([this, id] { store_->upsert(convert(sourceDocument(id))); });
                        break;
                    }
                    case 1: {  // written past the index queue (as by the search service) between two reads
                        const std::string id = randomID();
                        addEntry(id);
                        store_->upsert(convert(sourceDocument(id)));
                        break;
                    }
                    case 2: {  // a deletion: the document's removal is queued
                        if (history_.empty()) break;
                        auto entry = history_.begin();
                        std::advance(entry, random() % history_.size());
                        const std::string id = entry->first;
                        history_.erase(entry);
                        queued.push_back([this, id] { store_->deleteDocuments({id}); });
                        break;
                    }
                    default:
                        break;
                }
            };
            store_->beforeIDPage = [&](const std::optional<std::string>&) { meanwhile(); };
            beforeIDPage_ = [&](const std::optional<std::string>&) { meanwhile(); };
            beforeDocuments_ = [&](const std::vector<std::string>&) { meanwhile(); };

            reconcile(pageSize);
            store_->beforeIDPage = nullptr;
            for (const auto& write : queued) write();
            EXPECT_EQ(indexedIDs(), historyIDs());
        }
    }
}

TEST_F(ClipboardHistoryReconciliationTest, AnEntryDeletedBeforeItsDocumentIsReadIsNeitherWrittenNorCounted) {
    for (int i = 0; i < 10; ++i) {
        addEntry("e" + std::to_string(i));
        if (i >= 3) addDocument("e" + std::to_string(i));
    }
    // e0 goes from the history between the read of its id and that of its document; its document's removal
    // is queued behind the walk.
    beforeDocuments_ = [&](const std::vector<std::string>& ids) {
        history_.erase(ids.front());
        beforeDocuments_ = nullptr;
    };
    const auto counts = reconcile(2);
    EXPECT_EQ(counts.added, 2u);
    EXPECT_EQ(indexedIDs(), historyIDs());
    EXPECT_FALSE(store_->rows.contains("e0"));
}

TEST_F(ClipboardHistoryReconciliationTest, RecordsOfATypeThisBuildDoesNotKnowAreNoEntriesToIndex) {
    // A history written by a later version: most of its records are of a type this build cannot show.
    for (int i = 0; i < 10; ++i) {
        addEntry("e" + std::to_string(100 + i));
        addDocument("e" + std::to_string(100 + i));
    }
    for (int i = 0; i < 30; ++i) {
        addEntry("u" + std::to_string(100 + i));
        unknownTypes_.insert("u" + std::to_string(100 + i));
    }
    addEntry("e999");
    const auto counts = reconcile(4);
    EXPECT_FALSE(counts.rebuilt);
    EXPECT_EQ(counts.entries, 11u);
    EXPECT_EQ(counts.added, 1u);
    EXPECT_EQ(counts.removed, 0u);
    EXPECT_TRUE(store_->rebuilds.empty());
    EXPECT_TRUE(store_->rows.contains("e999"));
    EXPECT_FALSE(store_->rows.contains("u100"));
}

TEST_F(ClipboardHistoryReconciliationTest, AHistoryReplacedBetweenTheCountAndTheMendingIsRebuiltOnce) {
    for (int i = 0; i < 100; ++i) {
        addEntry("old-" + std::to_string(1000 + i));
        if (i != 50) addDocument("old-" + std::to_string(1000 + i));
    }
    // The count finds one document missing; before the mending starts, another history takes its place.
    int walks = 0;
    beforeIDPage_ = [&](const std::optional<std::string>& after) {
        if (after || ++walks != 2) return;
        history_.clear();
        for (int i = 0; i < 100; ++i) addEntry("new-" + std::to_string(1000 + i));
    };
    const auto counts = reconcile(8);
    EXPECT_TRUE(counts.rebuilt);
    EXPECT_EQ(counts.entries, 100u);
    EXPECT_EQ(counts.added, 100u);
    EXPECT_EQ(counts.removed, 99u);
    EXPECT_EQ(store_->rebuilds.size(), 1u);
    // Only the pages before most of the index showed wrong were mended one by one.
    EXPECT_LE(store_->upserts.size(), 56u);
    EXPECT_EQ(indexedIDs(), historyIDs());
}

TEST_F(ClipboardHistoryReconciliationTest, IdsOutOfOrderStopTheWalkBeforeAnythingIsWritten) {
    for (const auto& id : {"a", "b", "c", "d"}) addEntry(id);
    for (const auto& id : {"a", "d"}) addDocument(id);
    shuffled_ = true;
    EXPECT_THROW(reconcile(), std::runtime_error);
    EXPECT_TRUE(store_->upserts.empty());
    EXPECT_TRUE(store_->deletes.empty());
    EXPECT_TRUE(store_->rebuilds.empty());
}

// What a scheduled clear answered, and on which thread.
struct ClearAnswer {
    std::optional<std::string> failure;
    bool erased = false;
    std::thread::id thread;
};

// The clear that the history's writer queues without waiting: the sync's own queue, an index in memory.
class ClipboardHistoryIndexClearTest : public ClipboardHistoryReconciliationTest {
protected:
    ~ClipboardHistoryIndexClearTest() override { sync_.close(); }

    std::future<ClearAnswer> scheduleClear() {
        auto answer = std::make_shared<std::promise<ClearAnswer>>();
        auto future = answer->get_future();
        sync_.scheduleClear([answer](std::optional<std::string> failure, bool erased) {
            answer->set_value({std::move(failure), erased, std::this_thread::get_id()});
        });
        return future;
    }
    // Runs `body` on a thread of its own, as the history's writer calls.
    static void onWriterThread(const std::function<void()>& body) { std::thread(body).join(); }

    InMemoryUserDefaults defaults_;
    ClipboardHistorySearchIndexSync sync_{store_, defaults_};
};

TEST_F(ClipboardHistoryIndexClearTest, AClearScheduledDuringAFillStopsItAtItsNextBatchWithoutWaitingForIt) {
    for (int i = 0; i < 20; ++i) addEntry("entry-" + std::to_string(100 + i));
    Gate fillRunning;
    int batches = 0;
    beforeFillBatch_ = [&] {
        if (++batches == 2) fillRunning.wait();
    };
    testing::LogCapture log;
    sync_.attachHistory(source(), [] { return true; });
    ASSERT_TRUE(fillRunning.waitUntilEntered());

    std::future<ClearAnswer> answer;
    onWriterThread([&] {
        sync_.holdReadsForClear();
        answer = scheduleClear();
    });
    // Queued behind the fill, which still holds the queue.
    EXPECT_EQ(answer.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
    EXPECT_TRUE(store_->isBeingFilled());
    fillRunning.open();
    ASSERT_EQ(answer.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    const ClearAnswer cleared = answer.get();
    EXPECT_EQ(cleared.failure, std::nullopt);
    EXPECT_TRUE(cleared.erased);
    EXPECT_NE(cleared.thread, std::this_thread::get_id());

    sync_.drain();
    // Stopped at the batch after the gate: the fill never took effect, the clear's empty rebuild did.
    EXPECT_EQ(batches, 2);
    ASSERT_EQ(store_->rebuilds.size(), 1u);
    EXPECT_TRUE(store_->rebuilds[0].empty());
    EXPECT_TRUE(store_->rows.empty());
    EXPECT_FALSE(store_->isBeingFilled());
    EXPECT_TRUE(log.contains("INFO", "Clipboard search index work stopped: the history was cleared"));
    EXPECT_FALSE(log.contains("INFO", "Bootstrapped clipboard search index"));

    // Work queued after the clear runs as usual: a copy made then is kept.
    sync_.scheduleUpsert(sourceDocument("after"));
    sync_.drain();
    EXPECT_EQ(indexedIDs(), std::vector<std::string>{"after"});
}

TEST_F(ClipboardHistoryIndexClearTest, ReadsStepAsideFromTheHoldUntilTheClearsJobHasRun) {
    addEntry("kept");
    addDocument("kept");
    sync_.attachHistory(source(), [] { return true; });
    sync_.drain();
    ASSERT_FALSE(store_->isBeingFilled());

    Gate busy;
    sync_.scheduleJob([&] { busy.wait(); });
    ASSERT_TRUE(busy.waitUntilEntered());
    std::future<ClearAnswer> first;
    onWriterThread([&] {
        sync_.holdReadsForClear();
        EXPECT_TRUE(store_->isBeingFilled());
        first = scheduleClear();
    });
    // Taken after the first clear was queued: the first clear's job does not let go of it.
    sync_.holdReadsForClear();
    busy.open();
    ASSERT_EQ(first.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_TRUE(store_->rows.empty());
    sync_.drain();
    EXPECT_TRUE(store_->isBeingFilled());

    auto second = scheduleClear();
    ASSERT_EQ(second.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    sync_.drain();
    EXPECT_FALSE(store_->isBeingFilled());

    // A failed clear is told and logged, and lets go of the reads all the same.
    store_->failing = true;
    testing::LogCapture log;
    sync_.holdReadsForClear();
    auto failed = scheduleClear();
    ASSERT_EQ(failed.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_EQ(failed.get().failure, std::optional<std::string>("index unavailable"));
    EXPECT_TRUE(log.contains("ERROR", "Failed to clear clipboard search index: index unavailable"));
    sync_.drain();
    EXPECT_FALSE(store_->isBeingFilled());
}

// The program's end leaves a clear that is queued or running to the process's end instead of waiting for
// its emptying; once the clear's job is over, the index closes as usual.
TEST_F(ClipboardHistoryIndexClearTest, TheEndClosesTheIndexOnlyWhenNoClearIsQueuedOrRunning) {
    addEntry("kept");
    addDocument("kept");
    {
        // Queued behind another job: the end stops it before it empties anything.
        ClipboardHistorySearchIndexSync other(store_, defaults_);
        Gate busy;
        other.scheduleJob([&] { busy.wait(); });
        ASSERT_TRUE(busy.waitUntilEntered());
        std::promise<std::optional<std::string>> answer;
        auto answered = answer.get_future();
        other.scheduleClear([&](std::optional<std::string> failure, bool) { answer.set_value(failure); });
        EXPECT_FALSE(other.closeUnlessClearing());
        busy.open();
        ASSERT_EQ(answered.wait_for(std::chrono::seconds(10)), std::future_status::ready);
        EXPECT_EQ(answered.get(), std::optional<std::string>("stopped for the program's end"));
        EXPECT_EQ(indexedIDs(), std::vector<std::string>{"kept"});
        EXPECT_TRUE(other.closeUnlessClearing());
    }
    // Running: its job has begun and is emptying the index.
    Gate emptying;
    store_->beforeRebuild = [&] { emptying.wait(); };
    auto running = scheduleClear();
    ASSERT_TRUE(emptying.waitUntilEntered());
    EXPECT_FALSE(sync_.closeUnlessClearing());
    emptying.open();
    ASSERT_EQ(running.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_TRUE(sync_.closeUnlessClearing());
    // Closed: a later write reaches no index.
    sync_.scheduleUpsert(sourceDocument("after"));
    EXPECT_TRUE(indexedIDs().empty());
}

// The reconciliation and its rebuild run in steps on the index queue, each queued again behind the writes
// asked for meanwhile.
class ClipboardHistoryIndexStepsTest : public ClipboardHistoryIndexClearTest {
protected:
    // `count` entries, "entry-10000" on, each with its document but `withoutDocument`; the copies made
    // during a step sort after them.
    void addHistory(int count, const std::set<int>& withoutDocument = {}) {
        for (int i = 0; i < count; ++i) {
            const std::string id = "entry-" + std::to_string(10'000 + i);
            addEntry(id);
            if (!withoutDocument.contains(i)) addDocument(id);
        }
    }
    // Holds a fill at its first page until `firstPage` opens, and tells whether the row of "~copy" was
    // written before its second page.
    void holdFirstPage(Gate& firstPage, bool& copyIndexedBeforeSecondPage) {
        beforeFillBatch_ = [&, batches = 0]() mutable {
            if (++batches == 1) firstPage.wait();
            // A page is 2,000 records, two a batch.
            if (batches == ClipboardHistorySearchIndexSteps::kFillBatchSize / 2 + 1)
                copyIndexedBeforeSecondPage = store_->rows.contains("~copy");
        };
    }
    // What the history's writer does for a copy while the index queue is held in a step: the entry is
    // saved, its row queued.
    void copyDuringAStep(const std::string& id) {
        onWriterThread([&] {
            addEntry(id);
            sync_.scheduleUpsert(sourceDocument(id));
        });
    }
};

TEST_F(ClipboardHistoryIndexStepsTest, AReconciliationWalksInStepsACopyComesBetweenAndAStopEndsAtTheNext) {
    // Three pages of ids; one document lost.
    addHistory(10'000, {5'000});
    sync_.attachHistory(source(), [] { return true; });
    sync_.drain();
    testing::LogCapture log;

    Gate secondPage;
    int pages = 0;
    bool copyIndexedBeforeThirdPage = false;
    beforeIDPage_ = [&](const std::optional<std::string>& after) {
        if (!after) return;
        if (++pages == 1) secondPage.wait();
        if (pages == 2) copyIndexedBeforeThirdPage = store_->rows.contains("~copy");
    };
    sync_.scheduleReconciliation();
    ASSERT_TRUE(secondPage.waitUntilEntered());
    copyDuringAStep("~copy");
    secondPage.open();
    sync_.drain();
    EXPECT_TRUE(copyIndexedBeforeThirdPage) << "the copy's row waited for the whole reconciliation";
    EXPECT_EQ(indexedIDs(), historyIDs());
    // The copy was in both when its page was compared: neither missing nor written twice.
    EXPECT_TRUE(log.contains(
        "INFO", "Reconciled clipboard search index with history, entries=10001, added=1, removed=0"));
    EXPECT_EQ(store_->upserts.size(), 2u);

    // Stopped for the program's end at the step after the one running: nothing mended, no line of counts.
    store_->deleteDocuments({"entry-10001", "entry-19999"});
    addDocument("entry-9999-orphan");
    Gate held;
    pages = 0;
    beforeIDPage_ = [&](const std::optional<std::string>& after) {
        if (after && ++pages == 1) held.wait();
    };
    log.clear();
    sync_.scheduleReconciliation();
    ASSERT_TRUE(held.waitUntilEntered());
    sync_.stopLongWork();
    held.open();
    sync_.drain();
    beforeIDPage_ = nullptr;
    EXPECT_EQ(pages, 1);
    EXPECT_TRUE(log.contains("INFO", "stopped for the program's end"));
    EXPECT_FALSE(log.contains("INFO", "Reconciled"));
    EXPECT_EQ(store_->rows.size(), 10'000u);

    // The next start mends it.
    ClipboardHistorySearchIndexSync next(store_, defaults_);
    next.attachHistory(source(), [] { return true; });
    next.scheduleReconciliation();
    next.drain();
    EXPECT_EQ(indexedIDs(), historyIDs());
    EXPECT_TRUE(log.contains("INFO", "entries=10001, added=2, removed=1"));
}

TEST_F(ClipboardHistoryIndexStepsTest,
       AMostlyWrongIndexIsRefilledInStepsACopyComesBetweenAndAStopEndsAtTheNext) {
    // Two pages of a fill; the index holds one orphan and nothing else.
    addHistory(2'500);
    store_->rows.clear();
    addDocument("orphan");
    sync_.attachHistory(source(), [] { return true; });
    sync_.drain();
    ASSERT_TRUE(store_->rebuilds.empty());

    const auto refill = [&](const std::function<void()>& meanwhile) {
        Gate firstPage;
        bool copyIndexedBeforeSecondPage = false;
        holdFirstPage(firstPage, copyIndexedBeforeSecondPage);
        sync_.scheduleReconciliation();
        EXPECT_TRUE(firstPage.waitUntilEntered());
        // Searches step aside to the history until the refill ends.
        EXPECT_TRUE(store_->isBeingFilled());
        meanwhile();
        firstPage.open();
        sync_.drain();
        beforeFillBatch_ = nullptr;
        EXPECT_FALSE(store_->isBeingFilled());
        return copyIndexedBeforeSecondPage;
    };

    testing::LogCapture log;
    EXPECT_TRUE(refill([&] { copyDuringAStep("~copy"); })) << "the copy's row waited for the whole refill";
    EXPECT_EQ(indexedIDs(), historyIDs());
    ASSERT_EQ(store_->rebuilds.size(), 1u);
    // The refill left out the row the copy wrote between its steps.
    EXPECT_EQ(store_->rebuilds[0].size(), 2'500u);
    EXPECT_TRUE(log.contains(
        "INFO",
        "Reconciled clipboard search index with history, entries=2500, added=2500, removed=1, rebuilt"));
    EXPECT_FALSE(log.contains("INFO", "Bootstrapped"));

    // Stopped for the program's end during the refill: the index stays marked unfilled, and the next start
    // fills it.
    store_->rows.clear();
    addDocument("orphan");
    log.clear();
    EXPECT_FALSE(refill([&] { sync_.stopLongWork(); }));
    EXPECT_TRUE(log.contains("INFO", "stopped for the program's end"));
    EXPECT_FALSE(log.contains("INFO", "Reconciled"));
    EXPECT_EQ(store_->rebuilds.size(), 1u);
    EXPECT_TRUE(store_->isEmpty());

    ClipboardHistorySearchIndexSync next(store_, defaults_);
    next.attachHistory(source(), [] { return true; });
    next.drain();
    EXPECT_EQ(indexedIDs(), historyIDs());
    EXPECT_TRUE(log.contains("INFO", "Bootstrapped clipboard search index, documents=2501"));
}

// While the index keeps failing, the retries come ever less often, up to a bound, and are logged once; once
// a retry works the next run of failures begins again at the first delay.
TEST_F(ClipboardHistoryReconciliationTest, FailedWritesAreRetriedOnATimerThatBacksOffToABound) {
    using Sync = ClipboardHistorySearchIndexSync;
    FakeClock clock(Date(1'000'000));
    ManualRunLoop loop(clock);
    InMemoryUserDefaults defaults;
    Sync sync(store_, defaults, &loop);
    sync.attachHistory(source(), [] { return true; });
    sync.drain();
    testing::LogCapture log;
    store_->failing = true;
    addEntry("lost");
    sync.scheduleUpsert(sourceDocument("lost"));
    sync.drain();

    // Whether one retry comes `delay` seconds after the last, and not before.
    int tries = 0;
    store_->beforeIDPage = [&](const std::optional<std::string>&) { ++tries; };
    const auto retriesAfter = [&](double delay) {
        const int before = tries;
        loop.advance(delay - 0.5);
        sync.drain();
        const bool early = tries != before;
        loop.advance(0.5);
        sync.drain();
        return !early && tries == before + 1;
    };
    for (double delay = Sync::kFirstRetrySeconds; delay < Sync::kLongestRetrySeconds; delay *= 2)
        EXPECT_TRUE(retriesAfter(delay)) << delay;
    EXPECT_TRUE(retriesAfter(Sync::kLongestRetrySeconds));
    EXPECT_TRUE(retriesAfter(Sync::kLongestRetrySeconds));
    EXPECT_EQ(log.count("Retrying clipboard search index writes that failed earlier"), 1u);
    EXPECT_EQ(log.count("ERROR"), 1u) << "failures after the first are not logged";

    store_->failing = false;
    loop.advance(Sync::kLongestRetrySeconds);
    sync.drain();
    EXPECT_EQ(indexedIDs(), historyIDs());
    EXPECT_EQ(loop.pendingCount(), 0u) << "nothing is retried once it worked";

    // A new run of failures starts at the first delay.
    store_->failing = true;
    sync.scheduleDelete({"lost"});
    sync.drain();
    store_->failing = false;
    loop.advance(Sync::kFirstRetrySeconds);
    sync.drain();
    EXPECT_EQ(indexedIDs(), historyIDs());
    EXPECT_EQ(log.count("Retrying clipboard search index writes that failed earlier"), 2u);
    sync.close();
}

// A fill that a full disk stopped part-way is begun again by the retries once there is more room than it
// had, not only at the next start: until then its rows are unranked, and searches answer from the history.
// While the room stays as it was, no retry rewrites the index.
TEST_F(ClipboardHistoryReconciliationTest, AFillAFullDiskStoppedIsBegunAgainByTheRetriesOnceThereIsRoom) {
    using Sync = ClipboardHistorySearchIndexSync;
    FakeClock clock(Date(1'000'000));
    ManualRunLoop loop(clock);
    InMemoryUserDefaults defaults;
    for (int i = 0; i < 10; ++i) addEntry("entry-" + std::to_string(i));
    int batches = 0;
    const auto fullAtSecondBatch = [&] {
        batches = 0;
        beforeFillBatch_ = [&] {
            if (++batches == 2) store_->failing = true;
        };
    };
    fullAtSecondBatch();
    store_->room = 100'000'000;
    testing::LogCapture log;
    Sync sync(store_, defaults, &loop);
    sync.attachHistory(source(), [] { return true; });
    sync.drain();
    beforeFillBatch_ = nullptr;
    ASSERT_TRUE(store_->unfilled);
    EXPECT_EQ(store_->rows.size(), 2u);
    EXPECT_TRUE(log.contains("ERROR", "Failed to bootstrap clipboard search index: index unavailable"));
    EXPECT_TRUE(store_->isBeingFilled()) << "reads use what the stopped fill left";
    EXPECT_TRUE(store_->isFillStopped()) << "reads are told the index was left unfinished, not being built";

    // The retries come, but the room is as it was, then barely more: no fill is begun.
    store_->failing = false;
    loop.advance(Sync::kFirstRetrySeconds);
    sync.drain();
    store_->room = 101'000'000;
    loop.advance(2 * Sync::kFirstRetrySeconds);
    sync.drain();
    EXPECT_EQ(store_->steppedBegins, 1u);
    EXPECT_TRUE(store_->unfilled);
    EXPECT_TRUE(store_->isFillStopped());
    EXPECT_EQ(log.count("Retrying clipboard search index writes that failed earlier"), 1u);

    // Room came back: while the refill runs, reads are told the index is being built.
    store_->room = 2'000'000'000;
    std::vector<bool> stoppedDuringRefill;
    beforeFillBatch_ = [&] { stoppedDuringRefill.push_back(store_->isFillStopped()); };
    loop.advance(4 * Sync::kFirstRetrySeconds);
    sync.drain();
    beforeFillBatch_ = nullptr;
    ASSERT_FALSE(stoppedDuringRefill.empty());
    EXPECT_EQ(std::count(stoppedDuringRefill.begin(), stoppedDuringRefill.end(), true), 0);
    EXPECT_FALSE(store_->isFillStopped());
    EXPECT_FALSE(store_->unfilled);
    EXPECT_FALSE(store_->isBeingFilled());
    EXPECT_EQ(indexedIDs(), historyIDs());
    EXPECT_TRUE(
        log.contains("INFO", "Refilled clipboard search index that a fill left unfinished, documents=10"));
    EXPECT_FALSE(log.contains("INFO", "Reconciled")) << "a refill compares nothing";
    EXPECT_EQ(log.count("ERROR"), 1u);
    EXPECT_EQ(loop.pendingCount(), 0u) << "nothing is retried once it worked";

    // A Rebuild stopped so is taken up the same way; where the room is unknown, at the next retry, and a
    // retry that fails again is not logged again.
    store_->room.reset();
    fullAtSecondBatch();
    std::optional<ClipboardHistoryRepositoryProtocol::SearchIndexRebuild> answer;
    sync.scheduleRebuild(convert, [&](auto rebuild) { answer = std::move(rebuild); });
    sync.drain();
    ASSERT_TRUE(answer);
    EXPECT_TRUE(answer->error);
    EXPECT_TRUE(store_->unfilled);
    EXPECT_TRUE(store_->isBeingFilled());
    EXPECT_TRUE(store_->isFillStopped());
    fullAtSecondBatch();
    store_->failing = false;
    loop.advance(Sync::kFirstRetrySeconds);
    sync.drain();
    EXPECT_TRUE(store_->unfilled);
    EXPECT_EQ(log.count("ERROR"), 2u);
    beforeFillBatch_ = nullptr;
    store_->failing = false;
    loop.advance(2 * Sync::kFirstRetrySeconds);
    sync.drain();
    EXPECT_FALSE(store_->unfilled);
    EXPECT_FALSE(store_->isBeingFilled());
    EXPECT_FALSE(store_->isFillStopped());
    EXPECT_EQ(indexedIDs(), historyIDs());

    // A Rebuild that fails before it touched the index (a folder turned read-only) leaves it whole: reads
    // go on using it, and the retry finds nothing to fill again.
    log.clear();
    store_->beforeRebuild = [] { throw std::runtime_error("read-only folder"); };
    answer.reset();
    sync.scheduleRebuild(convert, [&](auto rebuild) { answer = std::move(rebuild); });
    sync.drain();
    store_->beforeRebuild = nullptr;
    ASSERT_TRUE(answer);
    EXPECT_TRUE(answer->error);
    EXPECT_FALSE(store_->isBeingFilled()) << "reads stepped aside from a whole index";
    loop.advance(8 * Sync::kFirstRetrySeconds);
    sync.drain();
    EXPECT_EQ(indexedIDs(), historyIDs());
    EXPECT_FALSE(log.contains("INFO", "Refilled"));
    EXPECT_EQ(loop.pendingCount(), 0u);

    // A clear over a stopped fill: reads wait for the clear, not for room, and use the emptied index after.
    // A clear the full disk fails leaves the index waiting for room again.
    fullAtSecondBatch();
    sync.scheduleRebuild(convert, [](auto) {});
    sync.drain();
    beforeFillBatch_ = nullptr;
    ASSERT_TRUE(store_->isFillStopped());
    std::optional<bool> stoppedDuringClear;
    store_->beforeRebuild = [&] { stoppedDuringClear = store_->isFillStopped(); };
    sync.holdReadsForClear();
    std::optional<std::string> clearFailure;
    sync.scheduleClear([&](std::optional<std::string> failure, bool) { clearFailure = failure; });
    sync.drain();
    ASSERT_TRUE(clearFailure.has_value());
    EXPECT_EQ(stoppedDuringClear, std::optional<bool>(false));
    EXPECT_TRUE(store_->isFillStopped());
    store_->failing = false;
    stoppedDuringClear.reset();
    sync.holdReadsForClear();
    sync.scheduleClear([](std::optional<std::string>, bool) {});
    sync.drain();
    store_->beforeRebuild = nullptr;
    EXPECT_EQ(stoppedDuringClear, std::optional<bool>(false));
    EXPECT_FALSE(store_->isFillStopped());
    EXPECT_FALSE(store_->isBeingFilled());
    EXPECT_TRUE(store_->rows.empty());
    sync.close();
}

// The Rebuild of the settings runs as the start's fill does: its rows are the caller's, a copy's row goes in
// between two of its steps instead of waiting for all of it, and a history it cannot read leaves the index as
// it was.
TEST_F(ClipboardHistoryIndexStepsTest, ARebuildRunsInTheFillsStepsWithTheCallersRowsAndACopyBetweenThem) {
    using Rebuild = ClipboardHistoryRepositoryProtocol::SearchIndexRebuild;
    addHistory(2'500);
    sync_.attachHistory(source(), [] { return true; });
    sync_.drain();
    const auto rebuild = [&](ClipboardHistorySearchIndexSync& sync) {
        auto ended = std::make_shared<std::promise<Rebuild>>();
        auto answer = ended->get_future();
        onWriterThread([&] {
            sync.scheduleRebuild(
                [](const ClipboardSearchSourceDocument& source) {
                    auto row = convert(source);
                    row.classification = "Rebuilt";
                    return row;
                },
                [ended](Rebuild rebuilt) { ended->set_value(std::move(rebuilt)); });
        });
        return answer;
    };

    Gate firstPage;
    bool copyIndexedBeforeSecondPage = false;
    holdFirstPage(firstPage, copyIndexedBeforeSecondPage);
    auto answer = rebuild(sync_);
    ASSERT_TRUE(firstPage.waitUntilEntered());
    EXPECT_TRUE(store_->isBeingFilled());
    copyDuringAStep("~copy");
    firstPage.open();
    sync_.drain();
    ASSERT_EQ(answer.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    const Rebuild rebuilt = answer.get();
    ASSERT_TRUE(rebuilt.stats);
    EXPECT_EQ(rebuilt.stats->documentCount, 2'501);
    EXPECT_TRUE(copyIndexedBeforeSecondPage) << "the copy's row waited for the whole rebuild";
    EXPECT_FALSE(store_->isBeingFilled());
    EXPECT_EQ(indexedIDs(), historyIDs());
    EXPECT_EQ(store_->rows.at("entry-10000").classification, "Rebuilt");
    ASSERT_EQ(store_->rebuilds.size(), 1u);
    EXPECT_EQ(store_->rebuilds[0].size(), 2'500u) << "the copy's own row was left in place";

    beforeFillBatch_ = nullptr;
    beforeIDPage_ = [](const std::optional<std::string>&) { throw std::runtime_error("history unreadable"); };
    testing::LogCapture log;
    auto unread = rebuild(sync_);
    sync_.drain();
    ASSERT_EQ(unread.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_TRUE(unread.get().historyUnreadable);
    EXPECT_EQ(store_->rebuilds.size(), 1u);
    EXPECT_EQ(store_->rows.size(), 2'501u);
    EXPECT_FALSE(store_->isBeingFilled());
    EXPECT_TRUE(
        log.contains("ERROR", "Failed to fetch clipboard search source documents: history unreadable"));

    // Asked for while the start's fill runs, it begins once that fill ended: the store has one fill's state.
    beforeIDPage_ = nullptr;
    store_->rows.clear();
    store_->rebuilds.clear();
    ClipboardHistorySearchIndexSync next(store_, defaults_);
    Gate startFill;
    bool unused = false;
    holdFirstPage(startFill, unused);
    next.attachHistory(source(), [] { return true; });
    ASSERT_TRUE(startFill.waitUntilEntered());
    auto afterFill = rebuild(next);
    startFill.open();
    next.drain();
    ASSERT_EQ(afterFill.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_TRUE(afterFill.get().stats);
    ASSERT_EQ(store_->rebuilds.size(), 2u);
    EXPECT_EQ(store_->rebuilds[0].size(), 2'501u);
    EXPECT_EQ(store_->rebuilds[1].size(), 2'501u);
    EXPECT_EQ(indexedIDs(), historyIDs());
    EXPECT_EQ(store_->rows.at("~copy").classification, "Rebuilt");
    next.close();
}

// Each fill's end is told, once reads use the index again: the start's fill and a Rebuild alike, so the
// panels that answered from the history meanwhile ask the index again without polling it.
TEST_F(ClipboardHistoryIndexStepsTest, EachFillsEndIsToldOnceReadsUseTheIndexAgain) {
    addHistory(2'100, {0, 1, 2});
    store_->rows.clear();
    std::mutex mutex;
    std::vector<bool> filling;
    sync_.setFillEndedHandler([&] {
        std::lock_guard lock(mutex);
        filling.push_back(store_->isBeingFilled());
    });
    const auto told = [&] {
        std::lock_guard lock(mutex);
        return filling;
    };
    sync_.attachHistory(source(), [] { return true; });
    sync_.drain();
    ASSERT_EQ(store_->rebuilds.size(), 1u) << "the start did not fill the empty index";
    const auto afterStart = told();
    ASSERT_FALSE(afterStart.empty()) << "the start's fill ended untold";
    EXPECT_FALSE(afterStart.back()) << "told while reads still stepped aside";

    auto rebuilt = std::make_shared<std::promise<void>>();
    onWriterThread([&] {
        sync_.scheduleRebuild(
            [](const ClipboardSearchSourceDocument& source) { return convert(source); },
            [rebuilt](ClipboardHistoryRepositoryProtocol::SearchIndexRebuild) { rebuilt->set_value(); });
    });
    sync_.drain();
    ASSERT_EQ(rebuilt->get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);
    const auto afterRebuild = told();
    ASSERT_GT(afterRebuild.size(), afterStart.size()) << "the Rebuild's end was not told";
    EXPECT_FALSE(afterRebuild.back());

    sync_.close();
    EXPECT_EQ(told().size(), afterRebuild.size());
}

// The search service asks for the Rebuild on its own thread, which may be while the history closes: the
// Rebuild is queued before the close waits for the queue or finds no index, and is answered once either way.
TEST_F(ClipboardHistoryIndexStepsTest, ARebuildAskedWhileTheIndexClosesIsAnsweredOnce) {
    using Rebuild = ClipboardHistoryRepositoryProtocol::SearchIndexRebuild;
    addHistory(50);
    for (int round = 0; round < 20; ++round) {
        ClipboardHistorySearchIndexSync sync(store_, defaults_);
        sync.attachHistory(source(), [] { return true; });
        sync.drain();
        std::promise<Rebuild> ended;
        auto answer = ended.get_future();
        std::thread searchService([&] {
            sync.scheduleRebuild([](const ClipboardSearchSourceDocument& source) { return convert(source); },
                                 [&](Rebuild rebuilt) { ended.set_value(std::move(rebuilt)); });
        });
        sync.close();
        searchService.join();
        ASSERT_EQ(answer.wait_for(std::chrono::seconds(10)), std::future_status::ready) << "round " << round;
        const Rebuild rebuilt = answer.get();
        if (rebuilt.stats) {
            EXPECT_EQ(rebuilt.stats->documentCount, 50) << "round " << round;
        }
    }
}

TEST(ClipboardHistoryIndexClearWithoutIndexTest, AClearWithoutAnIndexAnswersThatNothingIsLeft) {
    InMemoryUserDefaults defaults;
    ClipboardHistorySearchIndexSync sync(nullptr, defaults);
    sync.holdReadsForClear();
    std::promise<bool> erased;
    sync.scheduleClear(
        [&](std::optional<std::string> failure, bool done) { erased.set_value(!failure && done); });
    auto answer = erased.get_future();
    ASSERT_EQ(answer.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_TRUE(answer.get());
}

}  // namespace
}  // namespace quorvane
