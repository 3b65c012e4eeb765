/*
 * Tests build a MenuBarManager over in-memory settings, a fake updater, a manual run loop driven
 * by a fake clock, a notification center and an in-memory tray host, then check the presentation
 * it publishes. The fixture's make links the manager's pause provider and toggle action to a local
 * flag, refreshes, and drains the loop, so each test starts from a settled menu. Changes reach the
 * manager through settings writes, posted notifications, updater states or direct calls. Tests
 * drain or advance the loop before reading, because most refreshes are queued on it. Helpers
 * flatten the items into titles or find the first item with a given action.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "app/model/FakeAppUpdater.h"
#include "app/model/MenuBarManager.h"
#include "history/ClipboardHistoryRepository.h"
#include "hotkeys/model/KeyCombo.h"
#include "panel/model/ClipboardHotkeySetting.h"
#include "platform/memory/FakeClock.h"
#include "platform/memory/InMemoryTrayHost.h"
#include "platform/memory/InMemoryUserDefaults.h"
#include "platform/memory/ManualRunLoop.h"
#include "preferences/SettingsAccessors.h"
#include "settings/model/StorageSettingsViewModel.h"
#include "system/StorageFolderState.h"

namespace quorvane {
namespace {

// Members are built in declaration order, so the clock comes before the loop that reads it and the
// loop before the notification center that posts through it.
struct MenuBarFixture : ::testing::Test {
    FakeClock clock;
    ManualRunLoop loop{clock};
    NotificationCenter notifications{loop};
    InMemoryUserDefaults defaults;
    InMemoryTrayHost trayHost;
    FakeAppUpdater updater;
    // The pause state the manager reads through its provider and flips through its toggle action;
    // false means recording runs.
    bool paused = false;

    std::unique_ptr<MenuBarManager> make() {
        auto manager = std::make_unique<MenuBarManager>(defaults, updater, loop, notifications, trayHost);
        manager->isMonitoringTemporarilyPausedProvider = [this] { return paused; };
        manager->onToggleTemporaryMonitoringAction = [this] { paused = !paused; };
        // The refresh is followed by runUntilIdle so anything it queued, such as a tray check, has
        // run before a test reads the presentation.
        manager->refresh(true);
        loop.runUntilIdle();
        return manager;
    }

    // Separators become "-" so one vector of strings can spell out a whole menu layout, as the
    // first test's expected list does.
    static std::vector<std::string> titles(const MenuBarManager& manager) {
        std::vector<std::string> result;
        for (const MenuBarItem& item : manager.presentation().items) {
            result.push_back(item.kind == MenuBarItem::Kind::separator ? "-" : item.title);
        }
        return result;
    }

    // Returns the first item whose action matches, or nullptr when the menu has none, as for the
    // update item before the updater reports anything.
    static const MenuBarItem* find(const MenuBarManager& manager, MenuBarAction action) {
        const auto& items = manager.presentation().items;
        const auto found = std::find_if(items.begin(), items.end(),
                                        [action](const MenuBarItem& item) { return item.action == action; });
        return found == items.end() ? nullptr : &*found;
    }
};

// Three states are walked in turn: active (untinted, full list), paused through the menu's own
// action, and both captures off, which outranks the pause.
TEST_F(MenuBarFixture, CaptureStatesDecideHeaderItemsTintAndToolTip) {
    auto manager = make();
    EXPECT_EQ(manager->presentation().captureState, MenuBarCaptureState::active);
    EXPECT_FALSE(manager->presentation().tinted);
    EXPECT_EQ(manager->presentation().iconSymbolName, "document.on.document.fill");
    EXPECT_EQ(titles(*manager),
              (std::vector<std::string>{"Clipboard History", "Show Onboarding", "Pause Clipboard Recording",
                                        "Classification...", "Settings...", "-", "Send Feedback",
                                        "About Quorvane", "-", "Quit"}));
    // The Settings item carries the comma as its key equivalent.
    EXPECT_EQ(find(*manager, MenuBarAction::openSettings)->keyEquivalent, ",");

    // Pausing through the menu refreshes at once.
    manager->perform(MenuBarAction::toggleTemporaryMonitoring);
    // No loop drain comes between perform and these checks, so the state, tint, icon and tooltip
    // must already have changed.
    EXPECT_TRUE(paused);
    EXPECT_EQ(manager->presentation().captureState, MenuBarCaptureState::paused);
    EXPECT_TRUE(manager->presentation().tinted);
    EXPECT_EQ(manager->presentation().iconSymbolName, "pause.circle.fill");
    EXPECT_EQ(manager->presentation().toolTip,
              "Copied items are not saved to Quorvane while recording is paused.");
    const auto pausedTitles = titles(*manager);
    EXPECT_EQ(pausedTitles[0], "Clipboard recording paused");
    // The header line is a status line, not a command, so it is disabled.
    EXPECT_FALSE(manager->presentation().items[0].enabled);
    EXPECT_EQ(pausedTitles[1], "Resume Clipboard Recording");
    // The resume item takes the pause item's place rather than showing beside it.
    EXPECT_EQ(std::count(pausedTitles.begin(), pausedTitles.end(), "Pause Clipboard Recording"), 0);

    // Both captures off wins over the pause.
    defaults.set("ClipboardMonitorTextCaptureEnabled", false);
    defaults.set("ClipboardMonitorImageCaptureEnabled", false);
    loop.runUntilIdle();
    EXPECT_EQ(manager->presentation().captureState, MenuBarCaptureState::off);
    EXPECT_EQ(titles(*manager)[0], "Clipboard recording off");
    // In the off state the second line leads to General Settings instead of a pause or resume
    // toggle.
    EXPECT_EQ(titles(*manager)[1], "Open General Settings...");
    EXPECT_EQ(find(*manager, MenuBarAction::openGeneralSettings)->symbolName, "gear");
    EXPECT_EQ(manager->presentation().toolTip,
              "Clipboard recording is off. Enable text or image capture in Settings.");
}

// A damage notification puts a disabled notice and a separator above the usual items; a storage
// directory change clears it.
TEST_F(MenuBarFixture, ADamagedHistoryIsTheMenusFirstLineUntilTheStorageFolderChanges) {
    auto manager = make();
    notifications.post(ClipboardHistoryRepository::historyDamagedNotification);
    loop.runUntilIdle();
    const auto damaged = titles(*manager);
    // Guards the indexing below, since the menu must hold the notice, the separator and the first
    // usual item.
    ASSERT_GE(damaged.size(), 3u);
    EXPECT_EQ(damaged[0], "History file damaged: copies are not saved");
    EXPECT_EQ(manager->presentation().items[0].accessibilityText,
              "Clipboard history file is damaged; new copies are not saved. See the log to recover it.");
    EXPECT_FALSE(manager->presentation().items[0].enabled);
    EXPECT_EQ(damaged[1], "-");
    EXPECT_EQ(damaged[2], "Clipboard History");

    // A move to another folder opens another history.
    notifications.post(StorageSettingsViewModel::storageDirectoryDidChangeNotification);
    loop.runUntilIdle();
    EXPECT_EQ(titles(*manager)[0], "Clipboard History");
}

// A notice from storageNoticeProvider outranks the damaged-history notice, which then does not
// appear at all. Once the provider returns nothing, the damage notice comes back, so the damage
// was still recorded while hidden.
TEST_F(MenuBarFixture, ARefusedStorageFolderIsTheMenusFirstLineEvenOverADamagedHistory) {
    auto manager = make();
    std::optional<MenuBarStorageNotice> refusal =
        MenuBarStorageNotice{"Copies are not saved: /srv/shared is not yours alone", "Other users can write"};
    // The lambda captures refusal by reference, so resetting it later changes what the provider
    // returns.
    manager->storageNoticeProvider = [&] { return refusal; };
    notifications.post(ClipboardHistoryRepository::historyDamagedNotification);
    loop.runUntilIdle();
    // Nothing announces a change in the provider's answer, so the test asks for a rebuild with
    // menuNeedsUpdate.
    manager->menuNeedsUpdate();
    const auto refused = titles(*manager);
    ASSERT_GE(refused.size(), 3u);
    EXPECT_EQ(refused[0], "Copies are not saved: /srv/shared is not yours alone");
    EXPECT_EQ(manager->presentation().items[0].accessibilityText, "Other users can write");
    EXPECT_FALSE(manager->presentation().items[0].enabled);
    EXPECT_EQ(refused[1], "-");
    EXPECT_EQ(std::count(refused.begin(), refused.end(), "History file damaged: copies are not saved"), 0);

    // Once the history opens, the menu says what still holds.
    refusal.reset();
    manager->menuNeedsUpdate();
    EXPECT_EQ(titles(*manager)[0], "History file damaged: copies are not saved");
}

// The update item is absent until the updater reports a state. It is disabled for the first
// reported state and enabled, retitled and tinting the icon once an update with a version is
// available.
TEST_F(MenuBarFixture, UpdateItemFollowsTheUpdaterAndTintsTheIcon) {
    auto manager = make();
    EXPECT_EQ(find(*manager, MenuBarAction::checkForUpdates), nullptr);

    updater.setState({true, false, AppUpdateAvailability::idle()});
    loop.runUntilIdle();
    const MenuBarItem* disabled = find(*manager, MenuBarAction::checkForUpdates);
    ASSERT_NE(disabled, nullptr);
    EXPECT_EQ(disabled->title, "Check for Updates...");
    EXPECT_FALSE(disabled->enabled);

    // The version string "2.1" from the availability flows into both the item title and the
    // tooltip.
    updater.setState({true, true, AppUpdateAvailability::updateAvailable("2.1")});
    loop.runUntilIdle();
    const MenuBarItem* available = find(*manager, MenuBarAction::checkForUpdates);
    ASSERT_NE(available, nullptr);
    EXPECT_EQ(available->title, "Update to 2.1...");
    EXPECT_EQ(available->symbolName, "arrow.down.circle.fill");
    EXPECT_TRUE(available->enabled);
    EXPECT_TRUE(manager->presentation().tinted);
    EXPECT_EQ(manager->presentation().toolTip,
              "Quorvane 2.1 is ready. Open the menu and choose Update to 2.1.");
}

// While the menu is open, refreshes and notifications leave its items as they are; the state they
// describe shows after menuDidClose. Observers hear of a rebuilt menu, and hear nothing when no
// watched value changed.
TEST_F(MenuBarFixture, ChangesWhileTheMenuIsOpenWaitUntilItCloses) {
    auto manager = make();
    int notified = 0;
    // The subscription is held for the whole test; observers are counted rather than pinned to an
    // exact number.
    const Subscription subscription = manager->observeChanges([&] { ++notified; });
    manager->menuNeedsUpdate();
    manager->menuWillOpen();
    paused = true;
    manager->refresh(false);
    loop.runUntilIdle();
    // The refresh ran while the menu was open, so paused does not show yet.
    EXPECT_EQ(titles(*manager)[0], "Clipboard History");  // the open menu is left alone
    manager->menuDidClose();
    loop.runUntilIdle();
    EXPECT_EQ(titles(*manager)[0], "Clipboard recording paused");
    EXPECT_GE(notified, 1);

    // The storage folder's state changes as an open menu asked (a mended folder reopened): the open menu is
    // left alone too, and the next one says what holds then.
    std::optional<MenuBarStorageNotice> refusal = MenuBarStorageNotice{"Copies are not saved", "Other users"};
    manager->storageNoticeProvider = [&] { return refusal; };
    manager->menuNeedsUpdate();
    manager->menuWillOpen();
    loop.runUntilIdle();
    ASSERT_EQ(titles(*manager)[0], "Copies are not saved");
    refusal.reset();
    // Each notification is posted and drained while the menu is open; the title stays put after
    // every one.
    for (const char* change : {StorageFolderState::didChangeNotification,
                               StorageSettingsViewModel::storageDirectoryDidChangeNotification,
                               ClipboardHistoryRepository::historyDamagedNotification}) {
        notifications.post(change);
        loop.runUntilIdle();
        EXPECT_EQ(titles(*manager)[0], "Copies are not saved") << change;
    }
    manager->menuDidClose();
    loop.runUntilIdle();
    // After closing, the refusal is gone but the damage notification posted during the open menu
    // now shows.
    EXPECT_EQ(titles(*manager)[0], "History file damaged: copies are not saved");

    // A settings change that leaves the watched values equal tells nobody.
    notified = 0;
    // A key the manager does not watch; writing it must not reach observers.
    defaults.set("SomethingElse", true);
    loop.runUntilIdle();
    EXPECT_EQ(notified, 0);
}

// When the tray host reports its own availability changes, no polling timer is set: sixty seconds
// pass with no check and nothing pending, and availability changes arrive through the loop.
TEST_F(MenuBarFixture, ATrayHostThatReportsItsComingIsNotLookedForOnATimer) {
    trayHost.setReportsAvailabilityChanges(true);
    trayHost.setAvailable(false);
    auto manager = make();
    EXPECT_TRUE(manager->presentation().hiddenBySystem);
    const int checksBefore = trayHost.checkCount;
    loop.advance(60.0);
    EXPECT_EQ(trayHost.checkCount, checksBefore);
    EXPECT_EQ(loop.pendingCount(), 0u);

    trayHost.setAvailable(true);
    loop.runUntilIdle();
    EXPECT_FALSE(manager->presentation().hiddenBySystem);
    // Becoming available writes the hidden-by-system flag back as false in settings.
    EXPECT_EQ(defaults.boolValue(SettingsKey::menuBarStatusItemHiddenBySystem), false);
    trayHost.setAvailable(false);
    loop.runUntilIdle();
    EXPECT_TRUE(manager->presentation().hiddenBySystem);
}

// Without a tray host the item is marked hidden by system and the host is checked every five
// seconds until one appears; activation checks at once, and switching the icon off clears the flag
// and cancels the timer.
TEST_F(MenuBarFixture, NoTrayHostMarksTheItemHiddenBySystemAndLooksAgainEveryFiveSeconds) {
    trayHost.setAvailable(false);
    auto manager = make();
    EXPECT_TRUE(manager->presentation().hiddenBySystem);
    EXPECT_EQ(defaults.boolValue(SettingsKey::menuBarStatusItemHiddenBySystem), true);
    // value_or(true) treats an unset key as shown, so this holds whether the key was never written
    // or was written true.
    EXPECT_EQ(defaults.boolValue("MenuBarShowIcon").value_or(true), true);  // the user's choice stays

    const int checksBefore = trayHost.checkCount;
    // Five seconds is one polling period, so at least one more check must have run.
    loop.advance(5.0);
    EXPECT_GT(trayHost.checkCount, checksBefore);
    EXPECT_TRUE(manager->presentation().hiddenBySystem);

    trayHost.setAvailable(true);
    loop.advance(5.0);
    EXPECT_FALSE(manager->presentation().hiddenBySystem);
    EXPECT_EQ(defaults.boolValue(SettingsKey::menuBarStatusItemHiddenBySystem), false);
    const int checksAfter = trayHost.checkCount;
    // Twenty seconds would cover four periods; an unchanged count shows polling stopped once the
    // host appeared.
    loop.advance(20.0);
    EXPECT_EQ(trayHost.checkCount, checksAfter);  // no more polling once a host is there

    // An activation looks again at once.
    trayHost.setAvailable(false);
    // No loop drain follows, so the activation check runs synchronously.
    manager->applicationDidBecomeActive();
    EXPECT_TRUE(manager->presentation().hiddenBySystem);

    // Switching the icon off clears the flag and stops looking.
    defaults.set("MenuBarShowIcon", false);
    loop.runUntilIdle();
    EXPECT_FALSE(manager->presentation().showsIcon);
    EXPECT_EQ(defaults.boolValue(SettingsKey::menuBarStatusItemHiddenBySystem), false);
    // Nothing pending means the polling timer was cancelled along with the flag.
    EXPECT_EQ(loop.pendingCount(), 0u);
}

// hasClipboardHistoryHotkey is false for a missing key, for text that is not JSON, and for JSON
// stored as a string; only JSON stored as Data counts.
TEST_F(MenuBarFixture, HotkeyCountsOnlyWhenItDecodes) {
    EXPECT_FALSE(MenuBarManager::hasClipboardHistoryHotkey(defaults));
    defaults.set(ClipboardHotkeySetting::key, std::string("not json"));
    EXPECT_FALSE(MenuBarManager::hasClipboardHistoryHotkey(defaults));
    // The shortcut is stored as data: the same JSON as text is unreadable to every reader alike.
    const std::string json = R"({"keyCode":9,"modifierFlags":1179648})";
    defaults.set(ClipboardHotkeySetting::key, json);
    EXPECT_FALSE(MenuBarManager::hasClipboardHistoryHotkey(defaults));
    defaults.set(ClipboardHotkeySetting::key, Data(json.begin(), json.end()));
    EXPECT_TRUE(MenuBarManager::hasClipboardHistoryHotkey(defaults));
}

}  // namespace
}  // namespace quorvane
