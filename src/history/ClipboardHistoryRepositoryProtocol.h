#pragma once

// The persisted history as every user sees it: the service container, the pasteboard monitor, the history
// manager and the search service. No requirement throws; failures are logged and give no effect, an empty
// result or zero. Writes are safe from any thread and return at once: they are done in the order they were
// asked for, off the main thread, and a read asked for after a write sees it. The completions of the reads
// and of the writes that have one run on the main queue, exactly once.

#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/Date.h"
#include "history/ClipboardHistoryClearFinishing.h"
#include "history/ClipboardHistoryCounts.h"
#include "history/ClipboardHistorySnapshotsScan.h"
#include "history/NewImageItem.h"
#include "history/NewTextItem.h"
#include "model/ClipboardContentType.h"
#include "model/ClipboardHistoryContentSnapshot.h"
#include "model/ClipboardHistoryIndexSnapshot.h"
#include "searchindex/ClipboardSearchIndexDocument.h"
#include "searchindex/ClipboardSearchIndexStats.h"
#include "searchindex/ClipboardSearchSourceDocument.h"

namespace quorvane {

// Posted on the main queue after every successful save and removal of history entries.
inline constexpr const char* clipboardHistoryDidChange = "Quorvane.ClipboardHistoryDidChange";

class ClipboardHistoryRepositoryProtocol {
public:
    using Bytes = std::vector<std::uint8_t>;
    using SnapshotsCompletion = std::function<void(std::vector<ClipboardHistoryIndexSnapshot>)>;
    using ContentCompletion = std::function<void(std::optional<ClipboardHistoryContentSnapshot>)>;
    using CountsCompletion = std::function<void(ClipboardHistoryCounts)>;

    virtual ~ClipboardHistoryRepositoryProtocol() = default;

    // Stores one new text entry created now (with replacesEarlierCopies, in place of its earlier copies).
    // Both take the entry by value, so that its text and bytes move into the stored records rather than being
    // copied once more.
    virtual void saveTextItem(NewTextItem item) = 0;
    // Stores one new image entry created now. Neither waits for the search index: the entry is written there
    // by a job queued behind the index's earlier work.
    virtual void saveImageItem(NewImageItem item) = 0;
    // Stores text recognised in an image entry; text entries are never changed here.
    virtual void updateOCRText(const std::string& id, const std::string& searchText,
                               const std::optional<std::string>& ocrText) = 0;
    // Entries whose search text holds every word of `searchQuery`, best matches first; all entries, most
    // recent first, for an empty query. Cut to `limit` when given.
    virtual void getHistorySnapshots(const std::string& searchQuery, std::optional<std::size_t> limit,
                                     SnapshotsCompletion completion) = 0;
    // getHistorySnapshots() for a search that may read the whole of a large history: `scan` may hear the
    // first matches before the completion, and may stop it. Those that cannot do either keep this default.
    virtual void scanHistorySnapshots(const std::string& searchQuery, std::optional<std::size_t> limit,
                                      ClipboardHistorySnapshotsScan scan, SnapshotsCompletion completion) {
        (void)scan;
        getHistorySnapshots(searchQuery, limit, std::move(completion));
    }
    virtual void getContentSnapshotById(const std::string& id, ContentCompletion completion) = 0;
    // The numbers of the entries getHistorySnapshots() gives for an empty query, counted in the store.
    virtual void getHistoryCounts(CountsCompletion completion) = 0;
    virtual void deleteItem(const std::string& id) = 0;
    // Removes the entries of `contentType` created strictly before `cutoff`; `done`, when given, hears how
    // many.
    virtual void deleteExpiredItems(Date cutoff, ClipboardContentType contentType,
                                    std::function<void(std::int64_t removed)> done) = 0;
    virtual void clearHistory() = 0;
    // clearHistory() that says how it went: nothing when the history was cleared, else why it was not (also
    // logged). Repositories that cannot fail keep this default.
    virtual std::optional<std::string> tryClearHistory() {
        clearHistory();
        return std::nullopt;
    }
    // What a clear that was reported done still does in the background: its erasing, or the wait for a
    // reader in another program that keeps part of the files.
    virtual ClipboardHistoryClearFinishing clearFinishing() const {
        return ClipboardHistoryClearFinishing::none;
    }
    bool isFinishingClear() const { return clearFinishing() != ClipboardHistoryClearFinishing::none; }
    // Counts one use of the entry, now. Posts no change notification.
    virtual void recordUsage(const std::string& id) = 0;
    // One source document per entry, newest first, for a full rebuild of the search index. The completion
    // gets nothing (not an empty list) when the history could not be read, so a rebuild never wipes the
    // index because of a failed read.
    virtual void getSearchSourceDocuments(
        std::function<void(std::optional<std::vector<ClipboardSearchSourceDocument>>)> completion) = 0;
    // How a full rebuild of the search index ended.
    struct SearchIndexRebuild {
        // The index's statistics after it; nothing when it did not end.
        std::optional<ClipboardSearchIndexStats> stats;
        // Documents it wrote.
        std::int64_t indexed = 0;
        // The history could not be read: the index was left as it was.
        bool historyUnreadable = false;
        // What stopped it otherwise; the index then stays marked unfilled until it is filled again, once
        // writes work or at the next start.
        std::exception_ptr error;

        static SearchIndexRebuild ofUnreadHistory() { return {std::nullopt, 0, true, nullptr}; }
    };
    using SearchIndexConvert =
        std::function<ClipboardSearchIndexDocument(const ClipboardSearchSourceDocument&)>;
    // For a full rebuild of the search index: replaces the index by `convert` of every entry's document, in
    // the steps of the start's fill, queued behind the index writes asked for before; the writes asked for
    // meanwhile come between two steps, and searches step aside to the history until it ends. `convert` and
    // `done` run off the main thread; `done` exactly once, and it must not throw nor wait for the main
    // thread.
    virtual void rebuildSearchIndexInSteps(SearchIndexConvert convert,
                                           std::function<void(SearchIndexRebuild)> done) = 0;
    // `handler` runs off the main thread each time a fill of the search index ended (the start's, a refill,
    // a rebuild, the reindexing of an earlier layout), or searches that stepped aside may ask the index
    // again; null for none. A repository without an index never calls it.
    virtual void setSearchIndexFillEndedHandler(std::function<void()> handler) { (void)handler; }
};

}  // namespace quorvane
