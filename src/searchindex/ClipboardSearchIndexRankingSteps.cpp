#include "searchindex/ClipboardSearchIndexRankingSteps.h"

#include <iterator>

#include "searchindex/ClipboardSearchIndexSchema.h"
#include "sqlite/SQLiteDatabase.h"

namespace quorvane {
namespace {

constexpr const char* kRunsOfFour = "search_quadgrams";

}  // namespace

ClipboardSearchIndexRankingSteps::ClipboardSearchIndexRankingSteps(Kind kind)
    : kind_(kind), phase_(kind == Kind::reindexing ? Phase::texts : Phase::begin) {}

bool ClipboardSearchIndexRankingSteps::step(SQLiteDatabase& db) {
    begun_ = true;
    switch (phase_) {
        case Phase::texts:
            // A stop before the last step leaves a file that any release reindexes again.
            db.execute("PRAGMA user_version = 0;");
            if (const auto last =
                    ClipboardSearchIndexWriter::bringTextsToCurrentForm(db, textsAfter_, kDocumentsPerStep)) {
                textsAfter_ = *last;
            } else {
                phase_ = Phase::begin;
            }
            return false;
        case Phase::begin:
            if (kind_ == Kind::runsOfFour) {
                // Until the finish marks the file, the next open fills the table again.
                ClipboardSearchIndexWriter::beginRunsOfFour(db);
            } else {
                ClipboardSearchIndexWriter::beginRankAndIndex(db);
            }
            phase_ = Phase::index;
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
                ClipboardSearchIndexWriter::finishRunsOfFour(db);
            } else {
                ClipboardSearchIndexWriter::finishRankAndIndex(db);
            }
            phase_ = Phase::ended;
            return true;
        case Phase::ended:
            break;
    }
    return true;
}

void ClipboardSearchIndexRankingSteps::indexStretch(SQLiteDatabase& db) {
    // Bounded by the ranks there are now: a refill of the runs of four goes on over ranks that writes gave
    // meanwhile, and the documents a ranking's writes add stay unranked until the finish.
    const auto to = ClipboardSearchIndexWriter::rankAfter(db, indexedBelow_, kDocumentsPerStep);
    const std::int64_t end = to.value_or(std::numeric_limits<std::int64_t>::max());
    if (kind_ == Kind::runsOfFour) {
        ClipboardSearchIndexWriter::indexRunsOfFour(db, indexedBelow_, end);
    } else {
        ClipboardSearchIndexWriter::indexRanks(db, indexedBelow_, end);
    }
    indexedBelow_ = end;
    if (!to) phase_ = Phase::merge;
}

void ClipboardSearchIndexRankingSteps::mergeStep(SQLiteDatabase& db) {
    const auto& tables = ClipboardSearchIndexSchema::kSearchTables;
    // One segment per table: later writes then add small segments beside it, never half-done merges of
    // large ones. A table found with nothing left to merge passes to the next in the same step.
    for (;;) {
        const char* table = kind_ == Kind::runsOfFour ? kRunsOfFour : tables[merging_];
        if (ClipboardSearchIndexWriter::mergeSearchTable(db, table, !mergeBegun_, kMergePagesPerStep)) {
            mergeBegun_ = true;
            return;
        }
        mergeBegun_ = false;
        if (kind_ == Kind::runsOfFour || ++merging_ == std::size(tables)) {
            phase_ = Phase::finish;
            return;
        }
    }
}

ClipboardSearchIndexWriter::Partial ClipboardSearchIndexRankingSteps::partial() const {
    if (phase_ == Phase::ended) return {};
    if (kind_ == Kind::runsOfFour) return {.indexedBelow = std::nullopt, .runsOfFourBelow = indexedBelow_};
    return {.indexedBelow = indexedBelow_, .runsOfFourBelow = std::nullopt};
}

}  // namespace quorvane
