#pragma once

// The one service container of the process: owns the clipboard services (storage directory, index store,
// history repository, capture, history manager, search service), builds them in a fixed order with a null
// object for every failure, tears them down for a storage move and quiesces them at termination. The storage
// folder they open (its lock, its state, its checks as the user acts, and the closing that lets go of it) is
// its StorageFolderKeeper's. Platform services come in through the constructor, so tests build it over the
// in-memory doubles.
// Main thread only.

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/model/AppUpdateManaging.h"
#include "capture/ClipboardChangePosition.h"
#include "capture/ClipboardMonitorProtocol.h"
#include "history/ClipboardHistoryManagerProtocol.h"
#include "history/ClipboardHistoryRepositoryProtocol.h"
#include "history/ClipboardHistorySaveFailure.h"
#include "hotkeys/model/HotkeyManager.h"
#include "panel/model/ClipboardPanelCoordinator.h"
#include "platform/ApplicationCatalog.h"
#include "platform/Clock.h"
#include "platform/FrontmostApplicationProvider.h"
#include "platform/HotkeyRegistrar.h"
#include "platform/ImageDecoder.h"
#include "platform/ImageProbe.h"
#include "platform/ImageTextRecognizer.h"
#include "platform/KeyEventMonitor.h"
#include "platform/LaunchAtLoginManaging.h"
#include "platform/MainQueue.h"
#include "platform/NotificationCenter.h"
#include "platform/Pasteboard.h"
#include "platform/UserDefaults.h"
#include "preferences/AppEnvironment.h"
#include "preferences/ClipboardIgnoredAppsSettings.h"
#include "preferences/DistributionChannel.h"
#include "search/ClipboardSearchServiceProtocol.h"
#include "searchindex/ClipboardAppIdentityResolver.h"
#include "system/AccessibilityPermissionManagerProtocol.h"
#include "system/ClipboardServicesLifecycle.h"
#include "system/DataDirectoryManager.h"
#include "system/StorageFolderKeeper.h"
#include "system/StorageFolderServices.h"
#include "system/StorageFolderState.h"

namespace quorvane {

class WindowManager;

class AppAssembler : public ClipboardServicesLifecycle, private StorageFolderServices {
public:
    // What the container takes from the desktop. Everything must outlive the container.
    struct Platform {
        std::shared_ptr<UserDefaults> standardDefaults;
        std::shared_ptr<MainQueue> mainQueue;
        std::shared_ptr<const Clock> clock;
        NotificationCenter& notificationCenter;
        DataDirectoryManager& dataDirectoryManager;
        // The process-wide one; the container never builds another.
        const AccessibilityPermissionManagerProtocol& accessibilityPermissionManager;
        const ApplicationCatalog& applicationCatalog;
        // Capture reads it; the panels write confirmed entries back to it.
        Pasteboard& pasteboard;
        const ImageProbe& imageProbe;
        const ImageDecoder& imageDecoder;
        const FrontmostApplicationProvider& frontmostApplicationProvider;
        ImageTextRecognizer& textRecognitionEngine;
        KeyEventMonitor& keyEventMonitor;
        AppEnvironment appEnvironment;
        // The shell's desktop services. Without a registrar no hot key is grabbed; without a launch-at-login
        // manager its status is unknown and nothing can be switched.
        HotkeyRegistrar* hotkeyRegistrar = nullptr;
        std::shared_ptr<LaunchAtLoginManaging> launchAtLoginManager = nullptr;
    };

    // The windows other parts of the application build, made lazily on first request (AppWindows fills
    // these). A slot still empty builds nothing.
    struct WindowFactories {
        // The clipboard panel presentation the hot key shows (centred or floating), and every presentation
        // that may be visible; either may give null for a presentation not built.
        std::function<ClipboardPanelControlling*()> activeClipboardPanelController;
        std::function<std::vector<ClipboardPanelControlling*>()> allClipboardPanelControllers;
        std::function<void(const std::optional<std::string>& module)> showSettings;
        std::function<void()> showOnboarding;
        std::function<void()> showClassification;
    };

    // Pictures a stop left waiting for text recognition.
    static constexpr const char* recognitionBacklogFileName = "clipboard_recognition_backlog";
    static constexpr double minimumCleanupInterval = 3600;

    // Puts the null objects in place, then builds the clipboard services.
    explicit AppAssembler(Platform platform);
    // Quiesces whatever is still built.
    ~AppAssembler() override;
    AppAssembler(const AppAssembler&) = delete;
    AppAssembler& operator=(const AppAssembler&) = delete;

    // (Re)builds the clipboard services after stopping and quiescing the earlier ones. Never throws: a
    // storage directory or history store that fails leaves the null objects, an index store that fails
    // leaves capture running without an index and the null search service.
    void buildClipboardServices() override;
    // Stops capture and puts null objects in place of the services at once; the history store finishes its
    // queued writes and index jobs and closes its files behind, and `closed` (when given) runs on the main
    // queue once they are closed: for copying the storage directory. The clipboard hot key stays: a press
    // meanwhile shows the panel saying that the storage is moving.
    void tearDownClipboardServices(std::function<void()> closed) override;
    // At termination: stops capture, drains the search service and the index queue and closes both stores.
    // A clear's emptying of a large index is not waited for (see hasIndexWorkLeftRunning()).
    void shutdown();
    // After shutdown(): the index was left in the middle of a clear that the end cut short. The history is
    // closed; the process is to end without letting go of the services (their index store would wait for
    // that work), and the next start deletes the index and finishes the clear.
    bool hasIndexWorkLeftRunning() const { return leftRunning_ != nullptr; }
    // Waits until the builds torn down are closed: for a build that opens the files next, the end, and tests.
    void waitForCloses();

    // The last build was refused because another process holds the storage directory: at start-up that
    // process is the running instance, and this one ends.
    bool storageDirectoryInUse() const { return folder_.isInUseElsewhere(); }
    // What the storage folder is to the user now (open, refused, cannot be opened, ...): the windows read it
    // and observe its notification.
    const StorageFolderState& storageFolderState() const { return folder_.state(); }
    // The services are closed while a storage move copies the folder; the clipboard hot key stays, so the
    // panel can say so.
    bool isClosedForStorageMove() const { return folder_.isClosedForMove(); }
    // True when the history file is damaged: found so at the last build (the history was then not opened)
    // or by the open history since.
    bool isHistoryDamaged() const { return folder_.state().isDamaged(); }

    // Why saves into the open history fail, while they do; nothing when they work or no history is open.
    std::optional<ClipboardHistorySaveFailure> historySaveFailure() const;
    // Checks the storage folder again as the user acts (see StorageFolderKeeper::recheck()): a mended folder
    // is opened, so the next copy is stored without a restart, and the storage page's directory-change
    // notification is posted; one others can write to now is closed. True when it rebuilt or closed the
    // services.
    bool recheckStorageFolder() { return folder_.recheck(); }

    DistributionChannel distributionChannel() const { return platform_.appEnvironment.distributionChannel(); }
    // Our own application identifier: copies made while one of our windows is active are not captured.
    std::string ownBundleIdentifier() const;

    const std::shared_ptr<ClipboardHistoryRepositoryProtocol>& clipboardHistoryRepository() const {
        return clipboardHistoryRepository_;
    }
    const std::shared_ptr<ClipboardMonitorProtocol>& clipboardMonitor() const { return clipboardMonitor_; }
    const std::shared_ptr<ClipboardHistoryManagerProtocol>& clipboardHistoryManager() const {
        return clipboardHistoryManager_;
    }
    const std::shared_ptr<ClipboardSearchServiceProtocol>& clipboardSearchService() const {
        return clipboardSearchService_;
    }
    ClipboardIgnoredAppsSettings& ignoredAppsSettings() { return ignoredAppsSettings_; }

    // Waits until the search index has taken every copy taken and change queued so far (nothing when no index
    // is built).
    void waitForSearchIndexJobs();

    // ---- Shell services ----
    // There is no update backend on this desktop: whatever the channel and its feed settings, the updater
    // offers no update command (a command that could never run is hidden, not shown disabled).
    static std::unique_ptr<AppUpdateManaging> makeAppUpdater();

    UserDefaults& standardDefaults() { return *platform_.standardDefaults; }
    MainQueue& mainQueue() { return *platform_.mainQueue; }
    const Clock& clock() const { return *platform_.clock; }
    Pasteboard& pasteboard() { return platform_.pasteboard; }
    const ApplicationCatalog& applicationCatalog() const { return platform_.applicationCatalog; }
    ImageTextRecognizer& textRecognitionEngine() { return platform_.textRecognitionEngine; }
    DataDirectoryManager& dataDirectoryManager() { return platform_.dataDirectoryManager; }
    const ClipboardAppIdentityResolver& appIdentityResolver() const { return appIdentityResolver_; }
    const AccessibilityPermissionManagerProtocol& accessibilityPermissionManager() const {
        return platform_.accessibilityPermissionManager;
    }
    WindowManager& windowManager() { return *windowManager_; }
    HotkeyManagerProtocol& hotkeyManager() { return *hotkeyManager_; }
    const AppEnvironment& appEnvironment() const { return platform_.appEnvironment; }
    AppUpdateManaging& appUpdater() { return *appUpdater_; }
    LaunchAtLoginManaging& launchAtLoginManager() { return *launchAtLoginManager_; }
    // The floating panel's caret lookup asks which program is in front.
    const FrontmostApplicationProvider& frontmostApplicationProvider() const {
        return platform_.frontmostApplicationProvider;
    }
    WindowFactories& windowFactories() { return windowFactories_; }
    // Told after every build and tear-down of the clipboard services, so holders of the old ones let go.
    std::function<void()> onClipboardServicesReplaced;
    // The one owner of the clipboard hot key, built on first use; it reaches the panels through the
    // factory slots of the moment.
    ClipboardPanelCoordinator& clipboardPanelCoordinator();
    // Set once the panel coordinator has registered the clipboard hot key; a later build registers it afresh.
    bool didStartClipboardCoordinator() const { return didStartClipboardCoordinator_; }
    void setDidStartClipboardCoordinator(bool started) { didStartClipboardCoordinator_ = started; }

    // For a search index no search service could open: rebuilds through the current search service when
    // there is a working one (no file is deleted); otherwise closes the current services, removes the index
    // files, builds the services again and rebuilds the fresh index. Answers "unavailable" while the services
    // are torn down for a move. The completion runs on the main queue.
    void rebuildUnavailableSearchIndex(ClipboardSearchServiceProtocol::RebuildCompletion completion);

private:
    struct BuiltServices;

    void putNullServices();
    // What the folder's keeper opens and closes.
    void openHistory(const std::filesystem::path& folder) override;
    void closeHistory() override;
    void reopenHistory() override;
    bool isDamageCheckDue(const std::filesystem::path& historyFile) const override;
    void checkForDamage(const std::filesystem::path& historyFile, const std::atomic<bool>& stop) override;
    void interruptDamageChecks(const std::atomic<bool>& stop) override;
    // Keeps the folder's state in step with what the open history reports.
    void followHistoryReports();
    // Makes the capture objects of `built` over `repository` (not started).
    void attachCapture(BuiltServices& built, std::shared_ptr<ClipboardHistoryRepositoryProtocol> repository);
    void tearDown(bool holdCaptures);
    void startHoldingCaptures();
    // Saves what `holding` captured into the current build's history (logged when there is none).
    void replayHeldCaptures(const std::shared_ptr<BuiltServices>& holding);
    // Stops the monitor, drains the search service, then closes the history store; the built objects go once
    // their last user lets go. At the program's end (`forEnd`) a clear's index job is not waited for: the
    // build is kept in leftRunning_ then.
    void quiesceBuiltServices(bool forEnd = false);
    // The same without waiting: the draining and closing run on the folder's closer.
    void closeBuiltServicesBehind();
    // Lets go of `built` here, on the main thread, where its monitor and history were made, and of its
    // capture queue on the folder's closer after it: joining the queue's worker would hold up the main loop.
    void endServices(std::shared_ptr<BuiltServices> built);

    std::shared_ptr<BuiltServices> build();

    Platform platform_;
    NotificationObservation saveStateObservation_;
    NotificationObservation damageObservation_;
    ClipboardIgnoredAppsSettings ignoredAppsSettings_;
    // Lets "app:" match application names from the desktop entries, not only identifiers.
    ClipboardAppIdentityResolver appIdentityResolver_;
    std::shared_ptr<ClipboardHistoryRepositoryProtocol> clipboardHistoryRepository_;
    std::shared_ptr<ClipboardMonitorProtocol> clipboardMonitor_;
    std::shared_ptr<ClipboardHistoryManagerProtocol> clipboardHistoryManager_;
    std::shared_ptr<ClipboardSearchServiceProtocol> clipboardSearchService_;
    // The objects of the current build, in the order they were made; absent after a failure or tear-down.
    std::shared_ptr<BuiltServices> built_;
    // A build the program's end left with a clear's index job running.
    std::shared_ptr<BuiltServices> leftRunning_;
    // Capture into memory while a tear-down (a storage move) keeps the history closed.
    std::shared_ptr<BuiltServices> holding_;
    // Where the monitor that a storage move stopped left off, for the one that takes over at once.
    std::optional<ClipboardChangePosition> handedOverPosition_;
    // The build openHistory() began, for build() to finish.
    std::shared_ptr<BuiltServices> opening_;

    // ---- Shell services ----
    void registerClipboardHotkeyAgain();

    std::unique_ptr<WindowManager> windowManager_;
    std::unique_ptr<HotkeyRegistrar> ownHotkeyRegistrar_;  // when the platform gives none
    std::unique_ptr<HotkeyManager> hotkeyManager_;
    std::unique_ptr<AppUpdateManaging> appUpdater_;
    std::shared_ptr<LaunchAtLoginManaging> launchAtLoginManager_;
    WindowFactories windowFactories_;
    // After the hot-key manager: it releases its hot key when it goes.
    std::unique_ptr<ClipboardPanelCoordinator> clipboardPanelCoordinator_;
    bool didStartClipboardCoordinator_ = false;
    // Tells late notifications whether this object is still there.
    std::shared_ptr<int> alive_ = std::make_shared<int>();
    // Last: the builds it still closes behind use the members above until they are done.
    StorageFolderKeeper folder_;
};

}  // namespace quorvane
