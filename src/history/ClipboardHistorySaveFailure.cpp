#include "history/ClipboardHistorySaveFailure.h"

#include <sqlite3.h>

#include "history/store/HistoryStoreError.h"

namespace quorvane {

ClipboardHistorySaveFailure ClipboardHistorySaveFailure::of(const std::exception& error) {
    const auto* storeError = dynamic_cast<const HistoryStoreError*>(&error);
    return {error.what(), storeError ? storeError->resultCode() : 0};
}

bool ClipboardHistorySaveFailure::isDiskFull() const {
    // SQLite says SQLITE_FULL for a write the file system refuses for want of room (ENOSPC), and for a file
    // at its page limit; an I/O error is something else.
    return (resultCode & 0xff) == SQLITE_FULL;
}

}  // namespace quorvane
