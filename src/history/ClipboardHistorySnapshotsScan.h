#pragma once

// What the caller of a search of the history that may be long hands it besides the query: where to show the
// first matches found while it runs, and a flag to stop it. The callbacks run on the main queue.

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

#include "model/ClipboardHistoryIndexSnapshot.h"

namespace quorvane {

struct ClipboardHistorySnapshotsScan {
    // Told at most once, before the completion and only while the search still runs: the best matches among
    // the newest entries read by then, in rank order, cut to the search's limit. May be empty.
    std::function<void(std::vector<ClipboardHistoryIndexSnapshot>)> firstPage;
    // Set (from any thread) to stop the search: it completes with the empty list at its next look, a few
    // hundred entries on. May be null.
    std::shared_ptr<std::atomic<bool>> cancelled;
};

}  // namespace quorvane
