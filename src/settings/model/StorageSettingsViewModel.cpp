/*
 * Backs the storage settings page: it loads the history's counts and the data folder's size, turns
 * them into the page's text, and runs the folder change, folder reset and clear-history flows. A
 * load asks the history manager for counts, measures the folder on scanQueue_, posts the result
 * back to the main queue and stores it through finishLoad. Deferred callbacks hold a weak copy of
 * alive_ and return once the destructor has reset it, and loadGeneration_ drops the answers of
 * loads that a newer one replaced. moveSeen_ and moveEnded_ track a move so that the closed
 * services' empty counts are never shown. changed() merges all state changes of one main-queue
 * turn into a single observer notification.
 */
#include "settings/model/StorageSettingsViewModel.h"

#include <cerrno>
#include <exception>
#include <system_error>

#include "base/Logger.h"
#include "base/PrivateDirectory.h"
#include "base/ThreadRule.h"
#include "history/ClipboardHistoryClearRecord.h"
#include "history/ClipboardHistoryRepositoryProtocol.h"
#include "l10n/L10n.h"
#include "panel/model/ClipboardDragFiles.h"
#include "settings/model/StorageSettingsFormatting.h"
#include "system/StorageBackups.h"
#include "system/StorageFolderNotice.h"
#include "system/SystemCauseText.h"

namespace quorvane {
namespace {

namespace fs = std::filesystem;

constexpr const char* kLogCategory = "StorageSettings";
// The confirmation's buttons: Cancel first, so Escape and Return never clear by accident.
constexpr std::size_t kClearButton = 1;

// Used for alerts whose only button is OK, where the answer needs no handling.
void ignoreAnswer(std::optional<std::size_t>) {}

std::string loadingText() {
    return L10n::text(L10nKey::storageOverviewLoading);
}

}  // namespace

// Adapts a migrator to a DirectoryAction. The lambda keeps a reference to the migrator, so the
// migrator must outlive every action made from it.
StorageSettingsViewModel::DirectoryAction StorageSettingsViewModel::migratorChangeAction(
    DataDirectoryMigrator& migrator) {
    return [&migrator](std::function<void()> willStart, DirectoryCompletion completion) {
        migrator.changeStorageDirectory(std::move(willStart),
                                        DataDirectoryMigrator::OutcomeCompletion(std::move(completion)));
    };
}

// Same as the change action, with the same lifetime rule, but resets to the default folder.
StorageSettingsViewModel::DirectoryAction StorageSettingsViewModel::migratorResetAction(
    DataDirectoryMigrator& migrator) {
    return [&migrator](std::function<void()> willStart, DirectoryCompletion completion) {
        migrator.resetToDefaultDirectory(std::move(willStart),
                                         DataDirectoryMigrator::OutcomeCompletion(std::move(completion)));
    };
}

// Caches the folder path, subscribes to three notifications and starts the first load. Every
// handler checks the weak alive token first, so a notification that arrives after destruction does
// nothing.
StorageSettingsViewModel::StorageSettingsViewModel(Services services) : services_(std::move(services)) {
    dataDirectoryPath_ = services_.dataDirectoryManager.storageDirectoryURL().string();
    std::weak_ptr<int> alive = alive_;
    historyObservation_ = services_.notificationCenter.addObserver(clipboardHistoryDidChange, [this, alive] {
        if (alive.expired()) return;
        // Bursts of changes end in one reload, and only while the page is seen.
        liveUpdateTimer_ = services_.mainQueue.postAfter(liveUpdateDebounceSeconds, [this, alive] {
            // liveUpdates_ is set by refresh() and cleared by settingsModuleDidHide(), so a
            // debounced reload that fires while the page is hidden is skipped.
            if (!alive.expired() && liveUpdates_) loadStorageUsageSummary();
        });
    });
    moveObservation_ =
        services_.notificationCenter.addObserver(storageDirectoryDidChangeNotification, [this, alive] {
            if (!alive.expired()) storageDirectoryDidChange();
        });
    // The figures of a history that opened or closed meanwhile are stale.
    folderStateObservation_ =
        services_.notificationCenter.addObserver(StorageFolderState::didChangeNotification, [this, alive] {
            if (alive.expired()) return;
            // Notifying before the reload lets the folder notice change at once, without waiting
            // for the counts.
            changed();
            loadStorageUsageSummary();
        });
    loadStorageUsageSummary();
}

// Raising the scan's cancel flag stops an in-flight size scan. Resetting alive_ afterwards makes
// every queued callback return without touching this object.
StorageSettingsViewModel::~StorageSettingsViewModel() {
    if (scanCancelled_) scanCancelled_->store(true);
    alive_.reset();
}

Subscription StorageSettingsViewModel::observe(std::function<void()> observer) {
    return observers_.subscribe(std::move(observer));
}

// notifyPosted_ stays true until the posted notification runs. For example, three calls in one
// turn produce one notify on the next turn, and observers then read the state as it stands at that
// point.
void StorageSettingsViewModel::changed() {
    if (notifyPosted_) return;
    notifyPosted_ = true;
    services_.mainQueue.post([this, alive = std::weak_ptr<int>(alive_)] {
        if (alive.expired()) return;
        notifyPosted_ = false;
        observers_.notify();
    });
}

std::string StorageSettingsViewModel::displayPath() const {
    return services_.dataDirectoryManager.displayPath(dataDirectoryPath_);
}

bool StorageSettingsViewModel::isFlowRunning() const {
    // Also counts moves that were started elsewhere, as reported by the directory manager.
    return ownMoveRunning_ || clearRunning_ || services_.dataDirectoryManager.isStorageMoveRunning();
}

bool StorageSettingsViewModel::canResetDirectory() const {
    const auto& manager = services_.dataDirectoryManager;
    // Reset is offered when a custom folder is active or only stored, and no flow is running.
    return (manager.activeCustomDirectoryURL() || manager.hasStoredCustomDirectory()) && !isFlowRunning();
}

bool StorageSettingsViewModel::canClearHistory() const {
    // A clear left unfinished keeps the button enabled even at zero items, so it can be retried.
    // For example, itemCount 0 with clearUnfinished_ set still returns true.
    return !isLoading_ && (summary_.itemCount > 0 || clearUnfinished_) && !isFlowRunning();
}

std::string StorageSettingsViewModel::itemCountText() const {
    // Same precedence as the other figures: a move first, then a closed history, then loading,
    // then the actual figure.
    if (isMoving()) return L10n::text(L10nKey::storageMoving);
    if (isHistoryClosed()) return L10n::text(L10nKey::storageRefusedOverview);
    if (isLoading_) return loadingText();
    return StorageSettingsFormatting::countText(summary_.itemCount, AppLanguage::current());
}

std::string StorageSettingsViewModel::diskUsageText() const {
    // While a move is running, the size figure shows the bytes copied so far instead of the
    // folder's scanned size.
    if (isMoving()) {
        return L10n::text(
            L10nKey::storageMovingBytesCopied,
            StorageSettingsFormatting::byteCountText(
                static_cast<std::int64_t>(services_.dataDirectoryManager.storageMoveBytesCopiedSoFar()),
                AppLanguage::current()));
    }
    if (isLoading_) return loadingText();
    return StorageSettingsFormatting::byteCountText(summary_.directorySizeBytes, AppLanguage::current());
}

std::string StorageSettingsViewModel::contentBreakdownText() const {
    if (isMoving()) return L10n::text(L10nKey::storageMoving);
    if (isHistoryClosed()) return L10n::text(L10nKey::storageRefusedOverview);
    if (isLoading_) return loadingText();
    const AppLanguage language = AppLanguage::current();
    return L10n::text(L10nKey::storageTextImageCounts,
                      StorageSettingsFormatting::countText(summary_.textItemCount, language),
                      StorageSettingsFormatting::countText(summary_.imageItemCount, language));
}

std::string StorageSettingsViewModel::lastSavedText() const {
    if (isMoving()) return L10n::text(L10nKey::storageMoving);
    if (isHistoryClosed()) return L10n::text(L10nKey::storageRefusedOverview);
    if (isLoading_) return loadingText();
    // A summary without a last-saved date means the history has never saved an item.
    if (!summary_.lastSavedAt) return L10n::text(L10nKey::storageNoHistoryYet);
    return StorageSettingsFormatting::relativeTimeText(*summary_.lastSavedAt, services_.clock.now(),
                                                       AppLanguage::current());
}

std::string StorageSettingsViewModel::clearHistoryDescriptionText() const {
    if (isMoving()) return L10n::text(L10nKey::storageMovingDescription);
    if (isHistoryClosed()) {
        return L10n::text(services_.folderState->refusal() ? L10nKey::storageRefusedOverviewDescription
                                                           : L10nKey::storageCannotOpenOverviewDescription);
    }
    if (isLoading_) return L10n::text(L10nKey::storageUpdatingUsage);
    // A clear that the history is still finishing is checked before the pending record, so it
    // reads as in progress rather than unfinished.
    if (clearBeingFinished_ == ClipboardHistoryClearFinishing::erasing)
        return L10n::text(L10nKey::storageClearErasing);
    if (clearBeingFinished_ == ClipboardHistoryClearFinishing::waitingForReader)
        return L10n::text(L10nKey::storageClearBeingFinished);
    if (clearUnfinished_) return L10n::text(L10nKey::storageClearNotFinished);
    return L10n::text(summary_.itemCount > 0 ? L10nKey::storageClearAllDescription
                                             : L10nKey::storageNoSavedItems);
}

// Main queue only. Each call increments the generation and cancels the previous scan, so only the
// newest load's answers are applied. For example, if loads 4 and 5 overlap, load 4's answer sees 4
// != 5 and is dropped.
void StorageSettingsViewModel::loadStorageUsageSummary() {
    QUORVANE_EXPECT_ON(services_.mainQueue);
    const std::uint64_t generation = ++loadGeneration_;
    if (scanCancelled_) scanCancelled_->store(true);
    auto cancelled = std::make_shared<std::atomic<bool>>(false);
    scanCancelled_ = cancelled;
    // This notices a copy that is already running even when this page did not start it.
    if (services_.dataDirectoryManager.isStorageMoveCopying()) moveSeen_ = true;
    // During a move the services are closed or being rebuilt: their count would read as an empty history.
    const bool countsClosedServices = moveSeen_ && !moveEnded_;
    const bool countsReopenedHistory = moveSeen_ && moveEnded_;
    // Only the first load shows the loading text. Later loads keep the old figures until the new
    // ones arrive.
    const bool initial = !hasLoaded_;
    if (initial && !isLoading_) {
        isLoading_ = true;
        changed();
    }
    const auto directory = services_.dataDirectoryManager.storageDirectoryURL();
    auto manager = services_.historyManagerProvider ? services_.historyManagerProvider() : nullptr;
    std::weak_ptr<int> alive = alive_;
    // Asked with the scan's answer: whether the history finishes a clear in the background.
    std::weak_ptr<ClipboardHistoryManagerProtocol> history = manager;
    auto counted = [this, alive, generation, initial, directory, cancelled, history, countsClosedServices,
                    countsReopenedHistory](ClipboardHistoryCounts counts) {
        if (alive.expired() || generation != loadGeneration_) return;
        // The count is dropped, but the page still turns to the move it is showing.
        if (countsClosedServices) {
            changed();
            return;
        }
        // The first count of the reopened history ends the move state. Checking moveSeen_ again
        // covers an earlier load that already cleared it.
        if (countsReopenedHistory && moveSeen_) {
            moveSeen_ = false;
            moveEnded_ = false;
            changed();
        }
        // After the first load the counts show at once; the size follows when the scan is done.
        if (!initial) {
            // The counts are updated while the previous size is kept until the scan finishes.
            summary_ = StorageUsageSummary::of(counts, summary_.directorySizeBytes);
            changed();
        }
        MainQueue& mainQueue = services_.mainQueue;
        // The scan runs off the main queue. mainQueue is captured by reference, so the services
        // must outlive the scan.
        scanQueue_.async([this, alive, generation, directory, cancelled, &mainQueue, counts, history] {
            const std::int64_t size = calculateDirectorySize(directory, cancelled.get());
            const bool clearUnfinished = ClipboardHistoryClearRecord::isPending(directory);
            // A scan cancelled by a newer load or by destruction posts nothing back.
            if (cancelled->load()) return;
            mainQueue.post([this, alive, generation, size, counts, clearUnfinished, history] {
                if (alive.expired() || generation != loadGeneration_) return;
                const auto manager = history.lock();
                // clearFinishing() is only asked when a clear record is pending and the manager
                // still exists. Otherwise the result is none.
                finishLoad(StorageUsageSummary::of(counts, size), clearUnfinished,
                           clearUnfinished && manager ? manager->clearFinishing()
                                                      : ClipboardHistoryClearFinishing::none);
            });
        });
    };
    if (!manager) {
        Logger::warning("Failed to count the clipboard history: no history manager", kLogCategory);
        // Posted rather than called directly, so the empty counts arrive after this method
        // returns, just as an asynchronous answer would.
        services_.mainQueue.post([counted] { counted({}); });
        return;
    }
    manager->getHistoryCounts(std::move(counted));
}

// The only place that sets hasLoaded_ and clears isLoading_. From here on, later loads no longer
// show the loading text.
void StorageSettingsViewModel::finishLoad(StorageUsageSummary summary, bool clearUnfinished,
                                          ClipboardHistoryClearFinishing clearBeingFinished) {
    summary_ = std::move(summary);
    clearUnfinished_ = clearUnfinished;
    clearBeingFinished_ = clearBeingFinished;
    hasLoaded_ = true;
    isLoading_ = false;
    changed();
}

// Called when the page is shown: it turns live updates back on, rechecks the folder state when a
// recheck is set, and then reloads.
void StorageSettingsViewModel::refresh() {
    liveUpdates_ = true;
    if (storageFolderRecheck_) storageFolderRecheck_();
    loadStorageUsageSummary();
}

// Cancelling the timer drops a reload that has already been debounced but not yet run.
void StorageSettingsViewModel::settingsModuleDidHide() {
    liveUpdates_ = false;
    liveUpdateTimer_.cancel();
}

void StorageSettingsViewModel::selectDirectory() {
    runDirectoryFlow(MoveKind::change);
}

void StorageSettingsViewModel::resetDirectory() {
    runDirectoryFlow(MoveKind::reset);
}

void StorageSettingsViewModel::runDirectoryFlow(MoveKind kind) {
    // The same check that enables the button is repeated here, so a stale click cannot start a
    // second flow.
    if (kind == MoveKind::change ? !canChangeDirectory() : !canResetDirectory()) return;
    const DirectoryAction& action =
        kind == MoveKind::change ? services_.selectDirectoryAction : services_.resetDirectoryAction;
    // Without an action nothing starts, and ownMoveRunning_ stays false.
    if (!action) return;
    ownMoveRunning_ = true;
    changed();

    // What the flow needs once it ends belongs to the shell and outlives this page.
    auto started = std::make_shared<bool>(false);
    // willStart runs once the copy is about to begin. It marks the move as seen and starts polling
    // its progress.
    auto willStart = [this, alive = std::weak_ptr<int>(alive_), started,
                      shellWillStart = services_.onMigrationWillStart] {
        *started = true;
        if (!alive.expired()) {
            moveSeen_ = true;
            moveEnded_ = false;
        }
        if (shellWillStart) shellWillStart();
        if (!alive.expired()) followMoveProgress();
    };
    // Shell callbacks are captured by value and services by reference, so the outcome is still
    // reported after the page has gone. The referenced services must outlive the flow, and only
    // ownMoveRunning_ is guarded by alive.
    auto completion = [this, alive = std::weak_ptr<int>(alive_), kind, started,
                       shellDidFinish = services_.onMigrationDidFinish, &alerts = services_.alerts,
                       &center = services_.notificationCenter,
                       &manager = services_.dataDirectoryManager](StorageMoveOutcome outcome) {
        // The shell first: the pages reload (on the next turn) from the services as they are afterwards,
        // never from the null ones that stood in during the copy.
        if (*started && shellDidFinish) shellDidFinish();
        if (!alive.expired()) ownMoveRunning_ = false;
        // Posted for every outcome, cancelled included, so pages reload. This page does so through
        // its own observer, which also ends its move state.
        center.post(storageDirectoryDidChangeNotification);
        // A cancelled flow gets no alert.
        if (outcome == StorageMoveOutcome::cancelled) return;
        const std::string path = manager.displayPath(manager.storageDirectoryURL());
        const bool changing = kind == MoveKind::change;
        Alert alert;
        if (outcome == StorageMoveOutcome::switched) {
            const auto& refused = manager.lastStorageMoveSourceRefusal();
            // A reset that copied nothing back says where the data is now, not that it was copied.
            const L10nKey message = changing  ? L10nKey::storageLocationChangedMessage
                                    : refused ? L10nKey::storageLocationResetUncopiedMessage
                                              : L10nKey::storageLocationResetMessage;
            alert = Alert{AlertStyle::informational,
                          L10n::text(changing ? L10nKey::storageLocationChangedTitle
                                              : L10nKey::storageLocationResetTitle),
                          L10n::text(message, path),
                          {L10n::text(L10nKey::ok)}};
            // When the source folder was refused, the note naming its path is appended to the
            // message.
            if (refused) {
                alert.informativeText += "\n\n" + L10n::text(L10nKey::storageMoveSourceRefusedNote,
                                                             manager.displayPath(refused->path()));
            }
        } else {
            // The failure's code and cause are read from the manager after the move has ended.
            const std::error_code& code = manager.lastStorageMoveFailureCode();
            const std::string cause = SystemCauseText::of(code, manager.lastStorageMoveFailureCause());
            // A full disk (or a used-up quota) is no matter of permissions: the advice says to make room.
            std::string message = SystemCauseText::isNoSpace(code)
                                      ? L10n::text(L10nKey::storageMoveFreeSpaceAdvice)
                                      : L10n::text(changing ? L10nKey::storageChangeLocationFailedMessage
                                                            : L10nKey::storageResetLocationFailedMessage);
            // The system's own words say more than a guess at permissions (a full or read-only disk).
            if (!cause.empty()) message = L10n::text(L10nKey::storageMoveFailedCause, cause) + "\n" + message;
            alert = Alert{AlertStyle::warning,
                          L10n::text(changing ? L10nKey::storageChangeLocationFailedTitle
                                              : L10nKey::storageResetLocationFailedTitle),
                          message,
                          {L10n::text(L10nKey::ok)}};
        }
        alerts.present(alert, ignoreAnswer);
    };
    // The action calls willStart before copying and completion when the flow ends, possibly
    // without ever calling willStart.
    action(std::move(willStart), std::move(completion));
}

bool StorageSettingsViewModel::isMoving() const {
    // Stays true from the moment a move is seen until the first count of the reopened history
    // clears moveSeen_, even after copying has stopped.
    return services_.dataDirectoryManager.isStorageMoveCopying() || moveSeen_;
}

void StorageSettingsViewModel::followMoveProgress() {
    // Each tick notifies observers so that diskUsageText reads the bytes copied again. The chain
    // of ticks stops once isMoving() is false.
    changed();
    if (!isMoving()) return;
    // The figures of the closed services would read as an empty history; the copy's progress shows instead.
    progressTimer_ = services_.mainQueue.postAfter(moveProgressIntervalSeconds,
                                                   [this, alive = std::weak_ptr<int>(alive_)] {
                                                       if (!alive.expired()) followMoveProgress();
                                                   });
}

void StorageSettingsViewModel::storageDirectoryDidChange() {
    // The services are built again by now: the load below counts the reopened history.
    if (moveSeen_) moveEnded_ = true;
    // The path is read again because the move may have changed the folder.
    dataDirectoryPath_ = services_.dataDirectoryManager.storageDirectoryURL().string();
    changed();
    loadStorageUsageSummary();
}

void StorageSettingsViewModel::setClearRunning(bool running) {
    // Observers are notified so that the buttons gated by isFlowRunning() update.
    clearRunning_ = running;
    changed();
}

void StorageSettingsViewModel::clearHistory() {
    if (!canClearHistory()) return;
    // Marked as running before the confirmation appears, so no other flow can start while it is
    // open. It is cleared on Cancel or once the clear ends.
    setClearRunning(true);
    // Backups left by moves hold old texts too: the confirmation names them, and they go with the history.
    const fs::path folder = dataDirectoryPath_;
    // The folder is captured so that the removal later targets the same folder the confirmation
    // described.
    const StorageBackups::Summary backups = StorageBackups::summarize(folder);
    std::string message = L10n::text(L10nKey::storageClearAllConfirmMessage);
    if (backups.count > 0) {
        const AppLanguage language = AppLanguage::current();
        message += "\n\n" + L10n::text(L10nKey::storageClearAllBackupsNote,
                                       StorageSettingsFormatting::countText(backups.count, language),
                                       StorageSettingsFormatting::byteCountText(backups.bytes, language));
    }
    const Alert confirmation{AlertStyle::warning,
                             L10n::text(L10nKey::storageClearAllConfirmTitle),
                             message,
                             {L10n::text(L10nKey::cancel), L10n::text(L10nKey::storageClearHistoryButton)}};
    services_.alerts.present(
        confirmation, [this, folder, alive = std::weak_ptr<int>(alive_)](std::optional<std::size_t> pressed) {
            if (alive.expired()) return;
            // Anything other than the second button, including no answer, cancels the clear.
            if (pressed != kClearButton) return setClearRunning(false);
            std::optional<std::string> failure;
            auto manager = services_.historyManagerProvider ? services_.historyManagerProvider() : nullptr;
            if (!manager) {
                failure = "the history store is not open";
                Logger::error("Failed to clear clipboard history: " + *failure, kLogCategory);
            } else {
                try {
                    // tryClearHistory returns its failure text or nothing. An exception's message
                    // is used as the failure as well.
                    manager->runWithCaptureSuspended([&] { failure = manager->tryClearHistory(); });
                } catch (const std::exception& error) {
                    failure = error.what();
                    Logger::error(std::string("Failed to clear clipboard history: ") + error.what(),
                                  kLogCategory);
                }
            }
            // Backups are removed only after the history has cleared. A non-empty list of
            // leftovers counts as a failure.
            if (!failure && !StorageBackups::removeAll(folder).empty()) {
                failure = L10n::text(L10nKey::storageClearBackupsLeft);
            }
            // What "Open with" and drag-out wrote holds cleared texts too.
            bool temporaryFilesLeft = false;
            // Temporary files are removed even when the clear failed. temporaryFilesFolder_, when
            // set, replaces the private runtime directory.
            try {
                temporaryFilesLeft = !removeAllItemFiles(temporaryFilesFolder_ ? temporaryFilesFolder_()
                                                                               : privateRuntimeDirectory())
                                          .empty();
            } catch (const std::system_error&) {
                // No private folder to be had: nothing was ever written there.
            }
            // An earlier failure from the history or the backups takes precedence over the
            // temporary-files message.
            if (!failure && temporaryFilesLeft) failure = L10n::text(L10nKey::storageClearTemporaryFilesLeft);
            setClearRunning(false);
            // Reloading before the alert lets the figures update behind it.
            loadStorageUsageSummary();
            if (failure) {
                services_.alerts.present(Alert{AlertStyle::warning,
                                               L10n::text(L10nKey::storageClearHistoryFailedTitle),
                                               *failure,
                                               {L10n::text(L10nKey::ok)}},
                                         ignoreAnswer);
            } else {
                std::string message = L10n::text(L10nKey::storageHistoryClearedMessage, displayPath());
                // Done for the user; what another program still reads is erased once it stops.
                if (manager && manager->clearFinishing() == ClipboardHistoryClearFinishing::waitingForReader)
                    message += "\n\n" + L10n::text(L10nKey::storageHistoryClearedReaderNote);
                services_.alerts.present(Alert{AlertStyle::informational,
                                               L10n::text(L10nKey::storageHistoryClearedTitle),
                                               message,
                                               {L10n::text(L10nKey::ok)}},
                                         ignoreAnswer);
            }
        });
}

std::string StorageSettingsViewModel::storageNoticeText() const {
    // Without a folder state, or when there is no notice to show, the page gets empty text.
    if (!services_.folderState) return {};
    const auto notice = StorageFolderNotice::of(*services_.folderState, services_.dataDirectoryManager);
    return notice ? notice->pageText : std::string();
}

void StorageSettingsViewModel::showInFileManager() {
    services_.dataDirectoryManager.revealInFileManager();
}

}  // namespace quorvane
