#include "history/ClipboardHistorySearchIndexSteps.h"

#include <algorithm>
#include <functional>
#include <iterator>
#include <stdexcept>
#include <utility>

#include "searchindex/SQLiteClipboardSearchIndexStoreError.h"

namespace quorvane {

std::optional<ClipboardSearchIndexStats> ClipboardHistorySearchIndexSteps::fillStep(
    ClipboardSearchIndexStoreProtocol& store, const HistorySource& source, const Convert& convert,
    FillCursor& cursor, const std::function<bool()>& stop) {
    if (stop && stop()) throw ClipboardSearchIndexWorkAbandoned();
    // Ranking and indexing every document is the longest work: steps of its own, behind the copies made
    // while the last page was written.
    if (cursor.read) return store.finishSteppedRebuild();
    if (!cursor.begun) {
        store.beginSteppedRebuild();
        cursor.begun = true;
    }
    std::vector<ClipboardSearchIndexDocument> rows;
    cursor.after = source.documentPage(cursor.after, kFillBatchSize,
                                       [&](std::vector<ClipboardSearchSourceDocument>& documents) {
                                           if (stop && stop()) throw ClipboardSearchIndexWorkAbandoned();
                                           rows.clear();
                                           rows.reserve(documents.size());
                                           for (const auto& document : documents)
                                               rows.push_back(convert(document));
                                           store.addToSteppedRebuild(rows);
                                       });
    cursor.read = !cursor.after;
    return std::nullopt;
}

ClipboardSearchIndexStats ClipboardHistorySearchIndexSteps::refill(ClipboardSearchIndexStoreProtocol& store,
                                                                   const HistorySource& source,
                                                                   const Convert& convert,
                                                                   const std::function<bool()>& stop) {
    FillCursor cursor;
    for (;;) {
        if (auto stats = fillStep(store, source, convert, cursor, stop)) return *stats;
    }
}

namespace {

// What one stretch of ids holds on one side and not the other, both ascending.
struct IDDifference {
    std::vector<std::string> missing;  // entries without a document
    std::vector<std::string> orphans;  // documents without an entry
};

void checkAscending(const std::vector<std::string>& ids, const std::optional<std::string>& after,
                    const char* side) {
    // A page out of order would make entries look missing and documents orphaned: better no mending.
    const bool ascending = std::adjacent_find(ids.begin(), ids.end(), std::greater_equal<>()) == ids.end();
    if (!ascending || (after && !ids.empty() && ids.front() <= *after))
        throw std::runtime_error(std::string("the ") + side + " gave its ids out of order");
}

// One stretch of the index's ids and the history's side by side: what differs in it, the entries it holds,
// and where the next one starts (nothing at the end of both).
struct Stretch {
    IDDifference difference;
    std::size_t entries = 0;
    std::optional<std::string> last;
};

Stretch compareStretch(ClipboardSearchIndexStoreProtocol& store,
                       const ClipboardHistorySearchIndexSteps::HistorySource& source, std::size_t pageSize,
                       const std::optional<std::string>& after) {
    pageSize = std::max<std::size_t>(pageSize, 1);
    // For every stretch the index is read before the history. Every index write follows its entry's history
    // save (queued behind this step), so an entry saved between the two reads looks missing and is written
    // once more, never an orphan deleted; an entry deleted meanwhile is an orphan either way, its document
    // going with it or with its own queued deletion. A write that runs between two steps leaves its entry
    // in step on both sides.
    const std::vector<std::string> indexed = store.documentItemIDsAfter(after, pageSize);
    checkAscending(indexed, after, "search index");
    const std::vector<std::string> history = source.recordIDsAfter(after, pageSize);
    checkAscending(history, after, "history");
    Stretch stretch;
    // The stretch both pages cover: up to the smaller last id of a full page; a short page reaches the end
    // of its side.
    if (indexed.size() >= pageSize) stretch.last = indexed.back();
    if (history.size() >= pageSize && (!stretch.last || history.back() < *stretch.last))
        stretch.last = history.back();
    const auto endOf = [&](const std::vector<std::string>& ids) {
        return stretch.last ? std::upper_bound(ids.begin(), ids.end(), *stretch.last) : ids.end();
    };
    const auto indexedEnd = endOf(indexed);
    const auto historyEnd = endOf(history);
    auto& difference = stretch.difference;
    std::set_difference(history.begin(), historyEnd, indexed.begin(), indexedEnd,
                        std::back_inserter(difference.missing));
    std::set_difference(indexed.begin(), indexedEnd, history.begin(), historyEnd,
                        std::back_inserter(difference.orphans));
    // Only records without a document are read whole, to leave out those that are no entries: an ordinary
    // start reads none.
    stretch.entries = static_cast<std::size_t>(historyEnd - history.begin());
    if (!difference.missing.empty()) {
        const std::size_t before = difference.missing.size();
        difference.missing = source.entriesAmong(difference.missing);
        stretch.entries -= before - std::min(before, difference.missing.size());
    }
    return stretch;
}

// When most of the index is wrong (a replaced or reset history), one rebuild is far cheaper than writing the
// documents one by one.
bool mostlyWrong(std::size_t missing, std::size_t entries) {
    return missing * 2 > entries;
}

}  // namespace

bool ClipboardHistorySearchIndexSteps::reconcileStep(ClipboardSearchIndexStoreProtocol& store,
                                                     const HistorySource& source, const Convert& convert,
                                                     ReconcileCursor& cursor, std::size_t pageSize,
                                                     const std::function<bool()>& stop) {
    if (stop && stop()) throw ClipboardSearchIndexWorkAbandoned();
    Stretch stretch = compareStretch(store, source, pageSize, cursor.after);
    const IDDifference& difference = stretch.difference;
    Reconciliation& counts = cursor.counts;
    counts.entries += stretch.entries;
    cursor.missing += difference.missing.size();
    counts.removed += difference.orphans.size();
    if (cursor.mending) {
        // Should the history have been replaced since the count, the walk stops writing and counts on, and
        // the rebuild follows it.
        counts.rebuilt = counts.rebuilt || mostlyWrong(cursor.missing, cursor.countedEntries);
        if (!counts.rebuilt && (!difference.missing.empty() || !difference.orphans.empty())) {
            // One group of store calls a stretch.
            store.syncVoid([&] {
                if (!difference.missing.empty()) {
                    source.documentsOf(difference.missing, kFillBatchSize,
                                       [&](std::vector<ClipboardSearchSourceDocument>& documents) {
                                           for (const auto& document : documents)
                                               store.upsert(convert(document));
                                           counts.added += documents.size();
                                       });
                }
                if (!difference.orphans.empty()) store.deleteDocuments(difference.orphans);
            });
        }
    }
    if (stretch.last) {
        cursor.after = std::move(stretch.last);
        return false;
    }
    if (cursor.mending) {
        if (counts.rebuilt) counts.added = cursor.missing;
        return true;
    }
    // The count is whole. An ordinary start has nothing to mend and reads nothing more; a mostly wrong index
    // is rebuilt; otherwise the ids are walked once more, mending stretch by stretch.
    if (cursor.missing == 0 && counts.removed == 0) return true;
    if (mostlyWrong(cursor.missing, counts.entries)) {
        counts.added = cursor.missing;
        counts.rebuilt = true;
        return true;
    }
    const std::size_t counted = counts.entries;
    cursor = {};
    cursor.mending = true;
    cursor.countedEntries = counted;
    return false;
}

ClipboardHistorySearchIndexSteps::Reconciliation ClipboardHistorySearchIndexSteps::reconcile(
    ClipboardSearchIndexStoreProtocol& store, const HistorySource& source, const Convert& convert,
    std::size_t pageSize, const std::function<bool()>& stop) {
    ReconcileCursor cursor;
    while (!reconcileStep(store, source, convert, cursor, pageSize, stop)) {
    }
    if (cursor.counts.rebuilt) refill(store, source, convert, stop);
    return cursor.counts;
}

}  // namespace quorvane
