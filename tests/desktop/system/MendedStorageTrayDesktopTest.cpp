// The tray menu right after the storage folder was mended, as a person opens it: the program's icon in a real
// tray (trayer), a right-click with the real pointer. The menu the first click opens stays open, whole, and
// no longer names the refused folder once the history is back.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <filesystem>

#include "app/AppAssembler.h"
#include "app/AppWindows.h"
#include "app/model/AppCoordinator.h"
#include "app/widgets/TrayIcon.h"
#include "desktop/support/DesktopSession.h"
#include "desktop/support/TrayerTray.h"
#include "desktop/support/UserInput.h"
#include "l10n/L10n.h"
#include "support/ProgramFixture.h"

namespace quorvane {
namespace {

using namespace std::chrono_literals;
using testing::DesktopSession;

class MendedStorageTrayDesktopTest : public ::testing::Test, protected testing::ProgramFixture {
protected:
    MendedStorageTrayDesktopTest() : ProgramFixture("shared") {
        std::filesystem::create_directories(storage());
        ::chmod(storage().c_str(), 0777);
    }

    // Both loops: Qt's (the tray, the menu, the pointer) and the program's main queue.
    bool runUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout = 10s) {
        return DesktopSession::processEventsUntil(
            [&] {
                loop_->runUntilIdle();
                return condition();
            },
            timeout);
    }
    // As a person does, with Escape; the tray takes clicks again once the menu's grab is gone.
    void closeMenu(QMenu* menu) {
        ASSERT_TRUE(testing::userinput::holdKey("Escape"));
        ASSERT_TRUE(runUntil([&] { return !menu->isVisible(); }));
        runFor(300ms);
    }
    void runFor(std::chrono::milliseconds duration) {
        const auto end = std::chrono::steady_clock::now() + duration;
        runUntil([&] { return std::chrono::steady_clock::now() >= end; }, duration + 5s);
    }
};

TEST_F(MendedStorageTrayDesktopTest, TheFirstRightClickAfterAMendShowsTheWholeMenu) {
    DESKTOP_SESSION_OR_SKIP();
    testing::TrayerTray tray;
    ASSERT_TRUE(tray.start());
    AppAssembler assembler(platform(AppEnvironment{}, &registrar_));
    ASSERT_TRUE(assembler.storageFolderState().refusal().has_value());
    AppWindows windows(assembler, windowsPlatform());
    const auto coordinator = makeCoordinator(assembler, windows);
    coordinator->startMenuBar();
    coordinator->startClipboardPanelCoordinator();
    TrayIcon icon(*coordinator->menuBarManager());
    ASSERT_TRUE(runUntil([&] { return icon.trayIcon()->isVisible(); }));
    const std::string refusedLine =
        L10n::text(L10nKey::storageRefusedMenuTitle, dataDirectory_.displayPath(storage()));
    QMenu* menu = icon.menu();
    int opened = 0;
    QObject::connect(menu, &QMenu::aboutToShow, [&] { ++opened; });
    // The user has opened the menu before, over the refused folder (clicked again until the tray has
    // embedded the icon).
    for (int attempt = 0; attempt < 5 && opened == 0; ++attempt) {
        ASSERT_TRUE(testing::userinput::click(icon.trayIcon()->geometry().center(), 3));
        runUntil([&] { return opened > 0; }, 3s);
    }
    ASSERT_GT(opened, 0) << "the icon takes no clicks";
    ASSERT_TRUE(runUntil([&] { return menu->isVisible(); }));
    EXPECT_EQ(menu->actions().front()->text().toStdString(), refusedLine);
    closeMenu(menu);

    // The user takes the others' access away, then right-clicks the icon once.
    ::chmod(storage().c_str(), 0700);
    opened = 0;
    ASSERT_TRUE(testing::userinput::click(icon.trayIcon()->geometry().center(), 3));
    ASSERT_TRUE(runUntil([&] { return opened > 0; })) << "the right-click did not reach the icon";
    ASSERT_TRUE(runUntil([&] { return menu->isVisible(); })) << "the first right-click showed no menu";
    // The history reopens meanwhile; the menu stays open all along, with every command in it.
    bool stayedOpen = true;
    ASSERT_TRUE(runUntil([&] {
        stayedOpen = stayedOpen && menu->isVisible();
        return !stayedOpen ||
               assembler.storageFolderState().condition() == StorageFolderState::Condition::open;
    }));
    runFor(500ms);
    EXPECT_TRUE(stayedOpen && menu->isVisible()) << "the menu closed as the history reopened";
    QStringList titles;
    for (const QAction* action : menu->actions()) titles << action->text();
    EXPECT_TRUE(titles.contains(QString::fromStdString(L10n::text(L10nKey::menuBarClipboardHistory))))
        << titles.join(" | ").toStdString();
    closeMenu(menu);

    // Opened again, the folder's line is gone.
    ASSERT_TRUE(testing::userinput::click(icon.trayIcon()->geometry().center(), 3));
    ASSERT_TRUE(runUntil([&] { return menu->isVisible(); }));
    titles.clear();
    for (const QAction* action : menu->actions()) titles << action->text();
    EXPECT_FALSE(titles.contains(QString::fromStdString(refusedLine))) << titles.join(" | ").toStdString();
    menu->hide();
}

}  // namespace
}  // namespace quorvane
