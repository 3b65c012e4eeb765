/*
 * Finds, measures and deletes the backup entries in one storage folder. entries() picks the
 * top-level names holding either marker and sorts them; summarize() folds those entries into
 * backup sets and adds up their bytes; removeAll() deletes them one by one and hands back whatever
 * stayed.
 */
#include "system/StorageBackups.h"

#include <algorithm>
#include <array>
#include <set>
#include <string_view>

#include "base/Logger.h"

namespace quorvane {

namespace fs = std::filesystem;

namespace {

constexpr const char* kLogCategory = "DataDirectoryManager";
constexpr std::array<std::string_view, 2> kMarkers{".backup_", ".corrupt-"};
constexpr std::array<std::string_view, 3> kCompanionSuffixes{"-wal", "-shm", "-journal"};

std::string withoutCompanionSuffix(const std::string& name) {
    for (std::string_view suffix : kCompanionSuffixes) {
        // The length check keeps a name that is only a suffix, such as "-wal", whole.
        if (name.size() > suffix.size() && name.ends_with(suffix))
            return name.substr(0, name.size() - suffix.size());
    }
    return name;
}

std::int64_t bytesBelow(const fs::path& path) {
    std::error_code error;
    // Links are never followed: a link, or an entry that cannot be examined, counts zero bytes.
    const fs::file_status status = fs::symlink_status(path, error);
    if (error) return 0;
    if (fs::is_regular_file(status)) {
        const auto size = fs::file_size(path, error);
        return error ? 0 : static_cast<std::int64_t>(size);
    }
    if (!fs::is_directory(status)) return 0;
    std::int64_t total = 0;
    // An error while walking stops the walk and returns what was summed so far.
    for (fs::recursive_directory_iterator it(path, error), end; !error && it != end; it.increment(error)) {
        std::error_code sizeError;
        // The symlink check is needed because is_regular_file on an entry follows links.
        if (it->is_regular_file(sizeError) && !it->is_symlink(sizeError)) {
            const auto size = it->file_size(sizeError);
            if (!sizeError) total += static_cast<std::int64_t>(size);
        }
    }
    return total;
}

// What a backup entry belongs to: one move sets aside every entry it meets (the history, the index, their
// logs) under the same stamp, so a move is counted once; a damaged index set aside is a set of its own.
std::string backupSetOf(const std::string& name) {
    // Example: "h.sqlite.backup_100-wal" and "i.db.backup_100" both become ".backup_100", so one
    // set; "x.corrupt-5-shm" becomes "x.corrupt-5", a set of its own.
    const std::string database = withoutCompanionSuffix(name);
    constexpr std::string_view kMoveMarker = kMarkers[0];
    if (const auto at = database.rfind(kMoveMarker); at != std::string::npos)
        return std::string(kMoveMarker) + database.substr(at + kMoveMarker.size());
    return database;
}

}  // namespace

bool StorageBackups::isBackupName(const std::string& name) {
    return std::any_of(kMarkers.begin(), kMarkers.end(),
                       [&](std::string_view marker) { return name.find(marker) != std::string::npos; });
}

std::vector<fs::path> StorageBackups::entries(const fs::path& directory) {
    std::vector<fs::path> result;
    std::error_code error;
    // A folder that cannot be read yields no entries, and an error partway through ends the
    // listing early.
    for (fs::directory_iterator it(directory, error), end; !error && it != end; it.increment(error)) {
        if (isBackupName(it->path().filename().string())) result.push_back(it->path());
    }
    std::sort(result.begin(), result.end());
    return result;
}

StorageBackups::Summary StorageBackups::summarize(const fs::path& directory) {
    Summary summary;
    std::set<std::string> sets;
    for (const fs::path& entry : entries(directory)) {
        sets.insert(backupSetOf(entry.filename().string()));
        summary.bytes += bytesBelow(entry);
    }
    // Bytes are summed per entry, but the count is of distinct sets.
    summary.count = static_cast<std::int64_t>(sets.size());
    return summary;
}

std::vector<fs::path> StorageBackups::removeAll(const fs::path& directory) {
    std::vector<fs::path> left;
    for (const fs::path& entry : entries(directory)) {
        std::error_code error;
        // Each failure is logged and kept, and the remaining entries are still tried.
        fs::remove_all(entry, error);
        if (error) {
            Logger::error("Failed to remove backup " + entry.string() + ": " + error.message(), kLogCategory);
            left.push_back(entry);
        }
    }
    return left;
}

}  // namespace quorvane
