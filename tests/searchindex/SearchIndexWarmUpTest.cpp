#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <future>

#include "platform/memory/FakeClock.h"
#include "platform/memory/InMemoryUserDefaults.h"
#include "searchindex/SQLiteClipboardSearchIndexFile.h"
#include "searchindex/SQLiteClipboardSearchIndexStore.h"
#include "sqlite/SQLiteDatabase.h"
#include "support/LogCapture.h"
#include "support/StatementRecorder.h"
#include "support/TemporaryDirectory.h"

namespace quorvane {
namespace {

ClipboardSearchIndexDocument document(const std::string& id, const std::string& text, double at,
                                      std::optional<std::string> app) {
    ClipboardSearchIndexDocument doc;
    doc.id = id;
    doc.preview = text.substr(0, 20);
    doc.createdAt = doc.sortAt = Date(at);
    doc.normalizedText = text;
    doc.compactText = text;
    doc.compactText.erase(std::remove(doc.compactText.begin(), doc.compactText.end(), ' '),
                          doc.compactText.end());
    doc.bundleIdentifier = std::move(app);
    return doc;
}

std::vector<std::string> ids(const ClipboardSearchPage& page) {
    std::vector<std::string> result;
    for (const auto& item : page.items) result.push_back(item.id);
    return result;
}

ClipboardSearchFilter appFilter(const std::string& value) {
    return {ClipboardSearchFilterKind::app, value, false, "app:" + value};
}

class SearchIndexWarmUpTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto store = open();
        store->upsert(document("fox", "session notes from the browser", 100, "org.mozilla.firefox"));
        store->upsert(document("code", "session log of the editor", 200, "com.visualstudio.code"));
        store->upsert(document("none", "session without a program", 300, std::nullopt));
    }
    std::unique_ptr<SQLiteClipboardSearchIndexStore> open() {
        return std::make_unique<SQLiteClipboardSearchIndexStore>(path_, defaults_, clock_);
    }
    static bool scansIdentifiers(const std::set<std::string>& statements) {
        return std::any_of(statements.begin(), statements.end(), [](const std::string& sql) {
            return sql.find("SELECT bundle_identifier FROM documents") != std::string::npos;
        });
    }

    testing::TemporaryDirectory directory_;
    std::filesystem::path path_ = directory_.path() / "index" / "clipboard_search.sqlite";
    std::shared_ptr<InMemoryUserDefaults> defaults_ = std::make_shared<InMemoryUserDefaults>();
    std::shared_ptr<FakeClock> clock_ = std::make_shared<FakeClock>(Date(1000));
};

TEST_F(SearchIndexWarmUpTest, PageCountsAreTheReadConnectionsAndAddUpOverItsSearches) {
    auto store = open();
    store->waitUntilWarm();
    const auto warm = store->readPageCounts();
    // The warm-up's searches went through the page cache at least for the file's first page.
    EXPECT_GT(warm.cached + warm.read, 0);
    // A write runs on the other connection: its pages are not the searches'.
    store->upsert(document("late", "session added later", 400, std::nullopt));
    const auto written = store->readPageCounts();
    EXPECT_EQ(written.cached, warm.cached);
    EXPECT_EQ(written.read, warm.read);
    EXPECT_EQ(ids(store->search(ClipboardSearchQueryText("session"), {}, 10, 0)).size(), 4u);
    const auto searched = store->readPageCounts();
    EXPECT_GE(searched.read, written.read);
    EXPECT_GT(searched.cached + searched.read, written.cached + written.read);
}

TEST_F(SearchIndexWarmUpTest, TheFirstAppFilterFindsTheIdentifiersReadAtTheOpen) {
    // Made before the open, so it sees the read connection; it keeps what runs after the warm-up.
    testing::StatementRecorder recorder;
    auto store = open();
    store->waitUntilWarm();
    recorder.start();
    EXPECT_EQ(ids(store->search(ClipboardSearchQueryText("session"), {appFilter("firefox")}, 10, 0)),
              std::vector<std::string>{"fox"});
    EXPECT_EQ(ids(store->search(ClipboardSearchQueryText(""), {appFilter("code")}, 10, 0)),
              std::vector<std::string>{"code"});
    EXPECT_FALSE(scansIdentifiers(recorder.statements()));

    // A program first seen after the open is found at once: the list read at the open is not kept past it.
    store->upsert(document("gimp", "session picture", 400, "org.gimp.GIMP"));
    EXPECT_EQ(ids(store->search(ClipboardSearchQueryText("session"), {appFilter("gimp")}, 10, 0)),
              std::vector<std::string>{"gimp"});
}

TEST_F(SearchIndexWarmUpTest, WritesAndSearchesDuringTheWarmUpSeeTheSameIndex) {
    // Opened again and again, each time written and searched at once, while the read queue readies itself.
    for (int round = 0; round < 10; ++round) {
        auto store = open();
        const std::string id = "new" + std::to_string(round);
        store->upsert(document(id, "session round " + std::to_string(round), 500 + round, "org.kde.kate"));
        EXPECT_EQ(ids(store->search(ClipboardSearchQueryText("session"), {appFilter("kate")}, 1, 0)),
                  std::vector<std::string>{id})
            << round;
        EXPECT_EQ(ids(store->fetchRecent(1, 0)), std::vector<std::string>{id}) << round;
    }
}

TEST_F(SearchIndexWarmUpTest, ClosingRightAfterTheOpenStopsTheWarmUp) {
    testing::LogCapture log;
    for (int round = 0; round < 20; ++round) open();
    auto store = open();
    store->waitUntilWarm();
    EXPECT_EQ(store->search(ClipboardSearchQueryText("session"), {}, 10, 0).items.size(), 3u);
    EXPECT_FALSE(log.contains("WARNING", "Failed to ready clipboard search index reads"));
}

TEST_F(SearchIndexWarmUpTest, AnIndexBeingReindexedIsNotWarmedAndSearchesStepAsideAsBefore) {
    {
        // The previous layout: the search tables are filled again from the documents at the open.
        SQLiteDatabase db(path_);
        db.execute("DROP TABLE document_grams;");
        db.execute("PRAGMA user_version = 1;");
    }
    testing::LogCapture log;
    auto store = open();
    store->waitUntilWarm();
    store->waitUntilReindexed();
    EXPECT_EQ(log.count("Clipboard search index reindexed"), 1u);
    EXPECT_FALSE(log.contains("WARNING", "Failed to ready clipboard search index reads"));
    EXPECT_EQ(ids(store->search(ClipboardSearchQueryText("session"), {appFilter("firefox")}, 10, 0)),
              std::vector<std::string>{"fox"});
}

// The program's end meets a warm step that reads for long (a cold, unmerged index of a million entries): the
// step stops at once, and neither the later steps nor the close wait for it.
TEST_F(SearchIndexWarmUpTest, TheProgramsEndStopsAWarmStepThatIsRunning) {
    testing::LogCapture log;
    auto file = std::make_unique<SQLiteClipboardSearchIndexFile>(path_, clock_, [] {});
    std::promise<void> entered;
    bool laterStepRan = false;
    file->warmUp({[&](SQLiteDatabase& db) {
                      entered.set_value();
                      // Never ends on its own.
                      db.execute(
                          "WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n) "
                          "SELECT count(*) FROM n;");
                  },
                  [&](SQLiteDatabase&) { laterStepRan = true; }});
    ASSERT_EQ(entered.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);
    const auto stopped = std::chrono::steady_clock::now();
    file->abandonLongWork();
    file->waitUntilWarm();
    file.reset();
    // Generous for a loaded machine; the step alone would never end.
    EXPECT_LT(std::chrono::steady_clock::now() - stopped, std::chrono::seconds(5));
    EXPECT_FALSE(laterStepRan);
    EXPECT_FALSE(log.contains("WARNING", "Failed to ready clipboard search index reads"));
}

TEST_F(SearchIndexWarmUpTest, EveryWarmSearchIsASearchAndTheFirstSearchesAfterItFindTheirRows) {
    testing::StatementRecorder recorder;
    recorder.start();
    auto store = open();
    store->waitUntilWarm();
    recorder.stop();
    // The warm-up went down every full-text table a query of its shapes reads.
    for (const char* table : {"search_words", "search_trigrams", "search_bigrams", "search_quadgrams"}) {
        const auto& statements = recorder.statements();
        EXPECT_TRUE(std::any_of(statements.begin(), statements.end(), [&](const std::string& sql) {
            return sql.find(table) != std::string::npos;
        })) << table;
    }
    EXPECT_EQ(ids(store->search(ClipboardSearchQueryText("session n"), {}, 10, 0)),
              std::vector<std::string>{"fox"});
    EXPECT_EQ(ids(store->search(ClipboardSearchQueryText("s.n"), {}, 10, 0)).size(), 0u);
    EXPECT_EQ(ids(store->search(ClipboardSearchQueryText("ession"), {}, 10, 0)).size(), 3u);
}

}  // namespace
}  // namespace quorvane
