#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <future>
#include <limits>
#include <thread>

#include "base/Sha256.h"
#include "history/ClipboardHistoryFingerprint.h"
#include "history/ClipboardHistoryRepository.h"
#include "history/ClipboardHistorySnapshotRanking.h"
#include "history/RecordingSearchIndexStore.h"
#include "model/SearchTextNormalizer.h"
#include "platform/memory/InMemoryUserDefaults.h"
#include "platform/memory/ManualRunLoop.h"
#include "platform/memory/RecordingWorkspaceOpener.h"
#include "preferences/SettingsAccessors.h"
#include "searchindex/ClipboardSearchIndexConfiguration.h"
#include "searchindex/SQLiteClipboardSearchIndexStore.h"
#include "support/LogCapture.h"
#include "support/RawSqlite.h"
#include "support/StatementRecorder.h"
#include "support/TemporaryDirectory.h"

namespace quorvane {
namespace {

using Bytes = std::vector<std::uint8_t>;
constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();

class ClipboardHistoryRepositoryTest : public ::testing::Test {
protected:
    ClipboardHistoryRepositoryTest()
        : loop_(clock_),
          center_(loop_),
          directories_(defaults_, workspace_, [this](const std::string& name) -> std::optional<std::string> {
              if (name == "QUORVANE_STORAGE_DIRECTORY") return (directory_ / "data").string();
              return std::nullopt;
          }) {
        observation_ = center_.addObserver(clipboardHistoryDidChange, [this] { ++notifications_; });
    }

    std::unique_ptr<ClipboardHistoryRepository> makeRepository() {
        return std::make_unique<ClipboardHistoryRepository>(directories_, index_, loop_, center_, defaults_,
                                                            clock_);
    }
    ClipboardHistoryRepository& repository() {
        if (!repository_) {
            repository_ = makeRepository();
            // The start-up reconciliation finishes before the test acts, so its counts are the test's own.
            repository_->waitForSearchIndexJobs();
        }
        return *repository_;
    }
    std::filesystem::path historyFile() const { return directory_ / "data" / "clipboard_history.sqlite"; }

    void runRaw(const std::string& sql) { testing::runRawSql(historyFile(), sql); }

    void saveText(const std::string& id, const std::string& text, double at,
                  ClipboardHistoryUsageMetadata usage = ClipboardHistoryUsageMetadata::empty,
                  std::optional<Bytes> rtf = std::nullopt) {
        clock_.set(Date(at));
        repository().saveTextItem({.id = id,
                                   .preview = "preview " + id,
                                   .searchText = "search " + text,
                                   .content = text,
                                   .richTextRTFData = rtf,
                                   .bundleIdentifier = "org.app",
                                   .lastAccessedAt = usage.lastAccessedAt,
                                   .accessCount = usage.accessCount});
        settle();
    }
    // Clears as the Storage page does and turns the loop until the clear has erased what it cleared. Why the
    // clear could not begin; nothing once it did.
    std::optional<std::string> clearAndErase() {
        auto failure = repository().tryClearHistory();
        waitForErase();
        return failure;
    }
    void waitForErase() {
        for (int turn = 0;
             turn < 10'000 && repository().clearFinishing() == ClipboardHistoryClearFinishing::erasing;
             ++turn) {
            loop_.runUntilIdle();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_NE(repository().clearFinishing(), ClipboardHistoryClearFinishing::erasing);
    }
    // The expiry's count, once it is done.
    std::int64_t expire(Date cutoff, ClipboardContentType type) {
        std::optional<std::int64_t> removed;
        repository().deleteExpiredItems(cutoff, type, [&](std::int64_t count) { removed = count; });
        settle();
        EXPECT_TRUE(removed.has_value());
        return removed.value_or(-1);
    }
    // Waits for the writes asked for so far, then turns the loop, so what they posted has been heard.
    void settle() {
        repository().waitForWrites();
        loop_.runUntilIdle();
    }
    // Copies `text` again as the monitor does, in place of its earlier copies, and gives the usage the copy
    // took over from them.
    ClipboardHistoryUsageMetadata copyAgain(const std::string& id, const std::string& text, double at) {
        clock_.set(Date(at));
        repository().saveTextItem({.id = id,
                                   .preview = "preview " + id,
                                   .searchText = "search " + text,
                                   .content = text,
                                   .bundleIdentifier = "org.app",
                                   .replacesEarlierCopies = true});
        settle();
        return usageOf(id);
    }
    ClipboardHistoryUsageMetadata copyImageAgain(const std::string& id, const Bytes& data, double at) {
        clock_.set(Date(at));
        repository().saveImageItem(
            {.id = id, .preview = "Image 2x2", .imageData = data, .replacesEarlierCopies = true});
        settle();
        return usageOf(id);
    }
    ClipboardHistoryUsageMetadata usageOf(const std::string& id) {
        for (const auto& snapshot : snapshots()) {
            if (snapshot.id == id) return {snapshot.lastAccessedAt, snapshot.accessCount};
        }
        ADD_FAILURE() << id << " is not stored";
        return ClipboardHistoryUsageMetadata::empty;
    }
    void saveImage(const std::string& id, const Bytes& data, double at,
                   const std::string& title = "Image 2x2",
                   ClipboardHistoryUsageMetadata usage = ClipboardHistoryUsageMetadata::empty) {
        clock_.set(Date(at));
        repository().saveImageItem({.id = id,
                                    .preview = title,
                                    .imageData = data,
                                    .lastAccessedAt = usage.lastAccessedAt,
                                    .accessCount = usage.accessCount});
        settle();
    }

    // Turns the loop until the read's completion has run; fails when it runs more than once.
    template <class T, class Start>
    T await(Start start) {
        std::optional<T> result;
        int calls = 0;
        start([&](T value) {
            ++calls;
            result = std::move(value);
        });
        while (calls == 0) {
            loop_.runUntilIdle();
            std::this_thread::yield();
        }
        loop_.runUntilIdle();
        EXPECT_EQ(calls, 1);
        return std::move(*result);
    }
    std::vector<ClipboardHistoryIndexSnapshot> snapshots(const std::string& query = "") {
        return await<std::vector<ClipboardHistoryIndexSnapshot>>(
            [&](auto done) { repository().getHistorySnapshots(query, std::nullopt, done); });
    }
    std::vector<ClipboardHistoryIndexSnapshot> page(const std::string& query,
                                                    std::optional<std::size_t> limit) {
        return await<std::vector<ClipboardHistoryIndexSnapshot>>(
            [&](auto done) { repository().getHistorySnapshots(query, limit, done); });
    }
    // The plan lines of the recorded statements on the history file, each prefixed with its statement.
    std::vector<std::string> historyPlans(const testing::StatementRecorder& recorder) {
        std::vector<std::string> lines;
        for (const auto& sql : recorder.statements()) {
            if (sql.find("ClipboardHistory") == std::string::npos) continue;
            for (const auto& line : testing::StatementRecorder::planOf(historyFile(), sql))
                lines.push_back(line + "    <- " + sql);
        }
        return lines;
    }
    std::vector<std::string> ids(const std::string& query = "") {
        std::vector<std::string> result;
        for (const auto& snapshot : snapshots(query)) result.push_back(snapshot.id);
        return result;
    }
    std::optional<ClipboardHistoryContentSnapshot> content(const std::string& id) {
        return await<std::optional<ClipboardHistoryContentSnapshot>>(
            [&](auto done) { repository().getContentSnapshotById(id, done); });
    }
    // The notifications delivered since the last call.
    int takeNotifications() {
        settle();
        return std::exchange(notifications_, 0);
    }
    // Fills the history, stops cleanly and damages the middle of the file, as a failing disk would while the
    // program is not running (so no unclean-stop check runs at the next open).
    void damageWhileStopped() {
        for (int i = 0; i < 40; ++i)
            saveText("T" + std::to_string(i), std::string(2000, 'a' + i % 26), 100 + i);
        repository().quiesce();
        repository_.reset();
        std::fstream file(historyFile(), std::ios::in | std::ios::out | std::ios::binary);
        file.seekp(4096 * 2);
        const std::string garbage(4096 * 6, '\xA5');
        file.write(garbage.data(), static_cast<std::streamsize>(garbage.size()));
    }
    std::vector<std::string> indexedIDs() {
        repository().waitForSearchIndexJobs();
        std::vector<std::string> result;
        for (const auto& [id, row] : index_->rows) result.push_back(id);
        return result;
    }

    testing::TemporaryDirectory directory_;
    FakeClock clock_{Date(1'000'000)};
    ManualRunLoop loop_;
    NotificationCenter center_;
    InMemoryUserDefaults defaults_;
    RecordingWorkspaceOpener workspace_;
    DataDirectoryManager directories_;
    std::shared_ptr<testing::RecordingSearchIndexStore> index_ =
        std::make_shared<testing::RecordingSearchIndexStore>();
    std::unique_ptr<ClipboardHistoryRepository> repository_;
    NotificationObservation observation_;
    int notifications_ = 0;
};

TEST_F(ClipboardHistoryRepositoryTest, FingerprintsArePrefixedTextDigestsAndPlainImageDigests) {
    EXPECT_EQ(clipboardTextFingerprint("abc"), sha256Hex(std::string("text\0abc", 8)));
    EXPECT_EQ(clipboardImageFingerprint(Bytes{'a', 'b', 'c'}), sha256Hex("abc"));
    EXPECT_NE(clipboardTextFingerprint("abc"), sha256Hex("abc"));
}

TEST_F(ClipboardHistoryRepositoryTest, SavedTextIsStoredIndexedByItsFullContentAndAnnouncedOnce) {
    clock_.set(Date(5000));
    repository().saveTextItem({.id = "T",
                               .preview = "short",
                               .searchText = "annotated search text",
                               .content = "the full content",
                               .richTextRTFData = Bytes{'{', '}'},
                               .richTextHTMLData = Bytes{},
                               .bundleIdentifier = "org.app",
                               .classification = "url",
                               .lastAccessedAt = Date(4000),
                               .accessCount = -3});
    EXPECT_EQ(takeNotifications(), 1);
    const auto listed = snapshots();
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0],
              (ClipboardHistoryIndexSnapshot{"T", "short", "annotated search text", Date(5000), Date(4000), 0,
                                             ClipboardContentType::text, "org.app", "url"}));
    EXPECT_EQ(content("T"), (ClipboardHistoryContentSnapshot{"T", "the full content", Bytes{'{', '}'},
                                                             Bytes{}, std::nullopt, std::nullopt}));
    EXPECT_EQ(indexedIDs(), std::vector<std::string>{"T"});
    const auto& row = index_->rows.at("T");
    EXPECT_EQ(row.normalizedText, "the full content");
    EXPECT_EQ(row.accessCount, 0);
    EXPECT_EQ(row.sortAt, Date(5000));  // a use before capture never wins
    EXPECT_EQ(row.classification, std::optional<std::string>("url"));
}

TEST_F(ClipboardHistoryRepositoryTest, ABigTextIsStoredWholeFoundByTheHistoryQueryAndIndexedByItsHead) {
    defaults_.set(SettingsKey::maxItemSizeInMB, std::int64_t{100});
    std::string big;
    big.reserve(20u << 20);
    while (big.size() < (20u << 20)) big += "gr\u00fc\u00dfe aus dem clipboard ";
    big += "zanzibar";
    // Stored as its own search text: the monitor hands over no second copy of it.
    repository().saveTextItem(
        {.id = "big", .preview = "big", .searchText = "", .content = big, .searchTextContinuesContentAt = 0});
    copyAgain("next", "the next copy", 1'000'010);

    EXPECT_EQ(ids(), (std::vector<std::string>{"next", "big"}));
    // The history's own query (the panel's fallback) reads the whole text; the index does not.
    EXPECT_EQ(ids("zanzibar"), std::vector<std::string>{"big"});
    const auto stored = content("big");
    ASSERT_TRUE(stored);
    EXPECT_TRUE(stored->content == big);
    // The index keeps its head and knows the rest was cut.
    indexedIDs();
    const auto& row = index_->rows.at("big");
    EXPECT_TRUE(row.isTruncated);
    EXPECT_TRUE(row.normalizedText.starts_with("grusse aus dem clipboard grusse"));
    EXPECT_LT(row.normalizedText.size(), 64u * 1024);
    EXPECT_EQ(row.normalizedText.find("zanzibar"), std::string::npos);

    // Copying it again finds the stored copy and takes its place.
    repository().recordUsage("big");
    clock_.set(Date(1'000'020));
    repository().saveTextItem({.id = "big-again",
                               .preview = "big",
                               .searchText = "",
                               .content = big,
                               .searchTextContinuesContentAt = 0,
                               .replacesEarlierCopies = true});
    settle();
    EXPECT_EQ(ids(), (std::vector<std::string>{"big-again", "next"}));
    EXPECT_EQ(usageOf("big-again").accessCount, 1);
}

TEST_F(ClipboardHistoryRepositoryTest, AnAnnotatedHeadFollowedByTheRestOfTheContentIsTheStoredSearchText) {
    const std::string text = "北京欢迎你 " + std::string(300, 'x') + " zanzibar";
    auto head = SearchTextNormalizer::pinyinAnnotatedHead(text);
    ASSERT_TRUE(head);
    const std::size_t replaced = head->replacedBytes;
    ASSERT_LT(replaced, text.size());
    repository().saveTextItem({.id = "T",
                               .preview = "T",
                               .searchText = std::move(head->text),
                               .content = text,
                               .searchTextContinuesContentAt = replaced});
    const auto listed = snapshots();
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].searchText, SearchTextNormalizer::pinyinAnnotatedText(text));
    // The content becomes the search text only after it is written.
    const auto stored = content("T");
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->content, text);
    EXPECT_EQ(ids("beijing"), std::vector<std::string>{"T"});
    EXPECT_EQ(ids("zanzibar"), std::vector<std::string>{"T"});
}

TEST_F(ClipboardHistoryRepositoryTest, TheIndexIsToldATextWasCutExactlyWhenItPassesTheLimit) {
    // Two-byte characters, so a cut counted in bytes would show.
    const std::string atLimit = [] {
        std::string text;
        for (int i = 0; i < ClipboardSearchIndexConfiguration::defaultTextCharacterLimit; ++i)
            text += "\u00e9";
        return text;
    }();
    saveText("at", atLimit, 100);
    saveText("over", atLimit + "x", 200);
    indexedIDs();
    EXPECT_FALSE(index_->rows.at("at").isTruncated);
    EXPECT_EQ(index_->rows.at("at").normalizedText.size(), atLimit.size() / 2);
    EXPECT_TRUE(index_->rows.at("over").isTruncated);
}

TEST_F(ClipboardHistoryRepositoryTest, FailedSaveIndexesNothingAnnouncesNothingAndLeavesNothingBehind) {
    repository();
    runRaw(
        "CREATE TRIGGER refuse BEFORE INSERT ON ClipboardHistoryContent WHEN NEW.id = 'bad' "
        "BEGIN SELECT RAISE(ABORT, 'disk says no'); END;");
    testing::LogCapture log;
    saveText("bad", "first", 100);
    EXPECT_TRUE(log.contains("ERROR", "Failed to save clipboard history context: "));
    EXPECT_EQ(takeNotifications(), 0);
    EXPECT_TRUE(indexedIDs().empty());
    saveText("good", "second", 200);
    EXPECT_EQ(ids(), std::vector<std::string>{"good"});
    EXPECT_EQ(indexedIDs(), std::vector<std::string>{"good"});
    EXPECT_EQ(takeNotifications(), 1);
}

TEST_F(ClipboardHistoryRepositoryTest, BadInputIsRefusedWithALogLineAndChangesNothing) {
    saveText("kept", "kept", 100);
    takeNotifications();
    testing::LogCapture log;
    saveText("blank", " \n\t\u3000", 200);
    saveImage("empty-image", Bytes{}, 300);
    defaults_.set("ClipboardMonitorMaxItemSizeInMB", std::int64_t{1});
    saveText("huge", std::string(1'048'577, 'x'), 400);
    EXPECT_EQ(log.count("Ignored empty clipboard text"), 1u);
    EXPECT_EQ(log.count("Ignored clipboard image without data"), 1u);
    EXPECT_EQ(log.count("Ignored clipboard item larger than limit"), 1u);
    EXPECT_EQ(ids(), std::vector<std::string>{"kept"});
    EXPECT_EQ(takeNotifications(), 0);
    saveText("at-limit", std::string(1'048'576, 'y'), 500);
    EXPECT_EQ(ids().size(), 2u);
}

TEST_F(ClipboardHistoryRepositoryTest, TextTheMonitorTakesIsNeverRefusedAsBlank) {
    // Combining marks, a zero-width joiner and a lone accent after a no-break space are no white space.
    testing::LogCapture log;
    saveText("marks", "\u0301\u0308", 100);
    saveText("joiner", "\u200D", 200);
    saveText("accent", "\u00A0\u0301\u00A0", 300);
    EXPECT_EQ(log.count("Ignored empty clipboard text"), 0u);
    EXPECT_EQ(ids().size(), 3u);
}

TEST_F(ClipboardHistoryRepositoryTest, ImageIsIndexedOnTheQueueAsATextIsAndRecognisedTextUpdatesItQuietly) {
    saveImage("I", Bytes{1, 2, 3}, 100, "Image 1x1");
    // Written by a queued job, as a text's row is: the save never waits for the index.
    repository().waitForSearchIndexJobs();
    ASSERT_EQ(index_->upserts.size(), 1u);
    EXPECT_EQ(index_->upserts[0].normalizedText, "");
    EXPECT_EQ(content("I")->content, "Image 1x1");
    EXPECT_EQ(takeNotifications(), 1);

    repository().updateOCRText("I", "invoice (annotated)", "Invoice 42");
    repository().updateOCRText("missing", "x", "y");
    EXPECT_EQ(indexedIDs(), std::vector<std::string>{"I"});
    EXPECT_EQ(index_->rows.at("I").normalizedText, "invoice 42");
    EXPECT_EQ(snapshots().at(0).searchText, "invoice (annotated)");
    EXPECT_EQ(content("I")->ocrText, std::optional<std::string>("Invoice 42"));
    EXPECT_EQ(takeNotifications(), 0);

    repository().updateOCRText("I", "", std::nullopt);
    EXPECT_EQ(content("I")->ocrText, std::nullopt);
    repository().waitForSearchIndexJobs();
    EXPECT_EQ(index_->rows.at("I").normalizedText, "");
}

TEST_F(ClipboardHistoryRepositoryTest, RecognisedTextNeverChangesATextEntry) {
    saveText("T", "plain", 100);
    repository().waitForSearchIndexJobs();
    const std::size_t upserts = index_->upserts.size();
    repository().updateOCRText("T", "other", "other");
    EXPECT_EQ(content("T")->ocrText, std::nullopt);
    EXPECT_EQ(snapshots().at(0).searchText, "search plain");
    repository().waitForSearchIndexJobs();
    EXPECT_EQ(index_->upserts.size(), upserts);
}

TEST_F(ClipboardHistoryRepositoryTest, DeletingAnEntryRemovesBothHalvesAndItsIndexRow) {
    saveText("A", "alpha", 100);
    saveText("B", "beta", 200);
    takeNotifications();
    repository().deleteItem("A");
    EXPECT_EQ(takeNotifications(), 1);
    EXPECT_EQ(ids(), std::vector<std::string>{"B"});
    EXPECT_EQ(content("A"), std::nullopt);
    EXPECT_EQ(indexedIDs(), std::vector<std::string>{"B"});

    repository().deleteItem("nobody");
    EXPECT_EQ(takeNotifications(), 0);
    repository().waitForSearchIndexJobs();
    EXPECT_EQ(index_->deletes.size(), 1u);

    // An entry whose content half is gone is still deleted.
    runRaw("DELETE FROM ClipboardHistoryContent WHERE id = 'B';");
    repository().deleteItem("B");
    EXPECT_EQ(takeNotifications(), 1);
    EXPECT_TRUE(ids().empty());
    EXPECT_TRUE(indexedIDs().empty());
}

TEST_F(ClipboardHistoryRepositoryTest, ExpiryRemovesOnlyOlderEntriesOfTheGivenType) {
    saveText("text-old", "one", 100);
    saveText("text-at-cutoff", "two", 200);
    saveImage("image-old", Bytes{1}, 50);
    saveText("text-new", "three", 300);
    takeNotifications();
    EXPECT_EQ(expire(Date(200), ClipboardContentType::text), 1);
    EXPECT_EQ(takeNotifications(), 1);
    EXPECT_EQ(ids(), (std::vector<std::string>{"text-new", "text-at-cutoff", "image-old"}));
    EXPECT_EQ(indexedIDs(), (std::vector<std::string>{"image-old", "text-at-cutoff", "text-new"}));
    EXPECT_EQ(content("text-old"), std::nullopt);

    EXPECT_EQ(expire(Date(60), ClipboardContentType::text), 0);
    EXPECT_EQ(takeNotifications(), 0);
    EXPECT_EQ(expire(Date(60), ClipboardContentType::image), 1);
    EXPECT_EQ(ids(), (std::vector<std::string>{"text-new", "text-at-cutoff"}));
}

TEST_F(ClipboardHistoryRepositoryTest, ClearEmptiesHistoryAndIndexAndIsAnnouncedEvenWhenEmpty) {
    saveText("A", "alpha", 100);
    saveImage("B", Bytes{7}, 200);
    takeNotifications();
    repository().clearHistory();
    // Shown cleared at once, whether or not the writer has deleted anything yet.
    EXPECT_TRUE(ids().empty());
    waitForErase();
    // When shown, and again when erased.
    EXPECT_GE(takeNotifications(), 2);
    EXPECT_TRUE(ids().empty());
    EXPECT_EQ(content("B"), std::nullopt);
    EXPECT_TRUE(indexedIDs().empty());
    // An empty history's clear is announced too.
    clearAndErase();
    EXPECT_GE(takeNotifications(), 1);
    repository().waitForSearchIndexJobs();
    EXPECT_EQ(index_->rebuilds.size(), 2u);
}

TEST_F(ClipboardHistoryRepositoryTest, FailedClearSaysSoShowsWhatItKeptAndStaysRecorded) {
    saveText("A", "alpha", 100);
    takeNotifications();
    runRaw(
        "CREATE TRIGGER refuse BEFORE DELETE ON ClipboardHistoryContent "
        "BEGIN SELECT RAISE(ABORT, 'disk says no'); END;");
    testing::LogCapture log;
    EXPECT_EQ(clearAndErase(), std::nullopt);
    EXPECT_TRUE(log.contains("ERROR", "[ClipboardHistoryRepository] Failed to clear clipboard history: "));
    EXPECT_TRUE(log.contains("ERROR", "disk says no"));
    // What could not be deleted shows again, and the record stays for the next start.
    EXPECT_EQ(ids(), std::vector<std::string>{"A"});
    EXPECT_FALSE(repository().isFinishingClear());
    EXPECT_TRUE(std::filesystem::exists(directory_ / "data" / "clipboard_history.clearing"));
}

TEST_F(ClipboardHistoryRepositoryTest, DuplicateTextRemovalMergesUsageOnceAndSparesEverythingElse) {
    saveText("copy-1", "hello", 100, {Date(36000), 3});
    saveText("copy-2", "hello", 200, {Date(39600), 5}, Bytes{'r', 't', 'f'});
    saveText("case", "Hello", 300);
    saveText("blank", "hello ", 400);
    // An older copy stored before fingerprints existed.
    saveText("legacy", "hello", 600, {std::nullopt, 2});
    runRaw("UPDATE ClipboardHistoryContent SET duplicateFingerprint = NULL WHERE id = 'legacy';");
    saveImage("image", Bytes{9, 9}, 700, "hello");
    takeNotifications();
    repository().waitForSearchIndexJobs();
    const std::size_t deleteJobs = index_->deletes.size();

    const auto usage = copyAgain("again", "hello", 800);
    EXPECT_EQ(usage, (ClipboardHistoryUsageMetadata{Date(39600), 10}));
    // The removal and the save, each announced.
    EXPECT_EQ(takeNotifications(), 2);
    EXPECT_EQ(ids(), (std::vector<std::string>{"again", "image", "blank", "case"}));
    repository().waitForSearchIndexJobs();
    ASSERT_EQ(index_->deletes.size(), deleteJobs + 1);
    auto deleted = index_->deletes.back();
    std::sort(deleted.begin(), deleted.end());
    EXPECT_EQ(deleted, (std::vector<std::string>{"copy-1", "copy-2", "legacy"}));

    // A new text replaces nothing: no removal, the save alone is announced.
    EXPECT_EQ(copyAgain("fresh", "hello there", 900), ClipboardHistoryUsageMetadata::empty);
    EXPECT_EQ(takeNotifications(), 1);
}

TEST_F(ClipboardHistoryRepositoryTest, CountsAreThoseOfTheListedEntriesInOneStatement) {
    auto counts = [&] {
        return await<ClipboardHistoryCounts>([&](auto done) { repository().getHistoryCounts(done); });
    };
    EXPECT_EQ(counts(), ClipboardHistoryCounts{});
    saveText("old", "one", 100);
    saveImage("image", Bytes{1}, 300);
    saveText("new", "two", 200);
    saveText("unknown", "three", 400);
    // A type this build does not know is no entry, as the list has it.
    runRaw("UPDATE ClipboardHistoryIndex SET contentType = 'video' WHERE id = 'unknown';");
    testing::StatementRecorder recorder;
    recorder.start();
    EXPECT_EQ(counts(), (ClipboardHistoryCounts{3, 2, Date(300)}));
    recorder.stop();
    EXPECT_EQ(snapshots().size(), 3u);
    // Only the count ran on the history: no entry was read.
    const auto plans = historyPlans(recorder);
    EXPECT_FALSE(plans.empty());
    for (const auto& line : plans) EXPECT_NE(line.find("COUNT(*)"), std::string::npos) << line;
}

TEST_F(ClipboardHistoryRepositoryTest, ACopyLooksRecordsUpByIndexAlsoInAFileMadeBeforeItsIndexes) {
    testing::StatementRecorder recorder;
    saveText("copy", "hello", 100, {Date(150), 2});
    saveText("other", "world", 200);
    saveText("legacy", "hello", 300);
    saveImage("image", Bytes{4, 2}, 400);
    runRaw("UPDATE ClipboardHistoryContent SET duplicateFingerprint = NULL WHERE id = 'legacy';");
    // A file an earlier build wrote has neither of the indexes added since.
    repository().quiesce();
    repository_.reset();
    runRaw(
        "DROP INDEX ClipboardHistoryContent_contentWithoutFingerprint; DROP INDEX "
        "ClipboardHistoryIndex_recency;");
    // The start's own work (the index reconciliation reads every id) is no part of a copy.
    repository();
    takeNotifications();

    recorder.start();
    // A copy as the monitor makes it: expiry when due, the duplicate removal, the save.
    EXPECT_EQ(expire(Date(50), ClipboardContentType::text), 0);
    repository().saveTextItem({.id = "new",
                               .preview = "p",
                               .searchText = "hello",
                               .content = "hello",
                               .replacesEarlierCopies = true});
    repository().saveImageItem(
        {.id = "new-image", .preview = "Image 2x2", .imageData = Bytes{4, 2}, .replacesEarlierCopies = true});
    repository().waitForWrites();
    recorder.stop();
    const auto usage = usageOf("new");

    EXPECT_EQ(usage, (ClipboardHistoryUsageMetadata{Date(150), 2}));
    EXPECT_EQ(ids(), (std::vector<std::string>{"new-image", "new", "other"}));
    const auto plans = historyPlans(recorder);
    EXPECT_FALSE(plans.empty());
    for (const auto& line : plans) EXPECT_EQ(line.find("SCAN"), std::string::npos) << line;
}

TEST_F(ClipboardHistoryRepositoryTest, PagesAreTheFirstEntriesOfTheWholeRankingReadThroughTheRecencyIndex) {
    // Sort dates from last uses, from uses stamped before the capture, and ties broken by capture time and
    // then by id.
    saveText("used-late", "hello world", 100, {Date(900), 1});
    saveText("used-early", "say hello", 500, {Date(10), 1});
    saveText("tie-b", "hello there", 700);
    saveText("tie-a", "hello", 700);
    saveText("tie-old", "world hello", 600, {Date(700), 1});
    saveText("plain", "nothing", 800);
    saveText("unknown", "hello", 850);
    runRaw("UPDATE ClipboardHistoryIndex SET contentType = 'video' WHERE id = 'unknown';");
    saveImage("image", Bytes{1}, 300);
    const auto all = snapshots();
    ASSERT_EQ(all.size(), 7u);

    testing::StatementRecorder recorder;
    recorder.start();
    for (const std::string query : {"", "hello", "search hello"}) {
        for (std::size_t limit = 0; limit <= all.size() + 1; ++limit) {
            const auto expected = ClipboardHistorySnapshotRanking::filterAndRank(all, query, limit);
            EXPECT_EQ(page(query, limit), expected) << "query '" << query << "' limit " << limit;
        }
        EXPECT_EQ(page(query, std::nullopt), ClipboardHistorySnapshotRanking::filterAndRank(all, query, {}));
    }
    recorder.stop();
    // The recent page is read in order from the index, never sorted after reading every record.
    for (const auto& line : historyPlans(recorder)) {
        EXPECT_EQ(line.find("TEMP B-TREE"), std::string::npos) << line;
    }
}

TEST_F(ClipboardHistoryRepositoryTest, DuplicateTextRemovalKeepsImagesTitledLikeTheText) {
    saveImage("image", Bytes{1, 2}, 100, "Image 1920x1080");
    saveText("text", "Image 1920x1080", 200, {std::nullopt, 4});
    const auto usage = copyAgain("again", "Image 1920x1080", 300);
    EXPECT_EQ(usage.accessCount, 4);
    EXPECT_EQ(ids(), (std::vector<std::string>{"again", "image"}));
    ASSERT_TRUE(content("image").has_value());
}

TEST_F(ClipboardHistoryRepositoryTest,
       FailedDuplicateRemovalRemovesNothingCarriesNoUsageAndStillStoresTheCopy) {
    saveText("copy", "hello", 100, {Date(50), 6});
    takeNotifications();
    runRaw(
        "CREATE TRIGGER refuse BEFORE DELETE ON ClipboardHistoryContent BEGIN SELECT RAISE(ABORT, 'no'); "
        "END;");
    // The copy is stored all the same, with no usage carried over; the earlier one stays.
    EXPECT_EQ(copyAgain("again", "hello", 150), ClipboardHistoryUsageMetadata::empty);
    EXPECT_EQ(takeNotifications(), 1);
    EXPECT_EQ(ids(), (std::vector<std::string>{"again", "copy"}));
    EXPECT_EQ(usageOf("copy").accessCount, 6);
    // The failed deletions are not written by the next, unrelated save.
    runRaw("DROP TRIGGER refuse;");
    saveText("other", "other", 200);
    EXPECT_EQ(ids(), (std::vector<std::string>{"other", "again", "copy"}));
    repository().waitForSearchIndexJobs();
    EXPECT_TRUE(index_->deletes.empty());
}

TEST_F(ClipboardHistoryRepositoryTest, DuplicateImageRemovalNeedsTheSameBytes) {
    const Bytes png{0x89, 'P', 'N', 'G', 1};
    saveImage("same", png, 100, "Image 2x2", {Date(10), 2});
    saveImage("other", Bytes{0x89, 'P', 'N', 'G', 2}, 200);
    // Same fingerprint but the bytes are gone: not a copy.
    saveImage("no-data", png, 400);
    runRaw("UPDATE ClipboardHistoryContent SET imageData = NULL WHERE id = 'no-data';");
    saveText("text", "Image 2x2", 500);
    takeNotifications();
    const auto usage = copyImageAgain("again", png, 600);
    EXPECT_EQ(usage, (ClipboardHistoryUsageMetadata{Date(10), 2}));
    EXPECT_EQ(takeNotifications(), 2);
    EXPECT_EQ(ids(), (std::vector<std::string>{"again", "text", "no-data", "other"}));
}

TEST_F(ClipboardHistoryRepositoryTest, UsageIsRecordedQuietlyAndSaturates) {
    saveText("A", "alpha", 100);
    saveText("B", "beta", 200, {std::nullopt, -4});
    saveText("C", "gamma", 300, {std::nullopt, kMax});
    takeNotifications();
    clock_.set(Date(1000));
    repository().recordUsage("A");
    clock_.set(Date(2000));
    repository().recordUsage("A");
    repository().recordUsage("B");
    repository().recordUsage("C");
    repository().recordUsage("missing");
    settle();
    EXPECT_EQ(takeNotifications(), 0);
    const auto listed = snapshots();
    ASSERT_EQ(listed.size(), 3u);
    std::map<std::string, ClipboardHistoryIndexSnapshot> byID;
    for (const auto& snapshot : listed) byID[snapshot.id] = snapshot;
    EXPECT_EQ(byID["A"].accessCount, 2);
    EXPECT_EQ(byID["A"].lastAccessedAt, Date(2000));
    EXPECT_EQ(byID["B"].accessCount, 1);  // stored as 0 at save, then one use
    EXPECT_EQ(byID["C"].accessCount, kMax);
    EXPECT_EQ(byID["C"].lastAccessedAt, Date(2000));
    repository().waitForSearchIndexJobs();
    ASSERT_EQ(index_->touches.size(), 4u);
    EXPECT_EQ(index_->touches[1].id, "A");
    EXPECT_EQ(index_->touches[1].sortAt, Date(2000));
    EXPECT_EQ(index_->touches[1].accessCount, 2);
}

TEST_F(ClipboardHistoryRepositoryTest, WritesFromAnyThreadReturnAtOnceAndAreStoredInTheOrderAsked) {
    repository();
    // Asked from two threads at once, each thread's writes in its own order.
    const auto copies = [&](const std::string& from) {
        for (int i = 0; i < 20; ++i) {
            const std::string id = from + "-" + std::to_string(i);
            repository().saveTextItem({.id = id, .preview = id, .searchText = id, .content = "same text"});
            if (i % 5 == 4) repository().recordUsage(id);
        }
    };
    std::thread worker([&] { copies("worker"); });
    copies("main");
    worker.join();
    // A read asked for now sees every write asked for before it, without waiting for them here.
    const auto listed = snapshots();
    EXPECT_EQ(listed.size(), 40u);
    std::map<std::string, std::int64_t> uses;
    for (const auto& snapshot : listed) uses[snapshot.id] = snapshot.accessCount;
    EXPECT_EQ(uses["worker-4"], 1);
    EXPECT_EQ(uses["main-19"], 1);
    EXPECT_EQ(uses["main-18"], 0);
    // The later copy with the same text replaces every earlier one, whichever thread asked.
    copyAgain("last", "same text", 5000);
    EXPECT_EQ(ids(), std::vector<std::string>{"last"});
    EXPECT_EQ(usageOf("last").accessCount, 8);
}

TEST_F(ClipboardHistoryRepositoryTest, ReadsCompleteExactlyOnceAlsoWhenTheStoreIsGoneOrBroken) {
    saveText("A", "alpha", 100);
    testing::LogCapture log;
    runRaw("ALTER TABLE ClipboardHistoryIndex RENAME TO Broken;");
    EXPECT_TRUE(snapshots().empty());
    EXPECT_TRUE(log.contains("ERROR", "Failed to fetch clipboard history snapshots: "));
    const auto documents = await<std::optional<std::vector<ClipboardSearchSourceDocument>>>(
        [&](auto done) { repository().getSearchSourceDocuments(done); });
    EXPECT_EQ(documents, std::nullopt);  // a failed read is not an empty history
    // A rebuild reads the history before it writes: the index is left as it was.
    std::vector<bool> rebuildsUnread;
    const auto rebuild = [&] {
        repository().rebuildSearchIndexInSteps(
            [](const ClipboardSearchSourceDocument& source) {
                return ClipboardSearchIndexDocument::make(source, {});
            },
            [&](auto rebuilt) { rebuildsUnread.push_back(rebuilt.historyUnreadable && !rebuilt.stats); });
    };
    rebuild();
    repository().waitForSearchIndexJobs();
    runRaw("ALTER TABLE Broken RENAME TO ClipboardHistoryIndex;");

    // Released while reads may still wait on the read queue: each completes once, whatever it found.
    int calls = 0;
    repository().getHistorySnapshots("", std::nullopt, [&](auto) { ++calls; });
    repository().getContentSnapshotById("A", [&](auto) { ++calls; });
    repository_.reset();
    for (int turn = 0; turn < 3; ++turn) loop_.runUntilIdle();
    EXPECT_EQ(calls, 2);

    // After a quiesce the store is closed: reads answer empty, once; a rebuild's read fails.
    repository().quiesce();
    rebuild();
    repository().waitForSearchIndexJobs();
    EXPECT_EQ(rebuildsUnread, (std::vector<bool>{true, true}));
    EXPECT_TRUE(index_->rows.contains("A")) << "the index was emptied for a history it could not read";
    EXPECT_TRUE(snapshots().empty());
    EXPECT_EQ(content("A"), std::nullopt);
}

TEST_F(ClipboardHistoryRepositoryTest, SourceDocumentsAreNewestFirstWithEachKindsSearchableText) {
    saveText("T", "full text", 100);
    saveImage("I", Bytes{1}, 200, "Image 1x1");
    repository().updateOCRText("I", "ocr", "recognised");
    saveImage("J", Bytes{2}, 300);
    saveText("orphan", "gone", 400);
    runRaw("DELETE FROM ClipboardHistoryContent WHERE id = 'orphan';");
    const auto documents = await<std::optional<std::vector<ClipboardSearchSourceDocument>>>(
        [&](auto done) { repository().getSearchSourceDocuments(done); });
    ASSERT_TRUE(documents.has_value());
    ASSERT_EQ(documents->size(), 4u);
    EXPECT_EQ((*documents)[0].id, "orphan");
    EXPECT_EQ((*documents)[0].searchableText, "");
    EXPECT_EQ((*documents)[1].searchableText, "");
    EXPECT_EQ((*documents)[2].searchableText, "recognised");
    EXPECT_EQ((*documents)[3].searchableText, "full text");
}

TEST_F(ClipboardHistoryRepositoryTest, BootstrapFillsOnlyAnEmptyIndex) {
    saveText("A", "alpha", 100);
    saveText("B", "beta", 200);
    saveImage("C", Bytes{3}, 300);
    repository_->quiesce();
    repository_.reset();

    index_ = std::make_shared<testing::RecordingSearchIndexStore>();
    testing::LogCapture log;
    repository();
    ASSERT_EQ(index_->rebuilds.size(), 1u);
    std::vector<std::string> order;
    for (const auto& row : index_->rebuilds[0]) order.push_back(row.id);
    EXPECT_EQ(order, (std::vector<std::string>{"C", "B", "A"}));
    EXPECT_TRUE(log.contains("INFO", "Bootstrapped clipboard search index, documents=3, grams=0"));

    // An index holding anything is not rebuilt; the reconciliation after start adds what it lacks.
    repository_.reset();
    index_->rows.erase("A");
    index_->upserts.clear();
    repository();
    EXPECT_EQ(indexedIDs(), (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_EQ(index_->rebuilds.size(), 1u);
    ASSERT_EQ(index_->upserts.size(), 1u);
    EXPECT_EQ(index_->upserts[0].id, "A");
}

TEST_F(ClipboardHistoryRepositoryTest, BootstrapRunsBehindTheStartAndKeepsCopiesMadeMeanwhile) {
    saveText("A", "alpha", 100);
    saveText("B", "beta", 200);
    repository_->quiesce();
    repository_.reset();

    // The fill waits until the test lets it go: construction must not wait for it.
    index_ = std::make_shared<testing::RecordingSearchIndexStore>();
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<bool> fillStarted = false;
    index_->beforeRebuild = [&, released] {
        fillStarted = true;
        released.wait();
    };
    repository_ = makeRepository();
    EXPECT_TRUE(index_->isBeingFilled());
    saveText("C", "gamma", 300);
    while (!fillStarted) std::this_thread::yield();
    EXPECT_TRUE(index_->isBeingFilled());
    release.set_value();
    repository_->waitForSearchIndexJobs();

    EXPECT_FALSE(index_->isBeingFilled());
    ASSERT_EQ(index_->rebuilds.size(), 1u);
    EXPECT_EQ(indexedIDs(), (std::vector<std::string>{"A", "B", "C"}));
    // The copy made during the fill reached the index after the fill, not under it.
    ASSERT_FALSE(index_->upserts.empty());
    EXPECT_EQ(index_->upserts.back().id, "C");
}

// A fill that fails at its begin leaves an empty index: reads step aside to the history instead of showing
// an empty one, until the next index work fills it once writes work again.
TEST_F(ClipboardHistoryRepositoryTest, FailedFillStepsAsideUntilAFillEndsAndLeavesTheHistory) {
    saveText("A", "alpha", 100);
    repository_->quiesce();
    repository_.reset();
    index_ = std::make_shared<testing::RecordingSearchIndexStore>();
    index_->beforeRebuild = [this] { index_->failing = true; };
    testing::LogCapture log;
    repository();
    EXPECT_TRUE(log.contains("ERROR", "Failed to bootstrap clipboard search index: index unavailable"));
    EXPECT_TRUE(index_->isBeingFilled());
    index_->beforeRebuild = nullptr;
    index_->failing = false;
    EXPECT_EQ(ids(), std::vector<std::string>{"A"});

    saveText("B", "beta", 200);
    repository().waitForSearchIndexJobs();
    EXPECT_FALSE(index_->isBeingFilled());
    EXPECT_EQ(indexedIDs(), (std::vector<std::string>{"A", "B"}));
}

TEST_F(ClipboardHistoryRepositoryTest,
       BootstrapOfAnEmptyHistoryRebuildsNothingAndIndexFailuresAreOnlyLogged) {
    testing::LogCapture log;
    repository();
    EXPECT_TRUE(index_->rebuilds.empty());
    index_->failing = true;
    saveText("A", "alpha", 100);
    repository().waitForSearchIndexJobs();
    EXPECT_TRUE(log.contains("ERROR", "Failed to upsert clipboard search index document: index unavailable"));
    EXPECT_EQ(ids(), std::vector<std::string>{"A"});
    EXPECT_EQ(takeNotifications(), 1);
}

TEST_F(ClipboardHistoryRepositoryTest, IndexWritesLostToAFullDiskAreRetriedWithTheNextIndexWork) {
    repository();
    testing::LogCapture log;
    // The disk fills: both writes fail and the entries are only in the history.
    index_->failing = true;
    saveText("A", "alpha", 100);
    saveImage("B", Bytes{1, 2}, 150);
    repository().waitForSearchIndexJobs();
    EXPECT_TRUE(index_->rows.empty());

    // B's write may already have tried once, while the disk was still full.
    const auto retriesWhileFull = log.count("Retrying clipboard search index writes");
    EXPECT_LE(retriesWhileFull, 1u);

    // Space returns; the next copy brings the lost ones along, without waiting for the next start.
    index_->failing = false;
    takeNotifications();
    saveText("C", "gamma", 200);
    repository().waitForSearchIndexJobs();
    EXPECT_EQ(index_->rows.size(), 3u);
    EXPECT_TRUE(index_->rows.contains("A"));
    EXPECT_TRUE(index_->rows.contains("B"));
    // Once for the run of failures, whichever retry came first.
    EXPECT_EQ(log.count("Retrying clipboard search index writes"), 1u);
    // The copy's own change, and one more once the mended entries are in the index: lists read from it
    // show them.
    EXPECT_EQ(takeNotifications(), 2);

    // In step again: later work does not reconcile.
    saveText("D", "delta", 300);
    repository().waitForSearchIndexJobs();
    EXPECT_EQ(log.count("Retrying clipboard search index writes"), 1u);
    EXPECT_EQ(takeNotifications(), 1);
}

// After a clean stop the start reads nothing for damage (a million entries take seconds, and a quit would
// wait for them): the first read that meets the damage says so, once, and nothing more is written.
TEST_F(ClipboardHistoryRepositoryTest,
       DamageLeftWhileStoppedIsReportedByTheFirstReadOnceAndNothingMoreIsWritten) {
    damageWhileStopped();
    int damageNotices = 0;
    const auto observation =
        center_.addObserver(ClipboardHistoryRepository::historyDamagedNotification, [&] { ++damageNotices; });
    testing::LogCapture log;
    // The list and every entry's content are read; those that meet it come back empty.
    int answered = 0;
    repository().getHistorySnapshots("", std::nullopt, [&](auto) { ++answered; });
    for (int i = 0; i < 40; ++i)
        repository().getContentSnapshotById("T" + std::to_string(i), [&](auto) { ++answered; });
    for (int turn = 0; turn < 1000 && answered < 41; ++turn) {
        loop_.runUntilIdle();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_EQ(answered, 41);
    EXPECT_EQ(damageNotices, 1);
    EXPECT_TRUE(repository().isDamaged());
    for (int i = 0; i < 5; ++i) {
        const std::string id = "N" + std::to_string(i);
        repository().saveTextItem({.id = id,
                                   .preview = id,
                                   .searchText = id,
                                   .content = "after the damage " + id,
                                   .replacesEarlierCopies = true});
        settle();
    }
    loop_.runUntilIdle();
    EXPECT_TRUE(repository().isDamaged());
    EXPECT_EQ(log.count("is damaged"), 1u);
    EXPECT_TRUE(log.contains("ERROR", ".recover | sqlite3"));
    // Not one failure per copy.
    EXPECT_EQ(log.count("Failed to save clipboard history context"), 0u);
    EXPECT_EQ(damageNotices, 1);
}

// The whole file is read for damage only when the last run did not stop cleanly (its running marker is
// left), and then by the open itself, once.
TEST_F(ClipboardHistoryRepositoryTest, OnlyAStartAfterAnUncleanStopReadsTheWholeHistoryForDamage) {
    const auto quickChecksOfAStart = [&] {
        testing::StatementRecorder recorder;
        recorder.start();
        repository();
        // The reads queued by the start have run once it is closed.
        repository().quiesce();
        repository_.reset();
        return recorder.statements().count("PRAGMA quick_check(1);");
    };
    saveText("A", "alpha", 100);
    repository().quiesce();
    repository_.reset();
    EXPECT_EQ(quickChecksOfAStart(), 0u) << "a clean stop needs no check";
    { std::ofstream(ClipboardHistoryStore::runningMarker(historyFile())) << ""; }
    EXPECT_EQ(quickChecksOfAStart(), 1u);
    EXPECT_EQ(quickChecksOfAStart(), 0u);
}

TEST_F(ClipboardHistoryRepositoryTest, ASoundHistoryIsNotReportedDamagedAtTheStart) {
    saveText("A", "alpha", 100);
    repository().quiesce();
    repository_.reset();
    int damageNotices = 0;
    const auto observation =
        center_.addObserver(ClipboardHistoryRepository::historyDamagedNotification, [&] { ++damageNotices; });
    repository();
    EXPECT_EQ(ids(), std::vector<std::string>{"A"});
    loop_.runUntilIdle();
    EXPECT_EQ(damageNotices, 0);
    EXPECT_FALSE(repository().isDamaged());
}

TEST_F(ClipboardHistoryRepositoryTest, ARunOfFailedSavesLogsOneErrorAndOneLineWhenSavingWorksAgain) {
    repository();
    runRaw(
        "CREATE TRIGGER full BEFORE INSERT ON ClipboardHistoryIndex "
        "BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END;");
    int saveStateChanges = 0;
    const auto observation = center_.addObserver(
        ClipboardHistoryRepository::historySaveStateDidChangeNotification, [&] { ++saveStateChanges; });
    EXPECT_FALSE(repository().saveFailure());
    testing::LogCapture log;
    for (int i = 0; i < 5; ++i) saveText("F" + std::to_string(i), "copy " + std::to_string(i), 100 + i);
    EXPECT_EQ(log.count("Failed to save clipboard history context"), 1u);
    EXPECT_TRUE(log.contains("ERROR", "database or disk is full"));
    EXPECT_TRUE(ids().empty());
    // Said once for the run of failures, with SQLite's code: the trigger's words are no full disk.
    ASSERT_TRUE(repository().saveFailure());
    EXPECT_EQ(repository().saveFailure()->resultCode, SQLITE_CONSTRAINT_TRIGGER);
    EXPECT_NE(repository().saveFailure()->description.find("database or disk is full"), std::string::npos);
    EXPECT_FALSE(repository().saveFailure()->isDiskFull());
    loop_.runUntilIdle();
    EXPECT_EQ(saveStateChanges, 1);

    runRaw("DROP TRIGGER full;");
    saveText("OK", "saved again", 200);
    saveText("OK2", "saved once more", 201);
    EXPECT_EQ(log.count("Saving clipboard history works again"), 1u);
    EXPECT_TRUE(log.contains("INFO", "Saving clipboard history works again after 5 failed saves"));
    EXPECT_EQ(ids(), (std::vector<std::string>{"OK2", "OK"}));
    EXPECT_FALSE(repository().saveFailure());
    loop_.runUntilIdle();
    EXPECT_EQ(saveStateChanges, 2);

    // A later failure is the first of a new run of them.
    runRaw(
        "CREATE TRIGGER full BEFORE INSERT ON ClipboardHistoryIndex "
        "BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END;");
    saveText("F9", "copy 9", 300);
    EXPECT_EQ(log.count("Failed to save clipboard history context"), 2u);
}

TEST_F(ClipboardHistoryRepositoryTest, AClearWhoseIndexStepFailsSaysWhatFailedAndStaysRecorded) {
    saveText("A", "alpha", 100);
    repository().waitForSearchIndexJobs();
    takeNotifications();
    index_->failing = true;
    testing::LogCapture log;
    EXPECT_EQ(clearAndErase(), std::nullopt);
    EXPECT_TRUE(log.contains(
        "ERROR", "Failed to clear clipboard history: the search index was not cleared: index unavailable"));
    // The history itself is cleared and announced; the next start finishes the rest.
    EXPECT_TRUE(ids().empty());
    EXPECT_EQ(takeNotifications(), 2);
    EXPECT_TRUE(std::filesystem::exists(directory_ / "data" / "clipboard_history.clearing"));

    index_->failing = false;
    EXPECT_EQ(clearAndErase(), std::nullopt);
    EXPECT_FALSE(std::filesystem::exists(directory_ / "data" / "clipboard_history.clearing"));
}

TEST_F(ClipboardHistoryRepositoryTest, WithoutAnIndexStoreHistoryStillWorks) {
    index_.reset();
    saveText("A", "alpha", 100);
    saveImage("B", Bytes{1}, 200);
    repository().recordUsage("A");
    repository().deleteItem("B");
    EXPECT_EQ(ids(), std::vector<std::string>{"A"});
    EXPECT_EQ(takeNotifications(), 3);
}

TEST_F(ClipboardHistoryRepositoryTest, QuiesceRunsQueuedIndexJobsAndClosesTheStores) {
    saveText("A", "alpha", 100);
    repository().quiesce();
    EXPECT_EQ(index_->rows.size(), 1u);
    saveText("B", "beta", 200);
    EXPECT_TRUE(snapshots().empty());
    EXPECT_EQ(expire(Date(1e9), ClipboardContentType::text), 0);
    EXPECT_EQ(index_.use_count(), 1);
    // The file is closed and complete: a new repository finds A only.
    repository_.reset();
    EXPECT_EQ(ids(), std::vector<std::string>{"A"});
}

// Rows of the search index file, as "id:pinyin_compact", ordered by id.
std::vector<std::string> indexRows(const std::filesystem::path& file) {
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db, "SELECT item_id, pinyin_compact FROM documents ORDER BY item_id;", -1, &statement,
                       nullptr);
    std::vector<std::string> rows;
    while (sqlite3_step(statement) == SQLITE_ROW) {
        rows.push_back(std::string(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0))) + ":" +
                       reinterpret_cast<const char*>(sqlite3_column_text(statement, 1)));
    }
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return rows;
}

TEST_F(ClipboardHistoryRepositoryTest, WithTheRealIndexEveryChangeReachesItsRows) {
    const auto indexFile = directory_ / "data" / "clipboard_search.sqlite";
    auto shared = std::make_shared<InMemoryUserDefaults>();
    auto store =
        std::make_shared<SQLiteClipboardSearchIndexStore>(indexFile, shared, std::make_shared<FakeClock>());
    ClipboardHistoryRepository repository(directories_, store, loop_, center_, *shared, clock_);
    // The start's reconciliation first: on a slow machine it could otherwise find the first copies saved
    // and not yet indexed, rebuild the whole index with the setting of that moment, and so give A the
    // pinyin that only later writes are to have.
    repository.waitForSearchIndexJobs();
    const auto save = [&](const std::string& id, const std::string& text) {
        repository.saveTextItem({.id = id, .preview = id, .searchText = text, .content = text});
    };
    save("A", "北京 alpha");
    repository.waitForWrites();
    // The index reads the setting when it writes a row, which comes after the history's write.
    repository.waitForSearchIndexJobs();
    shared->set("ClipboardSearchPinyinIndexEnabled", true);  // applies from the next write on
    save("B", "北京 beta");
    repository.saveImageItem({.id = "C", .preview = "Image", .imageData = Bytes{1, 2}});
    repository.waitForSearchIndexJobs();
    EXPECT_EQ(indexRows(indexFile), (std::vector<std::string>{"A:", "B:beijing", "C:"}));

    repository.deleteItem("A");
    repository.saveTextItem({.id = "D",
                             .preview = "D",
                             .searchText = "x",
                             .content = "北京 beta",
                             .replacesEarlierCopies = true});
    repository.deleteItem("D");
    repository.waitForWrites();
    repository.waitForSearchIndexJobs();
    EXPECT_EQ(indexRows(indexFile), std::vector<std::string>{"C:"});
    repository.clearHistory();
    while (repository.isFinishingClear()) {
        loop_.runUntilIdle();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    repository.waitForSearchIndexJobs();
    EXPECT_TRUE(indexRows(indexFile).empty());
    EXPECT_TRUE(store->stats().lastRebuildAt.has_value());
}

}  // namespace
}  // namespace quorvane
