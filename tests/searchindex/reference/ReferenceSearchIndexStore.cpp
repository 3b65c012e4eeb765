/*
 * Keeps a clipboard search index in one SQLite file, reached through a single connection `db_`
 * that is only touched inside `queue_`'s sync calls. Each document is a row of `documents`, plus a
 * row of the `fts_terms` full-text table whose rowid is the same doc_id, plus its 2- and
 * 3-character grams in `compact_grams`. Writes run inside transactions. Searches get their SQL
 * from ReferenceSearchIndexQuery, decode the rows into snapshots and cut them into pages. A
 * corruption error, whether at the open or during any operation, moves the damaged files aside and
 * opens an empty index in their place.
 */
#include "searchindex/reference/ReferenceSearchIndexStore.h"

#include <locale.h>

#include <algorithm>
#include <charconv>
#include <clocale>
#include <cstdlib>
#include <ctime>
#include <limits>

#include "base/Logger.h"
#include "base/Utf8.h"
#include "model/SearchTextNormalizer.h"
#include "searchindex/SearchStrings.h"
#include "searchindex/reference/ReferenceSearchIndexQuery.h"
#include "sqlite/SQLiteError.h"
#include "sqlite/SQLiteTransaction.h"

namespace quorvane {
namespace {

// The statement texts define the file format other readers rely on: keep them as they are.
constexpr const char* kCreateDocuments =
    "CREATE TABLE IF NOT EXISTS documents (\n"
    "    doc_id INTEGER PRIMARY KEY AUTOINCREMENT,\n"
    "    item_id TEXT NOT NULL UNIQUE,\n"
    "    preview TEXT NOT NULL,\n"
    "    created_at REAL NOT NULL,\n"
    "    sort_at REAL NOT NULL,\n"
    "    last_accessed_at REAL,\n"
    "    access_count INTEGER NOT NULL DEFAULT 0,\n"
    "    content_type TEXT NOT NULL,\n"
    "    bundle_identifier TEXT,\n"
    "    classification TEXT,\n"
    "    normalized_text TEXT NOT NULL,\n"
    "    compact_text TEXT NOT NULL,\n"
    "    pinyin_spaced TEXT NOT NULL,\n"
    "    pinyin_compact TEXT NOT NULL,\n"
    "    is_truncated INTEGER NOT NULL DEFAULT 0\n"
    ");";
// Rows here get their rowid set to the document's doc_id when inserted, so a document's terms are
// deleted by that id.
constexpr const char* kCreateTerms =
    "CREATE VIRTUAL TABLE IF NOT EXISTS fts_terms USING fts5(\n"
    "    normalized_text,\n"
    "    pinyin_spaced\n"
    ");";
// The primary key (gram, doc_id) makes a repeated gram for one document a conflict, which the OR
// IGNORE insert drops; WITHOUT ROWID stores the rows in that key's order.
constexpr const char* kCreateGrams =
    "CREATE TABLE IF NOT EXISTS compact_grams (\n"
    "    gram TEXT NOT NULL,\n"
    "    doc_id INTEGER NOT NULL,\n"
    "    PRIMARY KEY (gram, doc_id)\n"
    ") WITHOUT ROWID;";
constexpr const char* kCreateMeta =
    "CREATE TABLE IF NOT EXISTS meta (\n"
    "    key TEXT PRIMARY KEY,\n"
    "    value TEXT NOT NULL\n"
    ");";
// Each ordering index ends in a time column DESC followed by doc_id DESC, so among rows with equal
// times the larger doc_id comes first. Identifier and classification keys compare
// case-insensitively.
constexpr const char* kCreateIndexes[] = {
    "CREATE INDEX IF NOT EXISTS idx_compact_grams_doc_id\nON compact_grams(doc_id);",
    "CREATE INDEX IF NOT EXISTS idx_documents_created_at_doc_id\nON documents(created_at DESC, doc_id DESC);",
    "CREATE INDEX IF NOT EXISTS idx_documents_sort_at_doc_id\nON documents(sort_at DESC, doc_id DESC);",
    "CREATE INDEX IF NOT EXISTS idx_documents_classification_created_at_doc_id\n"
    "ON documents(classification COLLATE NOCASE, created_at DESC, doc_id DESC);",
    "CREATE INDEX IF NOT EXISTS idx_documents_classification_sort_at_doc_id\n"
    "ON documents(classification COLLATE NOCASE, sort_at DESC, doc_id DESC);",
    "CREATE INDEX IF NOT EXISTS idx_documents_bundle_identifier_created_at_doc_id\n"
    "ON documents(bundle_identifier COLLATE NOCASE, created_at DESC, doc_id DESC);",
    "CREATE INDEX IF NOT EXISTS idx_documents_bundle_identifier_sort_at_doc_id\n"
    "ON documents(bundle_identifier COLLATE NOCASE, sort_at DESC, doc_id DESC);",
};

// Columns that older files lack, in the order they are added.
constexpr std::pair<const char*, const char*> kAddedColumns[] = {
    {"classification", "ALTER TABLE documents ADD COLUMN classification TEXT;"},
    {"sort_at", "ALTER TABLE documents ADD COLUMN sort_at REAL;"},
    {"last_accessed_at", "ALTER TABLE documents ADD COLUMN last_accessed_at REAL;"},
    {"access_count", "ALTER TABLE documents ADD COLUMN access_count INTEGER DEFAULT 0;"},
};

// The 14 placeholders are bound by position in insertDocument, in this column order.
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
    "    is_truncated\n"
    ") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?);";
constexpr const char* kInsertTerms =
    "INSERT INTO fts_terms (rowid, normalized_text, pinyin_spaced)\nVALUES (?, ?, ?);";
// OR IGNORE lets a gram that a document already has be inserted again without an error.
constexpr const char* kInsertGram = "INSERT OR IGNORE INTO compact_grams (gram, doc_id)\nVALUES (?, ?);";
constexpr const char* kSelectDocID = "SELECT doc_id FROM documents WHERE item_id = ? LIMIT 1;";
// All three steps key on the same doc_id; callers run them inside a transaction, so a document is
// never left half removed.
constexpr const char* kDeleteDocumentSteps[] = {
    "DELETE FROM compact_grams WHERE doc_id = ?;",
    "DELETE FROM fts_terms WHERE rowid = ?;",
    "DELETE FROM documents WHERE doc_id = ?;",
};
// Upsert on the key: a second write of the same key replaces its value instead of failing.
constexpr const char* kSetMeta =
    "INSERT INTO meta (key, value)\nVALUES (?, ?)\nON CONFLICT(key) DO UPDATE SET value = excluded.value;";
constexpr const char* kSelectMeta = "SELECT value FROM meta WHERE key = ? LIMIT 1;";
// Matches by item_id, so an unknown item updates zero rows and raises no error.
constexpr const char* kUpdateAccess =
    "UPDATE documents SET sort_at = ?, last_accessed_at = ?, access_count = ? WHERE item_id = ?;";
constexpr const char* kLastRebuildAtKey = "last_rebuild_at";

// Bind failures are reported as prepare failures. `step` falls through to the final return, which
// also covers any kind value not named in the switch.
SQLiteClipboardSearchIndexStoreError translate(const SQLiteError& error) {
    using Kind = SQLiteClipboardSearchIndexStoreError::Kind;
    switch (error.kind()) {
        case SQLiteError::Kind::open:
            return {Kind::openDatabase, error.message()};
        case SQLiteError::Kind::execute:
            return {Kind::execute, error.message()};
        case SQLiteError::Kind::prepare:
        case SQLiteError::Kind::bind:
            return {Kind::prepare, error.message()};
        case SQLiteError::Kind::step:
            break;
    }
    return {Kind::step, error.message()};
}

// Every statement uses IF NOT EXISTS, so running this on an existing file leaves it unchanged.
void createSchema(SQLiteDatabase& db) {
    db.execute(kCreateDocuments);
    db.execute(kCreateTerms);
    db.execute(kCreateGrams);
    db.execute(kCreateMeta);
}

void migrateSchema(SQLiteDatabase& db) {
    std::set<std::string> columns;
    {
        auto statement = db.prepare("PRAGMA table_info(documents);");
        while (statement.step()) {
            if (auto name = statement.columnText(1)) columns.insert(std::move(*name));
        }
    }
    for (const auto& [column, alter] : kAddedColumns) {
        if (!columns.contains(column)) db.execute(alter);
    }
    db.execute("UPDATE documents SET sort_at = created_at WHERE sort_at IS NULL;");
    db.execute("UPDATE documents SET access_count = 0 WHERE access_count IS NULL;");
}

// Raises the connection's page cache for one bulk write and restores it on every path.
class WideCache {
public:
    // A negative cache_size counts KiB: -65536 asks for 64 MiB, and -2000 restores SQLite's
    // default of about 2 MB. The destructor swallows SQLiteError because it may run while an
    // exception is already unwinding.
    explicit WideCache(SQLiteDatabase& db) : db_(db) { db_.execute("PRAGMA cache_size = -65536;"); }
    ~WideCache() {
        try {
            db_.execute("PRAGMA cache_size = -2000;");
        } catch (const SQLiteError&) {
        }
    }
    WideCache(const WideCache&) = delete;
    WideCache& operator=(const WideCache&) = delete;

private:
    SQLiteDatabase& db_;
};

// Returns the new doc_id. It is the INTEGER PRIMARY KEY, so it equals the last inserted rowid, and
// AUTOINCREMENT never hands out an id that was used before.
std::int64_t insertDocument(SQLiteDatabase& db, const ClipboardSearchIndexDocument& document) {
    auto statement = db.prepare(kInsertDocument);
    statement.bindText(1, document.id);
    statement.bindText(2, document.preview);
    statement.bindDouble(3, document.createdAt.timeIntervalSince1970);
    statement.bindDouble(4, document.sortAt.timeIntervalSince1970);
    if (document.lastAccessedAt) {
        statement.bindDouble(5, document.lastAccessedAt->timeIntervalSince1970);
    } else {
        statement.bindNull(5);
    }
    statement.bindInt64(6, document.accessCount);
    statement.bindText(7, rawValue(document.contentType));
    statement.bindOptionalText(8, document.bundleIdentifier);
    statement.bindOptionalText(9, document.classification);
    statement.bindText(10, document.normalizedText);
    statement.bindText(11, document.compactText);
    statement.bindText(12, document.pinyinSpaced);
    statement.bindText(13, document.pinyinCompact);
    statement.bindInt(14, document.isTruncated ? 1 : 0);
    statement.stepDone();
    return db.lastInsertRowID();
}

void insertTerms(SQLiteDatabase& db, std::int64_t docID, const ClipboardSearchIndexDocument& document) {
    auto statement = db.prepare(kInsertTerms);
    statement.bindInt64(1, docID);
    statement.bindText(2, document.normalizedText);
    statement.bindText(3, document.pinyinSpaced);
    statement.stepDone();
}

void insertGrams(SQLiteDatabase& db, std::int64_t docID, const ClipboardSearchIndexDocument& document) {
    // The set merge drops grams that the compact and pinyin texts share. When both texts are too
    // short for any gram, no statement is prepared.
    auto grams = ReferenceSearchIndexStore::makeGrams(document.compactText, {2, 3});
    grams.merge(ReferenceSearchIndexStore::makeGrams(document.pinyinCompact, {2, 3}));
    if (grams.empty()) return;
    auto statement = db.prepare(kInsertGram);
    for (const auto& gram : grams) {
        // One prepared statement serves every gram: reset and clearBindings ready it before each
        // row is bound again.
        statement.reset();
        statement.clearBindings();
        statement.bindText(1, gram);
        statement.bindInt64(2, docID);
        statement.stepDone();
    }
}

// The doc_id returned by the documents insert ties the terms row and the gram rows to that
// document.
void insertDocumentWithTermsAndGrams(SQLiteDatabase& db, const ClipboardSearchIndexDocument& document) {
    const std::int64_t docID = insertDocument(db, document);
    insertTerms(db, docID, document);
    insertGrams(db, docID, document);
}

// item_id is UNIQUE, so there is at most one row. An absent item gives nullopt.
std::optional<std::int64_t> docID(SQLiteDatabase& db, const std::string& itemID) {
    auto statement = db.prepare(kSelectDocID);
    statement.bindText(1, itemID);
    if (!statement.step()) return std::nullopt;
    return statement.columnInt64(0);
}

void deleteDocument(SQLiteDatabase& db, std::int64_t docID) {
    for (const char* sql : kDeleteDocumentSteps) {
        auto statement = db.prepare(sql);
        statement.bindInt64(1, docID);
        statement.stepDone();
    }
}

void setMeta(SQLiteDatabase& db, const std::string& key, const std::string& value) {
    auto statement = db.prepare(kSetMeta);
    statement.bindText(1, key);
    statement.bindText(2, value);
    statement.stepDone();
}

// A missing row, a NULL value and a text that parseMetaDate rejects all give nullopt.
std::optional<Date> metaDate(SQLiteDatabase& db, const std::string& key) {
    auto statement = db.prepare(kSelectMeta);
    statement.bindText(1, key);
    if (!statement.step()) return std::nullopt;
    const auto text = statement.columnText(0);
    if (!text) return std::nullopt;
    const auto seconds = ReferenceSearchIndexStore::parseMetaDate(*text);
    if (!seconds) return std::nullopt;
    return Date(*seconds);
}

// A COUNT(*) always yields one row, so no row at all is reported as a step error.
std::int64_t count(SQLiteDatabase& db, const char* sql) {
    auto statement = db.prepare(sql);
    if (!statement.step()) throw SQLiteError(SQLiteError::Kind::step, 0, "count returned no row");
    return statement.columnInt64(0);
}

ClipboardSearchIndexStats readStats(SQLiteDatabase& db) {
    ClipboardSearchIndexStats stats;
    stats.documentCount = count(db, "SELECT COUNT(*) FROM documents;");
    stats.gramCount = count(db, "SELECT COUNT(*) FROM compact_grams;");
    stats.lastRebuildAt = metaDate(db, kLastRebuildAtKey);
    return stats;
}

// The cast drops fractional seconds, and the date is formatted in UTC. For example, Date(0) gives
// "19700101T000000Z".
std::string utcStamp(Date date) {
    const auto seconds = static_cast<std::time_t>(date.timeIntervalSince1970);
    std::tm parts{};
    gmtime_r(&seconds, &parts);
    char buffer[32];
    std::strftime(buffer, sizeof buffer, "%Y%m%dT%H%M%SZ", &parts);
    return buffer;
}

// Parameters are bound from index 1 in vector order. Values that are neither int32 nor int64 are
// bound as text.
void bind(SQLiteStatement& statement, const std::vector<SQLiteBindingValue>& values) {
    int index = 1;
    for (const auto& value : values) {
        std::visit(
            [&](const auto& v) {
                using T = std::decay_t<decltype(v)>;
                if constexpr (std::is_same_v<T, std::int32_t>) {
                    statement.bindInt(index, v);
                } else if constexpr (std::is_same_v<T, std::int64_t>) {
                    statement.bindInt64(index, v);
                } else {
                    statement.bindText(index, v);
                }
            },
            value);
        ++index;
    }
}

// The snapshot of the current row (columns doc_id ... classification), or nothing when a required text is
// NULL or the content type is unknown.
std::optional<ClipboardHistoryIndexSnapshot> decodeStoredDocument(const SQLiteStatement& row) {
    auto itemID = row.columnText(1);
    auto preview = row.columnText(2);
    const auto contentTypeText = row.columnText(7);
    auto normalizedText = row.columnText(9);
    if (!itemID || !preview || !contentTypeText || !normalizedText || row.columnIsNull(10) ||
        row.columnIsNull(11) || row.columnIsNull(12)) {
        return std::nullopt;
    }
    const auto contentType = clipboardContentTypeFromRawValue(*contentTypeText);
    if (!contentType) return std::nullopt;
    ClipboardHistoryIndexSnapshot snapshot;
    snapshot.id = std::move(*itemID);
    snapshot.preview = std::move(*preview);
    snapshot.searchText = std::move(*normalizedText);
    snapshot.createdAt = Date(row.columnDouble(3));
    if (!row.columnIsNull(5)) snapshot.lastAccessedAt = Date(row.columnDouble(5));
    // A negative stored count reads as 0.
    snapshot.accessCount = std::max<std::int64_t>(row.columnInt64(6), 0);
    snapshot.contentType = *contentType;
    snapshot.bundleIdentifier = row.columnText(8);
    snapshot.classification = row.columnText(13);
    return snapshot;
}

// Every decodable row of the query. A step that fails part-way throws: a partial result is never a success.
std::vector<ClipboardHistoryIndexSnapshot> runQuery(SQLiteDatabase& db,
                                                    const ReferenceSearchIndexQuery& query) {
    auto statement = db.prepare(query.sql);
    bind(statement, query.parameters);
    std::vector<ClipboardHistoryIndexSnapshot> rows;
    // Rows that decodeStoredDocument rejects are skipped rather than failing the query.
    while (statement.step()) {
        if (auto snapshot = decodeStoredDocument(statement)) rows.push_back(std::move(*snapshot));
    }
    return rows;
}

// Renders an absent value as "nil" for the debug log.
std::string describe(const std::optional<std::string>& value) {
    return value ? *value : "nil";
}

}  // namespace

// When no resolver is given, ClipboardSearchVocabulary::resolveByIdentifier matches app values to
// identifiers.
ReferenceSearchIndexStore::ReferenceSearchIndexStore(
    std::filesystem::path databasePath, std::shared_ptr<UserDefaults> userDefaults,
    std::shared_ptr<const Clock> clock,
    ClipboardSearchVocabulary::BundleIdentifierResolver resolveBundleIdentifiers)
    : databasePath_(std::move(databasePath)),
      userDefaults_(std::move(userDefaults)),
      clock_(std::move(clock)),
      resolveBundleIdentifiers_(resolveBundleIdentifiers ? std::move(resolveBundleIdentifiers)
                                                         : &ClipboardSearchVocabulary::resolveByIdentifier) {
    // The file's directory is created first, since SQLite does not create missing directories.
    if (databasePath_.has_parent_path()) std::filesystem::create_directories(databasePath_.parent_path());
    // The connection is opened on the queue, like every other use of db_. If both the open and the
    // recovery fail, the constructor throws the translated error.
    queue_.sync([this] { openConnection(); });
}

// Closes the connection from within the queue, the same place all other uses of db_ happen.
ReferenceSearchIndexStore::~ReferenceSearchIndexStore() {
    queue_.sync([this] { db_.reset(); });
}

void ReferenceSearchIndexStore::configure(SQLiteDatabase& db) {
    // WAL journaling with synchronous NORMAL. The mmap size of 268435456 bytes is 256 MiB.
    db.execute("PRAGMA journal_mode = WAL;");
    db.execute("PRAGMA synchronous = NORMAL;");
    db.execute("PRAGMA foreign_keys = ON;");
    // Searches read many rows of a large file; mapping it saves a copy of every page read.
    db.execute("PRAGMA mmap_size = 268435456;");
    createSchema(db);
    migrateSchema(db);
    // The indexes are created after the migration because several of them name columns, such as
    // classification and sort_at, that the migration may have only just added.
    for (const char* sql : kCreateIndexes) db.execute(sql);
}

// db_ is assigned only after configure succeeds, so a half-configured connection never becomes
// db_. Only a corruption error that recovery handles is swallowed; any other error is thrown
// translated.
void ReferenceSearchIndexStore::openConnection() {
    try {
        auto db = std::make_unique<SQLiteDatabase>(databasePath_);
        configure(*db);
        db_ = std::move(db);
        return;
    } catch (const SQLiteError& error) {
        if (!error.isCorruption() || !recoverFromCorruption(error)) throw translate(error);
    }
}

// db_ is dropped first so that the damaged file is closed before it is renamed. Catching
// std::exception also catches the filesystem errors from renaming. On failure db_ stays null, so
// every later perform call throws openDatabase.
bool ReferenceSearchIndexStore::recoverFromCorruption(const SQLiteError& error) {
    db_.reset();
    try {
        const auto aside = moveDamagedFilesAside();
        auto db = std::make_unique<SQLiteDatabase>(databasePath_);
        configure(*db);
        db_ = std::move(db);
        Logger::error("Failed to use clipboard search index (" + error.message() + "): moved it to " +
                          aside.string() + " and created an empty index",
                      "SQLiteSearch");
        return true;
    } catch (const std::exception& failure) {
        Logger::error("Failed to replace damaged clipboard search index: " + std::string(failure.what()),
                      "SQLiteSearch");
        return false;
    }
}

// The name is the database path plus ".corrupt-" and a UTC stamp. For example, "index.sqlite"
// becomes "index.sqlite.corrupt-19700101T000000Z", then "-1", "-2" and so on are appended while
// that name or its "-wal" file already exists.
std::filesystem::path ReferenceSearchIndexStore::moveDamagedFilesAside() {
    namespace fs = std::filesystem;
    const std::string base = databasePath_.string() + ".corrupt-" + utcStamp(clock_->now());
    fs::path aside = base;
    for (int attempt = 1; fs::exists(aside) || fs::exists(aside.string() + "-wal"); ++attempt) {
        aside = base + "-" + std::to_string(attempt);
    }
    // The write-ahead log and its index belong to the damaged file; a fresh file must not pick them up.
    for (const char* suffix : {"-wal", "-shm"}) {
        const fs::path companion = databasePath_.string() + suffix;
        if (fs::exists(companion)) fs::rename(companion, aside.string() + suffix);
    }
    // The main file moves last, after its companions.
    if (fs::exists(databasePath_)) fs::rename(databasePath_, aside);
    return aside;
}

// Runs the body on the queue with the open connection. SQLite errors reach the caller translated.
// On corruption the index is replaced with an empty one, yet the original error is still thrown,
// so this call fails and the next call uses the fresh file.
template <class F>
auto ReferenceSearchIndexStore::perform(F&& body) -> decltype(body(std::declval<SQLiteDatabase&>())) {
    return queue_.syncResult([&] {
        if (!db_) {
            throw SQLiteClipboardSearchIndexStoreError(
                SQLiteClipboardSearchIndexStoreError::Kind::openDatabase, "Unknown SQLite error");
        }
        try {
            return body(*db_);
        } catch (const SQLiteError& error) {
            if (error.isCorruption()) recoverFromCorruption(error);
            throw translate(error);
        }
    });
}

// The WideCache spans the whole transaction. The stats are read after the commit. last_rebuild_at
// is written in the same transaction as the documents, so it never describes a half-finished
// rebuild.
ClipboardSearchIndexStats ReferenceSearchIndexStore::rebuild(
    const std::vector<ClipboardSearchIndexDocument>& documents) {
    return perform([&](SQLiteDatabase& db) {
        // Grams land all over the gram table; a large page cache for the length of the rebuild cuts its time
        // several-fold, and the usual cache returns afterwards so the memory is given back.
        const WideCache wideCache(db);
        SQLiteTransaction::run(db, [&] {
            db.execute("DELETE FROM compact_grams;");
            db.execute("DELETE FROM fts_terms;");
            db.execute("DELETE FROM documents;");
            db.execute("DELETE FROM meta WHERE key = 'last_rebuild_at';");
            // The last first: of equal times the one given first takes the larger id and ranks first, as a
            // history read newest first is listed.
            for (auto document = documents.rbegin(); document != documents.rend(); ++document)
                insertDocumentWithTermsAndGrams(db, *document);
            setMeta(db, kLastRebuildAtKey, formatMetaDate(clock_->now().timeIntervalSince1970));
        });
        return readStats(db);
    });
}

// Deleting and then inserting gives the document a new, larger doc_id; the item_id lookup and both
// steps share one transaction.
void ReferenceSearchIndexStore::upsert(const ClipboardSearchIndexDocument& document) {
    perform([&](SQLiteDatabase& db) {
        SQLiteTransaction::run(db, [&] {
            if (const auto existing = docID(db, document.id)) deleteDocument(db, *existing);
            insertDocumentWithTermsAndGrams(db, document);
        });
    });
}

// Ids that are not in the index are skipped. The whole list commits or fails as one transaction.
void ReferenceSearchIndexStore::deleteDocuments(const std::vector<std::string>& itemIDs) {
    perform([&](SQLiteDatabase& db) {
        SQLiteTransaction::run(db, [&] {
            for (const auto& itemID : itemIDs) {
                if (const auto existing = docID(db, itemID)) deleteDocument(db, *existing);
            }
        });
    });
}

// This is a single statement, so it runs without an explicit transaction. A negative count is
// stored as 0.
void ReferenceSearchIndexStore::updateAccess(const std::string& itemID, Date sortAt,
                                             std::optional<Date> lastAccessedAt, std::int64_t accessCount) {
    perform([&](SQLiteDatabase& db) {
        auto statement = db.prepare(kUpdateAccess);
        statement.bindDouble(1, sortAt.timeIntervalSince1970);
        if (lastAccessedAt) {
            statement.bindDouble(2, lastAccessedAt->timeIntervalSince1970);
        } else {
            statement.bindNull(2);
        }
        statement.bindInt64(3, std::max<std::int64_t>(accessCount, 0));
        statement.bindText(4, itemID);
        statement.stepDone();
    });
}

ClipboardSearchIndexStats ReferenceSearchIndexStore::stats() {
    return perform([](SQLiteDatabase& db) { return readStats(db); });
}

// Keyset paging by item_id: a NULL ?1 starts from the first id. For example, after "b" with most 2
// returns the next two ids above "b". The limit is clamped to the int32 maximum, and most = 0
// yields no ids.
std::vector<std::string> ReferenceSearchIndexStore::documentItemIDsAfter(
    const std::optional<std::string>& after, std::size_t most) {
    return perform([&](SQLiteDatabase& db) {
        std::vector<std::string> ids;
        auto statement = db.prepare(
            "SELECT item_id FROM documents WHERE ?1 IS NULL OR item_id > ?1 ORDER BY item_id LIMIT ?2;");
        if (after) {
            statement.bindText(1, *after);
        } else {
            statement.bindNull(1);
        }
        statement.bindInt64(2, static_cast<std::int64_t>(
                                   std::min<std::size_t>(most, std::numeric_limits<std::int32_t>::max())));
        while (statement.step()) {
            if (auto id = statement.columnText(0)) ids.push_back(std::move(*id));
        }
        return ids;
    });
}

// Slices rows[offset, offset+limit). For example, with 5 rows, offset 2 and limit 2: start is 2,
// available is 3, count is 2, so the page holds rows 2 and 3 and hasMore is true. A negative
// offset counts as 0, and a non-positive limit or an offset at or past the end gives an empty
// page.
ClipboardSearchPage ReferenceSearchIndexStore::page(std::vector<ClipboardHistoryIndexSnapshot> rows,
                                                    std::int64_t offset, std::int64_t limit) {
    const auto start = static_cast<std::uint64_t>(std::max<std::int64_t>(offset, 0));
    if (limit < 1 || start >= rows.size()) return {};
    const std::uint64_t available = rows.size() - start;
    const auto count = std::min<std::uint64_t>(static_cast<std::uint64_t>(limit), available);
    ClipboardSearchPage result;
    result.items.assign(std::make_move_iterator(rows.begin() + static_cast<std::ptrdiff_t>(start)),
                        std::make_move_iterator(rows.begin() + static_cast<std::ptrdiff_t>(start + count)));
    result.hasMore = count < available;
    return result;
}

// The recent query applies the offset and limit itself, so page only trims from the front at 0.
ClipboardSearchPage ReferenceSearchIndexStore::fetchRecent(std::int64_t limit, std::int64_t offset) {
    if (limit < 1) return {};
    return perform([&](SQLiteDatabase& db) {
        return page(runQuery(db, ReferenceSearchIndexQuery::recent(limit, offset)), 0, limit);
    });
}

// A negative offset becomes 0. Without filters the text-only path runs; any filter sends the
// search down the filtered path.
ClipboardSearchPage ReferenceSearchIndexStore::search(const ClipboardSearchQueryText& query,
                                                      const std::vector<ClipboardSearchFilter>& filters,
                                                      std::int64_t limit, std::int64_t offset) {
    if (limit < 1) return {};
    offset = std::max<std::int64_t>(offset, 0);
    return perform([&](SQLiteDatabase& db) {
        return filters.empty() ? textOnlySearch(db, query, limit, offset)
                               : filteredSearch(db, query, filters, limit, offset);
    });
}

// fetchLimit is limit+1, and the extra row tells page whether more rows exist. Three paths follow.
// Text with non-alphanumeric characters uses a substring query that applies the offset itself.
// Otherwise the full-text query runs first. Grams come last, through textOnlyUnion, which also
// serves an empty token list.
ClipboardSearchPage ReferenceSearchIndexStore::textOnlySearch(SQLiteDatabase& db,
                                                              const ClipboardSearchQueryText& query,
                                                              std::int64_t limit, std::int64_t offset) {
    using Query = ReferenceSearchIndexQuery;
    const std::int64_t fetchLimit = Query::saturatingAdd(limit, 1);
    if (!query.normalizedText.empty() && Query::containsNonAlphanumeric(query.compactText)) {
        return page(runQuery(db, Query::substring(query, {}, fetchLimit, offset)), 0, limit);
    }
    const std::string match = Query::matchExpression(query.tokens);
    if (!query.tokens.empty() && !match.empty()) {
        // The full-text query has no offset of its own, so it fetches offset+limit+1 rows and page
        // slices them. For example, offset 10 and limit 10 fetch 21 rows.
        const std::int64_t ftsLimit = std::max<std::int64_t>(Query::saturatingAdd(offset, fetchLimit), 1);
        auto rows = runQuery(db, Query::fullText(query, match, ftsLimit));
        // Whether full-text alone serves is decided against one page plus one row, never against the offset:
        // every page of one query then takes the same path, so page 2 neither repeats nor skips page 1's
        // rows.
        if (rows.size() >= static_cast<std::uint64_t>(fetchLimit))
            return page(std::move(rows), offset, limit);
        // Counting stops at 13, which is enough to tell whether the text is 12 characters or
        // fewer. For example, "ession" is one token of 6 characters with no spaces, so when
        // full-text falls short the grams are tried. A 13-character token with some full-text rows
        // keeps those rows.
        const std::size_t length = characterCountUpTo(query.compactText, 13);
        const bool gramsMayHelp = query.tokens.size() == 1 && query.normalizedText == query.compactText &&
                                  length >= 2 && (rows.empty() || length <= 12);
        if (!gramsMayHelp) return page(std::move(rows), offset, limit);
    }
    // A nullopt from the union means there is no usable query, and the result is an empty page.
    const auto candidates = Query::textOnlyUnion(query, limit, offset);
    if (!candidates) return {};
    return page(runQuery(db, *candidates), 0, limit);
}

// The filter state is built at the clock's current time. App values are resolved against the
// identifiers stored in the file before every filtered search.
ClipboardSearchPage ReferenceSearchIndexStore::filteredSearch(
    SQLiteDatabase& db, const ClipboardSearchQueryText& query,
    const std::vector<ClipboardSearchFilter>& filters, std::int64_t limit, std::int64_t offset) {
    using Query = ReferenceSearchIndexQuery;
    Query::Filters state{ClipboardSearchFilterState::make(filters, clock_->now()), std::nullopt, false};
    state.bundleIdentifiers = appBundleIdentifiers(db, state.state.appValue);
    const auto& s = state.state;
    const std::string contentType = s.contentType ? std::string(rawValue(*s.contentType)) : "nil";
    Logger::debug("SQLiteStore.searchWithFilters: contentType=" + contentType + " classification=" +
                      describe(s.classification) + " app=" + describe(s.appValue) + " appMatches=" +
                      (state.bundleIdentifiers ? std::to_string(state.bundleIdentifiers->size()) : "nil") +
                      " textQuery='" + query.normalizedText + "'",
                  "SQLiteSearch");
    // With no text, the filters alone select rows. That query applies the offset, so page starts
    // at 0.
    if (query.normalizedText.empty()) {
        Logger::debug("SQLiteStore: pure filter query (no text)", "SQLiteSearch");
        const auto filtersOnly = Query::filtersOnly(state, limit, offset);
        Logger::debug("SQLiteStore.fetchWithFiltersOnly SQL: " + filtersOnly.sql, "SQLiteSearch");
        Logger::debug("SQLiteStore.fetchWithFiltersOnly bindings: contentType=" + contentType +
                          " classification=" + describe(s.classification),
                      "SQLiteSearch");
        auto rows = runQuery(db, filtersOnly);
        Logger::debug(
            "SQLiteStore.fetchWithFiltersOnly result: " + std::to_string(rows.size()) + " documents",
            "SQLiteSearch");
        return page(std::move(rows), 0, limit);
    }
    Logger::debug("SQLiteStore: text + filter query", "SQLiteSearch");
    // Text with non-alphanumeric characters takes the substring query with the filters, fetching
    // one extra row to set hasMore.
    if (Query::containsNonAlphanumeric(query.compactText)) {
        return page(runQuery(db, Query::substring(query, state, Query::saturatingAdd(limit, 1), offset)), 0,
                    limit);
    }
    // The count of 2 only tells 1 apart from more, so the classification-name check runs only for
    // single-character text.
    if (s.classification && characterCountUpTo(query.compactText, 2) == 1) {
        state.namesUserClassification = namesUserClassification(*s.classification);
    }
    const auto candidates = Query::textWithFiltersUnion(query, state, limit, offset);
    if (!candidates) return {};
    return page(runQuery(db, *candidates), 0, limit);
}

std::optional<std::vector<std::string>> ReferenceSearchIndexStore::appBundleIdentifiers(
    SQLiteDatabase& db, const std::optional<std::string>& appValue) {
    // A missing or blank app value yields nullopt, meaning no app restriction. Otherwise every
    // distinct non-empty identifier is read, in case-insensitive ascending order, and handed with
    // the value to the resolver.
    if (!appValue || search_strings::trimmed(*appValue).empty()) return std::nullopt;
    std::vector<std::string> known;
    auto statement = db.prepare(
        "SELECT DISTINCT bundle_identifier\nFROM documents\n"
        "WHERE bundle_identifier IS NOT NULL AND bundle_identifier <> ''\n"
        "ORDER BY bundle_identifier COLLATE NOCASE ASC;");
    while (statement.step()) {
        if (auto identifier = statement.columnText(0)) known.push_back(std::move(*identifier));
    }
    return resolveBundleIdentifiers_(*appValue, known);
}

// Empty normalized text and built-in classification names answer false; any other name is looked
// up among the enabled user classifications in the user defaults.
bool ReferenceSearchIndexStore::namesUserClassification(const std::string& value) const {
    const std::string normalized = SearchTextNormalizer::normalize(value);
    if (normalized.empty() || ClipboardSearchVocabulary::namesBuiltInClassification(normalized)) return false;
    return ClipboardSearchVocabulary::namesEnabledUserClassification(normalized, *userDefaults_);
}

void ReferenceSearchIndexStore::syncVoid(const std::function<void()>& body) {
    queue_.sync(body);
}

// Grams are taken over whole characters, not bytes, so a multibyte character is never split. For
// example, "abcd" with sizes {2, 3} gives "ab", "bc", "cd", "abc" and "bcd". Sizes below 1 or
// longer than the text are skipped.
std::set<std::string> ReferenceSearchIndexStore::makeGrams(std::string_view text,
                                                           const std::vector<int>& sizes) {
    std::set<std::string> grams;
    if (text.empty() || sizes.empty()) return grams;
    const auto characters = splitCharacters(text);
    for (const int size : sizes) {
        if (size < 1 || characters.size() < static_cast<std::size_t>(size)) continue;
        for (std::size_t start = 0; start + size <= characters.size(); ++start) {
            // Characters are consecutive views into `text`, so a gram is one substring.
            const char* first = characters[start].data();
            const auto& last = characters[start + size - 1];
            grams.emplace(first, static_cast<std::size_t>(last.data() + last.size() - first));
        }
    }
    return grams;
}

// Uses fixed notation with the shortest digits that read back to the same double. The 512-byte
// buffer fits any double in fixed form, and on failure std::to_string is used instead. ".0" is
// appended unless there is a '.', or an 'n' or 'i' as in nan and inf: 100 becomes "100.0", while
// 12.5 stays "12.5".
std::string ReferenceSearchIndexStore::formatMetaDate(double secondsSince1970) {
    char buffer[512];
    const auto [end, error] =
        std::to_chars(buffer, buffer + sizeof buffer, secondsSince1970, std::chars_format::fixed);
    std::string text = error == std::errc() ? std::string(buffer, end) : std::to_string(secondsSince1970);
    if (text.find_first_of(".ni") == std::string::npos) text += ".0";
    return text;
}

// Leading whitespace is rejected because strtod would skip it. The C locale keeps '.' as the
// decimal point whatever the process locale is. The whole text must be consumed, so "12.5x" gives
// nullopt. The locale is created once and reused.
std::optional<double> ReferenceSearchIndexStore::parseMetaDate(const std::string& text) {
    if (text.empty()) return std::nullopt;
    switch (text.front()) {
        case ' ':
        case '\t':
        case '\n':
        case '\v':
        case '\f':
        case '\r':
        case '\0':
            return std::nullopt;
        default:
            break;
    }
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", nullptr);
    char* end = nullptr;
    const double value = strtod_l(text.c_str(), &end, cLocale);
    if (end != text.c_str() + text.size()) return std::nullopt;
    return value;
}

}  // namespace quorvane
