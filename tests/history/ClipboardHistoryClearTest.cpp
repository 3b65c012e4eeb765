// Clear All History over real stores: the history and the index with their logs, searched byte by byte for
// the cleared texts, while the index merges and searches; a clear that fails, and clears cut short by kill
// -9.

#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "history/ClipboardHistoryClearRecord.h"
#include "history/ClipboardHistoryCounts.h"
#include "history/ClipboardHistoryRepository.h"
#include "platform/memory/InMemoryUserDefaults.h"
#include "platform/memory/ManualRunLoop.h"
#include "platform/memory/RecordingWorkspaceOpener.h"
#include "searchindex/SQLiteClipboardSearchIndexStore.h"
#include "support/FilesHolding.h"
#include "support/LogCapture.h"
#include "support/TemporaryDirectory.h"

namespace quorvane {
namespace {

namespace fs = std::filesystem;

// Every cleared text carries it; the index keeps texts case-folded, so it is lower case.
constexpr std::string_view kSecret = "clearmesecret";

ClipboardSearchIndexDocument indexRow(const std::string& id, const std::string& text, Date at) {
    ClipboardSearchSourceDocument source;
    source.id = id;
    source.preview = text.substr(0, 40);
    source.searchableText = text;
    source.createdAt = at;
    return ClipboardSearchIndexDocument::make(source, ClipboardSearchIndexConfiguration{});
}

class ClipboardHistoryClearTest : public ::testing::Test {
protected:
    ClipboardHistoryClearTest()
        : loop_(clock_),
          center_(loop_),
          directories_(defaults_, workspace_, [this](const std::string& name) -> std::optional<std::string> {
              if (name == "QUORVANE_STORAGE_DIRECTORY") return folder().string();
              return std::nullopt;
          }) {}

    fs::path folder() const { return directory_ / "data"; }
    fs::path historyFile() const { return folder() / "clipboard_history.sqlite"; }
    fs::path indexFile() const { return folder() / "clipboard_search.sqlite"; }

    // Adds `count` entries holding the secret to the closed stores, as an earlier run would have left them.
    void fillStores(int count, double firstAt) {
        fs::create_directories(folder());
        std::vector<ClipboardSearchIndexDocument> rows;
        {
            ClipboardHistoryStore store(historyFile());
            store.writeAndWait([&](ClipboardHistoryStoreContext& context) {
                for (const auto& index : context.fetchIndexes())
                    rows.push_back(indexRow(index.id, index.searchText, index.createdAt));
                for (int i = 0; i < count; ++i) {
                    const std::string id = "entry-" + std::to_string(firstAt) + "-" + std::to_string(i);
                    const std::string text = std::string(kSecret) + " number " + std::to_string(i) +
                                             " of a history that is about to go, with some words around it";
                    const Date at(firstAt + i * 0.001);
                    ClipboardHistoryIndex index;
                    index.id = id;
                    index.preview = text.substr(0, 40);
                    index.searchText = text;
                    index.createdAt = at;
                    context.insert(index);
                    ClipboardHistoryContent content;
                    content.id = id;
                    content.content = text;
                    context.insert(content);
                    rows.push_back(indexRow(id, text, at));
                }
                context.save();
            });
        }
        SQLiteClipboardSearchIndexStore(indexFile(), defaultsPointer_).rebuild(rows);
    }

    std::shared_ptr<SQLiteClipboardSearchIndexStore> openIndex() {
        return std::make_shared<SQLiteClipboardSearchIndexStore>(indexFile(), defaultsPointer_);
    }
    std::unique_ptr<ClipboardHistoryRepository> openRepository(
        std::shared_ptr<SQLiteClipboardSearchIndexStore> index) {
        return std::make_unique<ClipboardHistoryRepository>(directories_, std::move(index), loop_, center_,
                                                            defaults_, clock_);
    }

    // What the start does before it opens the stores, then the start itself, its loop turning until a
    // clear cut short is finished, up to a clean stop.
    void startAndStop() {
        ClipboardHistoryClearRecord::dropSearchIndexOfPending(folder(), indexFile());
        auto index = openIndex();
        auto repository = openRepository(index);
        turnLoopWhileErasing(*repository);
        repository->waitForSearchIndexJobs();
        repository.reset();
        index.reset();
    }

    // Opened, with the start's index work done.
    std::unique_ptr<ClipboardHistoryRepository> openStartedRepository(
        std::shared_ptr<SQLiteClipboardSearchIndexStore> index) {
        auto repository = openRepository(std::move(index));
        repository->waitForSearchIndexJobs();
        return repository;
    }

    // Clears as the Storage page does, then turns the loop as the program's does until the entries are
    // erased (or wait for a reader elsewhere). Why the clear could not begin; nothing once it did.
    std::optional<std::string> clearAndErase(ClipboardHistoryRepository& repository) {
        auto failure = repository.tryClearHistory();
        turnLoopWhileErasing(repository);
        return failure;
    }
    void turnLoopWhileErasing(ClipboardHistoryRepository& repository) {
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (repository.clearFinishing() == ClipboardHistoryClearFinishing::erasing &&
               std::chrono::steady_clock::now() < giveUp) {
            loop_.runUntilIdle();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        loop_.runUntilIdle();
        EXPECT_NE(repository.clearFinishing(), ClipboardHistoryClearFinishing::erasing);
    }

    // The next start finishes what a clear left: nothing cleared in any file, no record, no entry.
    void expectTheNextStartFinishesTheClear() {
        testing::LogCapture log;
        startAndStop();
        EXPECT_EQ(log.count("[ERROR]"), 0u) << ::testing::PrintToString(log.lines());
        EXPECT_EQ(filesHoldingSecret(), std::vector<std::string>{});
        EXPECT_FALSE(ClipboardHistoryClearRecord::isPending(folder()));
        EXPECT_EQ(historyCount(), 0);
    }

    // Another program's connection holding the index's write lock; null when it could not take it.
    sqlite3* holdIndexWriteLock() {
        sqlite3* other = nullptr;
        if (sqlite3_open(indexFile().c_str(), &other) != SQLITE_OK ||
            sqlite3_exec(other, "BEGIN IMMEDIATE;", nullptr, nullptr, nullptr) != SQLITE_OK) {
            sqlite3_close(other);
            return nullptr;
        }
        return other;
    }
    static void releaseIndexWriteLock(sqlite3* other) {
        sqlite3_exec(other, "ROLLBACK;", nullptr, nullptr, nullptr);
        sqlite3_close(other);
    }

    // The files of the storage folder whose bytes hold the secret.
    std::vector<std::string> filesHoldingSecret() const { return testing::filesHolding(folder(), kSecret); }

    std::int64_t historyCount() {
        ClipboardHistoryStore store(historyFile());
        return static_cast<std::int64_t>(
            store.writeAndWait([&](ClipboardHistoryStoreContext& c) { return c.fetchIndexes(); }).size());
    }

    testing::TemporaryDirectory directory_;
    FakeClock clock_{Date(5'000'000)};
    ManualRunLoop loop_;
    NotificationCenter center_;
    InMemoryUserDefaults defaults_;
    std::shared_ptr<UserDefaults> defaultsPointer_ = std::make_shared<InMemoryUserDefaults>();
    RecordingWorkspaceOpener workspace_;
    DataDirectoryManager directories_;
};

// Ten clears, each over a history of its own: a test process each, so they run side by side instead of one
// taking most of the suite's time under the sanitizers.
class ClipboardHistoryTenClearsTest : public ClipboardHistoryClearTest,
                                      public ::testing::WithParamInterface<int> {};

TEST_P(ClipboardHistoryTenClearsTest, AClearBesideIndexMergesAndSearchesLeavesNoClearedTextInAnyFile) {
    const int run = GetParam();
    fillStores(20'000, 1'000'000 + run * 100'000);
    ASSERT_FALSE(filesHoldingSecret().empty());
    auto index = openIndex();
    auto repository = openRepository(index);
    // Fresh writes leave full-text segments that the index merges step by step on its queue, and its log asks
    // for checkpoints; searches read beside them.
    std::atomic<bool> stop{false};
    std::thread reader([&] {
        while (!stop) {
            try {
                (void)index->fetchRecent(10, 0);
            } catch (const std::exception&) {
                // A search that steps aside is no fault here.
            }
        }
    });
    for (int i = 0; i < 40; ++i) {
        const std::string text = std::string(kSecret) + " copied just now " + std::to_string(i);
        repository->saveTextItem({.id = "new-" + std::to_string(run) + "-" + std::to_string(i),
                                  .preview = text,
                                  .searchText = text,
                                  .content = text});
    }
    const std::optional<std::string> failure = clearAndErase(*repository);
    stop = true;
    reader.join();

    EXPECT_EQ(failure, std::nullopt);
    // Reported as cleared while the files are open: neither database nor log holds a cleared text.
    EXPECT_EQ(filesHoldingSecret(), std::vector<std::string>{});
    EXPECT_EQ(index->stats().documentCount, 0);
    EXPECT_FALSE(ClipboardHistoryClearRecord::isPending(folder()));
    repository.reset();
    index.reset();
    EXPECT_EQ(historyCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(TenRuns, ClipboardHistoryTenClearsTest, ::testing::Range(0, 10));

TEST_F(ClipboardHistoryClearTest, AClearTheIndexCannotTakeSaysSoAndTheNextStartFinishesIt) {
    fillStores(500, 1'000'000);
    auto index = openIndex();
    auto repository = openStartedRepository(index);
    // Another program holds the index's write lock past the wait.
    sqlite3* other = holdIndexWriteLock();
    ASSERT_NE(other, nullptr);
    testing::LogCapture log;
    // Shown at once; the index's part fails behind it.
    EXPECT_EQ(clearAndErase(*repository), std::nullopt);
    releaseIndexWriteLock(other);

    EXPECT_FALSE(repository->isFinishingClear());
    EXPECT_TRUE(log.contains("ERROR", "Failed to clear clipboard history: the search index was not cleared"));
    EXPECT_TRUE(log.contains("ERROR", "database is locked"));
    EXPECT_TRUE(ClipboardHistoryClearRecord::isPending(folder()));
    repository.reset();
    index.reset();

    expectTheNextStartFinishesTheClear();
}

// The program ends while the index's part of a clear runs (held up here by another program's write lock,
// as a large index holds it up in one statement): the end closes the history without waiting for it, logs
// no failure for it, and the next start finishes the clear.
TEST_F(ClipboardHistoryClearTest, TheProgramsEndDoesNotWaitForAClearsIndexJob) {
    fillStores(500, 1'000'000);
    auto index = openIndex();
    auto repository = openStartedRepository(index);
    sqlite3* other = holdIndexWriteLock();
    ASSERT_NE(other, nullptr);
    testing::LogCapture log;
    ASSERT_EQ(repository->tryClearHistory(), std::nullopt);
    // The step that queues the index's job has run.
    repository->waitForWrites();
    EXPECT_FALSE(repository->closeForEnd());
    EXPECT_TRUE(ClipboardHistoryClearRecord::isPending(folder()));
    releaseIndexWriteLock(other);
    // Let go of only once the job is over, as the process's end would cut it.
    repository.reset();
    index.reset();
    EXPECT_EQ(log.count("[ERROR]"), 0u) << ::testing::PrintToString(log.lines());

    expectTheNextStartFinishesTheClear();
}

// The history closes for a storage move while a clear is still finished behind a reader: the clear stops,
// keeps its record, and the next open finishes it.
TEST_F(ClipboardHistoryClearTest, AClearBeingFinishedWhenTheHistoryClosesIsLeftToTheNextOpen) {
    fillStores(200, 1'000'000);
    auto index = openIndex();
    auto repository = openStartedRepository(index);
    sqlite3* reader = nullptr;
    ASSERT_EQ(sqlite3_open(historyFile().c_str(), &reader), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(reader, "BEGIN; SELECT count(*) FROM ClipboardHistoryContent;", nullptr, nullptr,
                           nullptr),
              SQLITE_OK);
    EXPECT_EQ(clearAndErase(*repository), std::nullopt);
    ASSERT_EQ(repository->clearFinishing(), ClipboardHistoryClearFinishing::waitingForReader)
        << "the reader did not hold the log";

    repository->quiesce();
    EXPECT_FALSE(repository->isFinishingClear());
    // The record stays for the next open.
    loop_.advance(ClipboardHistoryRepository::clearRetryIntervalSeconds * 3);
    loop_.runUntilIdle();
    EXPECT_TRUE(ClipboardHistoryClearRecord::isPending(folder()));
    sqlite3_exec(reader, "COMMIT;", nullptr, nullptr, nullptr);
    sqlite3_close(reader);
    repository.reset();
    index.reset();

    expectTheNextStartFinishesTheClear();
}

#ifdef __SANITIZE_THREAD__
constexpr long kSanitizerThreads = 1;
#else
constexpr long kSanitizerThreads = 0;
#endif

// The names of this process's threads. A thread that was joined is still listed until the kernel has reaped
// it, a moment later (longer on a busy machine): the list is read until only the main thread (and the
// sanitizer's) is left, or for ten seconds, so a worker that really stays is named.
std::vector<std::string> threadsLeftBeforeFork() {
    const auto names = [] {
        std::vector<std::string> found;
        for (const auto& task : fs::directory_iterator("/proc/self/task")) {
            std::string name;
            std::getline(std::ifstream(task.path() / "comm"), name);
            found.push_back(task.path().filename().string() + " " + name);
        }
        return found;
    };
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    auto found = names();
    while (static_cast<long>(found.size()) > 1 + kSanitizerThreads &&
           std::chrono::steady_clock::now() < giveUp) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        found = names();
    }
    return found;
}

TEST_F(ClipboardHistoryClearTest, AClearKilledAtAnyPointIsFinishedAtTheNextStart) {
    for (const int delayMilliseconds : {0, 1, 3, 8, 20, 50, 150}) {
        SCOPED_TRACE("killed " + std::to_string(delayMilliseconds) + " ms into the clear");
        fillStores(4'000, 1'000'000 + delayMilliseconds * 10'000);
        // Forked without other threads, so the child owns every lock it finds (ThreadSanitizer keeps one of
        // its own, which takes none of ours).
        const auto threads = threadsLeftBeforeFork();
        ASSERT_EQ(static_cast<long>(threads.size()), 1 + kSanitizerThreads)
            << ::testing::PrintToString(threads);
        std::fflush(nullptr);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            auto repository = openRepository(openIndex());
            clearAndErase(*repository);
            ::_exit(0);
        }
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        int status = 0;
        bool exited = false;
        while (!ClipboardHistoryClearRecord::isPending(folder()) &&
               std::chrono::steady_clock::now() < giveUp) {
            if (::waitpid(child, &status, WNOHANG) == child) {
                exited = true;
                break;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        if (!exited) {
            std::this_thread::sleep_for(std::chrono::milliseconds(delayMilliseconds));
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
        }

        expectTheNextStartFinishesTheClear();
    }
}

// Another program (a backup, a sqlite3 shell) holds a read transaction on both files for longer than any wait
// of ours. The clear is done at once for the user, the main loop goes on, and what the reader's snapshot kept
// in the files is erased once it lets go, without a restart.
TEST_F(ClipboardHistoryClearTest, AClearThatMeetsAReaderElsewhereIsFinishedOnceItLetsGoWithoutARestart) {
    fillStores(500, 1'000'000);
    constexpr int kReaderSeconds = 12;
    // Forked before any thread of ours exists, so the child owns every lock it finds.
    const auto threads = threadsLeftBeforeFork();
    ASSERT_EQ(static_cast<long>(threads.size()), 1 + kSanitizerThreads) << ::testing::PrintToString(threads);
    int holding[2];
    ASSERT_EQ(::pipe(holding), 0);
    std::fflush(nullptr);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(holding[0]);
        sqlite3* history = nullptr;
        sqlite3* index = nullptr;
        if (sqlite3_open(historyFile().c_str(), &history) != SQLITE_OK ||
            sqlite3_open(indexFile().c_str(), &index) != SQLITE_OK)
            ::_exit(2);
        for (sqlite3* db : {history, index}) {
            if (sqlite3_exec(db, "BEGIN; SELECT count(*) FROM sqlite_schema;", nullptr, nullptr, nullptr) !=
                SQLITE_OK)
                ::_exit(3);
        }
        // The snapshot is taken at the first read of a table's pages.
        sqlite3_exec(history, "SELECT count(*) FROM ClipboardHistoryContent;", nullptr, nullptr, nullptr);
        sqlite3_exec(index, "SELECT count(*) FROM documents;", nullptr, nullptr, nullptr);
        const char ready = 'r';
        if (::write(holding[1], &ready, 1) != 1) ::_exit(4);
        ::sleep(kReaderSeconds);
        ::_exit(0);
    }
    ::close(holding[1]);
    char ready = 0;
    ASSERT_EQ(::read(holding[0], &ready, 1), 1) << "the reader never held the files";
    ::close(holding[0]);
    const auto readerStarted = std::chrono::steady_clock::now();

    auto index = openIndex();
    auto repository = openStartedRepository(index);
    const auto clearStarted = std::chrono::steady_clock::now();
    const std::optional<std::string> failure = repository->tryClearHistory();
    const auto clearTook = std::chrono::steady_clock::now() - clearStarted;

    EXPECT_EQ(failure, std::nullopt);
    // The main thread did not wait for the reader (the old clear gave up after more than ten seconds).
    EXPECT_LT(clearTook, std::chrono::seconds(5));
    EXPECT_TRUE(repository->isFinishingClear());
    EXPECT_TRUE(ClipboardHistoryClearRecord::isPending(folder()));
    // A copy made a second later is stored while the clear erases, and kept when it is finished.
    clock_.advance(1);
    repository->saveTextItem({.id = "after", .preview = "kept", .searchText = "kept", .content = "kept"});

    // The loop turns as the program's does, once a second, until the reader lets go and the erase is done.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(kReaderSeconds + 60);
    bool readerGone = false;
    while (repository->isFinishingClear() && std::chrono::steady_clock::now() < giveUp) {
        int status = 0;
        if (!readerGone && ::waitpid(child, &status, WNOHANG) == child) {
            readerGone = true;
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        }
        // Until then the record of the clear stays.
        if (!readerGone) {
            EXPECT_TRUE(ClipboardHistoryClearRecord::isPending(folder()));
        }
        loop_.advance(ClipboardHistoryRepository::clearRetryIntervalSeconds);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        loop_.runUntilIdle();
    }
    if (!readerGone) ::waitpid(child, nullptr, 0);
    EXPECT_GE(std::chrono::steady_clock::now() - readerStarted, std::chrono::seconds(kReaderSeconds - 1))
        << "finished while the reader still held the files";
    EXPECT_FALSE(repository->isFinishingClear());
    EXPECT_FALSE(ClipboardHistoryClearRecord::isPending(folder()));
    // Still open, nothing cleared left in the history, its log, the index or its log.
    EXPECT_EQ(filesHoldingSecret(), std::vector<std::string>{});
    repository->waitForSearchIndexJobs();
    EXPECT_EQ(index->stats().documentCount, 1);
    repository.reset();
    index.reset();
    EXPECT_EQ(historyCount(), 1);
}

// The start after a clear that a stop cut short is not held up by it: the cleared entries are gone for every
// reader at once, the history deletes them behind, a copy made meanwhile is kept, and the index is filled
// with the kept entries alone.
TEST_F(ClipboardHistoryClearTest, TheStartFinishesAnInterruptedClearBehindAndKeepsWhatWasSavedAfterIt) {
    fillStores(3'000, 1'000);
    // Entries at 1000.000 to 1002.999; the clear was made at 1001.4995.
    ClipboardHistoryClearRecord::begin(folder(), Date(1'001.4995));
    testing::LogCapture log;
    EXPECT_TRUE(ClipboardHistoryClearRecord::dropSearchIndexOfPending(folder(), indexFile()));
    EXPECT_FALSE(fs::exists(indexFile()));
    auto index = openIndex();
    auto repository = openRepository(index);
    EXPECT_TRUE(log.contains("WARNING", "Finishing a Clear All History that did not end"));
    EXPECT_TRUE(repository->isFinishingClear());
    // Before the loop turns once: a list, the counts and a search hold no cleared entry.
    std::optional<ClipboardHistoryCounts> counts;
    repository->getHistoryCounts([&](ClipboardHistoryCounts answer) { counts = answer; });
    std::optional<std::vector<ClipboardHistoryIndexSnapshot>> listed;
    repository->getHistorySnapshots(std::string(kSecret), std::nullopt,
                                    [&](std::vector<ClipboardHistoryIndexSnapshot> page) { listed = page; });
    repository->saveTextItem({.id = "after", .preview = "kept", .searchText = "kept", .content = "kept"});
    while (!counts || !listed) {
        loop_.runUntilIdle();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(counts->itemCount, 1'500);
    EXPECT_EQ(listed->size(), 1'500u);
    for (const auto& entry : *listed) EXPECT_GT(entry.createdAt.timeIntervalSince1970, 1'001.4995);

    turnLoopWhileErasing(*repository);
    repository->waitForSearchIndexJobs();
    EXPECT_FALSE(repository->isFinishingClear());
    EXPECT_FALSE(ClipboardHistoryClearRecord::isPending(folder()));
    EXPECT_EQ(index->stats().documentCount, 1'501);
    EXPECT_EQ(log.count("[ERROR]"), 0u) << ::testing::PrintToString(log.lines());
    repository.reset();
    index.reset();
    {
        ClipboardHistoryStore store(historyFile());
        store.writeAndWait([&](ClipboardHistoryStoreContext& context) {
            const auto kept = context.fetchIndexes();
            EXPECT_EQ(kept.size(), 1'501u);
            for (const auto& entry : kept) {
                if (entry.id != "after") {
                    EXPECT_GT(entry.createdAt.timeIntervalSince1970, 1'001.4995);
                }
            }
            // No content is left without its entry.
            EXPECT_EQ(context.fetchContents({.loadImageData = false}).size(), 1'501u);
        });
    }

    // A record that cannot be read clears what was saved before the start; a copy made during it is kept,
    // also when this start is cut short in turn.
    std::ofstream(folder() / ClipboardHistoryClearRecord::fileName) << "not a time";
    clock_.advance(10);
    repository = openRepository(openIndex());
    clock_.advance(1);
    repository->saveTextItem({.id = "later", .preview = "later", .searchText = "later", .content = "later"});
    repository->quiesce();
    ASSERT_TRUE(ClipboardHistoryClearRecord::clearTime(folder()).has_value());
    repository.reset();
    startAndStop();
    EXPECT_EQ(filesHoldingSecret(), std::vector<std::string>{});
    EXPECT_EQ(historyCount(), 1);
}

}  // namespace
}  // namespace quorvane
