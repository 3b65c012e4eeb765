// Clear All History clicked on the Storage page while another program (a backup, a sqlite3 shell) holds a
// read transaction on the history and its index for 45 seconds: the clear is done for the user at once, the
// page says it is being finished, the main loop never stalls, and once the reader lets go no cleared text is
// left in any file, without a restart. Pictures of the page while it is finished, light and dark, English and
// Chinese.

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <fstream>
#include <iterator>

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

namespace quorvane {
namespace {

using namespace std::chrono_literals;
using testing::DesktopSession;
namespace fs = std::filesystem;

// In every cleared text; the index keeps texts case-folded, so it is lower case.
constexpr std::string_view kSecret = "clearmesecret";
constexpr int kReaderSeconds = 45;

class ClearBehindReaderDesktopTest : public testing::ScreenshotTest {
protected:
    ClearBehindReaderDesktopTest() : ScreenshotTest("clear-behind-reader") {}

    fs::path storage() const { return directory_ / "home/.local/share/Quorvane/QuorvaneData"; }

    // The files of the storage folder whose bytes hold the secret.
    std::vector<std::string> filesHoldingSecret() const { return testing::filesHolding(storage(), kSecret); }

    testing::TemporaryDirectory directory_;
};

TEST_P(ClearBehindReaderDesktopTest, AClearMeetingA45SecondReaderIsFinishedOnceItLetsGo) {
    testing::StoragePageHistory history(directory_ / "home", defaults,
                                        testing::StoragePageHistory::SearchIndex::kept);
    auto& repository = history.repository;
    for (int at = 0; at < 300; ++at) {
        const std::string text =
            std::string(kSecret) + " 密码 " + std::to_string(at) + " пароль שלום 🔑 " + std::string(100, 'x');
        repository->saveTextItem(
            {.id = "t" + std::to_string(at), .preview = text, .searchText = text, .content = text});
    }
    repository->waitForSearchIndexJobs();
    ASSERT_FALSE(filesHoldingSecret().empty());

    QProcess reader;
    reader.start(QUORVANE_HISTORY_READER,
                 {QString::number(kReaderSeconds),
                  QString::fromStdString((storage() / "clipboard_history.sqlite").string()),
                  QString::fromStdString((storage() / "clipboard_search.sqlite").string())});
    ASSERT_TRUE(DesktopSession::processEventsUntil(
        [&] { return reader.readAllStandardOutput().contains("holding"); }, 10s))
        << "the reader never held the files";
    QElapsedTimer sinceReaderHeld;
    sinceReaderHeld.start();

    testing::StoragePageClear storagePage(history);
    auto& page = storagePage.page;
    ASSERT_TRUE(storagePage.show());
    ASSERT_TRUE(storagePage.clickClear());
    // Erased behind the page, then left to wait for the reader.
    ASSERT_TRUE(DesktopSession::processEventsUntil(
        [&] {
            return page.clearHistoryDescriptionLabel()->text().toStdString() ==
                   L10n::text(L10nKey::storageClearBeingFinished);
        },
        60s));
    EXPECT_TRUE(page.clearHistoryButton()->isEnabled()) << "the user cannot clear again meanwhile";
    EXPECT_EQ(page.itemCountValueLabel()->text(), "0");
    DesktopSession::processEventsFor(200ms);
    save(page, "finishing");

    ASSERT_TRUE(DesktopSession::processEventsUntil(
        [&] { return reader.state() == QProcess::NotRunning && !repository->isFinishingClear(); },
        std::chrono::seconds(kReaderSeconds + 60)))
        << "the clear was not finished after the reader let go";
    EXPECT_EQ(reader.exitCode(), 0);
    EXPECT_GE(sinceReaderHeld.elapsed(), (kReaderSeconds - 1) * 1000) << "the reader did not hold the files";
    EXPECT_LT(storagePage.longestStallMs(), 2000) << "the main loop stalled while the clear waited";
    EXPECT_FALSE(ClipboardHistoryClearRecord::isPending(storage()));
    EXPECT_EQ(filesHoldingSecret(), std::vector<std::string>{});
    // Without a restart the page says so too.
    EXPECT_TRUE(DesktopSession::processEventsUntil([&] {
        return page.clearHistoryDescriptionLabel()->text().toStdString() ==
               L10n::text(L10nKey::storageNoSavedItems);
    }));
    EXPECT_FALSE(page.clearHistoryButton()->isEnabled());
}

INSTANTIATE_TEST_SUITE_P(Appearances, ClearBehindReaderDesktopTest,
                         ::testing::Combine(::testing::Bool(), ::testing::Bool()), [](const auto& info) {
                             return std::string(std::get<0>(info.param) ? "Dark" : "Light") +
                                    (std::get<1>(info.param) ? "Chinese" : "English");
                         });

}  // namespace
}  // namespace quorvane
