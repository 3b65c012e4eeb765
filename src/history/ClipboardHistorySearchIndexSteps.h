#pragma once

// The steps of the search index's long work that read the history: a fill of the whole index, one page of
// entries a step, and the reconciliation of the index with the history, one stretch of ids a step. The
// index's long-work owner runs them one job each on the index's write queue; the one-shot forms for tests
// and tools are loops over the same steps on the calling thread.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "searchindex/ClipboardSearchIndexDocument.h"
#include "searchindex/ClipboardSearchIndexStats.h"
#include "searchindex/ClipboardSearchIndexStoreProtocol.h"
#include "searchindex/ClipboardSearchSourceDocument.h"

namespace quorvane {

class ClipboardHistorySearchIndexSteps {
public:
    // How index jobs read the history: callable from the index queue, each call with a connection of its own;
    // both may throw.
    struct HistorySource {
        // At most `most` ids of the history's records, those after `after` (from the first without it), in
        // ascending byte order (std::string's, as the index store gives its own); fewer only when no more
        // follow. A record of a type this build does not know is no entry: `entriesAmong` tells.
        std::function<std::vector<std::string>(const std::optional<std::string>& after, std::size_t most)>
            recordIDsAfter;
        // Those of `ids` (ascending, each once) that are entries, in that order.
        std::function<std::vector<std::string>(const std::vector<std::string>& ids)> entriesAmong;
        // Takes one batch; it may move the documents out.
        using Batch = std::function<void(std::vector<ClipboardSearchSourceDocument>&)>;
        // The documents of the entries of `ids` (ascending, each once) that are stored, in id order, handed
        // over at most `most` at a time (fewer when their texts are large).
        std::function<void(const std::vector<std::string>& ids, std::size_t most, const Batch& visit)>
            documentsOf;
        // A place in the newest-first order of the entries (capture time, then the later record first).
        struct Position {
            double createdAt = 0;
            std::int64_t row = 0;
        };
        // One page of the documents of every entry, newest first: those after `after` (from the newest
        // without it), at most `most` records read, handed over in batches (fewer when their texts are
        // large). Returns the place of the last record read, where the next page starts; nothing when none
        // was left to read.
        std::function<std::optional<Position>(const std::optional<Position>& after, std::size_t most,
                                              const Batch& visit)>
            documentPage;
    };

    // Counts of one reconciliation.
    struct Reconciliation {
        std::size_t entries = 0;
        std::size_t added = 0;
        std::size_t removed = 0;
        bool rebuilt = false;
    };

    // Entries read, converted and written per step when the whole index is refilled from the history: a few
    // megabytes of text at a time, whatever the size of the history, and tens of milliseconds that a copy's
    // row may wait for.
    static constexpr std::size_t kFillBatchSize = 2000;
    using Convert = std::function<ClipboardSearchIndexDocument(const ClipboardSearchSourceDocument&)>;
    // Where a fill in steps stands: the history is read newest first, one page a step.
    struct FillCursor {
        bool begun = false;
        bool read = false;
        std::optional<HistorySource::Position> after;
    };
    // One step of replacing the whole index by the history's documents (the store's stepped rebuild): the
    // first begins it, each next reads and writes one page of entries, the last ones rank and index them all
    // and the very last returns the statistics. Throws what the history or the store throws, and, once `stop`
    // says so, ClipboardSearchIndexWorkAbandoned; the index then holds what the steps before wrote and stays
    // marked unfilled. On the store's write queue.
    static std::optional<ClipboardSearchIndexStats> fillStep(ClipboardSearchIndexStoreProtocol& store,
                                                             const HistorySource& source,
                                                             const Convert& convert, FillCursor& cursor,
                                                             const std::function<bool()>& stop = nullptr);
    // Every step of a fill, one after the other on the calling thread: for tests and tools.
    static ClipboardSearchIndexStats refill(ClipboardSearchIndexStoreProtocol& store,
                                            const HistorySource& source, const Convert& convert,
                                            const std::function<bool()>& stop = nullptr);
    // Ids compared per page when the index is reconciled with the history: the memory it takes is that of a
    // few pages, whatever the size of the history.
    static constexpr std::size_t kReconciliationPageSize = 4096;
    // Where a reconciliation in steps stands. The ids are walked once to count what differs, and once more
    // to mend it when there is something to mend and most of the index is not wrong.
    struct ReconcileCursor {
        bool mending = false;
        std::optional<std::string> after;
        // Entries without a document found so far in this walk, and the entries the counting walk found.
        std::size_t missing = 0;
        std::size_t countedEntries = 0;
        // So far; once the walk ended, the outcome.
        Reconciliation counts;
    };
    // One stretch of the reconciliation's walk: the history's ids and the index's side by side in id order,
    // `pageSize` of each. True once the walk has ended and `cursor.counts` holds the outcome; when it says
    // `rebuilt`, the index is still to be refilled from the history by the caller (one rebuild is far
    // cheaper than writing most documents one by one). Throws what the history or the store throws, and
    // when either gives its ids out of order; the stretches mended before then stay mended. Once `stop` says
    // so, throws ClipboardSearchIndexWorkAbandoned.
    static bool reconcileStep(ClipboardSearchIndexStoreProtocol& store, const HistorySource& source,
                              const Convert& convert, ReconcileCursor& cursor,
                              std::size_t pageSize = kReconciliationPageSize,
                              const std::function<bool()>& stop = nullptr);
    // Every step of a reconciliation and its refill, one after the other on the calling thread: for tests
    // and tools.
    static Reconciliation reconcile(ClipboardSearchIndexStoreProtocol& store, const HistorySource& source,
                                    const Convert& convert, std::size_t pageSize = kReconciliationPageSize,
                                    const std::function<bool()>& stop = nullptr);
};

}  // namespace quorvane
