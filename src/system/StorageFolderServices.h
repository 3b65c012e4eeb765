#pragma once

// What the storage folder's keeper opens in the folder and closes again: the clipboard history with its
// index and everything built on it, which the service container owns. Main thread only, except the damage
// check, which runs on the keeper's checker.

#include <atomic>
#include <filesystem>
#include <stdexcept>

namespace quorvane {

class StorageFolderServices {
public:
    // Thrown by openHistory() for a history file that is damaged: it was left closed and untouched.
    class DamagedHistory : public std::runtime_error {
    public:
        using std::runtime_error::runtime_error;
    };

    virtual ~StorageFolderServices() = default;

    // Opens the history and its index in `folder`, which exists, is this user's alone and is locked by the
    // keeper. Throws DamagedHistory, or any other std::exception when the history cannot be opened; what was
    // made of it is gone by then.
    virtual void openHistory(const std::filesystem::path& folder) = 0;
    // Closes the open services now (what they queued is finished and their files closed) and puts the null
    // ones in place.
    virtual void closeHistory() = 0;
    // Builds the services again on the folder as it resolves now, and tells the windows the folder changed.
    virtual void reopenHistory() = 0;

    // Whether the history file a run that died left must be read for damage before it opens. Cheap; safe
    // from any thread.
    virtual bool isDamageCheckDue(const std::filesystem::path& historyFile) const = 0;
    // Reads it for damage now, on the caller's thread; the open that comes next takes its answer. Stops early
    // once `stop` is set and interruptDamageChecks() called.
    virtual void checkForDamage(const std::filesystem::path& historyFile, const std::atomic<bool>& stop) = 0;
    // For the program's end, after `stop` was set: stops the checks running with it and returns once none
    // runs. Safe from any thread.
    virtual void interruptDamageChecks(const std::atomic<bool>& stop) = 0;
};

}  // namespace quorvane
