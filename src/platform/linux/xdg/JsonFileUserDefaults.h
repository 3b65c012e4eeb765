#pragma once

// Settings kept in a JSON file, by default "$XDG_CONFIG_HOME/Quorvane/settings.json". Every change rewrites
// the file through a temporary file and a rename, so a crash mid-write leaves the old or the new file, never
// a torn one. The file is private to the user (0600). Safe from any thread.

#include <cstddef>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include "platform/MapBackedUserDefaults.h"

namespace quorvane {

class JsonFileUserDefaults final : public MapBackedUserDefaults {
public:
    // Loads `path`. A missing file starts empty; an invalid one starts empty and is copied aside with a
    // ".corrupt" suffix by keepUnreadableFile() or, at the latest, before the first change rewrites it: a
    // second launch that only hands over to the running program keeps and says nothing. Something that is
    // no regular file (a FIFO, a link to a device) or is larger than maximumFileBytes is moved aside under
    // that name at once with a WARNING, unread. A copy kept earlier is never replaced by a different one:
    // the next free name of ".corrupt", ".corrupt.2" ... ".corrupt.9" is taken, or the one that holds the
    // same.
    explicit JsonFileUserDefaults(std::filesystem::path path);

    // Far above any real settings file.
    static constexpr std::size_t maximumFileBytes = 4 * 1024 * 1024;

    // The standard settings file of this user.
    static std::filesystem::path standardPath();

    const std::filesystem::path& path() const { return path_; }
    // A file made read-only, or a folder that refuses the new file, fails the write: the user's own lock on
    // the settings is kept, and the change lasts only for this run.
    std::optional<std::string> saveFailure() const override;
    std::optional<std::error_code> saveFailureCode() const override;
    std::optional<KeptCopy> keepCopyOfUnreadableValues(const std::vector<std::string>& keys) override;
    std::optional<UnreadableFile> keepUnreadableFile() override;

private:
    void didChange(const std::map<std::string, DefaultsValue>& values) override;
    void setAside(const std::string& reason);
    // Tells a kept copy that holds the same as what is to be kept.
    using SameCopyTest = std::function<bool(const std::string& copyContents)>;
    // Copies `contents` beside the file (see the constructor for the name); nothing when it could not.
    std::optional<KeptCopy> keepCopy(const std::string& contents, const SameCopyTest& holdsTheSame);
    std::filesystem::path corruptCopyPath(const SameCopyTest& holdsTheSame) const;
    void keepUnreadableFileLocked();

    std::filesystem::path path_;
    mutable std::mutex saveFailureMutex_;
    std::optional<std::string> saveFailure_;
    std::optional<std::error_code> saveFailureCode_;
    // A file that could not be read: set while loading, kept once under the mutex.
    std::mutex unreadableMutex_;
    std::optional<UnreadableFile> unreadable_;
    bool unreadableKeepTried_ = false;
};

}  // namespace quorvane
