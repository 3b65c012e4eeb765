/*
 * Reads and writes the clipboard history's two SQLite tables through one owned connection: an
 * index table of small per-record fields and a content table of texts and blobs. Reads run
 * immediately and wrap their SQLite work in translatingErrors, so a SQLiteError leaves as
 * HistoryStoreError while callbacks' own exceptions pass through. Writes are queued in pending_ as
 * Change variants and reach the file only in save(). save() opens one transaction, applies each
 * change in queue order through apply() and the two write() upserts, then commits. Long id lists
 * are split into statements of 500 bound ids, and newest-first reads page by (createdAt, rowid)
 * positions.
 */
#include "history/store/ClipboardHistoryStoreContext.h"

#include <sqlite3.h>

#include <algorithm>
#include <limits>
#include <optional>

#include "base/Logger.h"
#include "sqlite/SQLiteError.h"
#include "sqlite/SQLiteKeyPages.h"
#include "sqlite/SQLiteTransaction.h"

namespace quorvane {

namespace {

// indexRecord reads these columns by offset (contentType at 6, classification at 8), and write()
// binds them as parameters 1 to 9, so a reorder must change both.
constexpr const char* kIndexColumns =
    "id, preview, searchText, createdAt, lastAccessedAt, accessCount, contentType, bundleIdentifier, "
    "classification";
// The order matches fetchContents' column reads 0 to 6 and write()'s binds 1 to 7; fetchContents
// puts NULL in position 2 when image bytes are not wanted.
constexpr const char* kContentColumns =
    "id, content, imageData, ocrText, richTextRTFData, richTextHTMLData, duplicateFingerprint";

// A NOT NULL text column.
std::string text(const SQLiteStatement& statement, int column) {
    // value_or turns an absent column into an empty string, so callers always get a plain
    // std::string.
    return statement.columnText(column).value_or("");
}

// The wrappers' errors leave the store as its own error type.
template <class F>
auto translatingErrors(F&& body) -> decltype(body()) {
    // Only SQLiteError is caught; any other exception type thrown in `body` passes unchanged.
    try {
        return body();
    } catch (const SQLiteError& error) {
        // Corruption maps to `damaged` and every other SQL failure to `statement`; the original
        // result code is kept so callers can still inspect it.
        throw HistoryStoreError(
            error.isCorruption() ? HistoryStoreError::Kind::damaged : HistoryStoreError::Kind::statement,
            std::string("History store SQL failed: ") + error.what(), error.resultCode());
    }
}

// Appends " WHERE a AND b ..." for the given conditions.
std::string whereClause(const std::vector<std::string>& conditions) {
    std::string sql;
    // Example: {"a = ?", "b > ?"} gives " WHERE a = ? AND b > ?"; an empty list gives "", so the
    // SELECT runs unfiltered.
    for (std::size_t i = 0; i < conditions.size(); ++i) sql += (i == 0 ? " WHERE " : " AND ") + conditions[i];
    return sql;
}

// Ids bound per statement of an id list: each is one lookup of the id index, and the rows of a statement
// come out in id order without a sort.
constexpr std::size_t kIDsPerStatement = 500;

// Runs `select` + " WHERE <column> IN (...) ORDER BY <column>" for `ids` (ascending) kIDsPerStatement at
// a time, in order, handing each prepared statement to `use`. Only the preparing is translated: what `use`
// throws passes unchanged.
template <class Use>
void forIDsAmong(SQLiteDatabase& db, const std::string& select, const char* column,
                 const std::vector<std::string>& ids, Use&& use) {
    // Example: 1,200 ids run three statements with 500, 500 and 200 placeholders; an empty list
    // runs none, so `use` is never called.
    for (std::size_t first = 0; first < ids.size(); first += kIDsPerStatement) {
        const std::size_t count = std::min(kIDsPerStatement, ids.size() - first);
        SQLiteStatement statement = translatingErrors([&] {
            // Because `ids` is ascending and the chunks are taken in order, the rows of successive
            // statements continue one ascending order.
            std::string sql = select + " WHERE " + column + " IN (?";
            for (std::size_t i = 1; i < count; ++i) sql += ", ?";
            SQLiteStatement prepared = db.prepare(sql + ") ORDER BY " + column);
            for (std::size_t i = 0; i < count; ++i)
                prepared.bindText(static_cast<int>(i + 1), ids[first + i]);
            return prepared;
        });
        // `use` runs outside the translation; the statement is destroyed at the end of each
        // iteration, before the next chunk is prepared.
        use(statement);
    }
}

}  // namespace

// Takes sole ownership of the connection; pending_ starts empty.
ClipboardHistoryStoreContext::ClipboardHistoryStoreContext(std::unique_ptr<SQLiteDatabase> connection)
    : connection_(std::move(connection)) {}

std::vector<std::string> ClipboardHistoryStoreContext::fetchRecordIDsAfter(
    const std::optional<std::string>& after, std::size_t most) {
    // The id index alone: reading contentType too would look up every row, scattered across the file when
    // ids are random: seconds at a million entries.
    return translatingErrors(
        [&] { return textKeysAfter(*connection_, "ClipboardHistoryIndex", "id", after, most); });
}

std::vector<std::string> ClipboardHistoryStoreContext::fetchIndexIDsAmong(const std::vector<std::string>& ids,
                                                                          std::optional<Date> createdAfter) {
    // The callback runs inside this outer translation, so step errors in the loop also become
    // HistoryStoreError.
    return translatingErrors([&] {
        std::vector<std::string> entries;
        forIDsAmong(
            *connection_, "SELECT id, contentType, createdAt FROM ClipboardHistoryIndex", "id", ids,
            [&](SQLiteStatement& statement) {
                while (statement.step()) {
                    // Rows fetchIndexes() skips are no entries here either.
                    if (!clipboardContentTypeFromRawValue(text(statement, 1))) continue;
                    // The comparison is strict: a record created exactly at createdAfter is
                    // dropped, as with the `createdAt > ?` used by the other reads.
                    if (createdAfter && statement.columnDouble(2) <= createdAfter->timeIntervalSince1970)
                        continue;
                    entries.push_back(text(statement, 0));
                }
            });
        return entries;
    });
}

// With no ORDER BY and no type filter, the ids come back in SQLite's scan order, and unknown types
// are included.
std::vector<std::string> ClipboardHistoryStoreContext::fetchIDsCreatedUpTo(Date at, std::size_t most) {
    return translatingErrors([&] {
        SQLiteStatement statement =
            connection_->prepare("SELECT id FROM ClipboardHistoryIndex WHERE createdAt <= ? LIMIT ?");
        statement.bindDouble(1, at.timeIntervalSince1970);
        // The clamp stops a size_t above INT64_MAX, such as SIZE_MAX, from turning negative in the
        // cast.
        statement.bindInt64(2, static_cast<std::int64_t>(
                                   std::min<std::size_t>(most, std::numeric_limits<std::int64_t>::max())));
        std::vector<std::string> ids;
        while (statement.step()) ids.push_back(statement.columnText(0).value_or(""));
        return ids;
    });
}

bool ClipboardHistoryStoreContext::hasIndexes() {
    return translatingErrors([&] {
        SQLiteStatement statement = connection_->prepare("SELECT 1 FROM ClipboardHistoryIndex LIMIT 1");
        // step() returns true exactly when a row exists.
        return statement.step();
    });
}

std::pair<std::int64_t, std::int64_t> ClipboardHistoryStoreContext::indexRows() {
    return translatingErrors([&] {
        SQLiteStatement statement =
            connection_->prepare("SELECT MIN(rowid), MAX(rowid) FROM ClipboardHistoryIndex");
        // MIN and MAX over an empty table still return one row of NULLs, so the null check is what
        // detects emptiness; {1, 0} then gives an empty BETWEEN stretch.
        if (!statement.step() || statement.columnIsNull(0))
            return std::pair<std::int64_t, std::int64_t>{1, 0};
        return std::pair{statement.columnInt64(0), statement.columnInt64(1)};
    });
}

ClipboardHistoryCounts ClipboardHistoryStoreContext::countIndexes(std::optional<Date> createdAfter) {
    return translatingErrors([&] {
        // Grouping by contentType gives one row per stored raw value, so unknown types can be
        // dropped a whole group at a time.
        SQLiteStatement statement = connection_->prepare(
            std::string("SELECT contentType, COUNT(*), MAX(createdAt) FROM ClipboardHistoryIndex") +
            (createdAfter ? " WHERE createdAt > ?" : "") + " GROUP BY contentType");
        if (createdAfter) statement.bindDouble(1, createdAfter->timeIntervalSince1970);
        ClipboardHistoryCounts counts;
        while (statement.step()) {
            // Rows fetchIndexes() skips (a type this build does not know) are no entries here either.
            const auto type = clipboardContentTypeFromRawValue(text(statement, 0));
            if (!type) continue;
            // Example: a text group of 3 (newest 100.0) and an image group of 2 (newest 250.0)
            // give itemCount 5, textItemCount 3 and lastSavedAt 250.0.
            counts.itemCount += statement.columnInt64(1);
            if (*type == ClipboardContentType::text) counts.textItemCount += statement.columnInt64(1);
            const Date newest(statement.columnDouble(2));
            // lastSavedAt stays absent when no known-type group is returned.
            if (!counts.lastSavedAt || newest > *counts.lastSavedAt) counts.lastSavedAt = newest;
        }
        return counts;
    });
}

namespace {

// The index columns (kIndexColumns' order) of the current row, from `first` on; nothing for an unknown
// content type, which is skipped with a warning.
std::optional<ClipboardHistoryIndex> indexRecord(const SQLiteStatement& statement, int first) {
    // The type is decoded first, so an unknown row costs no further column reads; first + 6 is
    // contentType in kIndexColumns' order.
    const std::string type = text(statement, first + 6);
    const auto contentType = clipboardContentTypeFromRawValue(type);
    if (!contentType) {
        Logger::warning("Skipped history record with unknown content type: " + type, "ClipboardHistoryStore");
        return std::nullopt;
    }
    ClipboardHistoryIndex record;
    record.id = text(statement, first);
    record.preview = text(statement, first + 1);
    record.searchText = text(statement, first + 2);
    record.createdAt = Date(statement.columnDouble(first + 3));
    // lastAccessedAt may be NULL and then stays absent; createdAt is read as a plain double.
    if (!statement.columnIsNull(first + 4)) record.lastAccessedAt = Date(statement.columnDouble(first + 4));
    record.accessCount = statement.columnInt64(first + 5);
    record.contentType = *contentType;
    // These are read as optional texts, so a NULL stays absent instead of becoming the empty
    // string `text` would give.
    record.bundleIdentifier = statement.columnText(first + 7);
    record.classification = statement.columnText(first + 8);
    return record;
}

// Ties of createdAt in the order the createdAt index holds them, stated so that every newest-first read
// agrees.
constexpr const char* kNewestFirst = " ORDER BY createdAt DESC, rowid DESC";

// The index columns with the content's texts; the index record's own search text is never indexed, so it is
// not read.
constexpr const char* kIndexWithContent =
    "SELECT i.id, i.preview, '', i.createdAt, i.lastAccessedAt, i.accessCount, i.contentType, "
    "i.bundleIdentifier, i.classification, c.id, c.content, c.ocrText, i.rowid "
    "FROM ClipboardHistoryIndex i LEFT JOIN ClipboardHistoryContent c ON c.id = i.id";

// Gathers the rows of kIndexWithContent statements into batches of at most `most` records, ending a batch
// once its texts pass `mostBytes`.
class IndexWithContentBatches {
public:
    // visit_ is held by reference, so the batches object must not outlive the callback; both
    // callers keep it local to the call.
    IndexWithContentBatches(std::size_t most, std::size_t mostBytes,
                            const ClipboardHistoryStoreContext::IndexWithContentBatch& visit)
        : most_(most), mostBytes_(mostBytes), visit_(visit) {}

    // Only the history's own statements are translated: what `visit` throws passes unchanged.
    void take(SQLiteStatement& statement) {
        // The limits are checked after each row, so a batch can exceed mostBytes by one record:
        // with mostBytes 1000, rows of 600 and 700 bytes go out together as 1300. A skipped
        // unknown-type row adds nothing.
        while (translatingErrors([&] { return readRow(statement); })) {
            if (batch_.size() >= most_ || bytes_ >= mostBytes_) handOver();
        }
    }
    // Hands over the last batch, which may be short.
    void finish() {
        // Without this call, records after the last full batch would never reach visit.
        if (!batch_.empty()) handOver();
    }

    // The position of the last row read.
    std::optional<HistoryRecordPosition> last;

private:
    bool readRow(SQLiteStatement& statement) {
        if (!statement.step()) return false;
        // The position is taken before the type check, so a skipped unknown-type row still
        // advances `last` and the next page starts past it; column 3 is createdAt and column 12 is
        // i.rowid.
        last = HistoryRecordPosition{statement.columnDouble(3), statement.columnInt64(12)};
        auto index = indexRecord(statement, 0);
        if (!index) return true;
        HistoryIndexWithContent record{std::move(*index), std::nullopt};
        // Column 9 is c.id, which the LEFT JOIN leaves NULL when no content record exists, so
        // content stays absent.
        if (!statement.columnIsNull(9)) {
            ClipboardHistoryContent content;
            content.id = text(statement, 9);
            content.content = text(statement, 10);
            content.ocrText = statement.columnText(11);
            // Only texts count toward the byte limit; image bytes are never selected.
            bytes_ += content.content.size() + content.ocrText.value_or("").size();
            record.content = std::move(content);
        }
        // The preview counts even without content, so batches of index-only rows still end by
        // size.
        bytes_ += record.index.preview.size();
        batch_.push_back(std::move(record));
        return true;
    }
    void handOver() {
        visit_(batch_);
        // visit gets the vector by non-const reference and may move records out; clearing
        // afterwards and resetting bytes_ makes each limit count per batch.
        batch_.clear();
        bytes_ = 0;
    }

    std::size_t most_;
    std::size_t mostBytes_;
    const ClipboardHistoryStoreContext::IndexWithContentBatch& visit_;
    std::vector<HistoryIndexWithContent> batch_;
    std::size_t bytes_ = 0;
};

}  // namespace

std::optional<HistoryRecordPosition> ClipboardHistoryStoreContext::fetchIndexesWithContentInBatches(
    std::size_t most, std::size_t mostBytes, const IndexWithContentBatch& visit,
    std::optional<Date> createdAfter, const std::optional<HistoryRecordPosition>& after,
    std::optional<std::size_t> rows) {
    // Conditions and binds follow one order: createdAfter, then the position pair, then the row
    // limit.
    SQLiteStatement statement = translatingErrors([&] {
        std::vector<std::string> conditions;
        if (createdAfter) conditions.push_back("i.createdAt > ?");
        // Read through the capture-time index from the position on, as the order is.
        if (after) conditions.push_back("(i.createdAt, i.rowid) < (?, ?)");
        SQLiteStatement prepared =
            connection_->prepare(std::string(kIndexWithContent) + whereClause(conditions) +
                                 " ORDER BY i.createdAt DESC, i.rowid DESC" + (rows ? " LIMIT ?" : ""));
        int parameter = 1;
        if (createdAfter) prepared.bindDouble(parameter++, createdAfter->timeIntervalSince1970);
        if (after) {
            prepared.bindDouble(parameter++, after->createdAt);
            prepared.bindInt64(parameter++, after->row);
        }
        if (rows) {
            // LIMIT counts rows read, unknown types included, so the returned position can lie
            // past the last record visited.
            prepared.bindInt64(parameter++, static_cast<std::int64_t>(std::min<std::size_t>(
                                                *rows, std::numeric_limits<std::int64_t>::max())));
        }
        return prepared;
    });
    IndexWithContentBatches batches(most, mostBytes, visit);
    batches.take(statement);
    batches.finish();
    // nullopt only when no row was stepped, for example past the last page.
    return batches.last;
}

void ClipboardHistoryStoreContext::fetchIndexesWithContentInBatches(const std::vector<std::string>& ids,
                                                                    std::size_t most, std::size_t mostBytes,
                                                                    const IndexWithContentBatch& visit) {
    // One batches object spans all chunks, so a batch can mix records from consecutive statements.
    IndexWithContentBatches batches(most, mostBytes, visit);
    // kIndexWithContent has no WHERE of its own, so forIDsAmong can append " WHERE i.id IN (...)
    // ORDER BY i.id".
    forIDsAmong(*connection_, kIndexWithContent, "i.id", ids,
                [&](SQLiteStatement& statement) { batches.take(statement); });
    batches.finish();
}

std::vector<ClipboardHistoryIndex> ClipboardHistoryStoreContext::fetchIndexes(
    const HistoryIndexFetch& fetch) {
    std::vector<ClipboardHistoryIndex> records;
    // Each record is moved out of the reference that visitIndexes hands over.
    visitIndexes(fetch, [&](ClipboardHistoryIndex& record) { records.push_back(std::move(record)); });
    return records;
}

void ClipboardHistoryStoreContext::visitIndexes(const HistoryIndexFetch& fetch,
                                                const std::function<void(ClipboardHistoryIndex&)>& visit) {
    SQLiteStatement statement = translatingErrors([&] {
        std::vector<std::string> conditions;
        // Each condition pushed here has its bind below in the same order; reordering one without
        // the other misbinds parameters.
        if (fetch.idEquals) conditions.push_back("id = ?");
        if (fetch.createdBefore) conditions.push_back("createdAt < ?");
        if (fetch.createdAfter) conditions.push_back("createdAt > ?");
        if (fetch.rows) conditions.push_back("rowid BETWEEN ? AND ?");
        // A limit counts only the records that are returned.
        if (fetch.limit) conditions.push_back("contentType IN (?, ?)");
        std::string sql =
            std::string("SELECT ") + kIndexColumns + " FROM ClipboardHistoryIndex" + whereClause(conditions);
        if (fetch.mostRecentFirst) {
            // sortAtExpression is shared with the index definition, so this ORDER BY can use it;
            // createdAt and then id break ties into a total order.
            sql += std::string(" ORDER BY ") + sortAtExpression + " DESC, createdAt DESC, id DESC";
        } else if (fetch.newestFirst) {
            sql += kNewestFirst;
        }
        // Without either order flag, a limit keeps the first matching rows in scan order.
        if (fetch.limit) sql += " LIMIT ?";
        SQLiteStatement prepared = connection_->prepare(sql);
        int parameter = 1;
        if (fetch.idEquals) prepared.bindText(parameter++, *fetch.idEquals);
        if (fetch.createdBefore) prepared.bindDouble(parameter++, fetch.createdBefore->timeIntervalSince1970);
        if (fetch.createdAfter) prepared.bindDouble(parameter++, fetch.createdAfter->timeIntervalSince1970);
        if (fetch.rows) {
            prepared.bindInt64(parameter++, fetch.rows->first);
            prepared.bindInt64(parameter++, fetch.rows->second);
        }
        if (fetch.limit) {
            prepared.bindText(parameter++, rawValue(ClipboardContentType::text));
            prepared.bindText(parameter++, rawValue(ClipboardContentType::image));
            prepared.bindInt64(parameter++, static_cast<std::int64_t>(std::min<std::size_t>(
                                                *fetch.limit, std::numeric_limits<std::int64_t>::max())));
        }
        return prepared;
    });
    // Only the store's own reads are translated: what `visit` throws passes unchanged.
    while (translatingErrors([&] { return statement.step(); })) {
        if (auto record = indexRecord(statement, 0)) visit(*record);
    }
}

// Only createdAfter and rows of the fetch are honoured; idEquals, createdBefore, the order flags
// and limit are ignored.
void ClipboardHistoryStoreContext::visitIndexesForMatching(
    const HistoryIndexFetch& fetch, const std::function<bool(const HistoryIndexMatchRow&)>& visit) {
    SQLiteStatement statement = translatingErrors([&] {
        // Here the type filter is always in SQL, unlike visitIndexes, which adds it only with a
        // limit.
        std::vector<std::string> conditions{"contentType IN (?, ?)"};
        if (fetch.createdAfter) conditions.push_back("createdAt > ?");
        if (fetch.rows) conditions.push_back("rowid BETWEEN ? AND ?");
        SQLiteStatement prepared = connection_->prepare(
            "SELECT id, searchText, createdAt, lastAccessedAt FROM ClipboardHistoryIndex" +
            whereClause(conditions));
        int parameter = 1;
        // The types fetchIndexes() skips (of a later build) are skipped here too.
        prepared.bindText(parameter++, rawValue(ClipboardContentType::text));
        prepared.bindText(parameter++, rawValue(ClipboardContentType::image));
        if (fetch.createdAfter) prepared.bindDouble(parameter++, fetch.createdAfter->timeIntervalSince1970);
        if (fetch.rows) {
            prepared.bindInt64(parameter++, fetch.rows->first);
            prepared.bindInt64(parameter++, fetch.rows->second);
        }
        return prepared;
    });
    // Reads the column straight from the sqlite3 handle, giving a view into SQLite's buffer with
    // no copy; it stays valid only until the next step, hence HistoryIndexMatchRow's lifetime.
    const auto view = [&](int column) {
        const auto* bytes = sqlite3_column_text(statement.handle(), column);
        // sqlite3_column_bytes after sqlite3_column_text gives the length of the UTF-8 text just
        // produced.
        const int size = sqlite3_column_bytes(statement.handle(), column);
        // A NULL column yields a null pointer and becomes an empty view.
        return bytes ? std::string_view(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(size))
                     : std::string_view();
    };
    while (translatingErrors([&] { return statement.step(); })) {
        HistoryIndexMatchRow row{view(0), view(1), Date(statement.columnDouble(2)), std::nullopt};
        if (!statement.columnIsNull(3)) row.lastAccessedAt = Date(statement.columnDouble(3));
        // A false return ends the scan early; the statement is released on return.
        if (!visit(row)) return;
    }
}

std::vector<ClipboardHistoryContent> ClipboardHistoryStoreContext::fetchContents(
    const HistoryContentFetch& fetch) {
    return translatingErrors([&] {
        std::vector<std::string> conditions;
        if (fetch.idEquals) conditions.push_back("id = ?");
        if (fetch.duplicateFingerprintEquals) conditions.push_back("duplicateFingerprint = ?");
        if (fetch.contentEquals) conditions.push_back("content = ?");
        if (fetch.withoutDuplicateFingerprint) conditions.push_back("duplicateFingerprint IS NULL");
        // The NULL keeps column positions fixed, so the read loop below serves both cases.
        const std::string columns = fetch.loadImageData
                                        ? kContentColumns
                                        : "id, content, NULL, ocrText, richTextRTFData, richTextHTMLData, "
                                          "duplicateFingerprint";
        SQLiteStatement statement = connection_->prepare(
            "SELECT " + columns + " FROM ClipboardHistoryContent" + whereClause(conditions));
        int parameter = 1;
        // Binds follow the push order: idEquals, duplicateFingerprintEquals, then contentEquals;
        // withoutDuplicateFingerprint binds nothing.
        for (const auto* value : {&fetch.idEquals, &fetch.duplicateFingerprintEquals}) {
            if (*value) statement.bindText(parameter++, **value);
        }
        if (fetch.contentEquals)
            statement.bindText(parameter++, *fetch.contentEquals, SQLiteStatement::Bytes::borrowed);

        std::vector<ClipboardHistoryContent> records;
        while (statement.step()) {
            ClipboardHistoryContent record;
            record.id = text(statement, 0);
            record.content = text(statement, 1);
            record.imageData = statement.columnBlob(2);
            record.ocrText = statement.columnText(3);
            record.richTextRTFData = statement.columnBlob(4);
            record.richTextHTMLData = statement.columnBlob(5);
            record.duplicateFingerprint = statement.columnText(6);
            records.push_back(std::move(record));
        }
        return records;
    });
}

void ClipboardHistoryStoreContext::insert(ClipboardHistoryIndex record) {
    // Only queued: fetches do not see it until save() commits.
    pending_.emplace_back(std::move(record));
}

void ClipboardHistoryStoreContext::insert(ClipboardHistoryContent record) {
    pending_.emplace_back(std::move(record));
}

void ClipboardHistoryStoreContext::insertEntry(ClipboardHistoryIndex index, ClipboardHistoryContent content,
                                               std::optional<std::size_t> searchTextContinuesContentAt) {
    // Without an offset the entry is two separate changes, and the index's own searchText is
    // written as is.
    if (!searchTextContinuesContentAt) {
        pending_.emplace_back(std::move(index));
        pending_.emplace_back(std::move(content));
        return;
    }
    // One change, so apply() can write the content first and then reuse its text buffer.
    pending_.emplace_back(
        IndexSearchingContent{std::move(index), std::move(content), *searchTextContinuesContentAt});
}

void ClipboardHistoryStoreContext::deleteIndex(const std::string& id) {
    pending_.emplace_back(DeleteIndex{id});
}

void ClipboardHistoryStoreContext::deleteContent(const std::string& id) {
    pending_.emplace_back(DeleteContent{id});
}

void ClipboardHistoryStoreContext::deleteAllIndexes() {
    pending_.emplace_back(DeleteAllIndexes{});
}

void ClipboardHistoryStoreContext::deleteAllContents() {
    pending_.emplace_back(DeleteAllContents{});
}

void ClipboardHistoryStoreContext::save() {
    // With nothing pending, no transaction is opened.
    if (pending_.empty()) return;
    // pending_ is emptied first, so a failure in apply or commit drops these changes with the
    // local vector; clear() gives the moved-from vector a known empty state.
    std::vector<Change> changes = std::move(pending_);
    pending_.clear();
    translatingErrors([&] {
        std::optional<SQLiteTransaction> transaction;
        try {
            transaction.emplace(*connection_);
        } catch (const SQLiteError& error) {
            // Nothing was written: a lock held elsewhere lets the caller try the same changes again.
            if (isLockHeldElsewhere(error.resultCode())) pending_ = std::move(changes);
            // The check above uses the raw SQLite code before translatingErrors rethrows it as
            // HistoryStoreError.
            throw;
        }
        // Changes apply in queue order: deleteAllIndexes then an insert keeps the insert, while
        // the reverse order removes it.
        for (Change& change : changes) apply(change);
        // If any apply throws, commit is skipped and the optional's transaction is destroyed
        // uncommitted.
        transaction->commit();
    });
}

bool ClipboardHistoryStoreContext::isLockHeldElsewhere(int resultCode) {
    // Extended result codes keep the primary code in the low 8 bits, so SQLITE_BUSY_SNAPSHOT, for
    // example, masks to SQLITE_BUSY.
    const int primary = resultCode & 0xff;
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

void ClipboardHistoryStoreContext::execute(const std::string& sql) {
    // Runs immediately, not queued, and outside any transaction save() opens.
    translatingErrors([&] { connection_->execute(sql); });
}

bool ClipboardHistoryStoreContext::eraseRemovedData() {
    return translatingErrors(
        [&] { return connection_->rewriteWithoutRemovedData(SQLiteDatabase::momentaryWait); });
}

// The upsert updates the existing row on an id conflict, so its rowid, and with it its paging
// position, stays the same; index.searchText is ignored in favour of the `searchText` argument.
void ClipboardHistoryStoreContext::write(const ClipboardHistoryIndex& index, std::string_view searchText) {
    SQLiteStatement statement = connection_->prepare(
        std::string("INSERT INTO ClipboardHistoryIndex (") + kIndexColumns +
        ") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?) ON CONFLICT(id) DO UPDATE SET preview = excluded.preview, "
        "searchText = excluded.searchText, createdAt = excluded.createdAt, "
        "lastAccessedAt = excluded.lastAccessedAt, accessCount = excluded.accessCount, "
        "contentType = excluded.contentType, bundleIdentifier = excluded.bundleIdentifier, "
        "classification = excluded.classification;");
    statement.bindText(1, index.id);
    statement.bindText(2, index.preview);
    // The change outlives the statement: its big texts are read in place.
    statement.bindText(3, searchText, SQLiteStatement::Bytes::borrowed);
    statement.bindDouble(4, index.createdAt.timeIntervalSince1970);
    statement.bindOptionalDate(5, index.lastAccessedAt);
    statement.bindInt64(6, index.accessCount);
    // Stored as the raw value, which reads decode with clipboardContentTypeFromRawValue.
    statement.bindText(7, rawValue(index.contentType));
    statement.bindOptionalText(8, index.bundleIdentifier);
    statement.bindOptionalText(9, index.classification);
    statement.stepDone();
}

// The borrowed binds rely on the change staying alive in save()'s `changes` until stepDone()
// finishes.
void ClipboardHistoryStoreContext::write(const ClipboardHistoryContent& content) {
    SQLiteStatement statement = connection_->prepare(
        std::string("INSERT INTO ClipboardHistoryContent (") + kContentColumns +
        ") VALUES (?, ?, ?, ?, ?, ?, ?) ON CONFLICT(id) DO UPDATE SET content = excluded.content, "
        "imageData = excluded.imageData, ocrText = excluded.ocrText, "
        "richTextRTFData = excluded.richTextRTFData, richTextHTMLData = excluded.richTextHTMLData, "
        "duplicateFingerprint = excluded.duplicateFingerprint;");
    statement.bindText(1, content.id);
    constexpr auto borrowed = SQLiteStatement::Bytes::borrowed;
    statement.bindText(2, content.content, borrowed);
    statement.bindOptionalBlob(3, content.imageData, borrowed);
    statement.bindOptionalText(4, content.ocrText, borrowed);
    statement.bindOptionalBlob(5, content.richTextRTFData, borrowed);
    statement.bindOptionalBlob(6, content.richTextHTMLData, borrowed);
    // The fingerprint is bound without the borrowed flag, unlike the big columns.
    statement.bindOptionalText(7, content.duplicateFingerprint);
    statement.stepDone();
}

void ClipboardHistoryStoreContext::apply(Change& change) {
    if (const auto* index = std::get_if<ClipboardHistoryIndex>(&change)) {
        write(*index, index->searchText);
    } else if (const auto* content = std::get_if<ClipboardHistoryContent>(&change)) {
        write(*content);
    } else if (auto* entry = std::get_if<IndexSearchingContent>(&change)) {
        // The content is written while its text is still intact, since that buffer is then reused.
        write(entry->content);
        // Written: its text is needed only as the search text from here on.
        std::string& text = entry->content.content;
        // Example: own search text "ab", content "xyzw" and contentFrom 1 give "abyzw". A
        // contentFrom past the end replaces the whole text, and 0 with an empty own text is
        // skipped as a no-op.
        if (entry->contentFrom > 0 || !entry->index.searchText.empty())
            text.replace(0, std::min(entry->contentFrom, text.size()), entry->index.searchText);
        // The combined text, not index.searchText, becomes the stored search text.
        write(entry->index, text);
    } else if (const auto* deleteIndex = std::get_if<DeleteIndex>(&change)) {
        SQLiteStatement statement = connection_->prepare("DELETE FROM ClipboardHistoryIndex WHERE id = ?;");
        statement.bindText(1, deleteIndex->id);
        statement.stepDone();
    } else if (const auto* deleteContent = std::get_if<DeleteContent>(&change)) {
        SQLiteStatement statement = connection_->prepare("DELETE FROM ClipboardHistoryContent WHERE id = ?;");
        statement.bindText(1, deleteContent->id);
        statement.stepDone();
    } else if (std::holds_alternative<DeleteAllIndexes>(change)) {
        connection_->execute("DELETE FROM ClipboardHistoryIndex;");
    } else {
        connection_->execute("DELETE FROM ClipboardHistoryContent;");
    }
}

}  // namespace quorvane
