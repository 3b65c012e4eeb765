/*
 * Implements the general settings page model. Each setter writes UserDefaults at once and calls
 * changed(), which folds every change in one main-queue turn into a single posted notification.
 * Settings changed elsewhere come in through the defaults observer, hop to the main queue if
 * needed, and set reloadPending_, so the posted notification first re-reads the launch-at-login
 * status and the tray hint. Alerts answer through callbacks that hold lifetime_ weakly, and
 * cross-thread posts hold alive_ weakly, so neither acts on a destroyed model. The shortcut and
 * tray icon paths keep at least one entry point by asking before removing the last.
 */
#include "settings/model/ShortcutsSettingsViewModel.h"

#include <algorithm>
#include <charconv>
#include <limits>

#include "base/Logger.h"
#include "base/WhitespaceTrimming.h"
#include "hotkeys/model/ClipboardHotkeyStatus.h"
#include "hotkeys/model/HotkeyManagerProtocol.h"
#include "l10n/L10n.h"
#include "panel/model/ClipboardHotkeySetting.h"
#include "platform/AlertPresenter.h"
#include "platform/NotificationCenter.h"
#include "platform/TrayHost.h"
#include "platform/UserDefaults.h"
#include "preferences/SettingsAccessors.h"

namespace quorvane {

namespace {

constexpr const char* kLogCategory = "ShortcutsSettings";
// Index 1 is the second button, which each alert here builds after "Cancel" at index 0.
constexpr std::size_t kConfirmButton = 1;  // every confirmation offers "Cancel" first

std::string contentTypeName(ClipboardContentType contentType) {
    return L10n::text(contentType == ClipboardContentType::image ? L10nKey::contentTypeImage
                                                                 : L10nKey::contentTypeText);
}

// Only ASCII letters change: "Image" becomes "image", and other bytes stay as they are.
std::string asciiLowercased(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    return text;
}

}  // namespace

ShortcutsSettingsViewModel::ShortcutsSettingsViewModel(Dependencies dependencies)
    : dependencies_(dependencies) {
    loadClipboardHistoryHotkey();
    // A shortcut or icon changed elsewhere (onboarding, the shell) shows on an open page.
    // One made on another thread (the storage move stores its folder on its worker) is taken on the main
    // queue, where the page lives.
    defaultsChanges_ = dependencies_.userDefaults.observeChanges(
        [this, alive = std::weak_ptr<int>(alive_), &queue = dependencies_.mainQueue](const std::string& key) {
            // A change reported off the main thread is posted again; the weak alive_ token turns
            // it into nothing if the model was destroyed before the post runs.
            if (!queue.isMainThread()) {
                return queue.post([this, alive, key] {
                    if (!alive.expired()) settingChanged(key);
                });
            }
            settingChanged(key);
        });
    // An open page says at once that the desktop has no tray, or has one again.
    trayHostChanges_ = dependencies_.trayHost.observeAvailability([this] {
        // Tray availability changes the hint, so the reload runs before observers hear of it.
        reloadPending_ = true;
        changed();
    });
}

ShortcutsSettingsViewModel::~ShortcutsSettingsViewModel() {
    // alive_ is reset first, so posts from other threads that are still queued do nothing.
    alive_.reset();
    // An unfinished recording is reported as ended to the shell.
    if (isRecording_) recordingChanged(false);
}

void ShortcutsSettingsViewModel::settingChanged(const std::string& key) {
    if (key == ClipboardHotkeySetting::key) loadClipboardHistoryHotkey();
    reloadPending_ = true;
    changed();
}

void ShortcutsSettingsViewModel::changed() {
    // While a post is pending, further changes join it: three setters in one turn give one
    // notification.
    if (notification_.isArmed()) return;
    notification_ = dependencies_.mainQueue.postAfter(0, [this] {
        // The reload runs before observers are told, so they see the fresh launch-at-login state
        // and hint in this same notification.
        if (reloadPending_) {
            reloadPending_ = false;
            refreshLaunchAtLoginState();
            updateMenuBarSystemVisibilityHint();
        }
        // Cleared before notifying, so a change an observer makes schedules a new post.
        notification_ = Timer();
        changes_.notify();
    });
}

// ---- Language ----

AppLanguage ShortcutsSettingsViewModel::language() const {
    return AppLanguage::stored(dependencies_.userDefaults);
}

void ShortcutsSettingsViewModel::setLanguage(AppLanguage language) {
    AppLanguage::set(language, dependencies_.userDefaults, dependencies_.notificationCenter);
    changed();
}

// ---- Launch at login ----

void ShortcutsSettingsViewModel::refreshLaunchAtLoginState() {
    LaunchAtLoginState state;
    // Maps to checked, enabled and approvalHintVisible in that order: requiresApproval gives off,
    // switchable, hint shown; unknown gives off and not switchable.
    switch (dependencies_.launchAtLoginManager.status()) {
        case LaunchAtLoginStatus::enabled:
            state = {true, true, false};
            break;
        case LaunchAtLoginStatus::notRegistered:
        case LaunchAtLoginStatus::notFound:
            state = {false, true, false};
            break;
        case LaunchAtLoginStatus::requiresApproval:
            state = {false, true, true};
            break;
        case LaunchAtLoginStatus::unknown:
            state = {false, false, false};
            break;
    }
    // An unchanged state adds no notification.
    if (state == launchAtLoginState_) return;
    launchAtLoginState_ = state;
    changed();
}

void ShortcutsSettingsViewModel::setLaunchAtLogin(bool enabled) {
    try {
        dependencies_.launchAtLoginManager.setEnabled(enabled);
    } catch (const std::exception& error) {
        Logger::error(std::string("Failed to update launch at login: ") + error.what(), kLogCategory);
        refreshLaunchAtLoginState();
        // The check box was flipped by the click; it must show the real state again.
        changed();
        dependencies_.alerts.present({AlertStyle::warning,
                                      L10n::text(L10nKey::generalStartupUpdateFailedTitle),
                                      L10n::text(L10nKey::generalStartupUpdateFailedMessage),
                                      {L10n::text(L10nKey::ok)}},
                                     [](std::optional<std::size_t>) {});
        return;
    }
    // Re-read after success as well, since the manager may report a status other than the one
    // asked for, such as requiresApproval.
    refreshLaunchAtLoginState();
    changed();
}

// ---- Shortcut ----

void ShortcutsSettingsViewModel::loadClipboardHistoryHotkey() {
    // A nested call while a load is running returns at once.
    if (isLoadingHotkey_) return;
    isLoadingHotkey_ = true;
    // A value that cannot be read is removed and leaves the shown shortcut as it was.
    const auto stored = ClipboardHotkeySetting::load(dependencies_.userDefaults,
                                                     "Failed to load clipboard hotkey", kLogCategory);
    // A failed read and an unchanged value both leave the model and its observers alone.
    if (!stored.error && stored.keyCombo != clipboardHistoryHotkey_) {
        clipboardHistoryHotkey_ = stored.keyCombo;
        changed();
    }
    isLoadingHotkey_ = false;
}

void ShortcutsSettingsViewModel::saveClipboardHistoryHotkey(const KeyCombo& keyCombo) {
    // The old combination is unregistered before the new one is stored; the shell registers the
    // stored one on onClipboardHotkeySaved.
    if (clipboardHistoryHotkey_) dependencies_.hotkeyManager.unregister(*clipboardHistoryHotkey_);
    ClipboardHotkeySetting::store(dependencies_.userDefaults, keyCombo);
    clipboardHistoryHotkey_ = keyCombo;
    changed();
    if (onClipboardHotkeySaved) onClipboardHotkeySaved();
}

void ShortcutsSettingsViewModel::clearClipboardHistoryHotkey() {
    if (clipboardHistoryHotkey_) dependencies_.hotkeyManager.unregister(*clipboardHistoryHotkey_);
    ClipboardHotkeySetting::clear(dependencies_.userDefaults);
    clipboardHistoryHotkey_.reset();
    changed();
    if (onClipboardHotkeySaved) onClipboardHotkeySaved();
}

void ShortcutsSettingsViewModel::deleteShortcutRequested() {
    // Removing the shortcut directly is allowed only while the tray icon still gives a way in.
    if (menuBarShowIcon()) {
        clearClipboardHistoryHotkey();
        return;
    }
    presentKeepEntryPointAlert();
}

void ShortcutsSettingsViewModel::presentKeepEntryPointAlert() {
    Alert alert{AlertStyle::warning,
                L10n::text(L10nKey::generalKeepEntryPointTitle),
                L10n::text(L10nKey::generalKeepEntryPointMessage),
                {L10n::text(L10nKey::cancel), L10n::text(L10nKey::generalShowMenuBarAndRemoveShortcut)}};
    dependencies_.alerts.present(alert, [this, weak = std::weak_ptr<char>(lifetime_)](auto pressed) {
        // A destroyed model, "Cancel" or no answer at all each leave the shortcut in place.
        if (weak.expired() || pressed != kConfirmButton) return;
        // The icon is shown before the shortcut goes, so an entry point remains at each step.
        if (!menuBarShowIcon()) setMenuBarShowIcon(dependencies_.userDefaults, true);
        clearClipboardHistoryHotkey();
        updateMenuBarSystemVisibilityHint();
        changed();
    });
}

void ShortcutsSettingsViewModel::recordingChanged(bool recording) {
    // Repeated reports of the same state are dropped, so the shell hears each start and end once.
    if (recording == isRecording_) return;
    isRecording_ = recording;
    if (onClipboardHotkeyRecordingChanged) onClipboardHotkeyRecordingChanged(recording);
}

void ShortcutsSettingsViewModel::setClipboardHotkeyStatus(ClipboardHotkeyStatus* status) {
    hotkeyStatus_ = status;
    // The previous subscription is replaced; a null status leaves an empty one.
    hotkeyStatusChanges_ =
        status ? status->observeClipboardHotkeyStatus([this] { changed(); }) : Subscription();
    changed();
}

std::optional<std::string> ShortcutsSettingsViewModel::clipboardHotkeyFailureText() const {
    return hotkeyStatus_ ? ClipboardHotkeyStatus::failureText(*hotkeyStatus_) : std::nullopt;
}

// ---- Tray icon ----

bool ShortcutsSettingsViewModel::menuBarShowIcon() const {
    return quorvane::menuBarShowIcon(dependencies_.userDefaults);
}

void ShortcutsSettingsViewModel::setMenuBarShowIconRequested(bool show) {
    if (show) {
        setMenuBarShowIcon(dependencies_.userDefaults, true);
        updateMenuBarSystemVisibilityHint();
        changed();
        return;
    }
    // Reads the stored shortcut first, so the decision rests on the store and not on a stale
    // cached value.
    loadClipboardHistoryHotkey();
    if (clipboardHistoryHotkey_) {
        hideMenuBarIcon();
        return;
    }
    presentShortcutRequiredAlert();
    // Until the answer the check box shows what is stored.
    changed();
}

void ShortcutsSettingsViewModel::hideMenuBarIcon() {
    // Also clears the "hidden by the system" mark, which no longer applies.
    setMenuBarShowIcon(dependencies_.userDefaults, false);
    updateMenuBarSystemVisibilityHint();
    changed();
}

void ShortcutsSettingsViewModel::presentShortcutRequiredAlert() {
    Alert alert{AlertStyle::warning,
                L10n::text(L10nKey::generalShortcutRequiredTitle),
                L10n::text(L10nKey::menuBarShortcutRequiredMessage,
                           KeyCombo::defaultClipboardHistory().displayString()),
                {L10n::text(L10nKey::cancel), L10n::text(L10nKey::generalRestoreShortcutAndHide)}};
    dependencies_.alerts.present(alert, [this, weak = std::weak_ptr<char>(lifetime_)](auto pressed) {
        if (weak.expired()) return;
        // On confirm, the default shortcut is stored and read back before the icon is hidden; on
        // "Cancel" only the notification runs, so the check box shows the icon as still on.
        if (pressed == kConfirmButton) {
            saveClipboardHistoryHotkey(KeyCombo::defaultClipboardHistory());
            loadClipboardHistoryHotkey();
            hideMenuBarIcon();
        }
        changed();
    });
}

bool ShortcutsSettingsViewModel::isMenuBarHiddenBySystem() const {
    // An icon the user does not want is never reported as hidden by the system, even with no tray.
    if (!menuBarShowIcon()) return false;
    return !dependencies_.trayHost.isAvailable() ||
           menuBarStatusItemHiddenBySystem(dependencies_.userDefaults);
}

void ShortcutsSettingsViewModel::updateMenuBarSystemVisibilityHint() {
    // While hidden, the hint shows at once and any pending hide is cancelled.
    if (isMenuBarHiddenBySystem()) {
        menuBarHintHide_.cancel();
        if (!menuBarHintVisible_) {
            menuBarHintVisible_ = true;
            changed();
        }
        return;
    }
    if (!menuBarHintVisible_) {
        menuBarHintHide_.cancel();
        return;
    }
    // The icon is no longer wanted, so the hint goes at once without the delay.
    if (!menuBarShowIcon()) {
        menuBarHintHide_.cancel();
        menuBarHintVisible_ = false;
        changed();
        return;
    }
    // A pending hide is not restarted, so repeated calls do not push it back.
    if (menuBarHintHide_.isArmed()) return;
    menuBarHintHide_ = dependencies_.mainQueue.postAfter(menuBarHintHideDelaySeconds, [this] {
        menuBarHintHide_ = Timer();
        // The hide only goes ahead if the icon is still visible when the delay ends.
        if (isMenuBarHiddenBySystem()) return;
        menuBarHintVisible_ = false;
        changed();
    });
}

// ---- Capture ----

bool ShortcutsSettingsViewModel::textCaptureEnabled() const {
    return clipboardMonitorTextCaptureEnabled(dependencies_.userDefaults);
}

bool ShortcutsSettingsViewModel::imageCaptureEnabled() const {
    return clipboardMonitorImageCaptureEnabled(dependencies_.userDefaults);
}

// Returns the argument, not a value read back from the store.
bool ShortcutsSettingsViewModel::setTextCaptureEnabled(bool enabled) {
    setClipboardMonitorTextCaptureEnabled(dependencies_.userDefaults, enabled);
    return enabled;
}

bool ShortcutsSettingsViewModel::setImageCaptureEnabled(bool enabled) {
    setClipboardMonitorImageCaptureEnabled(dependencies_.userDefaults, enabled);
    return enabled;
}

// ---- Retention ----

ClipboardHistoryAutoCleanupPolicy ShortcutsSettingsViewModel::autoCleanupPolicy(
    ClipboardContentType contentType) const {
    return quorvane::autoCleanupPolicy(dependencies_.userDefaults, contentType);
}

// oneDay ranks 0 and never ranks 4; a value outside the enumeration also ranks 4.
int ShortcutsSettingsViewModel::rank(ClipboardHistoryAutoCleanupPolicy policy) {
    switch (policy) {
        case ClipboardHistoryAutoCleanupPolicy::oneDay:
            return 0;
        case ClipboardHistoryAutoCleanupPolicy::sevenDays:
            return 1;
        case ClipboardHistoryAutoCleanupPolicy::thirtyDays:
            return 2;
        case ClipboardHistoryAutoCleanupPolicy::ninetyDays:
            return 3;
        case ClipboardHistoryAutoCleanupPolicy::never:
            return 4;
    }
    return 4;
}

std::string ShortcutsSettingsViewModel::title(ClipboardHistoryAutoCleanupPolicy policy) {
    switch (policy) {
        case ClipboardHistoryAutoCleanupPolicy::never:
            return L10n::text(L10nKey::retentionForever);
        case ClipboardHistoryAutoCleanupPolicy::oneDay:
            return L10n::text(L10nKey::retentionOneDay);
        case ClipboardHistoryAutoCleanupPolicy::sevenDays:
            return L10n::text(L10nKey::retentionSevenDays);
        case ClipboardHistoryAutoCleanupPolicy::thirtyDays:
            return L10n::text(L10nKey::retentionThirtyDays);
        case ClipboardHistoryAutoCleanupPolicy::ninetyDays:
            return L10n::text(L10nKey::retentionNinetyDays);
    }
    // A value outside the enumeration gets an empty title.
    return {};
}

void ShortcutsSettingsViewModel::storeAutoCleanupPolicy(ClipboardContentType contentType,
                                                        ClipboardHistoryAutoCleanupPolicy policy) {
    if (contentType == ClipboardContentType::image) {
        setClipboardMonitorImageAutoCleanupPolicy(dependencies_.userDefaults, policy);
    } else {
        setClipboardMonitorTextAutoCleanupPolicy(dependencies_.userDefaults, policy);
    }
    // Called after storing, so the shell's clean-up reads the new period.
    if (onClipboardAutoCleanupPolicySaved) onClipboardAutoCleanupPolicySaved(contentType);
}

void ShortcutsSettingsViewModel::requestAutoCleanupPolicyChange(
    ClipboardContentType contentType, std::optional<ClipboardHistoryAutoCleanupPolicy> policy) {
    const ClipboardHistoryAutoCleanupPolicy current = autoCleanupPolicy(contentType);
    // The popup already moved to the user's choice; it shows the stored period again after this turn.
    changed();
    if (!policy || *policy == current) return;
    // Going from thirtyDays (rank 2) to never (rank 4) stores at once; going to sevenDays (rank 1)
    // asks first.
    if (rank(*policy) >= rank(current)) {
        storeAutoCleanupPolicy(contentType, *policy);
        return;
    }
    const std::string typeName = contentTypeName(contentType);
    const std::string lowerName = asciiLowercased(typeName);
    const std::string currentTitle = title(current);
    const std::string newTitle = title(*policy);
    Alert alert{AlertStyle::warning,
                L10n::text(L10nKey::retentionShortenTitle, typeName),
                L10n::text(L10nKey::retentionShortenMessage, lowerName, currentTitle, newTitle, lowerName),
                {L10n::text(L10nKey::cancel), L10n::text(L10nKey::applyRetention)}};
    dependencies_.alerts.present(
        alert, [this, weak = std::weak_ptr<char>(lifetime_), contentType, chosen = *policy](auto pressed) {
            if (weak.expired()) return;
            // Only the confirm button stores; every answer still notifies so the popup shows the
            // stored period.
            if (pressed == kConfirmButton) storeAutoCleanupPolicy(contentType, chosen);
            changed();
        });
}

// ---- Largest item ----

std::int64_t ShortcutsSettingsViewModel::maxItemSizeInMB() const {
    return clipboardMonitorMaxItemSizeInMB(dependencies_.userDefaults);
}

std::int64_t ShortcutsSettingsViewModel::applyMaxItemSize(std::int64_t value) {
    // The setter does the clamping and returns the value it stored.
    const std::int64_t clamped = setClipboardMonitorMaxItemSizeInMB(dependencies_.userDefaults, value);
    changed();
    return clamped;
}

std::int64_t ShortcutsSettingsViewModel::commitMaxItemSizeText(std::string_view text,
                                                               std::int64_t fieldValue) {
    // " +42 " gives 42; "-3" gives -3, which the clamp raises; "4.5", "" or a lone "+" fall back
    // to fieldValue.
    std::string_view digits = trimmedWhitespaceAndNewlines(text);
    bool negative = false;
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
        negative = digits.front() == '-';
        digits.remove_prefix(1);
    }
    const bool whole = !digits.empty() &&
                       std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (!whole) return applyMaxItemSize(fieldValue);
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // A whole number too long for 64 bits is still far beyond either end of the range.
    if (error == std::errc::result_out_of_range) value = std::numeric_limits<std::int64_t>::max();
    (void)end;
    return applyMaxItemSize(negative ? -value : value);
}

}  // namespace quorvane
