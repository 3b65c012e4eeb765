/*
 * Builds the index's ranked rows in bulk on the write connection. Each rank is a document's row
 * number in (sort_at DESC, doc_id DESC) times kRankGap, so rank 0 is the newest document. Every
 * fill reads document_ranks joined to documents over a half-open stretch [from, to). The order of
 * calls matters: beginRanking drops the rank triggers, turns bulk mode on and clears ranks and
 * signatures before any rank is written. indexRanks writes signatures and then full-text rows, and
 * finishRankAndIndex turns bulk mode off and places documents written meanwhile before recreating
 * the triggers.
 */
#include "searchindex/ClipboardSearchIndexRanking.h"

#include <sqlite3.h>

#include <limits>
#include <string>

#include "searchindex/ClipboardSearchGramSignature.h"
#include "searchindex/ClipboardSearchIndexSchema.h"
#include "searchindex/ClipboardSearchIndexWriter.h"
#include "searchindex/ClipboardSearchRankPlacement.h"
#include "searchindex/ClipboardSearchTableMerging.h"
#include "sqlite/SQLiteDatabase.h"

namespace quorvane {

void ClipboardSearchIndexRanking::rankAndIndexAll(SQLiteDatabase& db) {
    // The returned end is MAX(rank) + 1, so [0, end) covers every rank: three documents with gap g
    // get ranks 0, g and 2g, and end 2g + 1.
    indexRanks(db, 0, beginRankAndIndex(db));
    // Merging runs only after every stretch is filled, so each table's segments from the fill are
    // merged once.
    for (const char* table : ClipboardSearchIndexSchema::kSearchTables)
        ClipboardSearchTableMerging::optimize(db, table);
    finishRankAndIndex(db);
}

std::int64_t ClipboardSearchIndexRanking::beginRankAndIndex(SQLiteDatabase& db) {
    // The search tables are emptied here, before beginRanking clears the ranks and signatures
    // their rows point at.
    for (const char* table : ClipboardSearchIndexSchema::kSearchTables)
        ClipboardSearchTableMerging::empty(db, table);
    beginRanking(db);
    const std::string filters = ClipboardSearchIndexSchema::kRankFilterColumns;
    auto rank =
        db.prepare("INSERT INTO document_ranks (rank, doc_id, " + filters +
                   ")\n"
                   "SELECT (ROW_NUMBER() OVER (ORDER BY sort_at DESC, doc_id DESC) - 1) * ?, doc_id, " +
                   filters + " FROM documents;");
    rank.bindInt64(1, ClipboardSearchRankPlacement::kRankGap);
    rank.stepDone();
    // COALESCE yields 0 when no document exists, so the following indexRanks over [0, 0) fills
    // nothing.
    auto end = db.prepare("SELECT COALESCE(MAX(rank) + 1, 0) FROM document_ranks;");
    return end.step() ? end.columnInt64(0) : 0;
}

namespace {

// The shared tail of every fill: ?1 and ?2 are the stretch bounds, and ORDER BY r.rank inserts
// rows in rowid order.
constexpr const char* kRanked =
    " FROM document_ranks r JOIN documents d ON d.doc_id = r.doc_id\n"
    "WHERE r.rank >= ?1 AND r.rank < ?2 ORDER BY r.rank;";
constexpr const char* kFillRunsOfFour =
    "INSERT INTO search_quadgrams (rowid, compact_text, pinyin_compact)\n"
    "SELECT r.rank, d.compact_text, d.pinyin_compact";
constexpr const char* kFillHeads =
    "INSERT INTO search_heads (rowid, normalized_text, compact_text, pinyin_spaced, pinyin_compact)\n"
    "SELECT r.rank, d.normalized_text, d.compact_text, d.pinyin_spaced, d.pinyin_compact";

// The statement is the head with kRanked appended, so the head's select list must match its target
// columns one for one.
void fillRanks(SQLiteDatabase& db, const std::string& sql, std::int64_t from, std::int64_t to) {
    auto fill = db.prepare(sql + kRanked);
    fill.bindInt64(1, from);
    fill.bindInt64(2, to);
    fill.stepDone();
}

}  // namespace

void ClipboardSearchIndexRanking::beginRanking(SQLiteDatabase& db) {
    ClipboardSearchIndexSchema::dropRankWriteTriggers(db);
    ClipboardSearchTableMerging::setBulk(db, true);
    db.execute("DELETE FROM document_ranks;");
    db.execute("DELETE FROM document_grams;");
}

ClipboardSearchIndexRanking::Ranked ClipboardSearchIndexRanking::rankNext(SQLiteDatabase& db,
                                                                          const std::optional<Place>& after,
                                                                          std::int64_t firstRank,
                                                                          std::int64_t count) {
    // Without `after`, the bound (infinity, largest int64) lies above every place, so the
    // row-value comparison starts from the newest document.
    const Place from = after.value_or(
        Place{std::numeric_limits<double>::infinity(), std::numeric_limits<std::int64_t>::max()});
    const std::string filters = ClipboardSearchIndexSchema::kRankFilterColumns;
    // NOT EXISTS skips documents ranked already, and the inner LIMIT picks `count` of them before
    // numbering, so their ranks are firstRank, firstRank + gap, and so on.
    auto rank =
        db.prepare("INSERT INTO document_ranks (rank, doc_id, " + filters +
                   ")\n"
                   "SELECT ?1 + (ROW_NUMBER() OVER (ORDER BY sort_at DESC, doc_id DESC) - 1) * ?2, doc_id, " +
                   filters +
                   " FROM (\n"
                   "    SELECT sort_at, doc_id, " +
                   filters +
                   " FROM documents d WHERE (sort_at, doc_id) < (?3, ?4)\n"
                   "    AND NOT EXISTS (SELECT 1 FROM document_ranks r WHERE r.doc_id = d.doc_id)\n"
                   "    ORDER BY sort_at DESC, doc_id DESC LIMIT ?5);");
    rank.bindInt64(1, firstRank);
    rank.bindInt64(2, ClipboardSearchRankPlacement::kRankGap);
    rank.bindDouble(3, from.sortAt);
    rank.bindInt64(4, from.docID);
    rank.bindInt64(5, count);
    rank.stepDone();
    Ranked ranked;
    // Counts the rows this insert made; zero means no unranked document remains past `after`, and
    // `last` keeps its default place.
    ranked.count = sqlite3_changes64(db.handle());
    if (ranked.count == 0) return ranked;
    auto last = db.prepare(
        "SELECT d.sort_at, d.doc_id FROM document_ranks r JOIN documents d ON d.doc_id = r.doc_id\n"
        "WHERE r.rank = ?;");
    // The last rank numbered: firstRank 100, count 3 and gap g give 100 + 2g.
    last.bindInt64(1, firstRank + (ranked.count - 1) * ClipboardSearchRankPlacement::kRankGap);
    if (last.step()) ranked.last = {last.columnDouble(0), last.columnInt64(1)};
    return ranked;
}

void ClipboardSearchIndexRanking::indexRanks(SQLiteDatabase& db, std::int64_t from, std::int64_t to) {
    const std::string fills[] = {
        "INSERT INTO search_words (rowid, normalized_text, pinyin_spaced)\n"
        "SELECT r.rank, d.normalized_text, d.pinyin_spaced",
        "INSERT INTO search_trigrams (rowid, compact_text, pinyin_compact)\n"
        "SELECT r.rank, d.compact_text, d.pinyin_compact",
        "INSERT INTO search_bigrams (rowid, compact_text, pinyin_compact)\n"
        "SELECT r.rank, d.compact_text, d.pinyin_compact",
        kFillRunsOfFour,
        kFillHeads,
    };
    // The signatures go in before the full-text tables, so they lie near the front of the file: searches
    // look up one per candidate, and the front is what a search connection maps into memory.
    {
        // The text columns may be NULL; value_or("") turns them into empty texts, which set no
        // signature bit.
        auto texts =
            db.prepare("SELECT r.rank, d.normalized_text, d.compact_text, d.pinyin_spaced, d.pinyin_compact" +
                       std::string(kRanked));
        texts.bindInt64(1, from);
        texts.bindInt64(2, to);
        auto insert = db.prepare("INSERT INTO document_grams (rank, signature) VALUES (?, ?);");
        while (texts.step()) {
            // The one prepared insert is reset before each row is bound, so it is reused for every
            // rank of the stretch.
            insert.reset();
            insert.bindInt64(1, texts.columnInt64(0));
            insert.bindBlob(2, ClipboardSearchGramSignature::of(
                                   {texts.columnText(1).value_or(""), texts.columnText(2).value_or(""),
                                    texts.columnText(3).value_or(""), texts.columnText(4).value_or("")}));
            insert.stepDone();
        }
    }
    for (const auto& sql : fills) fillRanks(db, sql, from, to);
}

void ClipboardSearchIndexRanking::beginRunsOfFour(SQLiteDatabase& db) {
    // The other search tables and the signatures are written alike by that release: only the runs of four,
    // which it does not know, are behind (missing rows, rows left at ranks it moved or freed), and the heads,
    // which it writes without the longer ones.
    ClipboardSearchTableMerging::setBulk(db, true);
    // Only search_quadgrams and search_heads are emptied; the ranks and the other tables stay as
    // they are.
    for (const char* table : kRefilledTables) ClipboardSearchTableMerging::empty(db, table);
}

void ClipboardSearchIndexRanking::finishRunsOfFour(SQLiteDatabase& db) {
    ClipboardSearchTableMerging::setBulk(db, false);
    ClipboardSearchIndexSchema::markCurrentTexts(db);
}

void ClipboardSearchIndexRanking::indexRunsOfFour(SQLiteDatabase& db, std::int64_t from, std::int64_t to) {
    // Reuses the same fill statements as indexRanks, over ranks that already exist.
    fillRanks(db, kFillRunsOfFour, from, to);
    fillRanks(db, kFillHeads, from, to);
}

std::optional<std::int64_t> ClipboardSearchIndexRanking::rankAfter(SQLiteDatabase& db, std::int64_t from,
                                                                   std::int64_t count) {
    // OFFSET skips `count` ranks from `from` on: with ranks 0, g and 2g, from 0 and count 2 give
    // 2g, while count 3 gives nothing.
    auto statement =
        db.prepare("SELECT rank FROM document_ranks WHERE rank >= ? ORDER BY rank LIMIT 1 OFFSET ?;");
    statement.bindInt64(1, from);
    statement.bindInt64(2, count);
    if (!statement.step()) return std::nullopt;
    return statement.columnInt64(0);
}

void ClipboardSearchIndexRanking::finishRankAndIndex(SQLiteDatabase& db) {
    // Bulk mode ends before placeUnranked, and the triggers are recreated after it; the tables are
    // marked as this layout's last.
    ClipboardSearchTableMerging::setBulk(db, false);
    // Written between the steps: placed as any later write is, now that every table is whole.
    ClipboardSearchIndexWriter(db).placeUnranked();
    ClipboardSearchIndexSchema::createRankWriteTriggers(db);
    ClipboardSearchIndexSchema::markCurrentTexts(db);
}

}  // namespace quorvane
