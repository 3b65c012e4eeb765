#include "system/StorageFolderKeeper.h"

#include <string>
#include <utility>

#include "base/Logger.h"
#include "system/StorageFolderAccess.h"
#include "system/StoragePrivacy.h"

namespace quorvane {
namespace {

// The lines of the container's build, under its name, whichever part of it finds the fault.
constexpr const char* kLogCategory = "AppAssembler";
constexpr const char* kOpenFailure = "Failed to initialize clipboard services: ";

}  // namespace

StorageFolderKeeper::StorageFolderKeeper(DataDirectoryManager& directory, StorageFolderServices& services,
                                         NotificationCenter& notificationCenter, MainQueue& mainQueue,
                                         const Clock& clock)
    : directory_(directory), services_(services), mainQueue_(mainQueue), state_(notificationCenter, clock) {}

StorageFolderKeeper::~StorageFolderKeeper() {
    if (checker_) checker_->drain();
    if (closer_) closer_->drain();
    closing_.clear();
    lock_.reset();
}

bool StorageFolderKeeper::open() {
    closed_ = Closed::no;
    state_.setMoving(false);
    // The files of an earlier build must be closed before they open again (after a move they may be the
    // same files).
    waitForCloses();
    inUseElsewhere_ = false;
    const std::filesystem::path folder = directory_.storageDirectoryURL();
    try {
        directory_.ensureStorageDirectoryExists();
        StoragePrivacy::ensurePrivate(folder);
        // Before either file is opened: a second process must not touch them at all.
        lock_ = StorageDirectoryLock::acquire(folder);
    } catch (const StoragePrivacyError& error) {
        Logger::error(std::string(kOpenFailure) + error.what(), kLogCategory);
        // A mode that could not be narrowed on a read-only disk is no one else's doing.
        const auto failure = error.problem() == StoragePrivacyError::Problem::modeNotChanged
                                 ? StorageFolderAccess::findOpenFailure(folder)
                                 : std::nullopt;
        if (failure && failure->kind == StorageFolderState::OpenFailure::Kind::readOnly)
            state_.setCannotOpen(folder, *failure);
        else
            state_.setRefused(folder, error);
        return false;
    } catch (const std::exception& error) {
        // Only a lock held by another process means another instance; a folder that cannot be locked is an
        // ordinary failure.
        const auto* lockError = dynamic_cast<const StorageDirectoryLockError*>(&error);
        inUseElsewhere_ = lockError && lockError->heldElsewhere();
        Logger::error(std::string(kOpenFailure) + error.what(), kLogCategory);
        state_.setCannotOpen(folder, openFailureAfter(folder, error));
        return false;
    }

    try {
        services_.openHistory(folder);
    } catch (const StorageFolderServices::DamagedHistory& error) {
        lock_.reset();
        Logger::error(std::string(kOpenFailure) + error.what(), kLogCategory);
        state_.setDamagedAtOpen(folder);
        return false;
    } catch (const std::exception& error) {
        lock_.reset();
        Logger::error(std::string(kOpenFailure) + error.what(), kLogCategory);
        state_.setCannotOpen(folder, openFailureAfter(folder, error));
        return false;
    }
    state_.setOpened(folder);
    return true;
}

StorageFolderState::OpenFailure StorageFolderKeeper::openFailureAfter(const std::filesystem::path& folder,
                                                                      const std::exception& error) const {
    using OpenFailure = StorageFolderState::OpenFailure;
    if (inUseElsewhere_) return OpenFailure{OpenFailure::Kind::inUse, folder, error.what(), {}};
    if (auto found = StorageFolderAccess::findOpenFailure(folder)) return *found;
    return OpenFailure{OpenFailure::Kind::other, folder, error.what(), {}};
}

void StorageFolderKeeper::letGo() {
    lock_.reset();
}

void StorageFolderKeeper::closeBehind(std::shared_ptr<void> services, std::function<void()> close,
                                      std::shared_ptr<void> endsBehind) {
    auto done = std::make_shared<std::atomic<bool>>(false);
    closing_.push_back({std::move(services), std::move(endsBehind), std::move(lock_), done});
    onCloser(std::move(close), std::move(done));
}

void StorageFolderKeeper::endBehind(std::shared_ptr<void> parts) {
    if (!parts) return;
    closer().async([parts = std::move(parts)]() mutable { parts.reset(); });
}

SerialQueue& StorageFolderKeeper::closer() {
    if (!closer_) closer_ = std::make_unique<SerialQueue>("Quorvane.StorageFolder.CloseQueue");
    return *closer_;
}

void StorageFolderKeeper::onCloser(std::function<void()> job, std::shared_ptr<std::atomic<bool>> done) {
    closer().async([job = std::move(job), done = std::move(done), &mainQueue = mainQueue_,
                    alive = std::weak_ptr<int>(alive_), this]() mutable {
        job();
        // Let go of here: what the job held ends here, or with the services that still hold it.
        job = nullptr;
        done->store(true);
        mainQueue.post([alive, this] {
            if (!alive.expired()) finishCloses();
        });
    });
}

void StorageFolderKeeper::finishCloses() {
    for (Closing& closing : closing_) {
        if (!closing.done->load() || !closing.services) continue;
        // The services end here, on the main thread, as they were made; what ends behind them holds on.
        closing.services.reset();
        if (!closing.endsBehind) continue;
        closing.done->store(false);
        onCloser([ends = std::move(closing.endsBehind)]() mutable { ends.reset(); }, closing.done);
    }
    // A closed build's folder is let go of with its lock, also when something still holds one of its
    // services; another build may open the files now.
    std::erase_if(closing_, [](const Closing& closing) { return closing.done->load() && !closing.services; });
    if (!closing_.empty()) return;
    for (auto& closed : std::exchange(whenClosed_, {})) closed();
}

void StorageFolderKeeper::whenClosed(std::function<void()> closed) {
    if (closed) whenClosed_.push_back(std::move(closed));
    finishCloses();
}

void StorageFolderKeeper::waitForCloses() {
    // A close that ran queues what ends behind it: a second round waits for that.
    do {
        if (closer_) closer_->drain();
        finishCloses();
    } while (!closing_.empty() && closer_);
}

void StorageFolderKeeper::closeForMove() {
    closed_ = Closed::forMove;
    state_.setMoving(true);
}

void StorageFolderKeeper::closeForEnd() {
    // A check of a large history for damage reads the whole file: the end does not wait for it, and the
    // next open checks again.
    stop_ = true;
    services_.interruptDamageChecks(stop_);
    closed_ = Closed::forEnd;
}

bool StorageFolderKeeper::recheck() {
    if (isClosed() || directory_.isStorageMoveRunning() || damageCheck_ == DamageCheck::running) return false;
    if (!state_.takeRecheckTurn()) return false;
    const std::filesystem::path folder = directory_.storageDirectoryURL();
    const std::optional<StoragePrivacyError> refusal = StoragePrivacy::findRefusal(folder);
    switch (state_.condition()) {
        case StorageFolderState::Condition::refused:
            if (refusal) return false;
            break;
        case StorageFolderState::Condition::cannotOpen:
            // Reopened once the cause is gone; the open then says whether the folder is refused as well.
            if (StorageFolderAccess::findOpenFailure(folder)) return false;
            break;
        case StorageFolderState::Condition::moving:
        case StorageFolderState::Condition::reopening:
            return false;
        default:
            if (!refusal) return false;
            closeRefused(folder, *refusal);
            return true;
    }
    return reopenMended();
}

void StorageFolderKeeper::closeRefused(const std::filesystem::path& folder,
                                       const StoragePrivacyError& refusal) {
    Logger::error(std::string("Failed to keep the clipboard history open: ") + refusal.what(), kLogCategory);
    state_.setRefused(folder, refusal);
    services_.closeHistory();
}

bool StorageFolderKeeper::reopenMended() {
    const std::filesystem::path folder = directory_.storageDirectoryURL();
    // Reading a large history whole takes seconds, and the user who opened the tray menu or a panel waits
    // for whatever runs here: the check runs behind, and the open comes once it is done.
    const std::filesystem::path history = directory_.databaseFileURL();
    if (damageCheck_ == DamageCheck::none && services_.isDamageCheckDue(history)) {
        Logger::info(
            "The storage folder " + folder.string() +
                " is private now; checking the clipboard history a stopped run left before opening it",
            kLogCategory);
        if (!checker_) checker_ = std::make_unique<SerialQueue>("Quorvane.MendedStorageCheck");
        damageCheck_ = DamageCheck::running;
        state_.setReopening(true);
        checker_->async([this, history, alive = std::weak_ptr<int>(alive_)] {
            services_.checkForDamage(history, stop_);
            mainQueue_.post([this, alive] {
                if (alive.expired()) return;
                damageCheck_ = DamageCheck::done;
                state_.setReopening(false);
                // Checked again: the folder may have been refused or locked once more meanwhile.
                recheck();
            });
        });
        return false;
    }
    damageCheck_ = DamageCheck::none;
    Logger::info("The storage folder " + folder.string() + " can be used now; opening the clipboard history",
                 kLogCategory);
    services_.reopenHistory();
    return true;
}

void StorageFolderKeeper::historySaveFailureChanged(std::optional<StorageFolderState::SaveFailure> failure) {
    state_.setSaveFailure(std::move(failure));
}

void StorageFolderKeeper::historyFoundDamaged() {
    state_.setDamagedSinceOpen();
}

}  // namespace quorvane
