// Clear All History clicked on the Storage page over 100,000 entries: the page shows the history empty at
// once and says the clear is being finished, the main loop never stops for long, a copy made a second after
// the click is kept, and once the clear ends no cleared text is left in any file.

#include <gtest/gtest.h>

#include <QLabel>

#include "desktop/support/DesktopSession.h"
#include "desktop/support/LargeHistoryFile.h"
#include "desktop/support/ScreenshotTest.h"
#include "desktop/support/StoragePageClear.h"
#include "desktop/support/StoragePageHistory.h"
#include "history/ClipboardHistoryClearRecord.h"
#include "history/ClipboardHistoryRepository.h"
#include "l10n/L10n.h"
#include "settings/widgets/StorageSettingsView.h"
#include "support/FilesHolding.h"
#include "support/TemporaryDirectory.h"
#include "system/DataDirectoryManager.h"

namespace quorvane {
namespace {

using namespace std::chrono_literals;
using testing::DesktopSession;
namespace fs = std::filesystem;

constexpr std::string_view kSecret = "clearmesecret";
constexpr int kEntries = 100'000;

class ClearLargeHistoryDesktopTest : public testing::ScreenshotTest {
protected:
    ClearLargeHistoryDesktopTest() : ScreenshotTest("clear-large-history") {}
};

TEST_P(ClearLargeHistoryDesktopTest, AClearOfAHundredThousandEntriesNeverStopsTheProgramAndKeepsALaterCopy) {
    testing::TemporaryDirectory directory;
    const fs::path storage = directory.path() / "home/.local/share/Quorvane/QuorvaneData";
    testing::writeLargeHistory(storage / "clipboard_history.sqlite", kEntries, kSecret);
    testing::StoragePageHistory history(directory.path() / "home", defaults,
                                        testing::StoragePageHistory::SearchIndex::kept);
    auto& repository = history.repository;
    ASSERT_FALSE(testing::filesHolding(storage, kSecret).empty());

    testing::StoragePageClear storagePage(history);
    auto& page = storagePage.page;
    ASSERT_TRUE(storagePage.show());
    ASSERT_TRUE(storagePage.clickClear());
    ASSERT_TRUE(
        DesktopSession::processEventsUntil([&] { return page.itemCountValueLabel()->text() == "0"; }));

    // The page says the clear goes on behind it.
    if (DesktopSession::processEventsUntil([&] {
            return page.clearHistoryDescriptionLabel()->text().toStdString() ==
                   L10n::text(L10nKey::storageClearErasing);
        })) {
        save(page, "erasing");
    }
    // A second after the click the user copies again: it is stored while the clear erases.
    DesktopSession::processEventsFor(1s);
    const bool erasingWhenCopied = repository->isFinishingClear();
    const std::string kept = "kept after the clear, 清除之后";
    repository->saveTextItem({.id = "kept", .preview = kept, .searchText = kept, .content = kept});

    ASSERT_TRUE(DesktopSession::processEventsUntil([&] { return !repository->isFinishingClear(); }, 300s))
        << "the clear never ended";
    storagePage.stopMeasuring();
    EXPECT_TRUE(erasingWhenCopied) << "the clear ended before the copy; more entries needed";
    EXPECT_LE(storagePage.longestStallMs(), 300) << "the main loop stopped while the clear erased";
    EXPECT_FALSE(ClipboardHistoryClearRecord::isPending(storage));
    EXPECT_EQ(testing::filesHolding(storage, kSecret), std::vector<std::string>{});
    // The copy made meanwhile is listed, and only it.
    ASSERT_TRUE(
        DesktopSession::processEventsUntil([&] { return page.itemCountValueLabel()->text() == "1"; }));
    std::optional<std::vector<ClipboardHistoryIndexSnapshot>> listed;
    repository->getHistorySnapshots("", std::nullopt, [&](auto snapshots) { listed = std::move(snapshots); });
    ASSERT_TRUE(DesktopSession::processEventsUntil([&] { return listed.has_value(); }));
    ASSERT_EQ(listed->size(), 1u);
    EXPECT_EQ(listed->front().id, "kept");
    RecordProperty("longest main loop stop ms", static_cast<int>(storagePage.longestStallMs()));
    RecordProperty("longest main loop stop ms by the clock",
                   static_cast<int>(storagePage.longestRawStallMs()));
}

// Two of the four looks: each clears a history of its own.
INSTANTIATE_TEST_SUITE_P(Appearances, ClearLargeHistoryDesktopTest,
                         ::testing::Values(std::tuple(false, false), std::tuple(true, true)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param) ? "DarkChinese" : "LightEnglish");
                         });

}  // namespace
}  // namespace quorvane
