/*
 * Tests the fallback query that filters and pages history snapshots itself. `passing` calls
 * applyFilters directly and returns the ids of the entries that pass, in order. `run` drives the
 * asynchronous path against a FakeHistoryManager that answers on a ManualRunLoop, and returns the
 * page handed to its completion. The fixture fixes `now` and gives one catalog application a name,
 * so date presets and app names resolve the same way in every test. The tests pin the batch sizes
 * the query asks the store for: 100, then 200 when too few entries pass, and one more than the
 * page for plain words.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <memory>

#include "panel/model/ClipboardPanelFallbackQuery.h"
#include "panel/support/FakeHistoryManager.h"
#include "panel/support/PanelTestEntries.h"
#include "platform/memory/FakeClock.h"
#include "platform/memory/InMemoryApplicationCatalog.h"
#include "platform/memory/InMemoryUserDefaults.h"
#include "platform/memory/ManualRunLoop.h"
#include "searchindex/ClipboardSearchFilterKind.h"

namespace quorvane {
namespace {

using testing::idsOf;
using testing::imageEntry;
using testing::textEntry;

// Builds a filter of the given kind with its raw value, so that applyFilters can be tested without
// parsing a query string.
ClipboardSearchFilter filter(ClipboardSearchFilterKind kind, std::string value) {
    ClipboardSearchFilter result;
    result.kind = kind;
    result.value = std::move(value);
    return result;
}

// A text entry copied from the given bundle identifier; a blank or absent identifier models an
// entry whose source is unknown.
ClipboardHistoryIndexSnapshot fromApp(const std::string& id, std::optional<std::string> bundleIdentifier) {
    auto entry = textEntry(id);
    entry.bundleIdentifier = std::move(bundleIdentifier);
    return entry;
}

class ClipboardPanelFallbackQueryTest : public ::testing::Test {
protected:
    // Only this identifier gets a display name in the catalog, so "fire" can match Firefox by name
    // while org.kde.kate has no catalog entry.
    ClipboardPanelFallbackQueryTest() { catalog.install("org.mozilla.firefox", "Firefox"); }

    // Uses the fixture's resolver and fixed `now`, so the outcome depends only on the filters and
    // the items.
    std::vector<std::string> passing(const std::vector<ClipboardSearchFilter>& filters,
                                     const std::vector<ClipboardHistoryIndexSnapshot>& items) {
        return idsOf(ClipboardPanelFallbackQuery::applyFilters(filters, items, resolver, now));
    }

    // Asks for page size 10 at `offset`; the fake history answers on the loop, so the loop must
    // run until idle before the completion has a page. An empty page is returned if none came, so
    // the test fails on the EXPECT instead of crashing.
    ClipboardSearchPage run(const std::string& text, std::int64_t offset) {
        std::optional<ClipboardSearchPage> page;
        ClipboardPanelFallbackQuery::run({text, offset, 10}, history, {defaults, resolver, now},
                                         [&](ClipboardSearchPage answer) { page = std::move(answer); });
        loop.runUntilIdle();
        EXPECT_TRUE(page.has_value());
        return page.value_or(ClipboardSearchPage{});
    }

    // Seconds since 1970; the clock starts here and date presets count back from this instant.
    Date now{1'700'000'000.0};
    FakeClock clock{now};
    ManualRunLoop loop{clock};
    InMemoryUserDefaults defaults;
    InMemoryApplicationCatalog catalog;
    ClipboardAppIdentityResolver resolver{catalog, {}, "en_US.UTF-8"};
    // Held by shared_ptr because run takes ownership of a reference to the history.
    std::shared_ptr<testing::FakeHistoryManager> history =
        std::make_shared<testing::FakeHistoryManager>(loop);
};

// "Image" and "img" both name the image content type, so type values ignore case and accept a
// short form. "text" also keeps the JSON entry, which shows that a classification does not hide
// the content type beneath it.
TEST_F(ClipboardPanelFallbackQueryTest, TypeFiltersPickTheContentTypeOrTheClassification) {
    auto json = textEntry("json");
    json.classification = "JSON";
    const std::vector items{textEntry("plain"), imageEntry("picture"), json};

    EXPECT_EQ(passing({}, items), idsOf(items));
    EXPECT_EQ(passing({filter(ClipboardSearchFilterKind::type, "Image")}, items),
              std::vector<std::string>{"picture"});
    EXPECT_EQ(passing({filter(ClipboardSearchFilterKind::type, "img")}, items),
              std::vector<std::string>{"picture"});
    EXPECT_EQ(passing({filter(ClipboardSearchFilterKind::type, "text")}, items),
              (std::vector<std::string>{"plain", "json"}));
    EXPECT_EQ(passing({filter(ClipboardSearchFilterKind::type, "json")}, items),
              std::vector<std::string>{"json"});
    // A later classification replaces an earlier one; a content type and a classification both hold.
    EXPECT_EQ(passing({filter(ClipboardSearchFilterKind::type, "url"),
                       filter(ClipboardSearchFilterKind::type, "json")},
                      items),
              std::vector<std::string>{"json"});
    // The JSON classification and the image content type must both hold, and the JSON entry is
    // text, so no entry passes.
    EXPECT_TRUE(passing({filter(ClipboardSearchFilterKind::type, "json"),
                         filter(ClipboardSearchFilterKind::type, "image")},
                        items)
                    .empty());
}

// The upper-case identifier still matches, so identifiers compare without case; the blank and
// missing identifiers pass none of these filters.
TEST_F(ClipboardPanelFallbackQueryTest, AppFiltersMatchIdentifiersExactlyAndNamesLoosely) {
    const std::vector items{fromApp("firefox", "org.mozilla.firefox"), fromApp("kate", "org.kde.kate"),
                            fromApp("blank", "  "), fromApp("unknown", std::nullopt)};
    EXPECT_EQ(passing({filter(ClipboardSearchFilterKind::app, "ORG.MOZILLA.FIREFOX")}, items),
              std::vector<std::string>{"firefox"});
    EXPECT_TRUE(passing({filter(ClipboardSearchFilterKind::app, "org.mozilla")}, items).empty())
        << "an identifier names one application exactly";
    EXPECT_EQ(passing({filter(ClipboardSearchFilterKind::app, "fire")}, items),
              std::vector<std::string>{"firefox"});
    EXPECT_EQ(passing({filter(ClipboardSearchFilterKind::app, "kate")}, items),
              std::vector<std::string>{"kate"});
}

// The entries lie 0, 172800 (2 × 86400) and 31536000 (365 × 86400) seconds before now; "week"
// keeps the first two and "yesterday" as an upper bound keeps the last two.
TEST_F(ClipboardPanelFallbackQueryTest, DateFiltersBoundTheCreationTime) {
    const std::vector items{textEntry("now", "", now),
                            textEntry("two days ago", "", Date(now.timeIntervalSince1970 - 2 * 86400)),
                            textEntry("last year", "", Date(now.timeIntervalSince1970 - 365 * 86400))};
    EXPECT_EQ(passing({filter(ClipboardSearchFilterKind::after, "week")}, items),
              (std::vector<std::string>{"now", "two days ago"}));
    EXPECT_EQ(passing({filter(ClipboardSearchFilterKind::before, "yesterday")}, items),
              (std::vector<std::string>{"two days ago", "last year"}));
    EXPECT_EQ(passing({filter(ClipboardSearchFilterKind::after, "someday")}, items), idsOf(items))
        << "a word that is no preset is ignored";
}

TEST_F(ClipboardPanelFallbackQueryTest, FiltersThatLeaveTooFewEntriesFetchAgainWithABiggerBatch) {
    // 150 texts, then 12 images: the first batch of 100 holds no image at all.
    for (int i = 0; i < 150; ++i) history->entries.push_back(textEntry("t" + std::to_string(i)));
    // Worked case: the first batch of 100 holds texts t0 to t99 only, so the second batch of 200
    // must reach past all 162 entries to find the 12 images.
    for (int i = 0; i < 12; ++i) history->entries.push_back(imageEntry("i" + std::to_string(i)));

    const auto page = run("type:image", 0);
    // Exactly two fetches: the 200-entry batch already holds enough images for a full page.
    ASSERT_EQ(history->snapshotsCalls.size(), 2u);
    EXPECT_EQ(history->snapshotsCalls[0].limit, std::optional<std::size_t>(100));
    EXPECT_EQ(history->snapshotsCalls[1].limit, std::optional<std::size_t>(200));
    EXPECT_EQ(page.items.size(), 10u);
    EXPECT_EQ(page.items.front().id, "i0");
    EXPECT_TRUE(page.hasMore);

    // Offset 10 leaves only i10 and i11 of the 12 images, fewer than the page, so no more follow.
    const auto second = run("type:image", 10);
    EXPECT_EQ(idsOf(second.items), (std::vector<std::string>{"i10", "i11"}));
    EXPECT_FALSE(second.hasMore);
}

// With no filters the words go to the store as its search query; limit 11 is offset 0 plus page 10
// plus one to tell whether more follow.
TEST_F(ClipboardPanelFallbackQueryTest, WordsGoToTheStoreAndAPagePastTheEndIsEmpty) {
    history->entries = {textEntry("a", "alpha beta"), textEntry("b", "beta"),
                        textEntry("c", "alpha beta gamma")};
    const auto page = run("alpha beta", 0);
    EXPECT_EQ(history->snapshotsCalls.back().searchQuery, "alpha beta");
    EXPECT_EQ(history->snapshotsCalls.back().limit, std::optional<std::size_t>(11));
    EXPECT_EQ(idsOf(page.items), (std::vector<std::string>{"a", "c"}));
    EXPECT_FALSE(page.hasMore);

    // Offset 20 lies past the two matches: an empty page that reports nothing more.
    const auto beyond = run("alpha beta", 20);
    EXPECT_TRUE(beyond.items.empty());
    EXPECT_FALSE(beyond.hasMore);
}

// A first page found while the history is searched passes the query's filters; one that none passes is not
// told, nor one after the list, and the search hears the caller's stop.
TEST_F(ClipboardPanelFallbackQueryTest, AFirstPagePassesTheFiltersAndIsToldOnceBeforeThePage) {
    // The fake keeps each scan unanswered, so the test calls its first-page and completion
    // callbacks by hand and in its own order.
    history->holdScans = true;
    auto cancelled = std::make_shared<std::atomic<bool>>(false);
    std::vector<std::vector<std::string>> firstPages;
    std::optional<ClipboardSearchPage> page;
    // The fourth argument pairs the first-page callback with the stop flag that the scan must
    // share.
    ClipboardPanelFallbackQuery::run(
        {"type:image n\u00e4he", 0, 10}, history, {defaults, resolver, now},
        [&](ClipboardSearchPage answer) { page = std::move(answer); },
        {[&](ClipboardSearchPage first) { firstPages.push_back(idsOf(first.items)); }, cancelled});
    ASSERT_EQ(history->heldScans.size(), 1u);
    auto& held = history->heldScans[0];
    // The type filter is applied by the query, not sent to the store, and the word reaches the
    // store folded.
    EXPECT_EQ(history->snapshotsCalls[0].searchQuery, "nahe") << "folded";
    EXPECT_EQ(held.scan.cancelled, cancelled);

    // Two texts pass no type:image filter, so no first page is told.
    held.scan.firstPage({textEntry("t1"), textEntry("t2")});
    EXPECT_TRUE(firstPages.empty()) << "no image among them";
    held.scan.firstPage({textEntry("t1"), imageEntry("i1"), textEntry("t2"), imageEntry("i2")});
    EXPECT_EQ(firstPages, (std::vector<std::vector<std::string>>{{"i1", "i2"}}));
    held.scan.firstPage({imageEntry("i3")});
    EXPECT_EQ(firstPages.size(), 1u) << "told once";

    // The completion is filtered the same way; after it, later first pages are ignored.
    held.completion({imageEntry("i0"), textEntry("t0"), imageEntry("i1")});
    ASSERT_TRUE(page.has_value());
    EXPECT_EQ(idsOf(page->items), (std::vector<std::string>{"i0", "i1"}));
    held.scan.firstPage({imageEntry("late")});
    EXPECT_EQ(firstPages.size(), 1u) << "nothing after the page";
    // The fake keeps what it was handed, which holds the run that holds the fake: a history lets go of
    // a scan's callbacks once it answered.
    history->heldScans.clear();
}

}  // namespace
}  // namespace quorvane
