#pragma once

// Clear All History is recorded before it starts: a marker file in the storage folder, written atomically,
// that holds the time of the clear and goes only once neither database nor its log holds anything cleared.
// A marker found at start means a clear was cut short (the program ended during it, or part of it failed);
// the start deletes the search index files before the index opens, and the history finishes the clear
// behind the start (ClipboardHistoryClear::resumePending). Plain functions, safe from any thread.

#include <filesystem>
#include <optional>

#include "base/Date.h"

namespace quorvane {

class ClipboardHistoryClearRecord {
public:
    static constexpr const char* fileName = "clipboard_history.clearing";

    // Writes the marker for a clear made at `at`. Throws std::system_error; then no clear may start.
    static void begin(const std::filesystem::path& folder, Date at);
    // Removes the marker. Throws std::filesystem::filesystem_error.
    static void end(const std::filesystem::path& folder);
    // Whether a marker lies in `folder`.
    static bool isPending(const std::filesystem::path& folder);
    // The time a marker in `folder` holds; nothing when there is none or it cannot be read as a time.
    static std::optional<Date> clearTime(const std::filesystem::path& folder);

    // When a marker lies in `folder`: deletes the search index at `indexFile` with its log, before the index
    // opens (it is filled again from the history, which leaves out what the clear removes). The index is
    // derived from the history: deleting it is the one sure way to leave nothing of it behind, and it costs
    // the start nothing. Returns whether a clear is pending. A file that cannot be deleted is logged; the
    // clear's own index job empties it then.
    static bool dropSearchIndexOfPending(const std::filesystem::path& folder,
                                         const std::filesystem::path& indexFile);
};

}  // namespace quorvane
