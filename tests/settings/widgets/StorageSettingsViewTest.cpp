/*
 * Tests the storage settings page on its own, over a temporary home directory, in-memory defaults,
 * a recording workspace opener, a fake alert presenter and a main queue run by the Qt event loop.
 * The directory picker given to the page opens nothing: it keeps the willStart and completion
 * callbacks in fields, so a test decides when and how a move ends by calling heldCompletion_. The
 * figures appear only after loading, so tests poll with waitFor rather than assert at once.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QVBoxLayout>
#include <QtTest/QTest>
#include <map>

#include "history/EmptyClipboardHistoryManager.h"
#include "l10n/L10n.h"
#include "l10n/StandardAppLanguage.h"
#include "platform/linux/qt/QtMainQueue.h"
#include "platform/memory/FakeAlertPresenter.h"
#include "platform/memory/InMemoryUserDefaults.h"
#include "platform/memory/RecordingWorkspaceOpener.h"
#include "settings/widgets/StorageSettingsView.h"
#include "support/PaletteAndLanguageLoop.h"
#include "support/QtTestApplication.h"
#include "support/TemporaryDirectory.h"

namespace quorvane {
namespace {

class StorageSettingsViewTest : public ::testing::Test {
protected:
    // The history factory gives an empty manager, so the figures load as 0 items and 0 bytes;
    // folderState_ is passed so a refused folder can be shown.
    std::unique_ptr<StorageSettingsView> makePage() {
        auto page = std::make_unique<StorageSettingsView>(StorageSettingsViewModel::Services{
            manager_, [this] { return std::make_shared<EmptyClipboardHistoryManager>(sharedQueue_); },
            [this](std::function<void()> willStart, StorageSettingsViewModel::DirectoryCompletion done) {
                // Keeps both callbacks instead of running them; a test later calls heldCompletion_
                // with the outcome of the move.
                heldWillStart_ = std::move(willStart);
                heldCompletion_ = std::move(done);
            },
            nullptr, alerts_, center_, *sharedQueue_, clock_, nullptr, nullptr, &folderState_});
        page->show();
        return page;
    }
    static bool waitFor(const std::function<bool()>& condition) {
        // Polls every 10 ms up to 200 times, about 2 seconds, and returns the condition's final
        // value, so a timeout shows up as a failed assert.
        for (int turn = 0; turn < 200 && !condition(); ++turn) QTest::qWait(10);
        return condition();
    }

    // First: the main queue below needs the application.
    QApplication& application_ = testing::qtTestApplication();
    testing::TemporaryDirectory directory_;
    // HOME points at the temporary directory, which the page shows abbreviated to ~.
    std::map<std::string, std::string> environment_{{"HOME", directory_.path().string()}};
    InMemoryUserDefaults defaults_;
    RecordingWorkspaceOpener workspace_;
    DataDirectoryManager manager_{
        defaults_, workspace_, [this](const std::string& name) {
            // Reads variables from environment_ only; any name not in it gives nullopt.
            auto found = environment_.find(name);
            return found == environment_.end() ? std::nullopt : std::optional<std::string>(found->second);
        }};
    // Members are built in declaration order, so the queue exists before the notification center
    // and folder state that depend on it.
    std::shared_ptr<QtMainQueue> sharedQueue_ = std::make_shared<QtMainQueue>();
    NotificationCenter center_{*sharedQueue_};
    SystemClock clock_;
    StorageFolderState folderState_{center_, clock_};
    FakeAlertPresenter alerts_;
    std::function<void()> heldWillStart_;
    StorageSettingsViewModel::DirectoryCompletion heldCompletion_;
};

TEST_F(StorageSettingsViewTest, FiguresFillInAndTheButtonsStayOffWhileAMoveRuns) {
    auto page = makePage();
    // Before the summary loads, the count reads Loading... and clear history stays off.
    EXPECT_EQ(page->itemCountValueLabel()->text(), "Loading...");
    EXPECT_FALSE(page->clearHistoryButton()->isEnabled());
    ASSERT_TRUE(waitFor([&] { return page->itemCountValueLabel()->text() == "0"; }));
    EXPECT_EQ(page->lastSavedValueLabel()->text(), "No history yet");
    EXPECT_EQ(page->diskUsageValueLabel()->text(), "0 bytes");
    EXPECT_EQ(page->shownDataDirectoryPath(), "~/.local/share/Quorvane/QuorvaneData");
    EXPECT_TRUE(page->selectDirectoryButton()->isEnabled());
    // Reset starts off while the directory is at its default path.
    EXPECT_FALSE(page->resetDirectoryButton()->isEnabled());

    QTest::mouseClick(page->selectDirectoryButton(), Qt::LeftButton);
    ASSERT_TRUE(heldCompletion_);
    // The button turns off only once the move has started, so it is polled for.
    ASSERT_TRUE(waitFor([&] { return !page->selectDirectoryButton()->isEnabled(); }));
    EXPECT_FALSE(page->clearHistoryButton()->isEnabled());
    // A click meanwhile starts nothing.
    heldCompletion_ = nullptr;
    QTest::mouseClick(page->selectDirectoryButton(), Qt::LeftButton);
    EXPECT_FALSE(heldCompletion_);

    QTest::mouseClick(page->showInFileManagerButton(), Qt::LeftButton);
    // Show in file manager still works during the move and goes through the workspace opener.
    EXPECT_EQ(workspace_.openedFiles.size(), 1u);
}

TEST_F(StorageSettingsViewTest, CancelledMoveShowsNoAlertAndTurnsTheButtonsBackOn) {
    auto page = makePage();
    ASSERT_TRUE(waitFor([&] { return page->viewModel().hasLoadedStorageUsageSummary(); }));
    QTest::mouseClick(page->selectDirectoryButton(), Qt::LeftButton);
    ASSERT_TRUE(heldCompletion_);
    // A cancelled outcome turns the buttons back on and presents no alert.
    heldCompletion_(StorageMoveOutcome::cancelled);
    ASSERT_TRUE(waitFor([&] { return page->selectDirectoryButton()->isEnabled(); }));
    EXPECT_TRUE(alerts_.presented.empty());
}

// A keyboard user who chose Choose... with Space finds the focus on it again once the move's alert is
// answered, not on the window's first tab, where the next Space would switch page.
TEST_F(StorageSettingsViewTest, TheFocusComesBackToTheButtonThatOpenedTheAlert) {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    // This button comes before the page in the window's focus order, so it is where focus lands if
    // it leaves the page.
    auto* firstTab = new QPushButton("General", &window);
    layout->addWidget(firstTab);
    auto page = makePage();
    layout->addWidget(page.get());
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    ASSERT_TRUE(waitFor([&] { return page->selectDirectoryButton()->isEnabled(); }));

    page->selectDirectoryButton()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(page->selectDirectoryButton(), Qt::Key_Space);
    ASSERT_TRUE(heldCompletion_);
    ASSERT_TRUE(waitFor([&] { return !page->selectDirectoryButton()->isEnabled(); }));
    EXPECT_NE(window.focusWidget(), firstTab) << "the focus left the page while the move ran";

    // A failed move holds an alert, and the button is on again before the alert is answered, so
    // focus can return to it.
    heldCompletion_(StorageMoveOutcome::failed);
    ASSERT_TRUE(waitFor([&] { return alerts_.heldCount() == 1; }));
    ASSERT_TRUE(waitFor([&] { return page->selectDirectoryButton()->isEnabled(); }));
    ASSERT_TRUE(alerts_.answer(std::string("OK")));
    EXPECT_EQ(window.focusWidget(), page->selectDirectoryButton());
    heldCompletion_ = nullptr;
    // Space on the refocused button starts another choice, which fills heldCompletion_ again.
    QTest::keyClick(window.focusWidget(), Qt::Key_Space);
    EXPECT_TRUE(heldCompletion_) << "the next Space did not choose again";
}

TEST_F(StorageSettingsViewTest, ARefusedFolderIsNamedOnThePageInEachLanguageAndPalette) {
    // Lives for the whole test, over the same defaults_ that forEachPaletteAndLanguage is given.
    StandardAppLanguage language(defaults_);
    // Marks the storage directory as refused for being writable by others before any page is
    // built, so each page starts with the notice.
    folderState_.setRefused(manager_.storageDirectoryURL(),
                            StoragePrivacyError(StoragePrivacyError::Problem::writableByOthers,
                                                manager_.storageDirectoryURL(), "writable by others"));
    const QString folder = testing::screenshotFolder("settings");
    testing::forEachPaletteAndLanguage(
        defaults_, [&](const QString& paletteName, const QString& languageName) {
            auto page = makePage();
            // A fresh page for each palette and language, at a fixed 760 by 640, so the
            // screenshots are taken at one size.
            page->resize(760, 640);
            ASSERT_TRUE(waitFor([&] { return page->viewModel().hasLoadedStorageUsageSummary(); }));
            // Lets pending events run before the notice is checked and the page grabbed.
            QTest::qWait(50);
            EXPECT_TRUE(page->storageNoticeLabel()->isVisible());
            EXPECT_EQ(
                page->storageNoticeLabel()->text().toStdString(),
                L10n::text(L10nKey::storageRefusedWritableByOthers, "~/.local/share/Quorvane/QuorvaneData"));
            const QString path = folder + "/storage-refused-" + paletteName + "-" + languageName + ".png";
            EXPECT_TRUE(page->grab().save(path)) << path.toStdString();
        });

    // A build that succeeds takes the refusal back.
    folderState_.setOpened(manager_.storageDirectoryURL());
    auto page = makePage();
    ASSERT_TRUE(waitFor([&] { return page->viewModel().hasLoadedStorageUsageSummary(); }));
    EXPECT_FALSE(page->storageNoticeLabel()->isVisible());
}

}  // namespace
}  // namespace quorvane
