#pragma once

// Why a save of the history failed: the store's words, for the log, and SQLite's result code, to tell the
// user the cause. A plain value.

#include <exception>
#include <string>

namespace quorvane {

struct ClipboardHistorySaveFailure {
    std::string description;
    // SQLite's extended result code; 0 when the failure did not come from SQLite.
    int resultCode = 0;

    static ClipboardHistorySaveFailure of(const std::exception& error);
    // True when SQLite found no room to write: the disk, or the file system the storage folder is on, is
    // full.
    bool isDiskFull() const;

    bool operator==(const ClipboardHistorySaveFailure&) const = default;
};

}  // namespace quorvane
