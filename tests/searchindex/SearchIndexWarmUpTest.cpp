#include <gtest/gtest.h>

#include <algorithm>

#include "platform/memory/FakeClock.h"
#include "platform/memory/InMemoryUserDefaults.h"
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
            return sql.find("SELECT DISTINCT bundle_identifier") != std::string::npos;
        });
    }

    testing::TemporaryDirectory directory_;
    std::filesystem::path path_ = directory_.path() / "index" / "clipboard_search.sqlite";
    std::shared_ptr<InMemoryUserDefaults> defaults_ = std::make_shared<InMemoryUserDefaults>();
    std::shared_ptr<FakeClock> clock_ = std::make_shared<FakeClock>(Date(1000));
};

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
    store->syncVoid([] {});  // the reindexing runs on the write queue
    EXPECT_EQ(log.count("Clipboard search index reindexed"), 1u);
    EXPECT_FALSE(log.contains("WARNING", "Failed to ready clipboard search index reads"));
    EXPECT_EQ(ids(store->search(ClipboardSearchQueryText("session"), {appFilter("firefox")}, 10, 0)),
              std::vector<std::string>{"fox"});
}

}  // namespace
}  // namespace quorvane
