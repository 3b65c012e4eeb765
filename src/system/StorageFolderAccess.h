#pragma once

// Whether this user can open the clipboard history in a storage folder at all: the folder (or, while it is
// missing, the nearest folder it would be made in) must take new files, and its lock file and databases,
// where they exist, must be files of their own that this user can read and write. Finds the first that
// cannot, without creating or changing anything: for saying why a build failed, and for seeing whether the
// user mended it. Plain functions; safe from any thread.

#include <filesystem>
#include <optional>

#include "system/StorageFolderState.h"

namespace quorvane {

class StorageFolderAccess {
public:
    // The first thing in `storageFolder` that keeps the history from opening; nothing when all can be used.
    static std::optional<StorageFolderState::OpenFailure> findOpenFailure(
        const std::filesystem::path& storageFolder);
};

}  // namespace quorvane
