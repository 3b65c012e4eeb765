/*
 * Carries out the tray menu's requests and a second launch's by handing them to the window slots
 * and services given at construction. startMenuBar builds the tray item's manager and points each
 * menu action at a coordinator method. Each of those closures first checks a weak copy of alive_,
 * so a call that arrives after the coordinator is destroyed does nothing. The pause state is read
 * from the container's current monitor on every call and never kept. About and onboarding windows
 * come from their factory slots once and are shown again on later requests.
 */
#include "app/model/AppCoordinator.h"

#include "base/Logger.h"
#include "preferences/SettingsAccessors.h"

namespace quorvane {

namespace {
constexpr const char* kLogCategory = "AppCoordinator";
}

AppCoordinator::AppCoordinator(Services services, Windows windows)
    : services_(std::move(services)), windows_(std::move(windows)) {}

AppCoordinator::~AppCoordinator() = default;

void AppCoordinator::startMenuBar() {
    auto manager =
        std::make_unique<MenuBarManager>(services_.userDefaults, services_.appUpdater, services_.mainQueue,
                                         services_.notificationCenter, services_.trayHost);
    // alive_ is owned only by the coordinator, so this weak copy expires the moment the
    // coordinator is destroyed.
    std::weak_ptr<bool> alive = alive_;
    // Each holds the coordinator weakly: the menu may outlive it during shut-down.
    const auto bind = [this, alive](void (AppCoordinator::*request)()) {
        return [this, alive, request] {
            if (!alive.expired()) (this->*request)();
        };
    };
    manager->onClipboardHistoryAction = bind(&AppCoordinator::showClipboardPanel);
    // Once the coordinator is gone this reports "not paused", so the manager then shows capture as
    // active unless both capture kinds are off.
    manager->isMonitoringTemporarilyPausedProvider = [this, alive] {
        return !alive.expired() && isMonitoringTemporarilyPaused();
    };
    // Copied as it stands: an empty slot leaves the provider empty, and the manager then shows no
    // storage notice of its own.
    manager->storageNoticeProvider = windows_.storageNotice;
    manager->onToggleTemporaryMonitoringAction = bind(&AppCoordinator::toggleTemporaryMonitoring);
    manager->onClassificationAction = bind(&AppCoordinator::showClassification);
    // showSettings takes a page argument, so it cannot go through bind: nullopt opens settings on
    // no particular page, while the general-settings action below passes "general".
    manager->onSettingsAction = [this, alive] {
        if (!alive.expired()) showSettings(std::nullopt);
    };
    manager->onOnboardingAction = bind(&AppCoordinator::showOnboarding);
    manager->onOpenGeneralSettingsAction = [this, alive] {
        if (!alive.expired()) showSettings(std::string(generalSettingsModule));
    };
    // Feedback and quit are handed over as given, with no alive check, since they call the
    // services and not the coordinator.
    manager->onSendFeedbackAction = services_.sendFeedback;
    manager->onAboutAction = bind(&AppCoordinator::showAbout);
    manager->onCheckForUpdatesAction = bind(&AppCoordinator::checkForUpdates);
    manager->onQuitAction = services_.quit;
    // The pause provider is set only now: show the real capture state from the start.
    manager->refresh(true);
    menuBarManager_ = std::move(manager);
}

void AppCoordinator::startClipboardPanelCoordinator() {
    Logger::info("ClipboardPanelCoordinator started", "ClipboardPanelCoordinator");
    // With an empty slot only the log line is written.
    if (windows_.startClipboardPanelCoordinator) windows_.startClipboardPanelCoordinator();
}

// Only logs: the settings and classification windows are built by their slots when first asked
// for.
void AppCoordinator::startSettingsAndClassificationCoordinators() {
    Logger::info("Settings coordinator started", "SettingsCoordinator");
    Logger::info("Classification coordinator started", "ClassificationCoordinator");
}

void AppCoordinator::showClipboardPanel() {
    Logger::info("Show clipboard panel requested", kLogCategory);
    std::weak_ptr<bool> alive = alive_;
    // The toggle runs on a later turn of the main queue, not inside the menu action that asked.
    // The alive check covers a coordinator destroyed before that turn.
    services_.mainQueue.post([this, alive] {
        if (!alive.expired() && windows_.toggleClipboardPanel) windows_.toggleClipboardPanel();
    });
}

bool AppCoordinator::isMonitoringTemporarilyPaused() const {
    // An empty currentMonitor, or one that returns null, counts as not paused.
    const auto monitor = services_.currentMonitor ? services_.currentMonitor() : nullptr;
    return monitor && monitor->isTemporarilyPaused();
}

void AppCoordinator::toggleTemporaryMonitoring() {
    // With no monitor nothing changes. Otherwise each call flips the pause, so two calls in a row
    // leave capture as it was.
    const auto monitor = services_.currentMonitor ? services_.currentMonitor() : nullptr;
    if (!monitor) return;
    if (monitor->isTemporarilyPaused()) {
        monitor->resumeAfterTemporaryPause();
    } else {
        monitor->pauseTemporarily();
    }
}

void AppCoordinator::showClassification() {
    Logger::info("Show classification requested", kLogCategory);
    if (windows_.showClassification) windows_.showClassification();
}

void AppCoordinator::showSettings(const std::optional<std::string>& module) {
    Logger::info("Show settings requested", kLogCategory);
    if (windows_.showSettings) windows_.showSettings(module);
}

void AppCoordinator::showAbout() {
    Logger::info("Show about window requested", kLogCategory);
    // If the slot is empty nothing is shown, and since the controller stays null the next request
    // tries the slot again.
    if (!aboutWindowController_ && windows_.makeAboutWindow)
        aboutWindowController_ = windows_.makeAboutWindow();
    if (aboutWindowController_) aboutWindowController_->showWindow();
}

void AppCoordinator::showOnboarding() {
    Logger::info("Show onboarding requested", kLogCategory);
    if (!onboardingWindowController_ && windows_.makeOnboardingWindow) {
        onboardingWindowController_ = windows_.makeOnboardingWindow();
    }
    if (onboardingWindowController_) onboardingWindowController_->showWindow();
}

void AppCoordinator::checkForUpdates() {
    Logger::info("Check for updates requested", kLogCategory);
    services_.appUpdater.checkForUpdates();
}

void AppCoordinator::sendFeedback() {
    if (services_.sendFeedback) services_.sendFeedback();
}

void AppCoordinator::handleReopen() {
    // The onboarding flag is read from the settings on every reopen, so finishing the wizard
    // switches later reopens to the settings.
    if (hasCompletedOnboarding(services_.userDefaults)) {
        showSettings(std::string(generalSettingsModule));
    } else {
        showOnboarding();
    }
}

bool AppCoordinator::requestInitialOnboarding() {
    // The flag allows at most one automatic request per process. Opening the onboarding from the
    // menu does not set it, and completed onboarding always returns false.
    if (didRequestInitialOnboardingThisLaunch_ || hasCompletedOnboarding(services_.userDefaults))
        return false;
    didRequestInitialOnboardingThisLaunch_ = true;
    showOnboarding();
    return true;
}

}  // namespace quorvane
