/*
 * Keeps the storage folder's condition as a few flags and failures, set by the keeper and by the
 * open history, and posts didChangeNotification whenever what it shows changes. condition() ranks
 * them: moving before reopening, then refused, cannot open, damaged, save failure, and finally
 * open. setBuildOutcome, behind setOpened, setRefused, setCannotOpen and setDamagedAtOpen,
 * replaces the last build's outcome and clears what the old history reported. takeRecheckTurn uses
 * the clock to space out rechecks of a folder that is not failing.
 */
#include "system/StorageFolderState.h"

#include <cerrno>
#include <cstring>
#include <tuple>

namespace quorvane {
namespace {

bool sameRefusal(const std::optional<StoragePrivacyError>& a, const std::optional<StoragePrivacyError>& b) {
    // Two absent refusals are the same; one absent and one present differ; two present ones
    // compare problem, path and message.
    if (!a || !b) return !a && !b;
    return std::make_tuple(a->problem(), a->path(), std::string(a->what())) ==
           std::make_tuple(b->problem(), b->path(), std::string(b->what()));
}

}  // namespace

StorageFolderState::OpenFailure StorageFolderState::OpenFailure::ofError(std::filesystem::path path,
                                                                         int error) {
    // EROFS gives readOnly, EACCES or EPERM permissionDenied, ELOOP link; anything else, such as
    // ENOTDIR or EISDIR, stays other.
    Kind kind = Kind::other;
    switch (error) {
        case EROFS:
            kind = Kind::readOnly;
            break;
        case EACCES:
        case EPERM:
            kind = Kind::permissionDenied;
            break;
        case ELOOP:
            // Only a file opened without following links answers so.
            kind = Kind::link;
            break;
        default:
            break;
    }
    // The message is taken from strerror now, beside a generic-category code for the same errno.
    return OpenFailure{kind, std::move(path), std::strerror(error),
                       std::error_code(error, std::generic_category())};
}

StorageFolderState::StorageFolderState(NotificationCenter& notificationCenter, const Clock& clock)
    : notificationCenter_(notificationCenter), clock_(clock) {}

StorageFolderState::Condition StorageFolderState::condition() const {
    if (moving_) return Condition::moving;
    if (reopening_) return Condition::reopening;
    if (refusal_) return Condition::refused;
    if (openFailure_) return Condition::cannotOpen;
    if (isDamaged()) return Condition::damaged;
    if (saveFailure_) return Condition::full;
    return Condition::open;
}

bool StorageFolderState::isHistoryClosed() const {
    // A history found damaged since it opened, one failing to save, and a move do not count as
    // closed here.
    return reopening_ || refusal_ || openFailure_ || damagedAtOpen_;
}

void StorageFolderState::setBuildOutcome(const std::filesystem::path& folder,
                                         std::optional<StoragePrivacyError> refusal,
                                         std::optional<OpenFailure> openFailure, bool damagedAtOpen) {
    // Worked out before the fields change. Any leftover save failure, damage since open or
    // reopening flag forces a change, because all three are cleared below; a setOpened on the same
    // folder after reopening still posts.
    const bool same = folder_ == folder && sameRefusal(refusal_, refusal) && openFailure_ == openFailure &&
                      damagedAtOpen_ == damagedAtOpen && !damagedSinceOpen_ && !saveFailure_ && !reopening_;
    folder_ = folder;
    refusal_ = std::move(refusal);
    openFailure_ = std::move(openFailure);
    damagedAtOpen_ = damagedAtOpen;
    // What the history reported of itself went with it.
    saveFailure_.reset();
    damagedSinceOpen_ = reopening_ = false;
    if (!same) changed();
}

void StorageFolderState::setOpened(const std::filesystem::path& folder) {
    setBuildOutcome(folder, std::nullopt, std::nullopt, false);
    // Stamped at open, so the first recheck of an open folder waits a full interval.
    lastOpenRecheck_ = clock_.now();
}

void StorageFolderState::setRefused(const std::filesystem::path& folder, StoragePrivacyError refusal) {
    setBuildOutcome(folder, std::move(refusal), std::nullopt, false);
}

void StorageFolderState::setCannotOpen(const std::filesystem::path& folder, OpenFailure failure) {
    setBuildOutcome(folder, std::nullopt, std::move(failure), false);
}

void StorageFolderState::setDamagedAtOpen(const std::filesystem::path& folder) {
    setBuildOutcome(folder, std::nullopt, std::nullopt, true);
}

void StorageFolderState::setSaveFailure(std::optional<SaveFailure> failure) {
    if (saveFailure_ == failure) return;
    saveFailure_ = std::move(failure);
    changed();
}

void StorageFolderState::setDamagedSinceOpen() {
    if (damagedSinceOpen_) return;
    damagedSinceOpen_ = true;
    changed();
}

void StorageFolderState::setMoving(bool moving) {
    if (moving_ == moving) return;
    moving_ = moving;
    changed();
}

void StorageFolderState::setReopening(bool reopening) {
    if (reopening_ == reopening) return;
    reopening_ = reopening;
    changed();
}

bool StorageFolderState::takeRecheckTurn() {
    // No turn while the folder is moving or being reopened.
    if (moving_ || reopening_) return false;
    // A failure the check cannot see mended would otherwise rebuild (and log) at every action.
    if (refusal_ || (openFailure_ && openFailure_->kind != OpenFailure::Kind::other)) return true;
    const Date now = clock_.now();
    // A clock set back, with now earlier than the stamp, gives a turn at once instead of waiting
    // until it passes the stamp again.
    if (lastOpenRecheck_ && now.timeIntervalSince(*lastOpenRecheck_) < openFolderRecheckIntervalSeconds &&
        now >= *lastOpenRecheck_)
        return false;
    // Stamped only when a turn is given; a refused turn leaves the interval running from the last
    // one.
    lastOpenRecheck_ = now;
    return true;
}

void StorageFolderState::changed() {
    notificationCenter_.post(didChangeNotification);
}

}  // namespace quorvane
