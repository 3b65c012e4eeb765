#include "app/AppAssembler.h"

#include <cstdlib>
#include <exception>
#include <filesystem>
#include <system_error>
#include <utility>

#include "app/NoHotkeyRegistrar.h"
#include "app/UnavailableLaunchAtLoginManager.h"
#include "app/model/NoopAppUpdater.h"
#include "base/Logger.h"
#include "base/SerialQueue.h"
#include "capture/ClipboardHistoryAutoCleanupRunner.h"
#include "capture/ClipboardImageTextRecognizer.h"
#include "capture/ClipboardMonitor.h"
#include "capture/ClipboardPayloadReader.h"
#include "capture/EmptyClipboardMonitor.h"
#include "capture/SystemClipboardCopyIntentMonitor.h"
#include "classification/LocalClipboardClassificationService.h"
#include "history/ClipboardHistoryClearRecord.h"
#include "history/ClipboardHistoryManager.h"
#include "history/ClipboardHistoryRepository.h"
#include "history/EmptyClipboardHistoryManager.h"
#include "history/EmptyClipboardHistoryRepository.h"
#include "history/HoldingClipboardHistoryRepository.h"
#include "history/store/ClipboardHistoryStore.h"
#include "history/store/HistoryStoreError.h"
#include "preferences/SettingsAccessors.h"
#include "search/ClipboardSearchService.h"
#include "search/ClipboardSearchServiceError.h"
#include "search/EmptyClipboardSearchService.h"
#include "searchindex/SQLiteClipboardSearchIndexStore.h"
#include "settings/model/StorageSettingsViewModel.h"
#include "ui/WindowManager.h"

namespace quorvane {

namespace {

constexpr const char* kLogCategory = "AppAssembler";
constexpr const char* kBundleIdentifierKey = "CFBundleIdentifier";

// The locale whose translated application names the user reads, as the C library resolves it.
std::string messagesLocale() {
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        if (const char* value = std::getenv(name); value && *value) return value;
    }
    return "C";
}

}  // namespace

// Declared in the order of the build, so destruction runs backwards: the search service drains first, the
// monitor goes before the runner and the key monitor it uses, and the index store closes last.
struct AppAssembler::BuiltServices {
    std::shared_ptr<SQLiteClipboardSearchIndexStore> indexStore;
    std::shared_ptr<ClipboardHistoryRepository> repository;
    std::unique_ptr<LocalClipboardClassificationService> classificationService;
    // Its jobs use the classifier and the repository: it ends after the monitor and before them. Shared, so
    // that its worker can be joined off the main thread once the monitor is gone (endServices()).
    std::shared_ptr<SerialQueue> captureQueue;
    std::shared_ptr<ClipboardImageTextRecognizer> imageTextRecognizer;
    std::unique_ptr<SystemClipboardCopyIntentMonitor> copyIntentMonitor;
    std::unique_ptr<ClipboardHistoryAutoCleanupRunner> autoCleanupRunner;
    std::unique_ptr<ClipboardPayloadReader> payloadReader;
    // None while capture is held during a storage move.
    std::unique_ptr<ClipboardTextRecognitionBacklog> recognitionBacklog;
    std::shared_ptr<ClipboardMonitor> monitor;
    std::unique_ptr<ClipboardHistoryManager> historyManager;
    std::shared_ptr<ClipboardSearchService> searchService;
    // Only while a storage move has closed the history: what capture saves meanwhile.
    std::shared_ptr<HoldingClipboardHistoryRepository> holdingRepository;
};

AppAssembler::AppAssembler(Platform platform)
    : platform_(std::move(platform)),
      ignoredAppsSettings_(platform_.applicationCatalog),
      appIdentityResolver_(platform_.applicationCatalog, nullptr, messagesLocale()),
      folder_(platform_.dataDirectoryManager, *this, platform_.notificationCenter, *platform_.mainQueue,
              *platform_.clock) {
    windowManager_ = std::make_unique<WindowManager>(*platform_.standardDefaults);
    HotkeyRegistrar* registrar = platform_.hotkeyRegistrar;
    if (!registrar) {
        ownHotkeyRegistrar_ = std::make_unique<NoHotkeyRegistrar>();
        registrar = ownHotkeyRegistrar_.get();
    }
    hotkeyManager_ = std::make_unique<HotkeyManager>(HotkeyManager::defaultUserDefaultsKey, *registrar,
                                                     *platform_.standardDefaults, *platform_.mainQueue);
    appUpdater_ = makeAppUpdater();
    launchAtLoginManager_ = platform_.launchAtLoginManager
                                ? platform_.launchAtLoginManager
                                : std::make_shared<UnavailableLaunchAtLoginManager>();
    putNullServices();
    followHistoryReports();
    buildClipboardServices();
}

void AppAssembler::followHistoryReports() {
    std::weak_ptr<int> alive = alive_;
    saveStateObservation_ = platform_.notificationCenter.addObserver(
        ClipboardHistoryRepository::historySaveStateDidChangeNotification, [this, alive] {
            if (alive.expired()) return;
            std::optional<StorageFolderState::SaveFailure> failure;
            if (const auto saveFailure = historySaveFailure())
                failure =
                    StorageFolderState::SaveFailure{saveFailure->isDiskFull(), saveFailure->description};
            folder_.historySaveFailureChanged(std::move(failure));
        });
    damageObservation_ = platform_.notificationCenter.addObserver(
        ClipboardHistoryRepository::historyDamagedNotification, [this, alive] {
            if (alive.expired()) return;
            const auto* repository =
                dynamic_cast<const ClipboardHistoryRepository*>(clipboardHistoryRepository_.get());
            if (repository && repository->isDamaged()) folder_.historyFoundDamaged();
        });
}

AppAssembler::~AppAssembler() {
    quiesceBuiltServices();
}

std::string AppAssembler::ownBundleIdentifier() const {
    const auto found = platform_.appEnvironment.infoDictionary.find(kBundleIdentifierKey);
    if (found == platform_.appEnvironment.infoDictionary.end()) return {};
    return found->second.stringValue().value_or("");
}

void AppAssembler::putNullServices() {
    clipboardHistoryRepository_ = std::make_shared<EmptyClipboardHistoryRepository>(platform_.mainQueue);
    clipboardMonitor_ = std::make_shared<EmptyClipboardMonitor>();
    clipboardHistoryManager_ = std::make_shared<EmptyClipboardHistoryManager>(platform_.mainQueue);
    clipboardSearchService_ = std::make_shared<EmptyClipboardSearchService>();
}

void AppAssembler::buildClipboardServices() {
    clipboardMonitor_->stopMonitoring();
    // Copies made while the services were closed go into the history that opens now, the last of them too:
    // the new monitor takes what it finds on the clipboard as seen.
    std::shared_ptr<BuiltServices> holding = std::move(holding_);
    if (holding) {
        holding->monitor->checkNow();
        holding->monitor->stopMonitoring();
        // The monitor built next goes on from here: a copy on its way now is captured, not taken as seen.
        handedOverPosition_ = holding->monitor->changePosition();
    }
    hotkeyManager_->unregisterAll();
    quiesceBuiltServices();
    ignoredAppsSettings_.applyDefaultsIfNeeded(*platform_.standardDefaults);
    putNullServices();

    built_ = build();
    handedOverPosition_.reset();
    replayHeldCaptures(holding);
    endServices(std::move(holding));
    if (!built_) {
        registerClipboardHotkeyAgain();
        if (onClipboardServicesReplaced) onClipboardServicesReplaced();
        return;
    }

    // Users share ownership of the whole build, so nothing a service refers to goes while one is in use.
    clipboardHistoryRepository_ =
        std::shared_ptr<ClipboardHistoryRepositoryProtocol>(built_, built_->repository.get());
    clipboardMonitor_ = std::shared_ptr<ClipboardMonitorProtocol>(built_, built_->monitor.get());
    clipboardHistoryManager_ =
        std::shared_ptr<ClipboardHistoryManagerProtocol>(built_, built_->historyManager.get());
    if (built_->searchService) {
        clipboardSearchService_ =
            std::shared_ptr<ClipboardSearchServiceProtocol>(built_, built_->searchService.get());
    }
    registerClipboardHotkeyAgain();
    if (onClipboardServicesReplaced) onClipboardServicesReplaced();
}

std::optional<ClipboardHistorySaveFailure> AppAssembler::historySaveFailure() const {
    const auto* repository =
        dynamic_cast<const ClipboardHistoryRepository*>(clipboardHistoryRepository_.get());
    if (!repository) return std::nullopt;
    return repository->saveFailure();
}

void AppAssembler::closeHistory() {
    clipboardMonitor_->stopMonitoring();
    quiesceBuiltServices();
    putNullServices();
    if (onClipboardServicesReplaced) onClipboardServicesReplaced();
}

void AppAssembler::reopenHistory() {
    buildClipboardServices();
    platform_.notificationCenter.post(StorageSettingsViewModel::storageDirectoryDidChangeNotification);
}

bool AppAssembler::isDamageCheckDue(const std::filesystem::path& historyFile) const {
    return ClipboardHistoryStore::isDamageCheckDue(historyFile);
}

void AppAssembler::checkForDamage(const std::filesystem::path& historyFile, const std::atomic<bool>& stop) {
    ClipboardHistoryStore::checkDamageAhead(historyFile, &stop);
}

void AppAssembler::interruptDamageChecks(const std::atomic<bool>& stop) {
    ClipboardHistoryStore::interruptDamageChecksAhead(stop);
}

std::shared_ptr<AppAssembler::BuiltServices> AppAssembler::build() {
    if (!folder_.open()) return nullptr;
    std::shared_ptr<BuiltServices> built = std::exchange(opening_, nullptr);
    DataDirectoryManager& dataDirectoryManager = platform_.dataDirectoryManager;
    built->recognitionBacklog = std::make_unique<ClipboardTextRecognitionBacklog>(
        dataDirectoryManager.storageDirectoryURL() / recognitionBacklogFileName);
    attachCapture(*built, built->repository);

    built->historyManager = std::make_unique<ClipboardHistoryManager>(built->repository, built->monitor);
    built->monitor->startMonitoring(true, std::exchange(handedOverPosition_, std::nullopt));

    if (built->indexStore) {
        ClipboardSearchIndexConfiguration configuration;
        configuration.isPinyinIndexEnabled = clipboardSearchPinyinIndexEnabled(*platform_.standardDefaults);
        built->searchService = std::make_shared<ClipboardSearchService>(
            built->repository, built->indexStore, configuration,
            std::make_shared<LocalClipboardClassificationService>(), platform_.standardDefaults,
            platform_.mainQueue, platform_.clock);
    }
    return built;
}

void AppAssembler::openHistory(const std::filesystem::path& folder) {
    auto built = std::make_shared<BuiltServices>();
    // A clear cut short: its index goes before the index opens, and the history finishes the clear behind the
    // start.
    ClipboardHistoryClearRecord::dropSearchIndexOfPending(folder,
                                                          folder / DataDirectoryManager::searchIndexFileName);

    try {
        built->indexStore = std::make_shared<SQLiteClipboardSearchIndexStore>(
            folder / DataDirectoryManager::searchIndexFileName, platform_.standardDefaults, platform_.clock,
            [this](const std::string& value, const std::vector<std::string>& known) {
                return appIdentityResolver_.resolveBundleIdentifiers(value, known);
            });
    } catch (const std::exception&) {
        Logger::error("Failed to initialize clipboard search index store, search index sync disabled",
                      kLogCategory);
    }

    try {
        built->repository = std::make_shared<ClipboardHistoryRepository>(
            platform_.dataDirectoryManager, built->indexStore, *platform_.mainQueue,
            platform_.notificationCenter, *platform_.standardDefaults, *platform_.clock);
    } catch (const HistoryStoreError& error) {
        if (error.kind() != HistoryStoreError::Kind::damaged) throw;
        // Posted, not sent: the tray and the panels listening for it are made after the first build.
        platform_.mainQueue->post([&center = platform_.notificationCenter] {
            center.post(ClipboardHistoryRepository::historyDamagedNotification);
        });
        throw DamagedHistory(error.what());
    }
    opening_ = std::move(built);
}

void AppAssembler::attachCapture(BuiltServices& built,
                                 std::shared_ptr<ClipboardHistoryRepositoryProtocol> repository) {
    built.classificationService = std::make_unique<LocalClipboardClassificationService>();
    built.captureQueue = std::make_shared<SerialQueue>("Quorvane.ClipboardMonitor.CaptureQueue");
    built.imageTextRecognizer = std::make_shared<ClipboardImageTextRecognizer>(
        platform_.textRecognitionEngine, *platform_.standardDefaults, std::nullopt,
        TextRecognitionLevel::accurate);
    built.copyIntentMonitor = std::make_unique<SystemClipboardCopyIntentMonitor>(platform_.keyEventMonitor);
    const std::shared_ptr<const Clock> clock = platform_.clock;
    built.autoCleanupRunner = std::make_unique<ClipboardHistoryAutoCleanupRunner>(
        repository, *platform_.standardDefaults, minimumCleanupInterval, [clock] { return clock->now(); });
    built.payloadReader =
        std::make_unique<ClipboardPayloadReader>(platform_.imageProbe, platform_.imageDecoder);
    built.monitor = std::make_shared<ClipboardMonitor>(
        ClipboardMonitor::Platform{platform_.pasteboard, *built.payloadReader,
                                   platform_.frontmostApplicationProvider, *platform_.mainQueue,
                                   *platform_.clock, ownBundleIdentifier()},
        ClipboardMonitor::Services{std::move(repository), built.imageTextRecognizer,
                                   *built.classificationService, *platform_.standardDefaults,
                                   *built.autoCleanupRunner, distributionChannel(),
                                   platform_.accessibilityPermissionManager, *built.copyIntentMonitor,
                                   *built.captureQueue, built.recognitionBacklog.get()},
        ClipboardMonitorCadence{0.25, 0.03, 1.2, std::nullopt});
}

void AppAssembler::startHoldingCaptures() {
    auto holding = std::make_shared<BuiltServices>();
    holding->holdingRepository = std::make_shared<HoldingClipboardHistoryRepository>(platform_.mainQueue);
    attachCapture(*holding, holding->holdingRepository);
    holding->monitor->startMonitoring(false, std::exchange(handedOverPosition_, std::nullopt));
    holding_ = std::move(holding);
}

void AppAssembler::replayHeldCaptures(const std::shared_ptr<BuiltServices>& holding) {
    if (!holding) return;
    holding->monitor->stopMonitoring();
    holding->monitor->waitForCaptures();
    const std::size_t count = holding->holdingRepository->heldCount();
    if (count == 0) return;
    if (!built_) {
        Logger::error("Failed to keep " + std::to_string(count) +
                          " copies made during the storage move: the history could not be opened",
                      kLogCategory);
        return;
    }
    holding->holdingRepository->replayInto(*built_->repository);
    Logger::info("Stored " + std::to_string(count) + " copies made during the storage move", kLogCategory);
}

void AppAssembler::endServices(std::shared_ptr<BuiltServices> built) {
    if (!built) return;
    std::shared_ptr<SerialQueue> captureQueue = built->captureQueue;
    built.reset();
    // The monitor is gone (unless a user still holds the build): its queue has nothing left to run.
    folder_.endBehind(std::move(captureQueue));
}

void AppAssembler::quiesceBuiltServices(bool forEnd) {
    if (!built_) return;
    std::shared_ptr<BuiltServices> built = std::move(built_);
    built->monitor->stopMonitoring();
    built->monitor->waitForCaptures();
    // The search service first: a rebuild it still runs must not read a history that is closing.
    if (built->searchService) built->searchService->drain();
    if (!forEnd) {
        built->repository->quiesce();
    } else if (!built->repository->closeForEnd()) {
        leftRunning_ = built;
    }
    // The files are closed; another process (or this one on a moved directory) may have them now.
    folder_.letGo();
    endServices(std::move(built));
}

void AppAssembler::closeBuiltServicesBehind() {
    if (!built_) return;
    std::shared_ptr<BuiltServices> built = std::move(built_);
    built->monitor->stopMonitoring();
    // A copy still being classified is saved before the history stops taking writes, and the monitor that
    // holds the copies of the move goes on from where this one stopped.
    handedOverPosition_ = built->monitor->changePosition();
    // From here on the history takes nothing new; what it queued is waited for on the closer, so the main
    // loop goes on while a million-entry history and its index finish their work and close.
    std::function<void()> finishClosing = built->repository->beginClosing();
    // The index ends last and on the closer: closing its file folds the log back, as long as a fill's log
    // takes to write. The capture queue ends there before it: joining its worker waits for the processor.
    struct EndingBehind {
        std::shared_ptr<SQLiteClipboardSearchIndexStore> index;
        std::shared_ptr<SerialQueue> captureQueue;
    };
    auto endsBehind = std::make_shared<EndingBehind>(EndingBehind{built->indexStore, built->captureQueue});
    folder_.closeBehind(
        built,
        [search = built->searchService, finishClosing = std::move(finishClosing)] {
            // The search service first: a rebuild it still runs must not read a history that is closing.
            if (search) search->drain();
            finishClosing();
        },
        std::move(endsBehind));
}

void AppAssembler::waitForCloses() {
    folder_.waitForCloses();
}

void AppAssembler::tearDownClipboardServices(std::function<void()> closed) {
    tearDown(true);
    folder_.whenClosed(std::move(closed));
}

void AppAssembler::tearDown(bool holdCaptures) {
    // A copy made just before is stored, not taken as seen by the monitor that holds captures next.
    if (holdCaptures && built_) built_->monitor->checkNow();
    clipboardMonitor_->stopMonitoring();
    // Released only for good: during a move a press that did nothing would look like a hung program.
    if (!holdCaptures) hotkeyManager_->unregisterAll();
    if (holdCaptures) {
        closeBuiltServicesBehind();
    } else {
        quiesceBuiltServices(true);
        waitForCloses();
    }
    putNullServices();
    if (holdCaptures) folder_.closeForMove();
    // A storage move closed the history; capture goes on into memory until it opens again.
    if (holdCaptures && !holding_) startHoldingCaptures();
    handedOverPosition_.reset();
    if (!holdCaptures) holding_.reset();
    if (onClipboardServicesReplaced) onClipboardServicesReplaced();
}

void AppAssembler::shutdown() {
    folder_.closeForEnd();
    tearDown(false);
    didStartClipboardCoordinator_ = false;
}

void AppAssembler::waitForSearchIndexJobs() {
    if (!built_) return;
    built_->monitor->waitForCaptures();
    built_->repository->waitForSearchIndexJobs();
}

// ---- Shell services ----

std::unique_ptr<AppUpdateManaging> AppAssembler::makeAppUpdater() {
    return std::make_unique<NoopAppUpdater>();
}

ClipboardPanelCoordinator& AppAssembler::clipboardPanelCoordinator() {
    if (!clipboardPanelCoordinator_) {
        clipboardPanelCoordinator_ = std::make_unique<ClipboardPanelCoordinator>(
            [this]() -> ClipboardPanelControlling* {
                const auto& active = windowFactories_.activeClipboardPanelController;
                return active ? active() : nullptr;
            },
            [this] {
                const auto& all = windowFactories_.allClipboardPanelControllers;
                return all ? all() : std::vector<ClipboardPanelControlling*>();
            },
            *hotkeyManager_, *platform_.standardDefaults, *platform_.mainQueue);
    }
    return *clipboardPanelCoordinator_;
}

void AppAssembler::registerClipboardHotkeyAgain() {
    // The first build (from the constructor) registers nothing; the coordinator's start does. Every hot key
    // was released before the build, so the panel coordinator's record of its own is stale.
    if (didStartClipboardCoordinator_) clipboardPanelCoordinator().reregisterClipboardHotkey();
}

void AppAssembler::rebuildUnavailableSearchIndex(
    ClipboardSearchServiceProtocol::RebuildCompletion completion) {
    using Result = ClipboardSearchResult<ClipboardSearchRebuildResult>;
    const auto fail = [this, &completion](std::exception_ptr error) {
        platform_.mainQueue->post([completion, error] { completion(Result::failure(error)); });
    };
    // A storage move is running: its files must not be touched.
    if (folder_.isClosed()) {
        return fail(std::make_exception_ptr(
            ClipboardSearchServiceError(ClipboardSearchServiceError::Code::unavailable)));
    }
    // A working search service rebuilds its own index; its files stay where they are.
    if (built_ && built_->searchService) {
        clipboardSearchService_->rebuildIndex(std::move(completion));
        return;
    }
    // No index could be opened. Close everything first, so no open store uses the files being removed.
    clipboardMonitor_->stopMonitoring();
    quiesceBuiltServices();
    putNullServices();
    ignoredAppsSettings_.applyDefaultsIfNeeded(*platform_.standardDefaults);
    try {
        platform_.dataDirectoryManager.ensureStorageDirectoryExists();
        const std::filesystem::path index = platform_.dataDirectoryManager.searchIndexFileURL();
        for (const std::filesystem::path& file : {index, std::filesystem::path(index.string() + "-shm"),
                                                  std::filesystem::path(index.string() + "-wal")}) {
            std::error_code error;
            if (!std::filesystem::exists(file, error)) continue;
            if (!std::filesystem::remove(file, error) && error)
                throw std::filesystem::filesystem_error("Failed to remove " + file.string(), file, error);
        }
    } catch (const std::exception& error) {
        Logger::error(std::string("Failed to rebuild the search index: ") + error.what(), kLogCategory);
        // The history is untouched: bring the services back as they were.
        buildClipboardServices();
        return fail(std::current_exception());
    }
    buildClipboardServices();
    if (built_ && built_->searchService) {
        clipboardSearchService_->rebuildIndex(std::move(completion));
        return;
    }
    fail(
        std::make_exception_ptr(ClipboardSearchServiceError(ClipboardSearchServiceError::Code::unavailable)));
}

}  // namespace quorvane
