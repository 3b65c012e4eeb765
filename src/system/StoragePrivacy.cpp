/*
 * Checks the storage folder and its database files against the current user. Anything another user
 * owns, or could have written to, is refused with a StoragePrivacyError. Any other group or world
 * permission bits are cleared, with a logged warning. ensurePrivate judges the folder first,
 * because whether others could enter it decides how strictly each file is judged. findRefusal runs
 * the same owner and write tests over the same paths, but changes no mode and returns the first
 * refusal instead of throwing.
 */
#include "system/StoragePrivacy.h"

#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

#include "base/Logger.h"
#include "system/DataDirectoryManager.h"

namespace quorvane {

namespace fs = std::filesystem;

namespace {

constexpr const char* kLogCategory = "DataDirectoryManager";
// Appended to each database name, the empty one first so the database itself is checked along with
// its logs: two names times four suffixes give eight paths.
constexpr std::array<const char*, 4> kDatabaseSuffixes{"", "-wal", "-shm", "-journal"};

void refuseForeignOwner(const fs::path& path, const struct stat& info, const char* kind) {
    // Only a path owned by the effective user passes; anything else throws, so callers need no
    // check after this call.
    if (info.st_uid == ::geteuid()) return;
    throw StoragePrivacyError(StoragePrivacyError::Problem::foreignOwner, path,
                              fmt::format("The {} {} belongs to another user (uid {}); Quorvane keeps the "
                                          "clipboard history only where this user alone owns it",
                                          kind, path.string(), info.st_uid));
}

[[noreturn]] void refuseWritable(const fs::path& path, const struct stat& info, const char* kind) {
    throw StoragePrivacyError(
        StoragePrivacyError::Problem::writableByOthers, path,
        fmt::format("The {} {} can be written by other users (mode {:04o}); Quorvane keeps the clipboard "
                    "history only where no one else can change it",
                    kind, path.string(), info.st_mode & 07777));
}

void narrow(const fs::path& path, const struct stat& info, mode_t privateMode, const char* kind) {
    const mode_t mode = info.st_mode & 07777;
    // Only bits outside the private mode count: 0644 against 0600 leaves 0044 and is narrowed to
    // 0600, while 0400 leaves 0 and is kept as it is, never widened.
    if ((mode & ~privateMode) == 0) return;
    if (::chmod(path.c_str(), privateMode) != 0) {
        const int error = errno;
        throw StoragePrivacyError(
            StoragePrivacyError::Problem::modeNotChanged, path,
            fmt::format("The {} {} could not be made private (mode {:04o} to {:04o}): {}", kind,
                        path.string(), mode, privateMode, std::strerror(error)));
    }
    // Read from the mode before the change, so the warning says which access others had.
    const bool writable = (mode & (S_IWGRP | S_IWOTH)) != 0;
    Logger::warning(fmt::format("The {} {} could be {} by other users (mode {:04o}); it is {:04o} now", kind,
                                path.string(), writable ? "written" : "read", mode, privateMode),
                    kLogCategory);
}

}  // namespace

bool StoragePrivacy::ensurePrivateFolder(const fs::path& folder) {
    struct stat info {};
    if (::stat(folder.c_str(), &info) != 0) {
        throw fs::filesystem_error("Cannot inspect the storage folder", folder,
                                   std::error_code(errno, std::generic_category()));
    }
    if (!S_ISDIR(info.st_mode)) {
        throw fs::filesystem_error("Cannot use the storage folder", folder,
                                   std::make_error_code(std::errc::not_a_directory));
    }
    // The owner and write refusals come before narrow(), so a folder someone else may have touched
    // is refused as found rather than changed.
    refuseForeignOwner(folder, info, "storage folder");
    if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0) refuseWritable(folder, info, "storage folder");
    narrow(folder, info, 0700, "storage folder");
    // Taken from the stat made before narrowing: a folder at 0755 is narrowed to 0700 yet still
    // returns true.
    return (info.st_mode & (S_IXGRP | S_IXOTH)) != 0;
}

void StoragePrivacy::ensurePrivateFile(const fs::path& file, bool othersCouldEnterFolder) {
    struct stat info {};
    // Not followed: a mode change through a link would land on whatever it points to.
    if (::lstat(file.c_str(), &info) != 0) {
        // A missing database or log is not created yet and needs nothing.
        if (errno == ENOENT) return;
        throw fs::filesystem_error("Cannot inspect the database file", file,
                                   std::error_code(errno, std::generic_category()));
    }
    const bool regular = S_ISREG(info.st_mode);
    const bool folder = S_ISDIR(info.st_mode);
    if (!regular && !folder) {
        Logger::warning(fmt::format("The database file {} is not a regular file; its mode is left as it is",
                                    file.string()),
                        kLogCategory);
        return;
    }
    const char* kind = regular ? "database file" : "folder in place of a database";
    refuseForeignOwner(file, info, kind);
    // Behind a folder no one else could enter, and under no other name, a wide mode let no one in: it is
    // only narrowed. Otherwise someone may have written to it. A folder's link count is its subfolders'.
    const bool couldBeReached = othersCouldEnterFolder || (regular && info.st_nlink > 1);
    // Example: a regular file at 0666 with one link, in a folder at 0700, is narrowed to 0600;
    // with a second link it is refused.
    if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0 && couldBeReached) refuseWritable(file, info, kind);
    // A folder keeps its owner's search permission, or not even the owner could enter it.
    narrow(file, info, regular ? 0600 : 0700, kind);
}

std::optional<StoragePrivacyError> StoragePrivacy::findRefusal(const fs::path& storageFolder) {
    struct stat folder {};
    // A missing storage folder, or a path that is not a folder, yields no refusal here;
    // ensurePrivateFolder reports those as filesystem errors.
    if (::stat(storageFolder.c_str(), &folder) != 0 || !S_ISDIR(folder.st_mode)) return std::nullopt;
    try {
        refuseForeignOwner(storageFolder, folder, "storage folder");
        if ((folder.st_mode & (S_IWGRP | S_IWOTH)) != 0)
            refuseWritable(storageFolder, folder, "storage folder");
        const bool othersCouldEnter = (folder.st_mode & (S_IXGRP | S_IXOTH)) != 0;
        for (const char* database :
             {DataDirectoryManager::databaseFileName, DataDirectoryManager::searchIndexFileName}) {
            for (const char* suffix : kDatabaseSuffixes) {
                const fs::path file = storageFolder / (database + std::string(suffix));
                struct stat info {};
                // Here stat follows links, and a file that cannot be inspected is skipped rather
                // than reported.
                if (::stat(file.c_str(), &info) != 0) continue;
                refuseForeignOwner(file, info, "database file");
                if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0 && (othersCouldEnter || info.st_nlink > 1))
                    refuseWritable(file, info, "database file");
            }
        }
    } catch (const StoragePrivacyError& refusal) {
        // The first refusal ends the walk; later paths are not looked at.
        return refusal;
    }
    return std::nullopt;
}

void StoragePrivacy::ensurePrivate(const fs::path& storageFolder) {
    // The folder is checked and narrowed first; its answer, taken before narrowing, sets how
    // strictly each file is judged.
    const bool othersCouldEnter = ensurePrivateFolder(storageFolder);
    for (const char* database :
         {DataDirectoryManager::databaseFileName, DataDirectoryManager::searchIndexFileName}) {
        for (const char* suffix : kDatabaseSuffixes)
            ensurePrivateFile(storageFolder / (database + std::string(suffix)), othersCouldEnter);
    }
}

}  // namespace quorvane
