// Clear All History clicked on the Storage page over 100,000 entries: the page shows the history empty at
// once and says the clear is being finished, the main loop never stops for long, a copy made a second after
// the click is kept, and once the clear ends no cleared text is left in any file.

#include <gtest/gtest.h>

#include <QLabel>

#include "desktop/support/DesktopSession.h"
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

// Written as an earlier run of the program left them, in a few transactions: faster than copying each.
void writeHistory(const fs::path& file) {
    DataDirectoryManager::createPrivateDirectories(file.parent_path());
    ClipboardHistoryStore store(file);
    constexpr int kPerSave = 10'000;
    for (int first = 0; first < kEntries; first += kPerSave) {
        store.writeAndWait([&](ClipboardHistoryStoreContext& context) {
            for (int i = first; i < first + kPerSave; ++i) {
                const std::string id = "entry-" + std::to_string(i);
                const std::string text = std::string(kSecret) + " 密码 пароль " + std::to_string(i) + " " +
                                         std::string(60 + i % 40, 'x');
                context.insert(ClipboardHistoryIndex{id, text.substr(0, 40), text, Date(1.6e9 + i),
                                                     std::nullopt, 0, ClipboardContentType::text,
                                                     "org.example.Editor", std::nullopt});
                context.insert(ClipboardHistoryContent{id, text, std::nullopt, std::nullopt, std::nullopt,
                                                       std::nullopt, std::nullopt});
            }
            context.save();
        });
    }
}

class ClearLargeHistoryDesktopTest : public testing::ScreenshotTest {
protected:
    ClearLargeHistoryDesktopTest() : ScreenshotTest("clear-large-history") {}
};

TEST_P(ClearLargeHistoryDesktopTest, AClearOfAHundredThousandEntriesNeverStopsTheProgramAndKeepsALaterCopy) {
    testing::TemporaryDirectory directory;
    const fs::path storage = directory.path() / "home/.local/share/Quorvane/QuorvaneData";
    writeHistory(storage / "clipboard_history.sqlite");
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
