/*
 * Tests the shortcuts settings page model against in-memory fakes. Each test builds a model
 * through makeModel and drives it with setters and requests. It then checks what reached the user
 * defaults, the recording hotkey manager, the alert presenter and the three callbacks the fixture
 * records. A question to the user stays pending in FakeAlertPresenter until the test calls answer,
 * so a test reads the alert, answers it and only then checks storage. Notifications and delayed
 * work run only when the test turns the ManualRunLoop with runUntilIdle or advance, which is how
 * the tests tell effects taken at once from those taken on a later turn.
 */
#include <gtest/gtest.h>

#include <thread>

#include "l10n/StandardAppLanguage.h"
#include "panel/model/ClipboardHotkeySetting.h"
#include "panel/model/ClipboardPanelCoordinator.h"
#include "platform/NotificationCenter.h"
#include "platform/memory/FakeAlertPresenter.h"
#include "platform/memory/FakeClock.h"
#include "platform/memory/InMemoryLaunchAtLoginManager.h"
#include "platform/memory/InMemoryTrayHost.h"
#include "platform/memory/InMemoryUserDefaults.h"
#include "platform/memory/ManualRunLoop.h"
#include "preferences/SettingsAccessors.h"
#include "settings/model/SettingsTestDoubles.h"
#include "settings/model/ShortcutsSettingsViewModel.h"
#include "support/LogCapture.h"

namespace quorvane {
namespace {

using Policy = ClipboardHistoryAutoCleanupPolicy;

// A shortcut other than the default. Saving it is a visible change, and the default combo is then
// what gets unregistered.
const KeyCombo kAltSpace{49, hotkeyModifierOption};

class ShortcutsSettingsViewModelTest : public ::testing::Test {
protected:
    // Builds a model over the fixture's fakes and points its three callbacks at counters. Each
    // test can then check how often, and with what, the model reported a saved hotkey, a recording
    // change or a saved cleanup policy.
    std::unique_ptr<ShortcutsSettingsViewModel> makeModel() {
        auto model = std::make_unique<ShortcutsSettingsViewModel>(ShortcutsSettingsViewModel::Dependencies{
            defaults_, notifications_, hotkeys_, launchAtLogin_, alerts_, trayHost_, loop_});
        model->onClipboardHotkeySaved = [this] { ++hotkeySavedCalls_; };
        model->onClipboardHotkeyRecordingChanged = [this](bool recording) {
            recordingCalls_.push_back(recording);
        };
        model->onClipboardAutoCleanupPolicySaved = [this](ClipboardContentType type) {
            cleanups_.push_back(type);
        };
        return model;
    }
    // Reads the shortcut back straight from the defaults, bypassing the model. Returns nullopt
    // when nothing is stored under the key.
    std::optional<KeyCombo> storedHotkey() const {
        const auto data = defaults_.dataValue(ClipboardHotkeySetting::key);
        if (!data) return std::nullopt;
        return KeyCombo::decode(*data);
    }
    // Whether the explicit deletion flag is set; an absent flag counts as not deleted.
    bool deletionMarked() const {
        return defaults_.boolValue(ClipboardHotkeySetting::clearedKey).value_or(false);
    }

    FakeClock clock_;
    // Members are built in declaration order, and the loop and center each take the one declared
    // before them. The clock must come first, then the loop, then the notification center.
    ManualRunLoop loop_{clock_};
    NotificationCenter notifications_{loop_};
    InMemoryUserDefaults defaults_;
    // An app language over the fixture's defaults, alive for the whole test. The language test
    // reads the code the model stores back from these same defaults.
    StandardAppLanguage language_{defaults_};
    testing::RecordingHotkeyManager hotkeys_;
    InMemoryLaunchAtLoginManager launchAtLogin_;
    FakeAlertPresenter alerts_;
    // Constructed as available. By default the tray icon can be shown, and deleting the shortcut
    // asks nothing.
    InMemoryTrayHost trayHost_{true};
    int hotkeySavedCalls_ = 0;
    std::vector<bool> recordingCalls_;
    std::vector<ClipboardContentType> cleanups_;
    // Captures log output for the whole test so error lines can be matched with contains.
    testing::LogCapture log_;
};

TEST_F(ShortcutsSettingsViewModelTest, CaptureSwitchesAndSizeAreStoredClamped) {
    auto model = makeModel();
    // Capture is on by default, and each switch writes its own key at once.
    EXPECT_TRUE(model->textCaptureEnabled());
    model->setTextCaptureEnabled(false);
    model->setImageCaptureEnabled(false);
    EXPECT_EQ(defaults_.boolValue(SettingsKey::textCaptureEnabled), false);
    EXPECT_EQ(defaults_.boolValue(SettingsKey::imageCaptureEnabled), false);

    // The limit defaults to 10 MB. Committed text is trimmed of surrounding whitespace, may carry
    // a sign, and is clamped to 1...500. Values beyond the integer range still land on a bound
    // instead of falling back.
    EXPECT_EQ(model->maxItemSizeInMB(), 10);
    // Each pair is the typed text and the value both returned and stored. For example "900"
    // becomes 500, "-5" becomes 1 and "\t250\n" becomes 250.
    const std::vector<std::pair<std::string, std::int64_t>> typed = {{"0", 1},
                                                                     {"-5", 1},
                                                                     {"900", 500},
                                                                     {" 42 ", 42},
                                                                     {"+7", 7},
                                                                     {"\t250\n", 250},
                                                                     {"99999999999999999999999", 500},
                                                                     {"-99999999999999999999999", 1}};
    for (const auto& [text, expected] : typed) {
        EXPECT_EQ(model->commitMaxItemSizeText(text, 10), expected) << text;
        EXPECT_EQ(defaults_.integerValue(SettingsKey::maxItemSizeInMB), expected) << text;
    }
    // Not a whole number: the value the field showed before is applied, clamped.
    for (const std::string text : {"", "  ", "12.5", "abc", "4e2", "+", "1 2"}) {
        // 33 lies inside the range, so the fallback comes back unchanged.
        EXPECT_EQ(model->commitMaxItemSizeText(text, 33), 33) << text;
    }
    // The fallback is clamped too: 700 is above the 500 maximum, so 500 is returned.
    EXPECT_EQ(model->commitMaxItemSizeText("x", 700), 500);
    // applyMaxItemSize takes a number directly and clamps it the same way; the getter then reads
    // the stored 1.
    EXPECT_EQ(model->applyMaxItemSize(-3), 1);
    EXPECT_EQ(model->maxItemSizeInMB(), 1);
}

TEST_F(ShortcutsSettingsViewModelTest, LongerRetentionIsStoredAtOnceShorterAsksFirst) {
    auto model = makeModel();
    // With nothing stored, the text policy reads as never, the longest retention, so any period
    // shortens it.
    EXPECT_EQ(model->autoCleanupPolicy(ClipboardContentType::text), Policy::never);

    // From forever to seven days shortens: asked, and Cancel keeps forever.
    model->requestAutoCleanupPolicyChange(ClipboardContentType::text, Policy::sevenDays);
    // A shortening request shows exactly one warning and stores nothing until the warning is
    // answered.
    ASSERT_EQ(alerts_.presented.size(), 1u);
    const Alert& alert = alerts_.presented.back();
    EXPECT_EQ(alert.style, AlertStyle::warning);
    EXPECT_EQ(alert.messageText, "Shorten Text History Retention?");
    EXPECT_EQ(alert.informativeText,
              "Changing text history retention from Forever to 7 Days will immediately remove existing text "
              "history older than 7 Days.\n\nContinue?");
    EXPECT_EQ(alert.buttonTitles, (std::vector<std::string>{"Cancel", "Apply Retention"}));
    // Cancel leaves the key absent and fires no cleanup callback.
    alerts_.answer("Cancel");
    EXPECT_FALSE(defaults_.contains(SettingsKey::textAutoCleanupPolicy));
    EXPECT_TRUE(cleanups_.empty());

    // Image history also starts at never, so thirty days shortens it too. Apply Retention stores
    // the raw case name and reports the image type once.
    model->requestAutoCleanupPolicyChange(ClipboardContentType::image, Policy::thirtyDays);
    alerts_.answer("Apply Retention");
    EXPECT_EQ(defaults_.stringValue(SettingsKey::imageAutoCleanupPolicy), "thirtyDays");
    EXPECT_EQ(cleanups_, std::vector<ClipboardContentType>{ClipboardContentType::image});
    EXPECT_EQ(alerts_.presented.back().messageText, "Shorten Image History Retention?");

    // Thirty to ninety days lengthens, ninety to thirty shortens.
    model->requestAutoCleanupPolicyChange(ClipboardContentType::image, Policy::ninetyDays);
    // The alert count stays at two because lengthening is stored at once, without a question.
    EXPECT_EQ(alerts_.presented.size(), 2u);
    EXPECT_EQ(defaults_.stringValue(SettingsKey::imageAutoCleanupPolicy), "ninetyDays");
    model->requestAutoCleanupPolicyChange(ClipboardContentType::image, Policy::thirtyDays);
    EXPECT_EQ(alerts_.presented.size(), 3u);
    alerts_.answer(std::nullopt);  // dismissed
    // A dismissal with no button behaves like Cancel, so ninety days stays stored.
    EXPECT_EQ(defaults_.stringValue(SettingsKey::imageAutoCleanupPolicy), "ninetyDays");

    // Forever from one day is never asked; the same period or an unreadable choice stores nothing.
    setClipboardMonitorTextAutoCleanupPolicy(defaults_, Policy::oneDay);
    // One day is written behind the model's back. Going from there to never lengthens, so it is
    // stored without an alert.
    model->requestAutoCleanupPolicyChange(ClipboardContentType::text, Policy::never);
    EXPECT_EQ(defaults_.stringValue(SettingsKey::textAutoCleanupPolicy), "never");
    // Emptied so the next two requests can be shown to report nothing.
    cleanups_.clear();
    // Asking for the policy already stored does nothing.
    model->requestAutoCleanupPolicyChange(ClipboardContentType::text, Policy::never);
    // nullopt stands for a choice that could not be read and is ignored.
    model->requestAutoCleanupPolicyChange(ClipboardContentType::text, std::nullopt);
    EXPECT_TRUE(cleanups_.empty());
    // Still three alerts: none of the last three requests asked anything.
    EXPECT_EQ(alerts_.presented.size(), 3u);
}

TEST_F(ShortcutsSettingsViewModelTest, AnAnswerAfterTheModelIsGoneDoesNothing) {
    auto model = makeModel();
    model->requestAutoCleanupPolicyChange(ClipboardContentType::text, Policy::oneDay);
    // The alert outlives the model. Its answer handler must find the model gone and store nothing.
    model.reset();
    alerts_.answer("Apply Retention");
    EXPECT_FALSE(defaults_.contains(SettingsKey::textAutoCleanupPolicy));
}

TEST_F(ShortcutsSettingsViewModelTest, SavingAndDeletingTheShortcutLastsAndReachesTheShell) {
    // Storing the default first means reset starts disabled, since the current shortcut already
    // equals it.
    ClipboardHotkeySetting::store(defaults_, KeyCombo::defaultClipboardHistory());
    auto model = makeModel();
    EXPECT_EQ(model->clipboardHistoryHotkey(), KeyCombo::defaultClipboardHistory());
    EXPECT_TRUE(model->isDeleteButtonVisible());
    EXPECT_FALSE(model->isResetButtonEnabled());

    // Saving replaces the stored combo, unregisters the previous one and fires
    // onClipboardHotkeySaved once.
    model->saveClipboardHistoryHotkey(kAltSpace);
    EXPECT_EQ(storedHotkey(), kAltSpace);
    EXPECT_EQ(hotkeys_.unregistered, std::vector<KeyCombo>{KeyCombo::defaultClipboardHistory()});
    EXPECT_TRUE(model->isResetButtonEnabled());
    EXPECT_EQ(hotkeySavedCalls_, 1);

    // The tray icon is shown, so deleting needs no question; the deletion is marked so no default returns.
    model->deleteShortcutRequested();
    EXPECT_TRUE(alerts_.presented.empty());
    EXPECT_FALSE(defaults_.contains(ClipboardHotkeySetting::key));
    EXPECT_TRUE(deletionMarked());
    EXPECT_FALSE(model->isDeleteButtonVisible());
    EXPECT_TRUE(model->isResetButtonEnabled());
    // Deleting also counts as a save for the shell callback, so the count goes to two.
    EXPECT_EQ(hotkeySavedCalls_, 2);

    // Resetting stores the default and lifts the deletion flag, which disables reset again.
    model->resetClipboardHotkeyToDefault();
    EXPECT_EQ(storedHotkey(), KeyCombo::defaultClipboardHistory());
    EXPECT_FALSE(deletionMarked());
    EXPECT_FALSE(model->isResetButtonEnabled());
}

// The storage move stores its folder on its worker: the page takes that change on the main queue, never on
// the thread that made it.
TEST_F(ShortcutsSettingsViewModelTest, AChangeMadeOnAnotherThreadIsTakenOnTheMainQueue) {
    auto model = makeModel();
    int changes = 0;
    auto subscription = model->observeChanges([&changes] { ++changes; });
    // The store runs on a separate thread that is joined before the checks, so the write has
    // finished.
    std::thread([this] { ClipboardHotkeySetting::store(defaults_, kAltSpace); }).join();
    EXPECT_NE(model->clipboardHistoryHotkey(), kAltSpace) << "the page was changed on the storing thread";
    // Turning the main loop delivers the change. Only then does the model show the new combo, and
    // observers are called once.
    loop_.runUntilIdle();
    EXPECT_EQ(model->clipboardHistoryHotkey(), kAltSpace);
    EXPECT_EQ(changes, 1);
}

TEST_F(ShortcutsSettingsViewModelTest, UnreadableStoredShortcutIsRemovedAndChangesElsewhereShow) {
    auto model = makeModel();
    int changes = 0;
    auto subscription = model->observeChanges([&changes] { ++changes; });
    // Bytes that do not decode as a key combo are written under the hotkey key. By the time set
    // returns they are gone, an error is logged and the model shows no shortcut.
    defaults_.set(ClipboardHotkeySetting::key, DefaultsValue(Data{'{', 'x'}));
    EXPECT_FALSE(defaults_.contains(ClipboardHotkeySetting::key));
    EXPECT_TRUE(log_.contains("ERROR", "Failed to load clipboard hotkey"));
    EXPECT_EQ(model->clipboardHistoryHotkey(), std::nullopt);

    // Another window stores a shortcut: shown, and observers hear of it on the next turn only.
    ClipboardHotkeySetting::store(defaults_, kAltSpace);
    // The shown value updates at once, but observers hear of it only when the loop turns.
    EXPECT_EQ(model->clipboardHistoryHotkey(), kAltSpace);
    EXPECT_EQ(changes, 0);
    loop_.runUntilIdle();
    EXPECT_EQ(changes, 1);
}

TEST_F(ShortcutsSettingsViewModelTest, DeletingWithTheIconHiddenOffersToShowItAgain) {
    ClipboardHotkeySetting::store(defaults_, kAltSpace);
    // With the icon hidden, deleting the only shortcut would leave no entry point, so the model
    // asks first.
    setMenuBarShowIcon(defaults_, false);
    auto model = makeModel();

    model->deleteShortcutRequested();
    ASSERT_EQ(alerts_.presented.size(), 1u);
    EXPECT_EQ(alerts_.presented[0].messageText, "Keep an Entry Point Available");
    EXPECT_EQ(alerts_.presented[0].buttonTitles,
              (std::vector<std::string>{"Cancel", "Show Tray Icon and Remove Shortcut"}));
    // Cancel keeps both the shortcut and the hidden icon.
    alerts_.answer("Cancel");
    EXPECT_EQ(storedHotkey(), kAltSpace);
    EXPECT_FALSE(menuBarShowIcon(defaults_));

    model->deleteShortcutRequested();
    // Confirming shows the icon, deletes the shortcut and sets the deletion flag.
    alerts_.answer("Show Tray Icon and Remove Shortcut");
    EXPECT_TRUE(menuBarShowIcon(defaults_));
    EXPECT_EQ(storedHotkey(), std::nullopt);
    EXPECT_TRUE(deletionMarked());
}

TEST_F(ShortcutsSettingsViewModelTest, HidingTheIconNeedsAShortcut) {
    // The starting state has no shortcut and the icon marked as hidden by the system.
    ClipboardHotkeySetting::clear(defaults_);
    defaults_.set(SettingsKey::menuBarStatusItemHiddenBySystem, DefaultsValue(true));
    auto model = makeModel();

    // Hiding the icon while there is no shortcut asks whether to restore the default.
    model->setMenuBarShowIconRequested(false);
    ASSERT_EQ(alerts_.presented.size(), 1u);
    EXPECT_EQ(alerts_.presented[0].messageText, "A Shortcut Is Required");
    EXPECT_NE(
        alerts_.presented[0].informativeText.find("Restore the default shortcut Super+Shift+V and continue?"),
        std::string::npos);
    // Cancel leaves the icon shown and no shortcut stored.
    alerts_.answer("Cancel");
    EXPECT_TRUE(menuBarShowIcon(defaults_));
    EXPECT_FALSE(defaults_.contains(ClipboardHotkeySetting::key));

    model->setMenuBarShowIconRequested(false);
    // Confirming restores the default, clears the deletion flag, hides the icon and clears the
    // hidden-by-system mark.
    alerts_.answer("Restore Shortcut and Hide");
    EXPECT_EQ(storedHotkey(), KeyCombo::defaultClipboardHistory());
    EXPECT_FALSE(deletionMarked());
    EXPECT_EQ(defaults_.boolValue(SettingsKey::menuBarShowIcon), false);
    EXPECT_EQ(defaults_.boolValue(SettingsKey::menuBarStatusItemHiddenBySystem), false);

    // With a shortcut, showing and hiding ask nothing.
    model->setMenuBarShowIconRequested(true);
    model->setMenuBarShowIconRequested(false);
    // Still two alerts: once a shortcut exists, neither change asks.
    EXPECT_EQ(alerts_.presented.size(), 2u);
    EXPECT_FALSE(menuBarShowIcon(defaults_));
}

TEST_F(ShortcutsSettingsViewModelTest, HiddenBySystemHintFollowsTheTrayHostAndLeavesLate) {
    // The host starts unavailable. The hint appears only when the model is told to look.
    trayHost_.setAvailable(false);
    auto model = makeModel();
    model->updateMenuBarSystemVisibilityHint();
    EXPECT_TRUE(model->isMenuBarHintVisible());

    // The tray comes back: the hint stays for a moment, then goes.
    trayHost_.setAvailable(true);
    model->updateMenuBarSystemVisibilityHint();
    EXPECT_TRUE(model->isMenuBarHintVisible());
    // The hint still shows at 0.5 seconds and is gone by 0.7, so the hide delay lies between those
    // values.
    loop_.advance(0.5);
    EXPECT_TRUE(model->isMenuBarHintVisible());
    loop_.advance(0.2);
    EXPECT_FALSE(model->isMenuBarHintVisible());

    // The desktop reports the icon hidden; the user hides the icon: the mark is cleared, the hint goes at
    // once.
    defaults_.set(SettingsKey::menuBarStatusItemHiddenBySystem, DefaultsValue(true));
    // The mark written to the defaults reaches the model on the next turn and shows the hint.
    loop_.runUntilIdle();
    EXPECT_TRUE(model->isMenuBarHintVisible());
    // A shortcut is stored first, so hiding the icon needs no question.
    ClipboardHotkeySetting::store(defaults_, kAltSpace);
    model->setMenuBarShowIconRequested(false);
    // Hiding clears the mark and the hint at once, without waiting for the delay.
    EXPECT_FALSE(model->isMenuBarHintVisible());
    EXPECT_EQ(defaults_.boolValue(SettingsKey::menuBarStatusItemHiddenBySystem), false);
}

// A tray host that reports its coming and going: an open page follows it with nobody asking it to look.
TEST_F(ShortcutsSettingsViewModelTest, AnOpenPageFollowsAReportedTrayHost) {
    // With changes reported, the model follows the host itself and needs no
    // updateMenuBarSystemVisibilityHint call.
    trayHost_.setReportsAvailabilityChanges(true);
    auto model = makeModel();
    int changes = 0;
    const Subscription watched = model->observeChanges([&] { ++changes; });
    loop_.runUntilIdle();
    EXPECT_FALSE(model->isMenuBarHintVisible());

    trayHost_.setAvailable(false);
    loop_.runUntilIdle();
    EXPECT_TRUE(model->isMenuBarHintVisible());
    // At least one notification is checked, not an exact count.
    EXPECT_GE(changes, 1);

    trayHost_.setAvailable(true);
    // Just past the published delay, the hint is gone.
    loop_.advance(ShortcutsSettingsViewModel::menuBarHintHideDelaySeconds + 0.1);
    EXPECT_FALSE(model->isMenuBarHintVisible());
}

TEST_F(ShortcutsSettingsViewModelTest, LaunchAtLoginFollowsTheStatusAndReportsFailures) {
    auto model = makeModel();
    // The three flags of each state, compared as a whole. The first is checked. requiresApproval
    // alone sets the third, and unknown alone clears the second.
    const std::vector<std::pair<LaunchAtLoginStatus, ShortcutsSettingsViewModel::LaunchAtLoginState>> cases =
        {{LaunchAtLoginStatus::enabled, {true, true, false}},
         {LaunchAtLoginStatus::notRegistered, {false, true, false}},
         {LaunchAtLoginStatus::requiresApproval, {false, true, true}},
         {LaunchAtLoginStatus::notFound, {false, true, false}},
         {LaunchAtLoginStatus::unknown, {false, false, false}}};
    for (const auto& [status, state] : cases) {
        launchAtLogin_.setStatus(status);
        model->refreshLaunchAtLoginState();
        EXPECT_EQ(model->launchAtLoginState(), state) << static_cast<int>(status);
    }

    launchAtLogin_.setStatus(LaunchAtLoginStatus::notRegistered);
    // The request succeeds, and the toggle reads checked afterwards.
    model->setLaunchAtLogin(true);
    EXPECT_TRUE(model->launchAtLoginState().checked);

    // Makes the fake fail with this error. The model logs it, keeps the toggle as it was and shows
    // a one-button alert.
    launchAtLogin_.failure = std::make_exception_ptr(std::runtime_error("autostart folder is read-only"));
    model->setLaunchAtLogin(false);
    EXPECT_TRUE(log_.contains("ERROR", "Failed to update launch at login: autostart folder is read-only"));
    EXPECT_TRUE(model->launchAtLoginState().checked);
    ASSERT_EQ(alerts_.presented.size(), 1u);
    EXPECT_EQ(alerts_.presented[0].messageText, "Could Not Update Startup Setting");
    EXPECT_EQ(alerts_.presented[0].buttonTitles, std::vector<std::string>{"OK"});
}

TEST_F(ShortcutsSettingsViewModelTest, ARecordingCutShortByTheModelsEndStillResumesTheHotkey) {
    auto model = makeModel();
    model->recordingChanged(true);
    // A repeated true is not passed on, so the callback hears each change once.
    model->recordingChanged(true);
    EXPECT_EQ(recordingCalls_, std::vector<bool>{true});
    // Destroying the model while recording reports false, so the hotkey is resumed.
    model.reset();
    EXPECT_EQ(recordingCalls_, (std::vector<bool>{true, false}));
}

TEST_F(ShortcutsSettingsViewModelTest, LanguageIsStoredAndAnnouncedOnlyWhenItChanges) {
    auto model = makeModel();
    int announcements = 0;
    // Counts language-change notifications posted through the shared center.
    auto observation =
        notifications_.addObserver(AppLanguage::didChangeNotification, [&] { ++announcements; });
    // English is already in force, so nothing is announced even after the loop turns.
    model->setLanguage(AppLanguage::english);
    loop_.runUntilIdle();
    EXPECT_EQ(announcements, 0);
    // The code is stored at once, but the announcement comes only on the next turn.
    model->setLanguage(AppLanguage::simplifiedChinese);
    EXPECT_EQ(defaults_.stringValue(AppLanguage::defaultsKey), "zh-Hans");
    EXPECT_EQ(announcements, 0);
    loop_.runUntilIdle();
    EXPECT_EQ(announcements, 1);
    // Titles follow the new language right away.
    EXPECT_EQ(ShortcutsSettingsViewModel::title(Policy::sevenDays), "7 天");
}

}  // namespace
}  // namespace quorvane
