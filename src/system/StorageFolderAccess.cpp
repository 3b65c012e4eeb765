/*
 * Finds the first path that would keep the clipboard history in a storage folder from opening,
 * using only stat, lstat and faccessat, so nothing is made or changed. A missing folder is judged
 * by its nearest existing ancestor, which must be a directory the effective user can write and
 * search. An existing folder must be readable, writable and searchable, and each of its lock file,
 * two databases and their -wal logs that exists must be a regular file, not a link, that can be
 * read and written. Each fault becomes an OpenFailure through ofError, whose errno picks its kind.
 */
#include "system/StorageFolderAccess.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>

#include "system/DataDirectoryManager.h"
#include "system/StorageDirectoryLock.h"

namespace quorvane {
namespace {

namespace fs = std::filesystem;
using OpenFailure = StorageFolderState::OpenFailure;

// With the effective ids, as the open itself is checked.
std::optional<OpenFailure> refusedAccess(const fs::path& path, int mode) {
    if (::faccessat(AT_FDCWD, path.c_str(), mode, AT_EACCESS) == 0) return std::nullopt;
    // The errno of the check itself; EROFS on a read-only mount, for example, becomes
    // Kind::readOnly.
    return OpenFailure::ofError(path, errno);
}

}  // namespace

std::optional<OpenFailure> StorageFolderAccess::findOpenFailure(const fs::path& storageFolder) {
    struct stat info {};
    if (::stat(storageFolder.c_str(), &info) != 0) {
        // Any other stat error, such as EACCES on a parent or ENOTDIR, is reported against the
        // folder itself.
        if (errno != ENOENT) return OpenFailure::ofError(storageFolder, errno);
        // Made at the next build: the nearest folder that exists must take it.
        for (fs::path parent = storageFolder.parent_path(); !parent.empty(); parent = parent.parent_path()) {
            if (::stat(parent.c_str(), &info) == 0) {
                if (!S_ISDIR(info.st_mode)) return OpenFailure::ofError(parent, ENOTDIR);
                return refusedAccess(parent, W_OK | X_OK);
            }
            // The parent of "/" is "/", so without this the loop would never end; a relative path
            // instead runs out to an empty parent.
            if (parent == parent.parent_path()) break;
        }
        // No part of the path exists, so there is nothing to report.
        return std::nullopt;
    }
    if (!S_ISDIR(info.st_mode)) return OpenFailure::ofError(storageFolder, ENOTDIR);
    if (auto refused = refusedAccess(storageFolder, R_OK | W_OK | X_OK)) return refused;

    const std::array<fs::path, 5> files{
        storageFolder / StorageDirectoryLock::lockFileName,
        storageFolder / DataDirectoryManager::databaseFileName,
        storageFolder / (std::string(DataDirectoryManager::databaseFileName) + "-wal"),
        storageFolder / DataDirectoryManager::searchIndexFileName,
        storageFolder / (std::string(DataDirectoryManager::searchIndexFileName) + "-wal"),
    };
    for (const fs::path& file : files) {
        // lstat, not stat, so a link is seen as itself and not as its target.
        if (::lstat(file.c_str(), &info) != 0) {
            if (errno == ENOENT) continue;
            return OpenFailure::ofError(file, errno);
        }
        // Someone else's file behind a link would be written through it.
        if (S_ISLNK(info.st_mode)) return OpenFailure::ofError(file, ELOOP);
        // A directory, fifo or socket is reported as EISDIR, which ofError maps to Kind::other.
        if (!S_ISREG(info.st_mode)) return OpenFailure::ofError(file, EISDIR);
        // Files are only read and written, so search permission is not asked for.
        if (auto refused = refusedAccess(file, R_OK | W_OK)) return refused;
    }
    return std::nullopt;
}

}  // namespace quorvane
