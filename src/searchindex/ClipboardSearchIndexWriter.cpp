/*
 * Keeps a clipboard document's rows in step across the documents table, document_ranks,
 * document_grams and the full-text search tables, whose rowid is the document's rank. A whole fill
 * inserts only document rows, with ids counting down below the lowest, then ranks and indexes the
 * table in one pass. Single writes (upsert, updateAccess, placeUnranked) place one document,
 * moving its neighbours' ranks and search rows as the placement asks. Search rows can only be
 * removed with the texts they were made from, so each documents row stores exactly the indexed
 * texts. Prepared statements are cached in members on first use and reset before each run.
 */
#include "searchindex/ClipboardSearchIndexWriter.h"

#include <sqlite3.h>

#include <algorithm>
#include <utility>

#include "model/SearchTextNormalizer.h"
#include "searchindex/ClipboardSearchGramSignature.h"
#include "searchindex/ClipboardSearchIndexRanking.h"
#include "searchindex/ClipboardSearchIndexSchema.h"
#include "searchindex/SearchStrings.h"
#include "sqlite/SQLiteDatabase.h"
#include "sqlite/SQLiteError.h"

namespace quorvane {
namespace {

// Fifteen parameters, bound by insertRow in this column order; doc_id is last so it can be bound
// NULL for an id chosen by SQLite.
constexpr const char* kInsertDocument =
    "INSERT INTO documents (\n"
    "    item_id,\n"
    "    preview,\n"
    "    created_at,\n"
    "    sort_at,\n"
    "    last_accessed_at,\n"
    "    access_count,\n"
    "    content_type,\n"
    "    bundle_identifier,\n"
    "    classification,\n"
    "    normalized_text,\n"
    "    compact_text,\n"
    "    pinyin_spaced,\n"
    "    pinyin_compact,\n"
    "    is_truncated,\n"
    "    doc_id\n"
    ") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?);";
// LEFT JOIN so a document without a rank is still found, with a NULL rank column.
constexpr const char* kSelectDocument =
    "SELECT d.doc_id, r.rank, d.sort_at, d.bundle_identifier, d.normalized_text, d.compact_text,\n"
    "       d.pinyin_spaced, d.pinyin_compact\n"
    "FROM documents d LEFT JOIN document_ranks r ON r.doc_id = d.doc_id\nWHERE d.item_id = ? LIMIT 1;";
constexpr const char* kUpdateAccess =
    "UPDATE documents SET sort_at = ?, last_accessed_at = ?, access_count = ? WHERE item_id = ?;";

}  // namespace

// The texts a document is searched by, in the order of the search tables' columns.
struct ClipboardSearchIndexWriter::Texts {
    std::string normalizedText;
    std::string compactText;
    std::string pinyinSpaced;
    std::string pinyinCompact;

    friend bool operator==(const Texts&, const Texts&) = default;
};

// The texts of `document` as the index keeps them: a NUL counts as a blank, so no full-text term ever holds
// one (SQLite cuts a term at a NUL when it writes it out, which damages the table) and the words on both
// sides are found. Stored in the documents row, so a removal reads back exactly what was indexed.
ClipboardSearchIndexWriter::Texts ClipboardSearchIndexWriter::searchTexts(
    const ClipboardSearchIndexDocument& document) {
    return withoutNul(
        {document.normalizedText, document.compactText, document.pinyinSpaced, document.pinyinCompact});
}

ClipboardSearchIndexWriter::Texts ClipboardSearchIndexWriter::withoutNul(const Texts& texts) {
    // Built with an explicit length, since a view of "\0" alone would be empty. The compact texts
    // drop NULs outright, while the spaced texts turn them into blanks that separate words.
    const std::string_view nul("\0", 1);
    return {search_strings::blankingNul(texts.normalizedText),
            search_strings::removingCharacters(texts.compactText, nul),
            search_strings::blankingNul(texts.pinyinSpaced),
            search_strings::removingCharacters(texts.pinyinCompact, nul)};
}

// An indexed document as its writes need it.
struct ClipboardSearchIndexWriter::Indexed {
    std::int64_t docID = 0;
    std::optional<std::int64_t> rank;
    double sortAt = 0;
    std::optional<std::string> bundleIdentifier;
    Texts texts;
};

// Every unranked row is read before any is placed, because each placement inserts into
// document_ranks, the table the NOT EXISTS query reads.
void ClipboardSearchIndexWriter::placeUnranked() {
    std::vector<std::pair<std::int64_t, double>> unranked;
    auto statement = db_.prepare(
        "SELECT doc_id, sort_at FROM documents d\n"
        "WHERE NOT EXISTS (SELECT 1 FROM document_ranks r WHERE r.doc_id = d.doc_id) ORDER BY doc_id;");
    while (statement.step()) unranked.emplace_back(statement.columnInt64(0), statement.columnDouble(1));
    for (const auto& [docID, sortAt] : unranked) place(docID, sortAt, textsOf(docID));
}

// Pages through documents by id. For example, with ids -3, -2 and 5, after=-4 and most=2 read -3
// and -2 and return -2; the next call with after=-2 reads 5; a call after that returns nothing.
std::optional<std::int64_t> ClipboardSearchIndexWriter::bringTextsToCurrentForm(SQLiteDatabase& db,
                                                                                std::int64_t after,
                                                                                std::int64_t most) {
    // Texts stored in an earlier form: with NULs, or with invisible characters a query no longer holds. Only
    // the index's own texts change; the entries they were made from stay as they are.
    std::vector<std::pair<std::int64_t, Texts>> changed;
    // Set for every row read, changed or not, so the caller's next page starts after it even when
    // nothing was rewritten.
    std::optional<std::int64_t> last;
    {
        // The reading statement lives in this block so it is finished before the updates below
        // write to the same table.
        auto statement = db.prepare(
            "SELECT doc_id, normalized_text, compact_text, pinyin_spaced, pinyin_compact FROM documents\n"
            "WHERE doc_id > ? ORDER BY doc_id LIMIT ?;");
        statement.bindInt64(1, after);
        statement.bindInt64(2, most);
        const auto current = [](std::string_view text) {
            return SearchTextNormalizer::withoutInvisibleCharacters(text);
        };
        while (statement.step()) {
            last = statement.columnInt64(0);
            const Texts stored{statement.columnText(1).value_or(""), statement.columnText(2).value_or(""),
                               statement.columnText(3).value_or(""), statement.columnText(4).value_or("")};
            // NULs are handled first, then invisible characters are dropped; the result is
            // compared with the stored texts as read, so either change causes a rewrite.
            Texts texts = withoutNul(stored);
            texts = {current(texts.normalizedText), current(texts.compactText), current(texts.pinyinSpaced),
                     current(texts.pinyinCompact)};
            if (texts != stored) changed.emplace_back(*last, std::move(texts));
        }
    }
    auto update = db.prepare(
        "UPDATE documents SET normalized_text = ?, compact_text = ?, pinyin_spaced = ?, pinyin_compact = ?\n"
        "WHERE doc_id = ?;");
    // Only rows whose texts differ are written; the update statement is prepared once and reset
    // before each row.
    for (const auto& [docID, texts] : changed) {
        update.reset();
        update.bindText(1, texts.normalizedText);
        update.bindText(2, texts.compactText);
        update.bindText(3, texts.pinyinSpaced);
        update.bindText(4, texts.pinyinCompact);
        update.bindInt64(5, docID);
        update.stepDone();
    }
    return last;
}

ClipboardSearchIndexWriter::ClipboardSearchIndexWriter(SQLiteDatabase& db, Partial partial)
    : db_(db), partial_(partial) {}
ClipboardSearchIndexWriter::~ClipboardSearchIndexWriter() = default;

void ClipboardSearchIndexWriter::replaceAll(const std::vector<ClipboardSearchIndexDocument>& documents,
                                            const LeaveOut& leaveOut) {
    replaceAllInBatches([&](const Batch& add) { add(documents); }, leaveOut);
}

void ClipboardSearchIndexWriter::replaceAllInBatches(const std::function<void(const Batch&)>& fill,
                                                     const LeaveOut& leaveOut) {
    db_.execute("DELETE FROM documents;");
    // Only the rows go in batch by batch; the ranks and search tables are made once from the whole table,
    // so the result does not depend on where the batches were cut. Ids count down as a fill's in steps do.
    std::int64_t nextID = belowLowestID();
    // After the delete the table is empty, so nextID starts at -1: three documents in a fill get
    // -1, -2 and -3, the first given getting the largest id.
    fill([&](const std::vector<ClipboardSearchIndexDocument>& documents) {
        // No presence check: the table was just emptied.
        insertCountingDown(documents, leaveOut, nextID, false);
    });
    // Runs once, after every batch, over the whole documents table.
    ClipboardSearchIndexRanking::rankAndIndexAll(db_);
}

void ClipboardSearchIndexWriter::insertCountingDown(
    const std::vector<ClipboardSearchIndexDocument>& documents, const LeaveOut& leaveOut,
    std::int64_t& nextID, bool skipIndexed) {
    // Prepared only when skipping is asked for, and reused for each document.
    std::optional<SQLiteStatement> present;
    if (skipIndexed) present = db_.prepare("SELECT 1 FROM documents WHERE item_id = ? LIMIT 1;");
    for (const auto& document : documents) {
        if (present) {
            present->reset();
            present->bindText(1, document.id);
            // An entry already indexed is skipped without taking an id.
            if (present->step()) continue;
        }
        try {
            // The id is taken before the insert runs, so a row that is left out still uses one up
            // and leaves a gap.
            insertRow(document, searchTexts(document), nextID--);
        } catch (const SQLiteError& error) {
            // A refused row undoes only its own statement; the transaction goes on without it.
            if (!leaveOut || !leaveOut(document, error)) throw;
        }
    }
}

// Below both the lowest id and zero. Empty table: -1; lowest 5: min(5, 0) - 1 = -1; lowest -7: -8.
std::int64_t ClipboardSearchIndexWriter::belowLowestID() {
    auto lowest = db_.prepare("SELECT MIN(doc_id) FROM documents;");
    if (!lowest.step() || lowest.columnIsNull(0)) return -1;
    return std::min<std::int64_t>(lowest.columnInt64(0), 0) - 1;
}

void ClipboardSearchIndexWriter::removeAll() {
    // Without the triggers the ranks are not deleted row by row; the caller notes its own write.
    ClipboardSearchIndexSchema::dropRankWriteTriggers(db_);
    // Ranks are emptied before the grams, search tables and documents.
    db_.execute("DELETE FROM document_ranks;");
    ClipboardSearchIndexSchema::createRankWriteTriggers(db_);
    db_.execute("DELETE FROM document_grams;");
    for (const char* table : ClipboardSearchIndexSchema::kSearchTables) {
        // The FTS5 'delete-all' command, written into the column named after the table, empties a
        // table that keeps no texts of its own.
        db_.execute(std::string("INSERT INTO ") + table + " (" + table + ") VALUES ('delete-all');");
    }
    // The documents go last, once nothing refers to their ranks.
    db_.execute("DELETE FROM documents;");
}

void ClipboardSearchIndexWriter::addUnranked(const std::vector<ClipboardSearchIndexDocument>& documents,
                                             const LeaveOut& leaveOut) {
    // Ids continue below every row present, so one call's rows sit below earlier fills' rows.
    std::int64_t nextID = belowLowestID();
    insertCountingDown(documents, leaveOut, nextID, true);
}

// Returns outer nothing when no document had the id; inner nothing when the replaced one had no
// bundle identifier.
std::optional<std::optional<std::string>> ClipboardSearchIndexWriter::upsert(
    const ClipboardSearchIndexDocument& document) {
    std::optional<std::optional<std::string>> replaced;
    if (const auto existing = indexed(document.id)) {
        // The old row, its rank and its search rows go first; the new row does not reuse the old
        // doc_id.
        removeRow(*existing);
        replaced = existing->bundleIdentifier;
    }
    const Texts texts = searchTexts(document);
    // No id is passed, so the row takes the next id after the largest.
    const std::int64_t docID = insertRow(document, texts);
    // While a stepped work's indexedBelow is set, the row stays unranked for the work's finish to
    // place.
    if (!partial_.indexedBelow) place(docID, document.sortAt.timeIntervalSince1970, texts);
    return replaced;
}

void ClipboardSearchIndexWriter::remove(const std::string& itemID) {
    // Does nothing when the item is not indexed.
    if (const auto existing = indexed(itemID)) removeRow(*existing);
}

void ClipboardSearchIndexWriter::updateAccess(const std::string& itemID, double sortAt,
                                              std::optional<double> lastAccessedAt,
                                              std::int64_t accessCount) {
    // Read before the update so the old rank, sort time and texts are known afterwards.
    const auto existing = indexed(itemID);
    auto statement = db_.prepare(kUpdateAccess);
    statement.bindDouble(1, sortAt);
    statement.bindOptionalDouble(2, lastAccessedAt);
    // A negative count is stored as 0.
    statement.bindInt64(3, std::max<std::int64_t>(accessCount, 0));
    statement.bindText(4, itemID);
    statement.stepDone();
    // A new sort time is a new place in the order: the rows move to the rank of that place.
    if (!existing || (existing->rank && existing->sortAt == sortAt)) return;
    // Rows at or above indexedBelow were never given search rows, so there is nothing to remove.
    if (existing->rank && hasSearchRows(*existing->rank)) removeSearchRows(*existing->rank, existing->texts);
    clearRank(existing->docID);
    if (!partial_.indexedBelow) place(existing->docID, sortAt, existing->texts);
}

// Returns the texts as stored in the row, the same ones its search rows were made from.
std::optional<ClipboardSearchIndexWriter::Indexed> ClipboardSearchIndexWriter::indexed(
    const std::string& itemID) {
    auto statement = db_.prepare(kSelectDocument);
    statement.bindText(1, itemID);
    if (!statement.step()) return std::nullopt;
    Indexed found;
    found.docID = statement.columnInt64(0);
    if (!statement.columnIsNull(1)) found.rank = statement.columnInt64(1);
    found.sortAt = statement.columnDouble(2);
    found.bundleIdentifier = statement.columnText(3);
    found.texts = {statement.columnText(4).value_or(""), statement.columnText(5).value_or(""),
                   statement.columnText(6).value_or(""), statement.columnText(7).value_or("")};
    return found;
}

// Empty texts when no row has the id.
ClipboardSearchIndexWriter::Texts ClipboardSearchIndexWriter::textsOf(std::int64_t docID) {
    auto statement = db_.prepare(
        "SELECT normalized_text, compact_text, pinyin_spaced, pinyin_compact FROM documents WHERE doc_id = "
        "?;");
    statement.bindInt64(1, docID);
    if (!statement.step()) return {};
    return {statement.columnText(0).value_or(""), statement.columnText(1).value_or(""),
            statement.columnText(2).value_or(""), statement.columnText(3).value_or("")};
}

// The statement is prepared once and reset before each insert. lastInsertRowID gives the id SQLite
// assigned, which equals docID when one was given.
std::int64_t ClipboardSearchIndexWriter::insertRow(const ClipboardSearchIndexDocument& document,
                                                   const Texts& texts, std::optional<std::int64_t> docID) {
    if (!insertDocument_) insertDocument_.emplace(db_.prepare(kInsertDocument));
    auto& statement = *insertDocument_;
    statement.reset();
    statement.bindText(1, document.id);
    statement.bindText(2, document.preview);
    statement.bindDouble(3, document.createdAt.timeIntervalSince1970);
    statement.bindDouble(4, document.sortAt.timeIntervalSince1970);
    statement.bindOptionalDate(5, document.lastAccessedAt);
    statement.bindInt64(6, document.accessCount);
    statement.bindText(7, rawValue(document.contentType));
    statement.bindOptionalText(8, document.bundleIdentifier);
    statement.bindOptionalText(9, document.classification);
    statement.bindText(10, texts.normalizedText);
    statement.bindText(11, texts.compactText);
    statement.bindText(12, texts.pinyinSpaced);
    statement.bindText(13, texts.pinyinCompact);
    statement.bindInt(14, document.isTruncated ? 1 : 0);
    // Nothing: the next id after the largest.
    if (docID) {
        statement.bindInt64(15, *docID);
    } else {
        statement.bindNull(15);
    }
    statement.stepDone();
    return db_.lastInsertRowID();
}

// Order matters: the search rows are removed while the rank and texts are known, then the rank,
// then the document row.
void ClipboardSearchIndexWriter::removeRow(const Indexed& document) {
    if (document.rank && hasSearchRows(*document.rank)) removeSearchRows(*document.rank, document.texts);
    clearRank(document.docID);
    auto statement = db_.prepare("DELETE FROM documents WHERE doc_id = ?;");
    statement.bindInt64(1, document.docID);
    statement.stepDone();
}

// Copies the filter columns from the documents row in the same statement; when no document has
// docID, nothing is inserted.
void ClipboardSearchIndexWriter::setRank(std::int64_t docID, std::int64_t rank) {
    const std::string filters = ClipboardSearchIndexSchema::kRankFilterColumns;
    auto statement = db_.prepare("INSERT INTO document_ranks (rank, doc_id, " + filters +
                                 ") SELECT ?1, doc_id, " + filters + " FROM documents WHERE doc_id = ?2;");
    statement.bindInt64(1, rank);
    statement.bindInt64(2, docID);
    statement.stepDone();
}

// Deleting a rank that does not exist changes nothing.
void ClipboardSearchIndexWriter::clearRank(std::int64_t docID) {
    auto statement = db_.prepare("DELETE FROM document_ranks WHERE doc_id = ?;");
    statement.bindInt64(1, docID);
    statement.stepDone();
}

// The ranked documents nearest the place (sortAt, docID) on its newer (or older) side, at most `most`,
// nearest first.
std::vector<ClipboardSearchRankPlacement::Ranked> ClipboardSearchIndexWriter::nearestRanked(
    double sortAt, std::int64_t docID, bool newer, std::int64_t most) {
    // Row-value comparison orders by sort_at and breaks ties by doc_id, and excludes the document
    // itself. For (10, 5), the newer side holds (10, 6) and (11, -3) but not (10, 4).
    auto statement = db_.prepare(
        newer ? "SELECT r.rank, d.doc_id FROM documents d JOIN document_ranks r ON r.doc_id = d.doc_id\n"
                "WHERE (d.sort_at, d.doc_id) > (?1, ?2) ORDER BY d.sort_at ASC, d.doc_id ASC LIMIT ?3;"
              : "SELECT r.rank, d.doc_id FROM documents d JOIN document_ranks r ON r.doc_id = d.doc_id\n"
                "WHERE (d.sort_at, d.doc_id) < (?1, ?2) ORDER BY d.sort_at DESC, d.doc_id DESC LIMIT ?3;");
    statement.bindDouble(1, sortAt);
    statement.bindInt64(2, docID);
    statement.bindInt64(3, most);
    std::vector<ClipboardSearchRankPlacement::Ranked> documents;
    while (statement.step()) documents.push_back({statement.columnInt64(0), statement.columnInt64(1)});
    return documents;
}

// Gives the document (already in the documents table, without a rank) its rank and its search rows.
void ClipboardSearchIndexWriter::place(std::int64_t docID, double sortAt, const Texts& texts) {
    // The placement looks up neighbours through this callback and returns the document's rank and
    // the ranks other documents move between.
    const auto placement = ClipboardSearchRankPlacement::place(
        [&](bool newer, std::int64_t most) { return nearestRanked(sortAt, docID, newer, most); });
    // The search rows move with their ranks. All are taken out before any goes back, as a new rank may be
    // one that another moved document gives up.
    std::vector<Texts> moved;
    for (const auto& move : placement.moves) {
        // Each moved document's texts are read from its row, since its search rows must be removed
        // with them.
        moved.push_back(textsOf(move.id));
        removeSearchRows(move.from, moved.back());
        clearRank(move.id);
    }
    for (std::size_t i = 0; i < placement.moves.size(); ++i) {
        setRank(placement.moves[i].id, placement.moves[i].to);
        insertSearchRows(placement.moves[i].to, moved[i]);
    }
    // The new document's rank is written last, after the moved documents have left the ranks it
    // may take.
    setRank(docID, placement.rank);
    insertSearchRows(placement.rank, texts);
}

// A gram signature row over all four texts is written under the same rank as the search rows.
void ClipboardSearchIndexWriter::insertSearchRows(std::int64_t rank, const Texts& texts) {
    runSearchRows(searchInserts_, false, rank, texts);
    if (!insertSignature_) {
        insertSignature_.emplace(db_.prepare("INSERT INTO document_grams (rank, signature) VALUES (?, ?);"));
    }
    insertSignature_->reset();
    insertSignature_->bindInt64(1, rank);
    insertSignature_->bindBlob(
        2, ClipboardSearchGramSignature::of(
               {texts.normalizedText, texts.compactText, texts.pinyinSpaced, texts.pinyinCompact}));
    insertSignature_->stepDone();
}

// The tables keep no copy of the texts, so a removal must be handed the texts the rows were made from.
void ClipboardSearchIndexWriter::removeSearchRows(std::int64_t rank, const Texts& texts) {
    // Quadgram and head rows above runsOfFourBelow are skipped here as on insert, since they were
    // never written.
    runSearchRows(searchRemoves_, true, rank, texts);
    if (!removeSignature_)
        removeSignature_.emplace(db_.prepare("DELETE FROM document_grams WHERE rank = ?;"));
    removeSignature_->reset();
    // The signature row is found by rank alone, unlike the search rows, which need their texts.
    removeSignature_->bindInt64(1, rank);
    removeSignature_->stepDone();
}

// On first use, prepares one statement per search table, in kSearchTables order. The insert form
// is "INSERT INTO t (rowid, cols) VALUES (...)". The remove form prefixes the table-named column
// with 'delete', the FTS5 delete command, which takes the row's original values. The rank serves
// as rowid.
void ClipboardSearchIndexWriter::runSearchRows(std::vector<SQLiteStatement>& statements, bool removing,
                                               std::int64_t rank, const Texts& texts) {
    if (statements.empty()) {
        for (const char* table : ClipboardSearchIndexSchema::kSearchTables) {
            const std::string t(table);
            const bool words = t == "search_words";
            const bool heads = t == "search_heads";
            // search_words holds the spaced texts, search_heads all four, and every other table
            // the two compact texts.
            const std::string columns = words ? "normalized_text, pinyin_spaced"
                                        : heads
                                            ? "normalized_text, compact_text, pinyin_spaced, pinyin_compact"
                                            : "compact_text, pinyin_compact";
            // One mark for the rowid plus one per column: three for any table but search_heads,
            // five for it.
            const std::string marks = words || !heads ? "?, ?, ?" : "?, ?, ?, ?, ?";
            statements.push_back(db_.prepare("INSERT INTO " + t + " (" + (removing ? t + ", " : "") +
                                             "rowid, " + columns + ") VALUES (" +
                                             (removing ? "'delete', " : "") + marks + ");"));
        }
    }
    const std::string_view all[] = {texts.normalizedText, texts.compactText, texts.pinyinSpaced,
                                    texts.pinyinCompact};
    for (std::size_t i = 0; i < statements.size(); ++i) {
        const std::string_view table = ClipboardSearchIndexSchema::kSearchTables[i];
        // Indexes into `all` that follow the column lists chosen above for each table.
        const std::vector<int> columns = table == "search_words"   ? std::vector<int>{0, 2}
                                         : table == "search_heads" ? std::vector<int>{0, 1, 2, 3}
                                                                   : std::vector<int>{1, 3};
        // Rows above where a refill of the runs of four and the heads stands are its to write.
        if ((table == "search_quadgrams" || table == "search_heads") && partial_.runsOfFourBelow &&
            rank >= *partial_.runsOfFourBelow) {
            continue;
        }
        auto& statement = statements[i];
        statement.reset();
        statement.bindInt64(1, rank);
        int index = 2;
        // Binding starts at 2, after the rank at 1. The 'delete' literal takes no parameter, so
        // the same indices serve both forms.
        for (const int column : columns) statement.bindText(index++, all[column]);
        statement.stepDone();
    }
}

}  // namespace quorvane
