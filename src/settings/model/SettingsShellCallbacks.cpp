/*
 * Builds the callbacks that settings pages use to reach the shell. A saved or recording shortcut
 * goes to the panel coordinator, a saved clean-up policy runs clean-up for that content type at
 * once, and a storage migration tears the clipboard services down before it starts and builds them
 * again after it ends. Everything is captured by reference except the repository getter, so the
 * coordinator, defaults and services must outlive the callbacks.
 */
#include "settings/model/SettingsShellCallbacks.h"

#include "capture/ClipboardHistoryAutoCleanupRunner.h"
#include "panel/model/ClipboardPanelCoordinator.h"
#include "platform/Clock.h"
#include "system/ClipboardServicesLifecycle.h"

namespace quorvane {

SettingsShellCallbacks SettingsShellCallbacks::make(
    ClipboardPanelCoordinator& panelCoordinator,
    std::function<std::shared_ptr<ClipboardHistoryRepositoryProtocol>()> currentRepository,
    UserDefaults& userDefaults, ClipboardServicesLifecycle& services) {
    SettingsShellCallbacks callbacks;
    callbacks.clipboardHotkeySaved = [&panelCoordinator] { panelCoordinator.reregisterClipboardHotkey(); };
    callbacks.clipboardHotkeyRecordingChanged = [&panelCoordinator](bool recording) {
        panelCoordinator.setClipboardHotkeyRecording(recording);
    };
    // The repository is fetched each time the callback runs, so clean-up uses the one current at
    // that moment.
    callbacks.autoCleanupPolicySaved = [currentRepository = std::move(currentRepository),
                                        &userDefaults](ClipboardContentType contentType) {
        // A shortened period takes effect at once, whenever the regular clean-up last ran.
        ClipboardHistoryAutoCleanupRunner runner(
            currentRepository(), userDefaults,
            ClipboardHistoryAutoCleanupRunner::defaultMinimumCleanupInterval,
            [] { return SystemClock().now(); });
        runner.runIfNeeded(contentType, true);
    };
    callbacks.storageMigrationWillStart = [&services] { services.tearDownClipboardServices(nullptr); };
    callbacks.storageMigrationDidFinish = [&services] { services.buildClipboardServices(); };
    callbacks.clipboardHotkeyStatus = &panelCoordinator;
    return callbacks;
}

}  // namespace quorvane
