#pragma once

// The one owner of what the storage folder is to the user right now: open (copies are saved), refused (not
// this user's alone), cannot be opened (a read-only disk, a folder or lock file the user may not write, a
// link in a history file's place), damaged, full (saves into the open history fail), moving (a storage move
// has it closed) or reopening (a mended folder's history is checked before it opens). StorageFolderKeeper
// sets it; the tray, the panels' footers and the Storage page read it and hear of every change through
// didChangeNotification. It also says when the folder is due to be checked again as the user acts.
// Main thread only.

#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include "platform/Clock.h"
#include "platform/NotificationCenter.h"
#include "system/StoragePrivacy.h"

namespace quorvane {

class StorageFolderState {
public:
    // Ranked: a condition higher in the list hides the ones below it while it lasts.
    enum class Condition { moving, reopening, refused, cannotOpen, damaged, full, open };

    // Why the history in the folder could not be opened, in words the user can act on.
    struct OpenFailure {
        enum class Kind { readOnly, permissionDenied, link, inUse, other };

        Kind kind = Kind::other;
        // What could not be opened: the folder, its lock file or one of its databases.
        std::filesystem::path path;
        // The system's words ("Read-only file system"); for `other` the whole error.
        std::string cause;
        // The error number behind `cause`, when there is one: the notice says the common ones in the
        // interface language.
        std::error_code code;

        // The failure an errno stands for at `path`.
        static OpenFailure ofError(std::filesystem::path path, int error);

        bool operator==(const OpenFailure&) const = default;
    };

    // Saves into the open history fail.
    struct SaveFailure {
        bool isDiskFull = false;
        std::string description;

        bool operator==(const SaveFailure&) const = default;
    };

    // Posted (to a later main-queue turn) after every change of the condition or its cause.
    static constexpr const char* didChangeNotification = "Quorvane.StorageFolderStateDidChange";
    // An open folder is checked again at most this often: the check touches the disk on the way to showing
    // a window, and a folder rarely turns public.
    static constexpr double openFolderRecheckIntervalSeconds = 10;

    // Starts open, with no build yet. Both must outlive the object.
    StorageFolderState(NotificationCenter& notificationCenter, const Clock& clock);
    StorageFolderState(const StorageFolderState&) = delete;
    StorageFolderState& operator=(const StorageFolderState&) = delete;

    Condition condition() const;
    // The history is not open at all (refused, cannot be opened, damaged at the open, or reopening): the
    // figures of the null services would read as an empty history.
    bool isHistoryClosed() const;
    const std::optional<StoragePrivacyError>& refusal() const { return refusal_; }
    const std::optional<OpenFailure>& openFailure() const { return openFailure_; }
    const std::optional<SaveFailure>& saveFailure() const { return saveFailure_; }
    // Found damaged at the open (then not opened) or by the open history since.
    bool isDamaged() const { return damagedAtOpen_ || damagedSinceOpen_; }
    // The folder the last build tried.
    const std::filesystem::path& folder() const { return folder_; }

    // What a build of the services found in `folder`; each replaces whatever an earlier build found.
    void setOpened(const std::filesystem::path& folder);
    void setRefused(const std::filesystem::path& folder, StoragePrivacyError refusal);
    void setCannotOpen(const std::filesystem::path& folder, OpenFailure failure);
    void setDamagedAtOpen(const std::filesystem::path& folder);
    // What the open history reports since its open.
    void setSaveFailure(std::optional<SaveFailure> failure);
    void setDamagedSinceOpen();
    // A storage move has the services closed.
    void setMoving(bool moving);
    // A mended folder's history is checked on a worker before it opens.
    void setReopening(bool reopening);

    // Asked as the user acts (the tray menu, a panel or the Storage page opens): whether the folder is to be
    // checked now. A refused folder or one that could not be opened for a cause the check can see is
    // checked every time (the user may just have mended it), any other at most once per interval; none
    // while it moves or reopens. True starts a new interval.
    bool takeRecheckTurn();

private:
    // Replaces the last build's outcome; posts the notification when anything changed.
    void setBuildOutcome(const std::filesystem::path& folder, std::optional<StoragePrivacyError> refusal,
                         std::optional<OpenFailure> openFailure, bool damagedAtOpen);
    void changed();

    NotificationCenter& notificationCenter_;
    const Clock& clock_;
    std::filesystem::path folder_;
    std::optional<StoragePrivacyError> refusal_;
    std::optional<OpenFailure> openFailure_;
    std::optional<SaveFailure> saveFailure_;
    bool damagedAtOpen_ = false;
    bool damagedSinceOpen_ = false;
    bool moving_ = false;
    bool reopening_ = false;
    std::optional<Date> lastOpenRecheck_;
};

}  // namespace quorvane
