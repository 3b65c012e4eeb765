#pragma once

// The long work of filling the search tables of a whole index, cut into steps that a serial queue runs one
// job each, so that the writes asked for meanwhile run between two of them: every document ranked and
// indexed (after a fill, or when a file of an earlier form is reindexed), or only the table of runs of four
// filled again. Every step is bounded: a stretch of documents, the emptying of one table, or part of one
// table's merge into one segment, so what a write waits for does not grow with the index beyond one table.
// The caller runs each step on a copy inside a transaction and keeps the copy only once it commits: a step
// that failed leaves the state it began from, and the writes between steps go by what was committed.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>

#include "searchindex/ClipboardSearchIndexRanking.h"
#include "searchindex/ClipboardSearchIndexWriter.h"

namespace quorvane {

class SQLiteDatabase;

class ClipboardSearchTableSteps {
public:
    enum class Kind {
        // Every document ranked and indexed from search tables the caller emptied or never filled.
        ranking,
        // As `ranking`, after the stored texts are brought to this build's form a stretch at a time.
        reindexing,
        // Only the table of runs of four, for a file whose ranks a release without that table wrote to.
        runsOfFour,
    };

    // Documents one step brings to the current form, ranks, or indexes: a few hundred milliseconds at most.
    static constexpr std::int64_t kDocumentsPerStep = 2000;
    // Pages of merged segment one step writes at most; about as long as a stretch of documents.
    static constexpr int kMergePagesPerStep = 2000;

    explicit ClipboardSearchTableSteps(Kind kind);

    Kind kind() const { return kind_; }
    // Runs the next step on `db`; true when it was the last.
    bool step(SQLiteDatabase& db);
    // Whether a step has run (on a copy kept after its commit, whether one has changed the file).
    bool hasBegun() const { return begun_; }
    // What the writes between two steps must leave alone.
    ClipboardSearchIndexWriter::Partial partial() const;

private:
    enum class Phase { texts, empty, index, merge, finish, ended };

    void emptyStep(SQLiteDatabase& db);
    void indexStretch(SQLiteDatabase& db);
    void mergeStep(SQLiteDatabase& db);

    Kind kind_;
    Phase phase_;
    bool begun_ = false;
    // The last document whose texts were brought to the current form.
    std::int64_t textsAfter_ = std::numeric_limits<std::int64_t>::min();
    // The search tables emptied so far; the ranks are taken away after the last.
    std::size_t emptied_ = 0;
    // The last document ranked so far.
    std::optional<ClipboardSearchIndexRanking::Place> rankedAfter_;
    // The ranks below it are indexed.
    std::int64_t indexedBelow_ = std::numeric_limits<std::int64_t>::min();
    // The table being merged into one segment, and whether its merge has been begun.
    std::size_t merging_ = 0;
    bool mergeBegun_ = false;
};

}  // namespace quorvane
