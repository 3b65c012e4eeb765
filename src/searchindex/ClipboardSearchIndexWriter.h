#pragma once

// The row writes of the search index: the rows of one document kept in step across the documents table, the
// rank table, the gram signatures and the four full-text tables, which are keyed by rank. A new document
// takes the rank ClipboardSearchRankPlacement chooses; a whole index is ranked at once by sorting
// (ClipboardSearchIndexRanking). Used on the store's write connection inside its transactions; not
// thread-safe.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "searchindex/ClipboardSearchIndexDocument.h"
#include "searchindex/ClipboardSearchRankPlacement.h"
#include "sqlite/SQLiteStatement.h"

namespace quorvane {

class SQLiteDatabase;
class SQLiteError;

class ClipboardSearchIndexWriter {
public:
    // Brings the stored texts of at most `most` documents after `after` (by id) to this build's form; returns
    // the last one's id, nothing when there were none.
    static std::optional<std::int64_t> bringTextsToCurrentForm(SQLiteDatabase& db, std::int64_t after,
                                                               std::int64_t most);

    // What a long work in steps has not written yet, for the writes between its steps.
    struct Partial {
        // Only the ranks below it have search rows yet; the documents the writer writes or moves stay
        // unranked until the work's finish places them.
        std::optional<std::int64_t> indexedBelow;
        // Only the ranks below it have rows of runs of four yet; the others are the refill's to write.
        std::optional<std::int64_t> runsOfFourBelow;
    };
    explicit ClipboardSearchIndexWriter(SQLiteDatabase& db, Partial partial = {});
    ~ClipboardSearchIndexWriter();

    // Asked about a document whose row could not be written: true leaves the document out and goes on,
    // false lets the error through.
    using LeaveOut = std::function<bool(const ClipboardSearchIndexDocument&, const SQLiteError&)>;

    // Replaces every document by `documents`, ranked and indexed; of equal times, the one given first ranks
    // first (a history is read newest first).
    void replaceAll(const std::vector<ClipboardSearchIndexDocument>& documents,
                    const LeaveOut& leaveOut = nullptr);
    // Takes one batch of documents into the replacement.
    using Batch = std::function<void(const std::vector<ClipboardSearchIndexDocument>&)>;
    // Replaces every document by those `fill` hands to the batch function it is given; the same index as
    // replaceAll() with all of them at once.
    void replaceAllInBatches(const std::function<void(const Batch&)>& fill,
                             const LeaveOut& leaveOut = nullptr);
    // Empties the index: documents, ranks, signatures and search tables.
    void removeAll();
    // Adds the rows of the documents that are not indexed yet, without ranks or search rows (as
    // replaceAllInBatches() does before it ranks them all); an entry already indexed keeps its row.
    void addUnranked(const std::vector<ClipboardSearchIndexDocument>& documents, const LeaveOut& leaveOut);
    // Adds the document, or replaces the one with its id. Returns the replaced one's application
    // identifier (outer nothing when there was none).
    std::optional<std::optional<std::string>> upsert(const ClipboardSearchIndexDocument& document);
    void remove(const std::string& itemID);
    // Stores the access fields; a new sort time moves the document's rows to the rank of its new place.
    void updateAccess(const std::string& itemID, double sortAt, std::optional<double> lastAccessedAt,
                      std::int64_t accessCount);
    // Gives every document without a rank (written while a whole ranking ran in steps) its rank and search
    // rows, as a new document's.
    void placeUnranked();

private:
    struct Texts;
    struct Indexed;

    std::optional<Indexed> indexed(const std::string& itemID);
    Texts textsOf(std::int64_t docID);
    static Texts searchTexts(const ClipboardSearchIndexDocument& document);
    static Texts withoutNul(const Texts& texts);
    // A fill, at once or in steps, is given the history newest first. Its rows get ids counting down from
    // this one, below every row there is: doc_id breaks the ties of equal times (the larger first), so
    // entries copied within one clock tick keep the history's order, and a copy's row written meanwhile (the
    // next id after the largest) stays the newer.
    std::int64_t belowLowestID();
    // Inserts the rows of `documents` with ids counting down from `nextID`, which follows them; with
    // `skipIndexed` an entry already indexed keeps its row.
    void insertCountingDown(const std::vector<ClipboardSearchIndexDocument>& documents,
                            const LeaveOut& leaveOut, std::int64_t& nextID, bool skipIndexed);
    std::int64_t insertRow(const ClipboardSearchIndexDocument& document, const Texts& texts,
                           std::optional<std::int64_t> docID = std::nullopt);
    void removeRow(const Indexed& document);
    void setRank(std::int64_t docID, std::int64_t rank);
    void clearRank(std::int64_t docID);
    std::vector<ClipboardSearchRankPlacement::Ranked> nearestRanked(double sortAt, std::int64_t docID,
                                                                    bool newer, std::int64_t most);
    void place(std::int64_t docID, double sortAt, const Texts& texts);
    void insertSearchRows(std::int64_t rank, const Texts& texts);
    void removeSearchRows(std::int64_t rank, const Texts& texts);
    void runSearchRows(std::vector<SQLiteStatement>& statements, bool removing, std::int64_t rank,
                       const Texts& texts);

    // Whether the rows of `rank` are in the search tables.
    bool hasSearchRows(std::int64_t rank) const {
        return !partial_.indexedBelow || rank < *partial_.indexedBelow;
    }

    SQLiteDatabase& db_;
    Partial partial_;
    std::optional<SQLiteStatement> insertDocument_;
    std::vector<SQLiteStatement> searchInserts_;
    std::vector<SQLiteStatement> searchRemoves_;
    std::optional<SQLiteStatement> insertSignature_;
    std::optional<SQLiteStatement> removeSignature_;
};

}  // namespace quorvane
