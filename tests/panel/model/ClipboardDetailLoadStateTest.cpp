/*
 * Tests the view-free pieces behind the clipboard detail pane. ClipboardDetailLoadState decides,
 * for each selected entry, whether to start a load, reuse the cache, rehighlight or only refresh
 * the label. It also hands out tokens so that only the newest load, formatting or metadata result
 * counts. ClipboardDetailContentCache keeps loaded contents within a count and a size bound.
 * ClipboardDetailMetadata composes the metadata line, and ClipboardDetailImageLayout places an
 * image in the pane. Each test builds its own objects, so no state is shared between tests.
 */
#include <gtest/gtest.h>

#include "panel/model/ClipboardDetailImageLayout.h"
#include "panel/model/ClipboardDetailLoadState.h"
#include "panel/model/ClipboardDetailMetadata.h"

namespace quorvane {
namespace {

using Step = ClipboardDetailLoadState::Step;
using Outcome = ClipboardDetailLoadState::LoadOutcome;

// Only the id is set; every other field keeps its default, so each test sets just what it checks.
ClipboardHistoryIndexSnapshot entry(const std::string& id) {
    ClipboardHistoryIndexSnapshot item;
    item.id = id;
    return item;
}

// The text is derived from the id ("a" gives "text of a"), so contents of different entries never
// compare equal.
std::shared_ptr<const ClipboardHistoryContentSnapshot> content(const std::string& id) {
    auto snapshot = std::make_shared<ClipboardHistoryContentSnapshot>();
    snapshot->id = id;
    snapshot->content = "text of " + id;
    return snapshot;
}

TEST(ClipboardDetailLoadStateTest, EmptyStateEndsTheLoadInFlight) {
    ClipboardDetailLoadState state;
    const auto decision = state.showItem(entry("a"), "");
    ASSERT_EQ(decision.step, Step::startLoad);
    // Showing the empty state makes the token in flight stale. Both its success and its failure
    // are then ignored, and the late content never reaches the cache.
    state.showEmptyState();
    EXPECT_EQ(state.loadFinished(decision.loadToken, "a", content("a")), Outcome::ignore);
    EXPECT_EQ(state.loadFinished(decision.loadToken, "a", nullptr), Outcome::ignore);
    EXPECT_FALSE(state.displayedItemId());
    EXPECT_FALSE(state.loadingItemId());
    EXPECT_FALSE(state.cache().content("a"));
}

TEST(ClipboardDetailLoadStateTest, OnlyTheNewestLoadIsShown) {
    ClipboardDetailLoadState state;
    const auto first = state.showItem(entry("a"), "");
    // Asking again for the entry already loading starts no second load.
    EXPECT_EQ(state.showItem(entry("a"), "").step, Step::alreadyLoading);
    const auto second = state.showItem(entry("b"), "");
    // The token of "a" was superseded when "b" was asked for, so its valid content is dropped.
    EXPECT_EQ(state.loadFinished(first.loadToken, "a", content("a")), Outcome::ignore);
    EXPECT_EQ(state.loadFinished(second.loadToken, "b", content("b")), Outcome::display);
    // Only once "b" is recorded as displayed does a repeat with the same query become
    // refreshLabel, and a new query become rehighlight.
    state.displayed("b");

    EXPECT_EQ(state.showItem(entry("b"), "").step, Step::refreshLabel);
    const auto rehighlight = state.showItem(entry("b"), "new");
    EXPECT_EQ(rehighlight.step, Step::rehighlight);
    EXPECT_FALSE(rehighlight.entryChanged);
    EXPECT_EQ(state.highlightQuery(), "new");

    const auto failing = state.showItem(entry("c"), "");
    EXPECT_TRUE(failing.entryChanged);
    // A null content for the current token is a failure, and it clears the loading id.
    EXPECT_EQ(state.loadFinished(failing.loadToken, "c", nullptr), Outcome::fail);
    EXPECT_FALSE(state.loadingItemId());
}

TEST(ClipboardDetailLoadStateTest, SeventhLoadEvictsTheFirstEvenAfterACacheHit) {
    ClipboardDetailLoadState state;
    const auto load = [&](const std::string& id) {
        const auto decision = state.showItem(entry(id), "");
        // Only a startLoad step has a load to finish; a cached step goes straight to displayed.
        if (decision.step == Step::startLoad) state.loadFinished(decision.loadToken, id, content(id));
        state.displayed(id);
        return decision.step;
    };
    for (const char* id : {"1", "2", "3", "4", "5", "6"}) load(id);
    // This cache hit does not renew the place of "1", so the seventh distinct id still evicts it.
    // The size stays at the bound of six.
    EXPECT_EQ(load("1"), Step::displayCached);
    EXPECT_EQ(load("7"), Step::startLoad);
    EXPECT_FALSE(state.cache().content("1"));
    EXPECT_TRUE(state.cache().content("2"));
    EXPECT_EQ(state.cache().size(), 6u);
}

TEST(ClipboardDetailLoadStateTest, AHugeContentIsNotKeptOnceLoaded) {
    ClipboardDetailContentCache cache;
    cache.store("small", content("small"));
    auto huge = std::make_shared<ClipboardHistoryContentSnapshot>(*content("huge"));
    // One byte over largestKeptBytes is enough to keep a content out of the cache.
    huge->content.assign(ClipboardDetailContentCache::largestKeptBytes + 1, 'x');
    cache.store("huge", huge);
    EXPECT_FALSE(cache.content("huge"));
    EXPECT_TRUE(cache.content("small"));
    // A content kept while it was small goes when a big one comes for the same entry.
    cache.store("small", huge);
    EXPECT_FALSE(cache.content("small"));
    EXPECT_EQ(cache.size(), 0u);
}

TEST(ClipboardDetailLoadStateTest, LateFormattingAndMetadataAreRecognised) {
    ClipboardDetailLoadState state;
    const auto formatting = state.beginFormatting();
    // Cancelling invalidates the token given out just before.
    state.cancelFormatting();
    EXPECT_FALSE(state.isCurrentFormatting(formatting));
    state.displayed("x");
    // The metadata token is bound to the entry displayed when it was taken. Another id, or the
    // empty state, makes it stale.
    const auto metadata = state.beginMetadata();
    EXPECT_TRUE(state.isCurrentMetadata(metadata, "x"));
    EXPECT_FALSE(state.isCurrentMetadata(metadata, "y"));
    state.showEmptyState();
    EXPECT_FALSE(state.isCurrentMetadata(metadata, "x"));
}

TEST(ClipboardDetailMetadataTest, TextFormsSizesAndUse) {
    const Date now(1'700'000'000.0);
    ClipboardHistoryIndexSnapshot item = entry("a");
    item.classification = "JSON";
    // A negative access count is shown as "0x".
    item.accessCount = -3;
    ClipboardHistoryContentSnapshot stored = *content("a");
    stored.content = "0123456789";
    stored.richTextRTFData = std::vector<std::uint8_t>(100);
    stored.richTextHTMLData = std::vector<std::uint8_t>(200);
    // The size adds text, RTF and HTML: 10 + 100 + 200 = 310 bytes. With no lastAccessedAt the
    // line ends in "never".
    EXPECT_EQ(ClipboardDetailMetadata::compose(item, stored, std::nullopt, now, AppLanguage::english),
              "JSON · RTF/HTML - 310 bytes · used 0x · last used never");

    stored.richTextRTFData.reset();
    item.classification.reset();
    item.accessCount = 4;
    // 300 seconds before now reads "5 min. ago". With no classification, the line starts at the
    // kind.
    item.lastAccessedAt = now.addingTimeInterval(-300);
    EXPECT_EQ(ClipboardDetailMetadata::compose(item, stored, std::nullopt, now, AppLanguage::english),
              "HTML - 210 bytes · used 4x · last used 5 min. ago");
    EXPECT_EQ(
        ClipboardDetailMetadata::compose(item, stored, std::nullopt, now, AppLanguage::simplifiedChinese),
        "HTML - 210 字节 · 使用 4 次 · 上次使用 5分钟前");
}

TEST(ClipboardDetailMetadataTest, ImagesAndByteCounts) {
    const Date now(1'700'000'000.0);
    ClipboardHistoryIndexSnapshot item = entry("i");
    item.contentType = ClipboardContentType::image;
    ClipboardHistoryContentSnapshot stored = *content("i");
    const auto first = [&](std::optional<ImagePixelSize> size) {
        const std::string text =
            ClipboardDetailMetadata::compose(item, stored, size, now, AppLanguage::english);
        // Keeps only the field before the first " · ", the image part.
        return text.substr(0, text.find(" · "));
    };
    EXPECT_EQ(first(std::nullopt), "IMG");
    stored.imageData = std::vector<std::uint8_t>(2'500);
    // 2,500 bytes rounds to "3 KB", and a known pixel size goes between the kind and the size.
    EXPECT_EQ(first(ImagePixelSize{640, 480}), "IMG - 640x480 - 3 KB");
    EXPECT_EQ(first(std::nullopt), "IMG - 3 KB");
    stored.imageData = std::vector<std::uint8_t>();
    EXPECT_EQ(first(std::nullopt), "IMG");

    EXPECT_EQ(ClipboardDetailMetadata::byteCountText(1, AppLanguage::english), "1 byte");
    EXPECT_EQ(ClipboardDetailMetadata::byteCountText(999, AppLanguage::english), "999 bytes");
    EXPECT_EQ(ClipboardDetailMetadata::byteCountText(1'500'000, AppLanguage::english), "1.5 MB");
    // 999,999 bytes rounds up into megabytes, "1.0 MB", not into a four-digit kilobyte figure.
    EXPECT_EQ(ClipboardDetailMetadata::byteCountText(999'999, AppLanguage::english), "1.0 MB");
    // 7,200 seconds reads "2 hr. ago", joined to the label by " | ".
    EXPECT_EQ(ClipboardDetailMetadata::labelText(now.addingTimeInterval(-7200), std::string("x"), now,
                                                 AppLanguage::english),
              "2 hr. ago | x");
}

TEST(ClipboardDetailImageLayoutTest, ImagesStayWithinTheirPixelsAndHairlinesStayVisible) {
    // An image that fits keeps its own pixel size and is not enlarged.
    auto layout = ClipboardDetailImageLayout::make(420, 300, 100, 50);
    EXPECT_EQ(layout.image, (ClipboardLayoutRect{150, 125, 100, 50}));
    // Scaling 4000x10 down to 200 wide gives a height of 0.5, which is raised to 2 so the line
    // stays visible.
    layout = ClipboardDetailImageLayout::make(220, 300, 4000, 10);
    EXPECT_EQ(layout.image.width, 200);
    EXPECT_DOUBLE_EQ(layout.image.height, 2);
    // An image taller than the pane makes the container grow to 400 instead of shrinking the
    // image.
    layout = ClipboardDetailImageLayout::make(120, 50, 100, 400);
    EXPECT_EQ(layout.container.height, 400);
}

}  // namespace
}  // namespace quorvane
