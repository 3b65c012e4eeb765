// The tray host as the desktop has it: a real tray (trayer) that starts, ends and starts again. The tray
// model writes "MenuBarStatusItemHiddenBySystem" each time, and an open General page follows without being
// opened again.

#include <gtest/gtest.h>

#include "app/model/MenuBarManager.h"
#include "app/model/NoopAppUpdater.h"
#include "desktop/support/DesktopSession.h"
#include "desktop/support/TrayerTray.h"
#include "l10n/StandardAppLanguage.h"
#include "platform/NotificationCenter.h"
#include "platform/linux/qt/QtMainQueue.h"
#include "platform/linux/qt/QtTrayHost.h"
#include "platform/memory/FakeAlertPresenter.h"
#include "platform/memory/InMemoryLaunchAtLoginManager.h"
#include "platform/memory/InMemoryUserDefaults.h"
#include "preferences/SettingsAccessors.h"
#include "settings/model/SettingsTestDoubles.h"
#include "settings/model/ShortcutsSettingsViewModel.h"

namespace quorvane {
namespace {

using namespace std::chrono_literals;
using testing::DesktopSession;

TEST(QtTrayHostDesktopTest, TheFlagAndAnOpenPageFollowATrayThatEndsAndComesBack) {
    DESKTOP_SESSION_OR_SKIP();
    testing::TrayerTray tray;
    ASSERT_TRUE(tray.start());
    QtMainQueue queue;
    NotificationCenter notifications(queue);
    InMemoryUserDefaults defaults;
    StandardAppLanguage language(defaults);
    NoopAppUpdater updater;
    QtTrayHost host;
    ASSERT_TRUE(host.reportsAvailabilityChanges());
    MenuBarManager manager(defaults, updater, queue, notifications, host);
    testing::RecordingHotkeyManager hotkeys;
    InMemoryLaunchAtLoginManager launchAtLogin;
    FakeAlertPresenter alerts;
    // The settings window watches the tray through a host of its own, as the program's does.
    QtTrayHost pageHost;
    ShortcutsSettingsViewModel page(
        {defaults, notifications, hotkeys, launchAtLogin, alerts, pageHost, queue});
    page.updateMenuBarSystemVisibilityHint();
    const auto flag = [&] { return menuBarStatusItemHiddenBySystem(defaults); };
    DesktopSession::processEventsFor(200ms);
    EXPECT_FALSE(flag());
    EXPECT_FALSE(page.isMenuBarHintVisible());

    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(tray.stop());
        EXPECT_TRUE(DesktopSession::processEventsUntil(flag, 10s)) << "the tray's end was not written";
        EXPECT_TRUE(manager.presentation().hiddenBySystem);
        EXPECT_TRUE(DesktopSession::processEventsUntil([&] { return page.isMenuBarHintVisible(); }, 10s));

        ASSERT_TRUE(tray.start());
        EXPECT_TRUE(DesktopSession::processEventsUntil([&] { return !flag(); }, 10s))
            << "the tray's return was not written";
        EXPECT_FALSE(manager.presentation().hiddenBySystem);
        EXPECT_TRUE(DesktopSession::processEventsUntil([&] { return !page.isMenuBarHintVisible(); }, 10s));
    }
}

}  // namespace
}  // namespace quorvane
