#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "history/ClipboardHistoryReader.h"
#include "history/ClipboardHistorySnapshotRanking.h"
#include "history/store/ClipboardHistoryStore.h"
#include "support/RawSqlite.h"
#include "support/TemporaryDirectory.h"

namespace quorvane {
namespace {

std::vector<std::string> idsOf(const std::vector<ClipboardHistoryIndexSnapshot>& snapshots) {
    std::vector<std::string> ids;
    for (const auto& snapshot : snapshots) ids.push_back(snapshot.id);
    return ids;
}

// The history's own search while the index is filled reads the history in parts on threads of their own:
// whatever the parts, its first page is the first page of the whole history's ranking.
TEST(ClipboardHistoryReaderTest, MatchingInPartsKeepsTheFirstEntriesOfTheWholeRanking) {
    testing::TemporaryDirectory directory;
    const auto file = directory / "clipboard_history.sqlite";
    auto store = std::make_shared<ClipboardHistoryStore>(file);
    // Texts whose words recur, split by blanks and folded in every way the matching reads, at dates that
    // tie, some used after (and one before) their capture.
    const std::vector<std::string> words = {"Hello", "world", "hel lo", "WORLD", "café", "CAFE", "北京",
                                            "hello", "wor",   "ld",     "x",     "",     "naïve"};
    std::mt19937 random(11);
    const int entries = 400;
    store->writeAndWait([&](ClipboardHistoryStoreContext& context) {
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
    testing::runRawSql(file, "DELETE FROM ClipboardHistoryIndex WHERE rowid % 11 = 3;");
    testing::runRawSql(file, "UPDATE ClipboardHistoryIndex SET contentType = 'video' WHERE rowid % 13 = 5;");

    auto context = store->makeReadContext();
    std::vector<ClipboardHistoryIndexSnapshot> all;
    for (const auto& record : context->fetchIndexes({}))
        all.push_back(ClipboardHistoryIndexSnapshot::fromModel(record));
    ASSERT_GT(all.size(), 300u);
    const Date clearedUpTo(150);
    std::vector<ClipboardHistoryIndexSnapshot> notCleared;
    for (const auto& snapshot : all) {
        if (clearedUpTo < snapshot.createdAt) notCleared.push_back(snapshot);
    }

    for (const std::string query :
         {"hello", "hello world", "helloworld", "cafe", "wor ld", "北京", "x hello"}) {
        for (const std::optional<std::size_t> limit :
             {std::optional<std::size_t>(1), std::optional<std::size_t>(10), std::optional<std::size_t>(51),
              std::optional<std::size_t>()}) {
            const auto expected = idsOf(ClipboardHistorySnapshotRanking::filterAndRank(all, query, limit));
            ASSERT_FALSE(expected.empty()) << query;
            // One part, two, and as many as are allowed.
            for (const std::size_t rowsPerPart : {100'000, 200, 7}) {
                ClipboardHistorySnapshotRanking::Matches matches(query, limit);
                ClipboardHistoryReader::matchInParts(*context, store, std::nullopt, matches, rowsPerPart);
                EXPECT_EQ(idsOf(std::move(matches).take()), expected)
                    << "query '" << query << "' limit " << limit.value_or(0) << " rows per part "
                    << rowsPerPart;
            }
            ClipboardHistorySnapshotRanking::Matches matches(query, limit);
            ClipboardHistoryReader::matchInParts(*context, store, clearedUpTo, matches, 7);
            EXPECT_EQ(idsOf(std::move(matches).take()),
                      idsOf(ClipboardHistorySnapshotRanking::filterAndRank(notCleared, query, limit)))
                << "query '" << query << "' after the cleared ones";
        }
    }
}

}  // namespace
}  // namespace quorvane
