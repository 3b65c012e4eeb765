#pragma once

// The index's rows made for the whole history at once: every document ranked by sorting on (sort_at DESC,
// doc_id DESC) and the signatures and full-text rows of the ranks filled a stretch at a time, or only the
// tables an earlier release writes otherwise filled again. The one-shot rebuild runs it whole,
// ClipboardSearchTableSteps in steps with writes between them. Used on the store's write connection inside
// its transactions; not thread-safe.

#include <cstdint>
#include <optional>

namespace quorvane {

class SQLiteDatabase;

class ClipboardSearchIndexRanking {
public:
    // Ranks every document by sorting and fills the search tables in rank order, from empty search tables:
    // beginRankAndIndex(), indexRanks() over every rank, each table optimized, then finishRankAndIndex().
    static void rankAndIndexAll(SQLiteDatabase& db);
    // The parts of rankAndIndexAll(), so that it can run in steps with writes between them (see
    // ClipboardSearchTableSteps). The begin empties the search tables and ranks every document,
    // returning the end of the ranks; each indexRanks() fills the signatures and search rows of the ranks in
    // [from, to); each table's segments are then merged into one (ClipboardSearchTableMerging); the finish
    // places the documents left unranked (written between the steps) and marks the tables as this layout's.
    static std::int64_t beginRankAndIndex(SQLiteDatabase& db);
    // The begin of rankAndIndexAll() in parts, for a ranking in stretches: each search table emptied alone
    // (at a million entries one is a gigabyte), then every rank and signature taken away.
    static void beginRanking(SQLiteDatabase& db);
    // A document's place in the order (sort_at DESC, doc_id DESC).
    struct Place {
        double sortAt = 0;
        std::int64_t docID = 0;
    };
    // Ranks the next `count` unranked documents in the order after `after` (from the newest without it),
    // `firstRank` and on a rank gap apart; returns how many and the last one's place.
    struct Ranked {
        std::int64_t count = 0;
        Place last;
    };
    static Ranked rankNext(SQLiteDatabase& db, const std::optional<Place>& after, std::int64_t firstRank,
                           std::int64_t count);
    static void indexRanks(SQLiteDatabase& db, std::int64_t from, std::int64_t to);
    static void finishRankAndIndex(SQLiteDatabase& db);
    // The refill of the tables of kRefilledTables alone, for a file whose ranks a release without the table
    // of runs of four wrote to: the begin empties them, indexRunsOfFour() fills the rows of the ranks in
    // [from, to), and the finish marks the tables as this layout's.
    static constexpr const char* kRefilledTables[] = {"search_quadgrams", "search_heads"};
    static void beginRunsOfFour(SQLiteDatabase& db);
    static void indexRunsOfFour(SQLiteDatabase& db, std::int64_t from, std::int64_t to);
    static void finishRunsOfFour(SQLiteDatabase& db);
    // The rank `count` ranks after `from` (from included), nothing when there are not that many.
    static std::optional<std::int64_t> rankAfter(SQLiteDatabase& db, std::int64_t from, std::int64_t count);
};

}  // namespace quorvane
