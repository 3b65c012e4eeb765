#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "history/ClipboardHistoryReader.h"
#include "history/ClipboardHistorySnapshotRanking.h"
#include "history/store/ClipboardHistoryStore.h"
#include "platform/NotificationCenter.h"
#include "platform/memory/FakeClock.h"
#include "platform/memory/ManualRunLoop.h"
#include "support/RawSqlite.h"
#include "support/TemporaryDirectory.h"

namespace quorvane {
namespace {

using Snapshots = std::vector<ClipboardHistoryIndexSnapshot>;

std::vector<std::string> idsOf(const Snapshots& snapshots) {
    std::vector<std::string> ids;
    for (const auto& snapshot : snapshots) ids.push_back(snapshot.id);
    return ids;
}

class ClipboardHistoryReaderTest : public ::testing::Test {
protected:
    ClipboardHistoryReader& reader(ClipboardHistoryReader::ScanOptions options) {
        reader_.reset();
        reader_ = std::make_unique<ClipboardHistoryReader>(
            loop_, damage_, [this] { return std::weak_ptr<ClipboardHistoryStore>(store_); }, horizon_,
            options);
        return *reader_;
    }
    // What a search tells, in the order the main queue heard it.
    struct Told {
        std::optional<Snapshots> firstPage;
        Snapshots list;
        int completions = 0;
        bool firstPageAfterList = false;
    };
    Told search(ClipboardHistoryReader& reader, const std::string& query, std::optional<std::size_t> limit,
                std::shared_ptr<std::atomic<bool>> cancelled = nullptr) {
        Told told;
        reader.scanHistorySnapshots(query, limit,
                                    {[&](Snapshots page) {
                                         EXPECT_FALSE(told.firstPage.has_value())
                                             << "a first page is told once";
                                         told.firstPageAfterList = told.completions > 0;
                                         told.firstPage = std::move(page);
                                     },
                                     std::move(cancelled)},
                                    [&](Snapshots list) {
                                        ++told.completions;
                                        told.list = std::move(list);
                                    });
        while (told.completions == 0) {
            if (loop_.runUntilIdle() == 0) std::this_thread::yield();
        }
        reader.drain();
        loop_.runUntilIdle();
        EXPECT_EQ(told.completions, 1);
        EXPECT_FALSE(told.firstPageAfterList);
        return told;
    }
    Snapshots all() {
        Snapshots snapshots;
        for (const auto& record : store_->makeReadContext()->fetchIndexes({}))
            snapshots.push_back(ClipboardHistoryIndexSnapshot::fromModel(record));
        return snapshots;
    }

    testing::TemporaryDirectory directory_;
    std::filesystem::path file_ = directory_ / "clipboard_history.sqlite";
    std::shared_ptr<ClipboardHistoryStore> store_ = std::make_shared<ClipboardHistoryStore>(file_);
    FakeClock clock_;
    ManualRunLoop loop_{clock_};
    NotificationCenter center_{loop_};
    ClipboardHistoryDamage damage_{center_};
    ClipboardHistoryClearHorizon horizon_;
    std::unique_ptr<ClipboardHistoryReader> reader_;
};

// The history's own search while the index is filled reads the history in parts on threads of their own:
// whatever the parts and threads, its list is the first page of the whole history's ranking.
TEST_F(ClipboardHistoryReaderTest, SearchingInPartsKeepsTheFirstEntriesOfTheWholeRanking) {
    // Texts whose words recur, split by blanks and folded in every way the matching reads, at dates that
    // tie, some used after (and one before) their capture.
    const std::vector<std::string> words = {"Hello", "world", "hel lo", "WORLD", "café", "CAFE", "北京",
                                            "hello", "wor",   "ld",     "x",     "",     "naïve"};
    std::mt19937 random(11);
    const int entries = 400;
    store_->writeAndWait([&](ClipboardHistoryStoreContext& context) {
        for (int i = 0; i < entries; ++i) {
            std::string text;
            for (std::size_t n = 1 + random() % 4; n > 0; --n) text += words[random() % words.size()] + " ";
            std::optional<Date> used;
            if (i % 7 == 0) used = Date(1000 + static_cast<double>(random() % 500));
            if (i % 29 == 0) used = Date(1);
            context.insert(
                ClipboardHistoryIndex{"id-" + std::to_string(1000 + i), "preview", text,
                                      Date(100 + static_cast<double>(random() % 300)), used, 0,
                                      i % 5 == 0 ? ClipboardContentType::image : ClipboardContentType::text,
                                      std::nullopt, std::nullopt});
        }
        context.save();
    });
    // Gaps in the row numbers, and records of a type this build does not know, which no search lists.
    testing::runRawSql(file_, "DELETE FROM ClipboardHistoryIndex WHERE rowid % 11 = 3;");
    testing::runRawSql(file_, "UPDATE ClipboardHistoryIndex SET contentType = 'video' WHERE rowid % 13 = 5;");

    const Snapshots every = all();
    ASSERT_GT(every.size(), 300u);
    const Date clearedUpTo(150);
    Snapshots notCleared;
    for (const auto& snapshot : every) {
        if (clearedUpTo < snapshot.createdAt) notCleared.push_back(snapshot);
    }

    for (const auto& [rowsPerPart, threads] :
         {std::pair<std::size_t, std::size_t>{100'000, 1}, {200, 3}, {7, 6}}) {
        auto& scans = reader({rowsPerPart, threads, 0});
        for (const std::string query :
             {"hello", "hello world", "helloworld", "cafe", "wor ld", "北京", "x hello"}) {
            for (const std::optional<std::size_t> limit :
                 {std::optional<std::size_t>(1), std::optional<std::size_t>(10),
                  std::optional<std::size_t>(51), std::optional<std::size_t>()}) {
                const auto expected =
                    idsOf(ClipboardHistorySnapshotRanking::filterAndRank(every, query, limit));
                ASSERT_FALSE(expected.empty()) << query;
                EXPECT_EQ(idsOf(search(scans, query, limit).list), expected)
                    << "query '" << query << "' limit " << limit.value_or(0) << " rows per part "
                    << rowsPerPart << " threads " << threads;
                horizon_.set(clearedUpTo);
                EXPECT_EQ(idsOf(search(scans, query, limit).list),
                          idsOf(ClipboardHistorySnapshotRanking::filterAndRank(notCleared, query, limit)))
                    << "query '" << query << "' after the cleared ones";
                horizon_.reset();
            }
        }
    }
}

// Newest first: the first page is the best of the newest parts once they hold a page, and the whole
// ranking follows, in which an older, better match comes first.
TEST_F(ClipboardHistoryReaderTest, TheFirstPageComesFromTheNewestPartsAndTheWholeListFollows) {
    const int entries = 120;
    store_->writeAndWait([&](ClipboardHistoryStoreContext& context) {
        for (int i = 0; i < entries; ++i) {
            // Every third entry holds the word; the oldest few begin with it, which ranks them first.
            std::string text = i % 3 == 0 ? "notes on the Déploiement plan " : "unrelated words ";
            if (i < 3) text = "déploiement first " + text;
            text += std::to_string(i);
            context.insert(ClipboardHistoryIndex{"entry-" + std::to_string(1000 + i), "preview", text,
                                                 Date(100 + i), std::nullopt, 0, ClipboardContentType::text,
                                                 std::nullopt, std::nullopt});
        }
        context.save();
    });
    // One thread and no deadline: the parts end in order, and only a page found tells it.
    auto& scans = reader({10, 1, 1e9});
    const std::size_t limit = 5;
    const auto told = search(scans, "DEPLOIEMENT", limit);

    // Rows 120..111, 110..101: the newest parts whose matches first make a page.
    Snapshots newest;
    std::size_t matched = 0;
    const Snapshots every = all();
    for (int part = 0; matched < limit; ++part) {
        for (const auto& snapshot : every) {
            const int i = std::stoi(snapshot.id.substr(6)) - 1000;
            if (i >= entries - 10 * (part + 1) && i < entries - 10 * part) {
                newest.push_back(snapshot);
                if (i % 3 == 0) ++matched;
            }
        }
    }
    ASSERT_TRUE(told.firstPage.has_value());
    EXPECT_EQ(idsOf(*told.firstPage),
              idsOf(ClipboardHistorySnapshotRanking::filterAndRank(newest, "DEPLOIEMENT", limit)));
    const auto whole = idsOf(ClipboardHistorySnapshotRanking::filterAndRank(every, "DEPLOIEMENT", limit));
    EXPECT_EQ(idsOf(told.list), whole);
    EXPECT_EQ(whole.front(), "entry-1002");
    EXPECT_NE(idsOf(*told.firstPage), whole);

    // A history read in one part has nothing to tell before its list.
    auto& whole_ = reader({1000, 2, 0});
    const auto once = search(whole_, "DEPLOIEMENT", limit);
    EXPECT_FALSE(once.firstPage.has_value());
    EXPECT_EQ(idsOf(once.list), whole);
}

// A search the caller stopped, or whose store closed, answers once with nothing.
TEST_F(ClipboardHistoryReaderTest, AStoppedSearchAnswersOnceWithNothing) {
    store_->writeAndWait([&](ClipboardHistoryStoreContext& context) {
        for (int i = 0; i < 50; ++i) {
            context.insert(ClipboardHistoryIndex{"entry-" + std::to_string(i), "preview", "the same text",
                                                 Date(100 + i), std::nullopt, 0, ClipboardContentType::text,
                                                 std::nullopt, std::nullopt});
        }
        context.save();
    });
    auto& scans = reader({5, 2, 0});
    ASSERT_EQ(search(scans, "same", 10).list.size(), 10u);

    auto cancelled = std::make_shared<std::atomic<bool>>(true);
    const auto stopped = search(scans, "same", 10, cancelled);
    EXPECT_TRUE(stopped.list.empty());
    EXPECT_FALSE(stopped.firstPage.has_value());

    store_->close();
    EXPECT_TRUE(search(scans, "same", 10).list.empty());
}

}  // namespace
}  // namespace quorvane
