#pragma once

// One connection to the history store with its pending changes. Inserts and deletions wait in the context
// until save(), which writes them all in one transaction; a failed save rolls the transaction back and drops
// them, so they can never reach the file through a later, unrelated save. Fetches read only saved data.
// A context is used by one thread at a time: the write context on the store's write queue, a read context by
// one job.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "history/ClipboardHistoryCounts.h"
#include "history/store/HistoryStoreError.h"
#include "model/ClipboardHistoryContent.h"
#include "model/ClipboardHistoryIndex.h"
#include "sqlite/SQLiteDatabase.h"

namespace quorvane {

// Conditions of a fetch; the given ones must all hold.
struct HistoryIndexFetch {
    std::optional<std::string> idEquals = std::nullopt;
    std::optional<Date> createdBefore = std::nullopt;  // strictly earlier
    std::optional<Date> createdAfter = std::nullopt;   // strictly later
    bool newestFirst = false;                          // createdAt descending; otherwise no particular order
    // The history's own recency order instead (later sort date, then later creation, then greater id), read
    // through the store's index on it.
    bool mostRecentFirst = false;
    // At most this many records, counted after the rows fetchIndexes() skips.
    std::optional<std::size_t> limit = std::nullopt;
    // Only the records whose row numbers lie in this stretch, both ends included: a scan split among threads.
    std::optional<std::pair<std::int64_t, std::int64_t>> rows = std::nullopt;
};
// What a search of the history reads of one index record to match and order it: views into the row, valid
// during the visit alone.
struct HistoryIndexMatchRow {
    std::string_view id;
    std::string_view searchText;
    Date createdAt;
    std::optional<Date> lastAccessedAt;
};
struct HistoryContentFetch {
    std::optional<std::string> idEquals = std::nullopt;
    std::optional<std::string> duplicateFingerprintEquals = std::nullopt;
    // Read in place while the fetch runs: a big copied text is not copied to look for it.
    std::optional<std::string_view> contentEquals = std::nullopt;
    // Only records stored without a fingerprint; with `contentEquals` one lookup of the store's index on
    // them.
    bool withoutDuplicateFingerprint = false;
    // False leaves `imageData` absent in the results, so reads that do not need the bytes skip loading them.
    bool loadImageData = true;
};

// An index record (its search text left empty) with the texts of its content record: absent without a content
// record; never image bytes.
struct HistoryIndexWithContent {
    ClipboardHistoryIndex index;
    std::optional<ClipboardHistoryContent> content;
};

// Where a record stands in the newest-first order: its capture time, then its row (the later row first).
struct HistoryRecordPosition {
    double createdAt = 0;
    std::int64_t row = 0;

    friend bool operator==(const HistoryRecordPosition&, const HistoryRecordPosition&) = default;
};

class ClipboardHistoryStoreContext {
public:
    // The sort date of an index record: its last use when not before its capture, else its capture. The
    // store's recency index is on it, the capture time and the id; an ORDER BY must spell it the same way to
    // be read through that index.
    static constexpr const char* sortAtExpression =
        "CASE WHEN lastAccessedAt >= createdAt THEN lastAccessedAt ELSE createdAt END";

    explicit ClipboardHistoryStoreContext(std::unique_ptr<SQLiteDatabase> connection);
    ClipboardHistoryStoreContext(const ClipboardHistoryStoreContext&) = delete;
    ClipboardHistoryStoreContext& operator=(const ClipboardHistoryStoreContext&) = delete;

    // Throw HistoryStoreError. Rows that cannot be decoded (an unknown content type) are skipped with a
    // warning.
    std::vector<ClipboardHistoryIndex> fetchIndexes(const HistoryIndexFetch& fetch = {});
    // The same records handed to `visit` one at a time as they are read, so that none is held longer than the
    // visit needs it.
    void visitIndexes(const HistoryIndexFetch& fetch,
                      const std::function<void(ClipboardHistoryIndex&)>& visit);
    std::vector<ClipboardHistoryContent> fetchContents(const HistoryContentFetch& fetch = {});
    // At most `most` ids of index records, those after `after` (from the first without it), in ascending byte
    // order (std::string's); fewer only when no more follow. A scan of the id index alone, for comparing the
    // history with the search index a page at a time: it also gives the records fetchIndexes() skips (a type
    // this build does not know), which fetchIndexIDsAmong() tells apart.
    std::vector<std::string> fetchRecordIDsAfter(const std::optional<std::string>& after, std::size_t most);
    // Those of `ids` (ascending, each once) whose records fetchIndexes() would return, in that order.
    // Created after `createdAfter` too, when given.
    std::vector<std::string> fetchIndexIDsAmong(const std::vector<std::string>& ids,
                                                std::optional<Date> createdAfter = std::nullopt);
    using IndexWithContentBatch = std::function<void(std::vector<HistoryIndexWithContent>&)>;
    // Every index record in the order of fetchIndexes({.newestFirst = true}), each with its content's texts,
    // handed to `visit` a batch at a time: at most `most` records, and a batch ends once its texts pass
    // `mostBytes`. One statement reads them all, so the whole history is never held at once. With `after`,
    // only the records past that position; with `rows`, no more than that many rows are read (a page).
    // Returns the position of the last row read (a record of an unknown type included), to read the next
    // page after; nothing when no row was.
    std::optional<HistoryRecordPosition> fetchIndexesWithContentInBatches(
        std::size_t most, std::size_t mostBytes, const IndexWithContentBatch& visit,
        std::optional<Date> createdAfter = std::nullopt,
        const std::optional<HistoryRecordPosition>& after = std::nullopt,
        std::optional<std::size_t> rows = std::nullopt);
    // The same for the records of `ids` (ascending, each once), in that order; ids not stored are passed
    // over.
    void fetchIndexesWithContentInBatches(const std::vector<std::string>& ids, std::size_t most,
                                          std::size_t mostBytes, const IndexWithContentBatch& visit);
    // The records fetchIndexes() would visit for `fetch` (its order and limit aside), as the few columns a
    // search matches and orders them by: nothing is copied for the many records that do not match. Stops
    // once `visit` returns false.
    void visitIndexesForMatching(const HistoryIndexFetch& fetch,
                                 const std::function<bool(const HistoryIndexMatchRow&)>& visit);
    // Whether any index record is stored: one row read.
    bool hasIndexes();
    // The smallest and the largest row number of the index records (the first above the second when there is
    // none): two row reads.
    std::pair<std::int64_t, std::int64_t> indexRows();
    // The records fetchIndexes() would return (those created after `createdAfter` when given), counted in one
    // statement without reading them.
    ClipboardHistoryCounts countIndexes(std::optional<Date> createdAfter = std::nullopt);
    // At most `most` ids of index records created at or before `at`, of any type: a clear's next step.
    std::vector<std::string> fetchIDsCreatedUpTo(Date at, std::size_t most);

    // Pending until save(). Inserting a record whose id is stored already replaces that record's values.
    void insert(ClipboardHistoryIndex record);
    void insert(ClipboardHistoryContent record);
    // Both records of one entry. With `searchTextContinuesContentAt` the index record's search text is its
    // own followed by the content's text from that byte on: the content record is written first and its text
    // then made the search text in place, so a big text is held once.
    void insertEntry(ClipboardHistoryIndex index, ClipboardHistoryContent content,
                     std::optional<std::size_t> searchTextContinuesContentAt);
    void deleteIndex(const std::string& id);
    void deleteContent(const std::string& id);
    void deleteAllIndexes();
    void deleteAllContents();

    bool hasChanges() const { return !pending_.empty(); }
    // Writes every pending change in one transaction, or none of them and throws HistoryStoreError.
    // Nothing is pending afterwards, except when the lock was held elsewhere past the busy wait
    // (isLockHeldElsewhere() of the error's code): then the same changes stay pending for another try.
    void save();
    static bool isLockHeldElsewhere(int resultCode);
    // Runs one statement outside the pending changes (a lookup index, say). Throws HistoryStoreError.
    void execute(const std::string& sql);
    // Rewrites the file without what earlier saves removed, log included (see SQLiteDatabase), waiting a
    // moment for readers. False when a reader in another program still holds part of the log (see
    // ClipboardHistoryStore::finishErasingRemovedData()). Needs no pending changes. Throws HistoryStoreError.
    bool eraseRemovedData();
    // Drops the pending changes unwritten.
    void discardChanges() { pending_.clear(); }

private:
    struct DeleteIndex {
        std::string id;
    };
    struct DeleteContent {
        std::string id;
    };
    struct DeleteAllIndexes {};
    struct DeleteAllContents {};
    struct IndexSearchingContent {
        ClipboardHistoryIndex index;
        ClipboardHistoryContent content;
        std::size_t contentFrom = 0;
    };
    using Change = std::variant<ClipboardHistoryIndex, ClipboardHistoryContent, DeleteIndex, DeleteContent,
                                DeleteAllIndexes, DeleteAllContents, IndexSearchingContent>;

    // Changes an IndexSearchingContent's content once it is written.
    void apply(Change& change);
    void write(const ClipboardHistoryIndex& index, std::string_view searchText);
    void write(const ClipboardHistoryContent& content);

    std::unique_ptr<SQLiteDatabase> connection_;
    std::vector<Change> pending_;
};

}  // namespace quorvane
