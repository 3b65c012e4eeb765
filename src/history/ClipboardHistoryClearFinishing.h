#pragma once

// What a Clear All History that was reported done still does behind it.

namespace quorvane {

enum class ClipboardHistoryClearFinishing {
    none,
    // The cleared entries are being deleted and erased from the files, a step at a time.
    erasing,
    // Another program's reader keeps part of a log; it is erased as soon as that program lets go.
    waitingForReader,
};

}  // namespace quorvane
