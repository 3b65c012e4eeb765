/*
 * Runs the dialogs and the copy that move the storage directory to a chosen folder or back to the
 * default. A flow starts in beginFlow, which claims the manager's move flag, then goes alert,
 * folder picker, confirmation, and either switches without copying (the source is refused, or
 * there is nothing to copy) or runs runMigration. runMigration closes the services, copies on the
 * worker, stores the choice there, then switches and rebuilds. The paths that start after the flag
 * is claimed end in finish, which releases the flag and reports the outcome on the main queue.
 * Callbacks hold a weak pointer to alive_, which the destructor resets, so a callback that fires
 * after destruction reports failed without touching the migrator.
 */
#include "system/DataDirectoryMigrator.h"

#include <sqlite3.h>

#include <ctime>
#include <system_error>

#include "base/Logger.h"
#include "base/ThreadRule.h"
#include "l10n/L10n.h"
#include "sqlite/SQLiteDatabase.h"
#include "system/StorageDirectoryCopier.h"
#include "system/StoragePrivacy.h"

namespace quorvane {

namespace fs = std::filesystem;

namespace {

constexpr const char* kLogCategory = "DataDirectoryManager";
// The second button goes on; the first, Cancel, is the default.
constexpr std::size_t kProceedButton = 1;

// A dismissed alert gives nothing, which does not equal 1 and so counts as cancel.
bool proceeds(std::optional<std::size_t> pressed) {
    return pressed == kProceedButton;
}

bool sameDirectory(const fs::path& a, const fs::path& b) {
    std::error_code first;
    std::error_code second;
    // weakly_canonical follows symlinks in the part that exists, so a symlink and its target
    // compare equal; if either call fails, the paths are compared lexically.
    const fs::path resolvedA = fs::weakly_canonical(a, first);
    const fs::path resolvedB = fs::weakly_canonical(b, second);
    if (first || second) return a.lexically_normal() == b.lexically_normal();
    return resolvedA == resolvedB;
}

}  // namespace

// Holds the manager and queue references itself, so finish needs only the flow; each pending
// callback keeps the flow alive through its shared pointer.
struct DataDirectoryMigrator::Flow {
    DataDirectoryManager& manager;
    MainQueue& mainQueue;
    std::function<void()> onMigrationWillStart;
    OutcomeCompletion completion;
};

DataDirectoryMigrator::DataDirectoryMigrator(DataDirectoryManager& manager,
                                             ClipboardServicesLifecycle& services, AlertPresenter& alerts,
                                             FolderPicker& folderPicker, MainQueue& mainQueue,
                                             const Clock& clock)
    : manager_(manager),
      services_(services),
      alerts_(alerts),
      folderPicker_(folderPicker),
      mainQueue_(mainQueue),
      clock_(clock) {}

DataDirectoryMigrator::~DataDirectoryMigrator() {
    // The stop flag is set first so a worker copy still running stops; resetting alive_ then
    // expires every weak pointer held by pending callbacks.
    stopRequested_.store(true);
    alive_.reset();
}

// Posting defers the report until after the current call returns. The flag is released before the
// completion runs, so the completion can start another move.
void DataDirectoryMigrator::finish(const FlowPtr& flow, StorageMoveOutcome outcome) {
    flow->mainQueue.post([flow, outcome] {
        flow->manager.endStorageMove();
        if (flow->completion) flow->completion(outcome);
    });
}

// Only switched maps to true; cancelled and failed both give false. A null completion stays null,
// so finish skips it.
DataDirectoryMigrator::OutcomeCompletion DataDirectoryMigrator::reportingSwitched(Completion completion) {
    if (!completion) return nullptr;
    return [completion = std::move(completion)](StorageMoveOutcome outcome) {
        completion(outcome == StorageMoveOutcome::switched);
    };
}

DataDirectoryMigrator::FlowPtr DataDirectoryMigrator::beginFlow(std::function<void()> onMigrationWillStart,
                                                                OutcomeCompletion completion) {
    QUORVANE_EXPECT_ON(mainQueue_);
    // A flow that fails without a copy must not show the cause of an earlier one.
    manager_.setLastStorageMoveFailureCause({});
    manager_.setLastStorageMoveSourceRefusal(std::nullopt);
    // On refusal no flow exists and finish is never called, so the running flow's flag is left
    // alone; the caller still gets failed, posted.
    if (!manager_.beginStorageMove()) {
        // The running flow owns the flag; this one only reports.
        Logger::warning("Failed to start a storage move: another one is running", kLogCategory);
        mainQueue_.post([completion = std::move(completion)] {
            if (completion) completion(StorageMoveOutcome::failed);
        });
        return nullptr;
    }
    auto flow = std::make_shared<Flow>(
        Flow{manager_, mainQueue_, std::move(onMigrationWillStart), std::move(completion)});
    // The flow is built first because the flag is already claimed, and only finish releases it:
    // pressing OK ends as cancelled.
    if (const auto fixedDirectory = manager_.storageDirectoryOverride()) {
        Logger::warning(std::string("Failed to start a storage move: ") +
                            DataDirectoryManager::storageDirectoryOverrideEnvironmentKey +
                            " sets the directory",
                        kLogCategory);
        alerts_.present(
            Alert{AlertStyle::warning,
                  L10n::text(L10nKey::storageDirectoryFixedTitle),
                  L10n::text(L10nKey::storageDirectoryFixedMessage,
                             std::string(DataDirectoryManager::storageDirectoryOverrideEnvironmentKey),
                             manager_.storageDirectoryURL().string()),
                  {L10n::text(L10nKey::ok)}},
            [flow](std::optional<std::size_t>) { finish(flow, StorageMoveOutcome::cancelled); });
        return nullptr;
    }
    return flow;
}

void DataDirectoryMigrator::changeStorageDirectory(std::function<void()> onMigrationWillStart,
                                                   Completion completion) {
    changeStorageDirectory(std::move(onMigrationWillStart), reportingSwitched(std::move(completion)));
}

void DataDirectoryMigrator::changeStorageDirectory(std::function<void()> onMigrationWillStart,
                                                   OutcomeCompletion completion) {
    const FlowPtr flow = beginFlow(std::move(onMigrationWillStart), std::move(completion));
    if (flow) askToChangeDirectory(flow);
}

void DataDirectoryMigrator::askToChangeDirectory(const FlowPtr& flow) {
    alerts_.present(Alert{AlertStyle::warning,
                          L10n::text(L10nKey::storageChangeAlertTitle),
                          L10n::text(L10nKey::storageChangeAlertMessage),
                          {L10n::text(L10nKey::cancel), L10n::text(L10nKey::storageChooseDirectoryButton)}},
                    [this, alive = std::weak_ptr<int>(alive_), flow](std::optional<std::size_t> pressed) {
                        if (alive.expired()) return finish(flow, StorageMoveOutcome::failed);
                        if (!proceeds(pressed)) return finish(flow, StorageMoveOutcome::cancelled);
                        chooseDirectoryWithOpenPanel([this, alive, flow](std::optional<fs::path> folder) {
                            if (alive.expired()) return finish(flow, StorageMoveOutcome::failed);
                            // An empty path from the picker is treated like a closed picker.
                            if (!folder || folder->empty())
                                return finish(flow, StorageMoveOutcome::cancelled);
                            confirmChange(flow, *folder);
                        });
                    });
}

// For a chosen folder the parent of the storage directory is that folder; for the default it is
// the Quorvane base directory.
void DataDirectoryMigrator::chooseDirectoryWithOpenPanel(FolderPicker::Completion completion) {
    // The picker opens where the data lives now: the folder chosen last time holds the data folder.
    folderPicker_.chooseFolder(FolderPickerRequest{L10n::text(L10nKey::storagePickerTitle),
                                                   L10n::text(L10nKey::storagePickerMessage),
                                                   manager_.storageDirectoryURL().parent_path()},
                               std::move(completion));
}

// Returns text that is appended to a confirmation message, or empty when the target holds no
// history file, an existence error included. If the file cannot be read, count stays unset and
// only a generic note is given.
std::string DataDirectoryMigrator::existingHistoryNote(const fs::path& target) const {
    const fs::path history = target / DataDirectoryManager::databaseFileName;
    std::error_code error;
    if (!fs::exists(history, error)) return {};
    std::optional<std::int64_t> count;
    std::optional<double> newest;
    try {
        // Read-only: the folder's history is only looked at, never opened for writing here.
        SQLiteDatabase db(history, SQLITE_OPEN_READONLY);
        SQLiteStatement statement = db.prepare("SELECT count(*), max(createdAt) FROM ClipboardHistoryIndex;");
        if (statement.step()) {
            count = statement.columnInt64(0);
            // max(createdAt) is NULL on an empty table, so count 0 shows "-" as the newest date
            // and takes the plural text.
            if (!statement.columnIsNull(1)) newest = statement.columnDouble(1);
        }
    } catch (const std::exception& failure) {
        Logger::warning(
            std::string("Failed to read the history already in ") + target.string() + ": " + failure.what(),
            kLogCategory);
    }
    if (!count) return "\n\n" + L10n::text(L10nKey::storageTargetHoldsHistoryFile);
    std::string newestText = "-";
    if (newest) {
        // The seconds since 1970 are cut to whole seconds and shown in local time, for example
        // "2021-03-04 05:06".
        const auto seconds = static_cast<std::time_t>(*newest);
        std::tm local{};
        localtime_r(&seconds, &local);
        char buffer[32];
        std::strftime(buffer, sizeof buffer, "%Y-%m-%d %H:%M", &local);
        newestText = buffer;
    }
    if (*count == 1) return "\n\n" + L10n::text(L10nKey::storageTargetHoldsOneHistoryEntry, newestText);
    return "\n\n" + L10n::text(L10nKey::storageTargetHoldsHistory, *count, newestText);
}

void DataDirectoryMigrator::confirmChange(const FlowPtr& flow, const fs::path& chosen) {
    // The overlap test runs before any dialog, so a target inside or around the current storage
    // directory never reaches confirmation.
    const fs::path folder = chosen.lexically_normal();
    const fs::path target = folder / DataDirectoryManager::dataSubdirectoryName;
    if (StorageDirectoryCopier::overlaps(manager_.storageDirectoryURL(), target))
        return refuseOverlap(flow, target);
    alerts_.present(
        Alert{AlertStyle::critical,
              L10n::text(L10nKey::storageConfirmChangeTitle),
              L10n::text(L10nKey::storageConfirmChangeMessage, target.string(), existingHistoryNote(target)),
              {L10n::text(L10nKey::cancel), L10n::text(L10nKey::storageConfirmMigrationButton)}},
        [this, alive = std::weak_ptr<int>(alive_), flow, folder, target](std::optional<std::size_t> pressed) {
            if (alive.expired()) return finish(flow, StorageMoveOutcome::failed);
            if (!proceeds(pressed)) return finish(flow, StorageMoveOutcome::cancelled);
            // The source is checked only after the user has confirmed; when it is refused, or
            // creating the target fails, no copy runs.
            if (switchWithoutCopyFromRefusedSource(flow, target, folder)) return;
            runMigration(flow, target, folder);
        });
}

void DataDirectoryMigrator::refuseOverlap(const FlowPtr& flow, const fs::path& target) {
    Logger::warning("Failed to start a storage move: " + target.string() + " overlaps the storage directory",
                    kLogCategory);
    alerts_.present(Alert{AlertStyle::warning,
                          L10n::text(L10nKey::storageDirectoryOverlapTitle),
                          L10n::text(L10nKey::storageDirectoryOverlapMessage, target.string(),
                                     manager_.storageDirectoryURL().string()),
                          {L10n::text(L10nKey::ok)}},
                    [flow](std::optional<std::size_t>) { finish(flow, StorageMoveOutcome::cancelled); });
}

void DataDirectoryMigrator::resetToDefaultDirectory(std::function<void()> onMigrationWillStart,
                                                    Completion completion) {
    resetToDefaultDirectory(std::move(onMigrationWillStart), reportingSwitched(std::move(completion)));
}

void DataDirectoryMigrator::resetToDefaultDirectory(std::function<void()> onMigrationWillStart,
                                                    OutcomeCompletion completion) {
    const FlowPtr flow = beginFlow(std::move(onMigrationWillStart), std::move(completion));
    if (!flow) return;
    // The target is resolved now only for the message; continueReset resolves it again after the
    // answer.
    const fs::path target = manager_.defaultBaseDirectoryURL() / DataDirectoryManager::dataSubdirectoryName;
    alerts_.present(Alert{AlertStyle::warning,
                          L10n::text(L10nKey::storageResetAlertTitle),
                          L10n::text(L10nKey::storageResetAlertMessage, manager_.displayPath(target)) +
                              existingHistoryNote(target),
                          {L10n::text(L10nKey::cancel), L10n::text(L10nKey::storageConfirmResetButton)}},
                    [this, alive = std::weak_ptr<int>(alive_), flow](std::optional<std::size_t> pressed) {
                        if (alive.expired()) return finish(flow, StorageMoveOutcome::failed);
                        if (!proceeds(pressed)) return finish(flow, StorageMoveOutcome::cancelled);
                        continueReset(flow);
                    });
}

void DataDirectoryMigrator::continueReset(const FlowPtr& flow) {
    const fs::path source = manager_.storageDirectoryURL();
    const fs::path target = manager_.defaultBaseDirectoryURL() / DataDirectoryManager::dataSubdirectoryName;
    std::error_code error;
    // An existence error counts as no history.
    const bool hasHistory = fs::exists(source / DataDirectoryManager::databaseFileName, error);
    // A stored path that did not resolve also counts, so the stored choice is still forgotten.
    const bool folderWasChosen = manager_.activeCustomDirectoryURL() || manager_.hasStoredCustomDirectory();
    // The refused-source check runs only where a copy would follow otherwise.
    if (hasHistory && folderWasChosen && !sameDirectory(source, target) &&
        switchWithoutCopyFromRefusedSource(flow, target, std::nullopt))
        return;
    // Nothing needs copying: no history file, no folder chosen, or the source is already the
    // default; then the choice is only forgotten.
    if (!hasHistory || !folderWasChosen || sameDirectory(source, target)) {
        manager_.applyCustomDirectory(std::nullopt);
        // The running services still write where the forgotten folder was.
        if (!sameDirectory(source, manager_.storageDirectoryURL())) {
            services_.tearDownClipboardServices(nullptr);
            services_.buildClipboardServices();
        }
        return finish(flow, StorageMoveOutcome::switched);
    }
    // For example, a default directory inside the chosen folder is refused before anything closes.
    if (StorageDirectoryCopier::overlaps(source, target)) return refuseOverlap(flow, target);
    runMigration(flow, target, std::nullopt);
}

// Returns false when the source may be copied, leaving the copy to the caller; true when it ended
// the flow itself, switched or failed.
bool DataDirectoryMigrator::switchWithoutCopyFromRefusedSource(const FlowPtr& flow, const fs::path& target,
                                                               const std::optional<fs::path>& folder) {
    const fs::path source = manager_.storageDirectoryURL();
    std::optional<StoragePrivacyError> refusal = StoragePrivacy::findRefusal(source);
    if (!refusal) return false;
    Logger::warning(std::string("Copying nothing from the storage directory: ") + refusal->what(),
                    kLogCategory);
    try {
        // The target is created with mode 0700 because nothing will be copied into it.
        DataDirectoryManager::createPrivateDirectories(target);
    } catch (const std::exception& error) {
        Logger::error(std::string("Failed to create destination directory: ") + error.what(), kLogCategory);
        const auto* systemError = dynamic_cast<const std::system_error*>(&error);
        // A system error keeps its code, so the cause can be shown in the user's language; other
        // errors give only their text.
        manager_.setLastStorageMoveFailureCause(systemError ? systemError->code().message() : error.what(),
                                                systemError ? systemError->code() : std::error_code());
        finish(flow, StorageMoveOutcome::failed);
        return true;
    }
    manager_.setLastStorageMoveSourceRefusal(std::move(refusal));
    // Nothing as folder means the default location.
    manager_.applyCustomDirectory(folder);
    // The services open the new folder; the refused one never had its history opened.
    services_.tearDownClipboardServices(nullptr);
    services_.buildClipboardServices();
    finish(flow, StorageMoveOutcome::switched);
    return true;
}

void DataDirectoryMigrator::runMigration(const FlowPtr& flow, const fs::path& target,
                                         std::optional<fs::path> folder) {
    // Progress is zeroed and the copying flag set before the callback runs, so whatever it shows
    // starts at zero.
    manager_.storageMoveBytesCopied().store(0);
    manager_.setStorageMoveCopying(true);
    if (flow->onMigrationWillStart) flow->onMigrationWillStart();
    // The files are copied once the history has closed them; the program goes on meanwhile.
    services_.tearDownClipboardServices([this, alive = std::weak_ptr<int>(alive_), flow, target, folder] {
        if (alive.expired()) return finish(flow, StorageMoveOutcome::failed);
        copyAndStore(target, folder, [this, alive, flow, folder](bool copied) {
            // Cleared through the flow before the alive check, so the flag also drops when the
            // migrator is gone.
            flow->manager.setStorageMoveCopying(false);
            if (alive.expired()) return finish(flow, StorageMoveOutcome::failed);
            // Only switches: the choice was already stored on the worker, and after a failed copy
            // the old directory stays in force.
            if (copied) manager_.useCustomDirectory(folder);
            // On failure this reopens the old directory, which the copy never changed.
            services_.buildClipboardServices();
            finish(flow, copied ? StorageMoveOutcome::switched : StorageMoveOutcome::failed);
        });
    });
}

void DataDirectoryMigrator::migrateStorage(const fs::path& target, Completion completion) {
    // An empty outer optional means nothing is stored, so a bare copy leaves the settings
    // unchanged.
    copyAndStore(target, std::nullopt, std::move(completion));
}

void DataDirectoryMigrator::copyAndStore(const fs::path& target,
                                         std::optional<std::optional<fs::path>> folderToStore,
                                         Completion completion) {
    // Cleared on the main queue before the worker starts, so a report with no copy does not show
    // an old cause.
    manager_.setLastStorageMoveFailureCause({});
    worker_.async([this, target, folderToStore, completion = std::move(completion)] {
        bool copied = false;
        std::string cause;
        std::error_code code;
        // When a stop was requested, nothing is copied and the report says not copied.
        if (!stopRequested_.load()) {
            // The copier watches the same stop flag and adds its bytes to the manager's counter,
            // which the main queue reads for progress.
            StorageDirectoryCopier copier(clock_, stopRequested_, &manager_.storageMoveBytesCopied());
            copied = copier.copy(manager_.storageDirectoryURL(), target);
            cause = copier.failureCause();
            code = copier.failureCode();
        }
        // Here, not on the main queue: the settings sync their file while the disk is still busy with the
        // copy. A failed write is in saveFailure() before the report.
        if (copied && folderToStore && !stopRequested_.load()) manager_.storeCustomDirectory(*folderToStore);
        // The cause is written only while the migrator lives, but the completion runs either way.
        mainQueue_.post([this, alive = std::weak_ptr<int>(alive_), completion, copied, cause, code] {
            if (!alive.expired()) manager_.setLastStorageMoveFailureCause(cause, code);
            if (completion) completion(copied);
        });
    });
}

}  // namespace quorvane
