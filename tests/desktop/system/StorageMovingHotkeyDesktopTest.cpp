// The clipboard hot key while a storage move has the history closed, on a real X display: the whole
// program's windows, its own migrator copying the history to a chosen folder, and the hot key held as a
// person holds it. The panel opens and says that the storage is moving; after the move the next press lists
// the history from the new folder. Pictures of the panel, light and dark, English and Chinese, land in the
// screenshot folder for review.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <filesystem>
#include <memory>
#include <optional>

#include "app/AppAssembler.h"
#include "app/AppWindows.h"
#include "app/model/AppCoordinator.h"
#include "desktop/support/DesktopSession.h"
#include "desktop/support/ScreenshotTest.h"
#include "desktop/support/ShownDialogs.h"
#include "desktop/support/UserInput.h"
#include "l10n/L10n.h"
#include "platform/linux/x11/X11HotkeyRegistrar.h"
#include "platform/memory/FakeFolderPicker.h"
#include "support/ProgramFixture.h"
#include "system/DataDirectoryMigrator.h"
#include "ui/UiColors.h"

namespace quorvane {
namespace {

using namespace std::chrono_literals;
using testing::DesktopSession;
using testing::shownLabelHolding;

// The program's own services, with their rebuild after the copy held until the test lets the move end: the
// history stays closed as long as a large one's copy would keep it, however fast this machine copies.
class MoveHeldOpen final : public ClipboardServicesLifecycle {
public:
    explicit MoveHeldOpen(AppAssembler& assembler) : assembler_(assembler) {}
    void tearDownClipboardServices(std::function<void()> closed) override {
        assembler_.tearDownClipboardServices(std::move(closed));
    }
    void buildClipboardServices() override { buildAsked = true; }
    void endMove() { assembler_.buildClipboardServices(); }
    bool buildAsked = false;

private:
    AppAssembler& assembler_;
};

class StorageMovingHotkeyDesktopTest : public testing::ScreenshotTest, protected testing::ProgramFixture {
protected:
    StorageMovingHotkeyDesktopTest() : ScreenshotTest("storage-moving"), ProgramFixture(std::nullopt) {}

    void settle() {
        for (int turn = 0; turn < 5; ++turn) {
            loop_->runUntilIdle();
            QApplication::processEvents();
        }
    }
    bool settleUntil(const std::function<bool()>& condition) {
        return DesktopSession::processEventsUntil(
            [&] {
                settle();
                return condition();
            },
            10s);
    }
    static bool pressClipboardHotkey() { return testing::userinput::holdKey("super+shift+v"); }
};

TEST_P(StorageMovingHotkeyDesktopTest, TheHeldHotkeyOpensThePanelSayingTheStorageIsMoving) {
    X11HotkeyRegistrar registrar;
    AppAssembler assembler(platform(AppEnvironment{}, &registrar));
    copyTextAndPoll("Grüße 世界 before the move");
    runQueuedWork(assembler);
    ASSERT_EQ(historyRows(), 1);

    AppWindows windows(assembler, windowsPlatform());
    const auto coordinator = makeCoordinator(assembler, windows);
    coordinator->startClipboardPanelCoordinator();
    settle();

    MoveHeldOpen services(assembler);
    FakeFolderPicker picker;
    const std::filesystem::path chosen = directory_ / "chosen";
    std::filesystem::create_directories(chosen);
    picker.script({chosen});
    alerts_.script({L10n::text(L10nKey::storageChooseDirectoryButton),
                    L10n::text(L10nKey::storageConfirmMigrationButton)});
    DataDirectoryMigrator migrator(dataDirectory_, services, alerts_, picker, *loop_, fakeClock_);
    std::optional<StorageMoveOutcome> outcome;
    migrator.changeStorageDirectory(nullptr, [&outcome](StorageMoveOutcome result) { outcome = result; });
    ASSERT_TRUE(assembler.isClosedForStorageMove()) << "the move did not start";

    const QString moving = QString::fromStdString(L10n::text(L10nKey::panelStorageMoving));
    ASSERT_TRUE(pressClipboardHotkey());
    QLabel* said = nullptr;
    ASSERT_TRUE(settleUntil([&] { return (said = shownLabelHolding(moving)) != nullptr; }))
        << "the hot key shows nothing during the move";
    EXPECT_TRUE(assembler.isClosedForStorageMove());
    // A move is no fault: said in the footer's secondary colour, not the error red.
    EXPECT_EQ(said->palette().color(QPalette::WindowText),
              UiColors::secondaryLabel(said->parentWidget()->palette()));
    EXPECT_NE(said->palette().color(QPalette::WindowText), UiColors::systemRed(said->palette()));
    QWidget* panel = said->window();
    DesktopSession::processEventsFor(300ms);
    save(*panel, "panel");

    // Put away as people do, then the move ends.
    ASSERT_TRUE(testing::userinput::holdKey("Escape"));
    ASSERT_TRUE(settleUntil([&] { return !panel->isVisible(); }));
    migrator.waitForCopies();
    ASSERT_TRUE(settleUntil([&] { return services.buildAsked; }));
    services.endMove();
    ASSERT_TRUE(settleUntil([&] { return outcome.has_value(); }));
    EXPECT_EQ(*outcome, StorageMoveOutcome::switched);
    EXPECT_FALSE(assembler.isClosedForStorageMove());
    EXPECT_EQ(dataDirectory_.storageDirectoryURL(), chosen / DataDirectoryManager::dataSubdirectoryName);
    EXPECT_EQ(historyRows(chosen / DataDirectoryManager::dataSubdirectoryName), 1);

    // The same key now lists the moved history, and nothing says the storage is moving.
    ASSERT_TRUE(pressClipboardHotkey());
    ASSERT_TRUE(settleUntil([&] { return panel->isVisible(); }));
    // The preview shows the first entry once the list is back.
    EXPECT_TRUE(settleUntil([&] {
        for (const QPlainTextEdit* preview : panel->findChildren<QPlainTextEdit*>()) {
            if (preview->isVisible() && preview->toPlainText().contains(QStringLiteral("Grüße 世界")))
                return true;
        }
        return false;
    })) << "the moved history is not listed";
    EXPECT_EQ(shownLabelHolding(moving), nullptr);
    ASSERT_TRUE(testing::userinput::holdKey("Escape"));
    ASSERT_TRUE(settleUntil([&] { return !panel->isVisible(); }));
}

INSTANTIATE_TEST_SUITE_P(Appearances, StorageMovingHotkeyDesktopTest,
                         ::testing::Combine(::testing::Bool(), ::testing::Bool()), [](const auto& info) {
                             return std::string(std::get<0>(info.param) ? "Dark" : "Light") +
                                    (std::get<1>(info.param) ? "Chinese" : "English");
                         });

}  // namespace
}  // namespace quorvane
