#include "searchindex/ClipboardSearchTableSteps.h"

#include <iterator>
#include <span>
#include <string>

#include "searchindex/ClipboardSearchIndexSchema.h"
#include "searchindex/ClipboardSearchTableMerging.h"
#include "sqlite/SQLiteDatabase.h"

namespace quorvane {
namespace {

// An earlier release writes rank rows without their filter columns; searches read such a row's document
// instead, so the columns are filled where they are missing as the refill passes.
void fillRankFilters(SQLiteDatabase& db, std::int64_t from, std::int64_t to) {
    const std::string columns = ClipboardSearchIndexSchema::kRankFilterColumns;
    auto fill = db.prepare("UPDATE document_ranks SET (" + columns + ") = (SELECT " + columns +
                           " FROM documents d WHERE d.doc_id = document_ranks.doc_id)\n"
                           "WHERE rank >= ? AND rank < ? AND created_at IS NULL;");
    fill.bindInt64(1, from);
    fill.bindInt64(2, to);
    fill.stepDone();
}

}  // namespace

ClipboardSearchTableSteps::ClipboardSearchTableSteps(Kind kind)
    : kind_(kind), phase_(kind == Kind::reindexing ? Phase::texts : Phase::empty) {}

bool ClipboardSearchTableSteps::step(SQLiteDatabase& db) {
    begun_ = true;
    switch (phase_) {
        case Phase::texts:
            // A stop before the last step leaves a file that any release reindexes again.
            db.execute("PRAGMA user_version = 0;");
            if (const auto last =
                    ClipboardSearchIndexWriter::bringTextsToCurrentForm(db, textsAfter_, kDocumentsPerStep)) {
                textsAfter_ = *last;
            } else {
                phase_ = Phase::empty;
            }
            return false;
        case Phase::empty:
            emptyStep(db);
            return false;
        case Phase::index:
            indexStretch(db);
            return false;
        case Phase::merge:
            mergeStep(db);
            if (phase_ != Phase::finish) return false;
            [[fallthrough]];
        case Phase::finish:
            if (kind_ == Kind::runsOfFour) {
                ClipboardSearchIndexRanking::finishRunsOfFour(db);
            } else {
                ClipboardSearchIndexRanking::finishRankAndIndex(db);
            }
            phase_ = Phase::ended;
            return true;
        case Phase::ended:
            break;
    }
    return true;
}

void ClipboardSearchTableSteps::emptyStep(SQLiteDatabase& db) {
    const auto& tables = ClipboardSearchIndexSchema::kSearchTables;
    if (kind_ == Kind::runsOfFour) {
        // Until the finish marks the file, the next open fills the table again.
        ClipboardSearchIndexRanking::beginRunsOfFour(db);
    } else if (emptied_ < std::size(tables)) {
        ClipboardSearchTableMerging::empty(db, tables[emptied_++]);
        return;
    } else {
        ClipboardSearchIndexRanking::beginRanking(db);
    }
    phase_ = Phase::index;
}

void ClipboardSearchTableSteps::indexStretch(SQLiteDatabase& db) {
    if (kind_ == Kind::runsOfFour) {
        // Bounded by the ranks there are now: the refill goes on over ranks that writes gave meanwhile.
        const auto to = ClipboardSearchIndexRanking::rankAfter(db, indexedBelow_, kDocumentsPerStep);
        const std::int64_t end = to.value_or(std::numeric_limits<std::int64_t>::max());
        ClipboardSearchIndexRanking::indexRunsOfFour(db, indexedBelow_, end);
        fillRankFilters(db, indexedBelow_, end);
        indexedBelow_ = end;
        if (!to) phase_ = Phase::merge;
        return;
    }
    // The next stretch of the order is ranked and indexed together; the documents the writes meanwhile add
    // or move stay unranked, and those older than the stretches so far are ranked by a later one.
    const std::int64_t first = rankedAfter_ ? indexedBelow_ : 0;
    const auto ranked = ClipboardSearchIndexRanking::rankNext(db, rankedAfter_, first, kDocumentsPerStep);
    const std::int64_t end = first + ranked.count * ClipboardSearchRankPlacement::kRankGap;
    ClipboardSearchIndexRanking::indexRanks(db, first, end);
    indexedBelow_ = end;
    if (ranked.count > 0) rankedAfter_ = ranked.last;
    // A short stretch was the last: what the writes add from here on, the finish places.
    if (ranked.count < kDocumentsPerStep) {
        indexedBelow_ = std::numeric_limits<std::int64_t>::max();
        phase_ = Phase::merge;
    }
}

void ClipboardSearchTableSteps::mergeStep(SQLiteDatabase& db) {
    const std::span<const char* const> tables =
        kind_ == Kind::runsOfFour ? std::span<const char* const>(ClipboardSearchIndexRanking::kRefilledTables)
                                  : std::span<const char* const>(ClipboardSearchIndexSchema::kSearchTables);
    // One segment per table: later writes then add small segments beside it, never half-done merges of
    // large ones. A table found with nothing left to merge passes to the next in the same step.
    for (;;) {
        if (ClipboardSearchTableMerging::mergePart(db, tables[merging_], !mergeBegun_, kMergePagesPerStep)) {
            mergeBegun_ = true;
            return;
        }
        mergeBegun_ = false;
        if (++merging_ == tables.size()) {
            phase_ = Phase::finish;
            return;
        }
    }
}

ClipboardSearchIndexWriter::Partial ClipboardSearchTableSteps::partial() const {
    if (phase_ == Phase::ended) return {};
    if (kind_ == Kind::runsOfFour) return {.indexedBelow = std::nullopt, .runsOfFourBelow = indexedBelow_};
    // Before the first stretch no rank has search rows: the tables not yet emptied are left alone too.
    return {.indexedBelow = indexedBelow_, .runsOfFourBelow = std::nullopt};
}

}  // namespace quorvane
