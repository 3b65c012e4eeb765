#include "searchindex/SQLiteClipboardSearchIndexStore.h"

#include <locale.h>
#include <sqlite3.h>

#include <algorithm>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <utility>

#include "base/Logger.h"
#include "base/Utf8.h"
#include "model/SearchTextNormalizer.h"
#include "searchindex/ClipboardSearchFilterState.h"
#include "searchindex/ClipboardSearchIndexReader.h"
#include "searchindex/ClipboardSearchIndexSchema.h"
#include "searchindex/ClipboardSearchIndexWideCache.h"
#include "searchindex/ClipboardSearchIndexWriter.h"
#include "searchindex/SearchStrings.h"
#include "sqlite/SQLiteError.h"
#include "sqlite/SQLiteKeyPages.h"
#include "sqlite/SQLiteTransaction.h"

namespace quorvane {
namespace {

constexpr const char* kSetMeta =
    "INSERT INTO meta (key, value)\nVALUES (?, ?)\nON CONFLICT(key) DO UPDATE SET value = excluded.value;";
constexpr const char* kSelectMeta = "SELECT value FROM meta WHERE key = ? LIMIT 1;";
constexpr const char* kLastRebuildAtKey = "last_rebuild_at";
// Present from the begin of a stepped rebuild to its finish: the index is not filled yet.
constexpr const char* kUnfilledKey = "unfilled_since";

void setMeta(SQLiteDatabase& db, const std::string& key, const std::string& value) {
    auto statement = db.prepare(kSetMeta);
    statement.bindText(1, key);
    statement.bindText(2, value);
    statement.stepDone();
}

std::optional<Date> metaDate(SQLiteDatabase& db, const std::string& key) {
    auto statement = db.prepare(kSelectMeta);
    statement.bindText(1, key);
    if (!statement.step()) return std::nullopt;
    const auto text = statement.columnText(0);
    if (!text) return std::nullopt;
    const auto seconds = SQLiteClipboardSearchIndexStore::parseMetaDate(*text);
    if (!seconds) return std::nullopt;
    return Date(*seconds);
}

std::int64_t count(SQLiteDatabase& db, const char* sql) {
    auto statement = db.prepare(sql);
    if (!statement.step()) throw SQLiteError(SQLiteError::Kind::step, 0, "count returned no row");
    return statement.columnInt64(0);
}

// One gram per distinct run of two or three characters per document, as these vocabularies count them.
constexpr const char* kGramVocabularies[] = {"search_trigram_terms", "search_bigram_terms"};
// What one step of a stepped rebuild's gram count reads at most: terms, and documents listed under them (a
// common term lists most of the history): a fraction of a second either way.
constexpr std::int64_t kTermsCountedPerStep = 50'000;
constexpr std::int64_t kPostingsCountedPerStep = 5'000'000;

ClipboardSearchIndexStats statsWithGrams(SQLiteDatabase& db, std::int64_t gramCount) {
    ClipboardSearchIndexStats stats;
    stats.documentCount = count(db, "SELECT COUNT(*) FROM documents;");
    stats.gramCount = gramCount;
    stats.lastRebuildAt = metaDate(db, kLastRebuildAtKey);
    return stats;
}

ClipboardSearchIndexStats readStats(SQLiteDatabase& db) {
    std::int64_t grams = 0;
    for (const char* vocabulary : kGramVocabularies)
        grams += count(db, (std::string("SELECT COALESCE(SUM(doc), 0) FROM ") + vocabulary + ";").c_str());
    return statsWithGrams(db, grams);
}

// The panel's page: what a first search reads.
constexpr std::int64_t kWarmPageSize = 50;
// A letter (U+A66E) that texts almost never hold, so a warm-up search finds the way to its terms and no rows.
const std::string kRareLetter = "\xea\x99\xae";

// Documents a refill may leave out before it gives up: beyond these, the failure is not about them.
constexpr std::size_t kMostLeftOut = 100;

// A failure that this document's values caused (a refused or oversized value), as opposed to one of the
// file, the disk or the memory, which every other write would meet as well.
bool isDocumentFault(const SQLiteError& error) {
    if (error.kind() != SQLiteError::Kind::step && error.kind() != SQLiteError::Kind::bind) return false;
    switch (error.resultCode() & 0xff) {
        case SQLITE_CONSTRAINT:
        case SQLITE_TOOBIG:
        case SQLITE_MISMATCH:
        case SQLITE_RANGE:
        case SQLITE_ERROR:
            return true;
        default:
            return false;
    }
}

// Names the entry, never its text.
void warnLeftOut(const std::string& itemID, const SQLiteError& error) {
    Logger::warning("Left entry " + itemID + " out of the clipboard search index: " + error.message(),
                    "SQLiteSearch");
}

// Whether a rebuild goes on without `document`, whose row failed with `error`: counted in `leftOut`.
bool leavesOut(const ClipboardSearchIndexDocument& document, const SQLiteError& error, std::size_t& leftOut) {
    // Past a handful, the documents are not what is wrong.
    if (!isDocumentFault(error) || ++leftOut > kMostLeftOut) return false;
    warnLeftOut(document.id, error);
    return true;
}

std::string describe(const std::optional<std::string>& value) {
    return value ? *value : "nil";
}

// Seconds of a date bound, truncated toward zero and held inside the 64-bit range.
std::int64_t boundSeconds(Date date) {
    const double seconds = std::trunc(date.timeIntervalSince1970);
    if (std::isnan(seconds)) return 0;
    if (seconds >= 9.2233720368547758e18) return std::numeric_limits<std::int64_t>::max();
    if (seconds <= -9.2233720368547758e18) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(seconds);
}

}  // namespace

SQLiteClipboardSearchIndexStore::SQLiteClipboardSearchIndexStore(
    std::filesystem::path databasePath, std::shared_ptr<UserDefaults> userDefaults,
    std::shared_ptr<const Clock> clock,
    ClipboardSearchVocabulary::BundleIdentifierResolver resolveBundleIdentifiers)
    : userDefaults_(std::move(userDefaults)),
      clock_(std::move(clock)),
      appIdentifiers_(std::move(resolveBundleIdentifiers)),
      treePages_(databasePath),
      file_(std::move(databasePath), clock_, [this] { appIdentifiers_.forget(); }) {
    queueWarmUp();
}

SQLiteClipboardSearchIndexStore::~SQLiteClipboardSearchIndexStore() = default;

void SQLiteClipboardSearchIndexStore::queueWarmUp() {
    // The first search of each kind in a process would otherwise open the read connection, load the schema,
    // connect the full-text tables and their tokenizers, read the identifiers an "app:" value is resolved
    // among (a scan of every document) and the pages the search starts from; a later one finds them in
    // memory. Done behind the start, one step per job, so a search typed meanwhile waits for one step at
    // most. The searches are for a letter that hardly any text holds, in each shape a query takes (one, two,
    // three and four characters, two words, punctuated, a CJK character): they take the paths the first
    // searches take down to their terms, and read no term's rows. Searching common letters read whole runs
    // of segments, hundreds of megabytes of a large index kept mapped, of which a first search needs little.
    using Step = SQLiteClipboardSearchIndexFile::WarmStep;
    const auto search = [](std::string text, ClipboardSearchIndexReader::Filters filters = {}) -> Step {
        return [text = std::move(text), filters = std::move(filters)](SQLiteDatabase& db) {
            ClipboardSearchIndexReader reader(db);
            const ClipboardSearchQueryText query(text);
            if (filters.conditions.empty()) {
                reader.textOnly(query, kWarmPageSize, 0);
            } else if (query.normalizedText.empty()) {
                reader.filtersOnly(filters, kWarmPageSize, 0, nullptr);
            } else {
                reader.textWithFilters(query, filters, kWarmPageSize, 0);
            }
        };
    };
    ClipboardSearchIndexReader::Filters typed;
    typed.conditions.contentType = std::string(rawValue(ClipboardContentType::text));
    ClipboardSearchIndexReader::Filters dated;
    dated.conditions.lowerBound = boundSeconds(Date(clock_->now().timeIntervalSince1970 - 7 * 86400.0));
    std::vector<Step> steps = {
        [](SQLiteDatabase& db) { ClipboardSearchIndexReader(db).recent(kWarmPageSize, 0); },
        // The trees' interior pages, read beside the steps that follow; see ClipboardSearchTreePages.
        [this](SQLiteDatabase& db) { treePages_.startFor(db); },
        [this](SQLiteDatabase& db) { appIdentifiers_.known(db); },
        search(kRareLetter),
        search(kRareLetter + kRareLetter),
        search(kRareLetter + kRareLetter + kRareLetter),
        search(kRareLetter + " " + kRareLetter),
        search(kRareLetter + "." + kRareLetter),
        search(kRareLetter + "." + kRareLetter + "." + kRareLetter),
        search("\u9f98"),
        search("", typed),
        search(kRareLetter, typed),
        search(kRareLetter, dated),
    };
    file_.warmUp(std::move(steps));
}

void SQLiteClipboardSearchIndexStore::waitUntilWarm() {
    file_.waitUntilWarm();
    treePages_.wait();
}

ClipboardSearchIndexStats SQLiteClipboardSearchIndexStore::rebuild(
    const std::vector<ClipboardSearchIndexDocument>& documents) {
    return rebuildInBatches([&](const DocumentBatch& add) { add(documents); });
}

ClipboardSearchIndexStats SQLiteClipboardSearchIndexStore::rebuildInBatches(
    const std::function<void(const DocumentBatch&)>& fill) {
    return file_.write([&](SQLiteDatabase& db) {
        // A large page cache for the length of the rebuild keeps the full-text merges in memory; the usual
        // cache returns afterwards so the memory is given back.
        const ClipboardSearchIndexWideCache wideCache(db);
        std::size_t leftOut = 0;
        const auto leaveOut = [&](const ClipboardSearchIndexDocument& document, const SQLiteError& error) {
            return leavesOut(document, error, leftOut);
        };
        file_.longWork([&] {
            SQLiteTransaction::run(db, [&] {
                db.execute("DELETE FROM meta WHERE key = 'last_rebuild_at';");
                db.execute(std::string("DELETE FROM meta WHERE key = '") + kUnfilledKey + "';");
                ClipboardSearchIndexWriter(db).replaceAllInBatches(fill, leaveOut);
                setMeta(db, kLastRebuildAtKey, formatMetaDate(clock_->now().timeIntervalSince1970));
            });
        });
        finishing_.reset();
        counting_.reset();
        file_.reindexing().noteRanked();
        appIdentifiers_.forget();
        return readStats(db);
    });
}

void SQLiteClipboardSearchIndexStore::beginSteppedRebuild() {
    QUORVANE_EXPECT_ON(file_.writeQueue());
    // Deleting every row of a large index writes all of it into the log (half a minute at a million
    // entries, with the copies made meanwhile waiting behind it); the index is made from the history
    // anyway, so a new empty file takes its place at once. An index without documents (a start's fill) is
    // emptied in place, and readers of the file elsewhere keep seeing it fill.
    const bool holdsDocuments = file_.write([](SQLiteDatabase& db) {
        auto any = db.prepare("SELECT EXISTS (SELECT 1 FROM documents);");
        return any.step() && any.columnInt64(0) != 0;
    });
    const bool replaced = holdsDocuments && file_.replaceWithEmpty();
    file_.write([&](SQLiteDatabase& db) {
        SQLiteTransaction::run(db, [&] {
            db.execute("DELETE FROM meta WHERE key = 'last_rebuild_at';");
            setMeta(db, kUnfilledKey, formatMetaDate(clock_->now().timeIntervalSince1970));
            if (!replaced) ClipboardSearchIndexWriter(db).removeAll();
            ClipboardSearchIndexSchema::noteOwnWrite(db);
        });
        leftOutOfSteppedRebuild_ = 0;
        finishing_.reset();
        file_.reindexing().noteFinishDropped();
        counting_.reset();
        appIdentifiers_.forget();
    });
}

void SQLiteClipboardSearchIndexStore::addToSteppedRebuild(
    const std::vector<ClipboardSearchIndexDocument>& documents) {
    QUORVANE_EXPECT_ON(file_.writeQueue());
    file_.write([&](SQLiteDatabase& db) {
        const ClipboardSearchIndexWideCache wideCache(db);
        std::size_t leftOut = leftOutOfSteppedRebuild_;
        SQLiteTransaction::run(db, [&] {
            ClipboardSearchIndexWriter(db).addUnranked(
                documents,
                [&](const auto& document, const auto& error) { return leavesOut(document, error, leftOut); });
        });
        leftOutOfSteppedRebuild_ = leftOut;
        appIdentifiers_.forget();
    });
}

std::optional<ClipboardSearchIndexStats> SQLiteClipboardSearchIndexStore::finishSteppedRebuild() {
    QUORVANE_EXPECT_ON(file_.writeQueue());
    return file_.write([&](SQLiteDatabase& db) -> std::optional<ClipboardSearchIndexStats> {
        if (counting_) return countGramsStep(db);
        // Ranking and indexing every document took 25 s of a 30 s fill of 100,000 entries: it runs as the
        // fill's pages do, so that a copy's row waits for one step of it at most.
        // A first step that failed leaves no finish under way: the writes after it go on as before it.
        auto steps = finishing_.value_or(ClipboardSearchTableSteps(ClipboardSearchTableSteps::Kind::ranking));
        const bool finished = file_.runStep(steps, [&](SQLiteDatabase& last) {
            last.execute(std::string("DELETE FROM meta WHERE key = '") + kUnfilledKey + "';");
            setMeta(last, kLastRebuildAtKey, formatMetaDate(clock_->now().timeIntervalSince1970));
        });
        if (!finished) {
            finishing_ = steps;
            return std::nullopt;
        }
        finishing_.reset();
        file_.reindexing().noteRanked();
        appIdentifiers_.forget();
        // The index answers searches from here on. Counting its grams reads every term of two tables (a
        // second at 100,000 entries): steps of their own follow.
        counting_ = GramCounting{};
        return std::nullopt;
    });
}

std::optional<ClipboardSearchIndexStats> SQLiteClipboardSearchIndexStore::countGramsStep(SQLiteDatabase& db) {
    auto next = *counting_;
    file_.longWork([&] {
        auto terms = db.prepare(std::string("SELECT term, doc FROM ") + kGramVocabularies[next.vocabulary] +
                                " WHERE term > ? ORDER BY term LIMIT ?;");
        terms.bindText(1, next.after);
        terms.bindInt64(2, kTermsCountedPerStep);
        std::int64_t read = 0;
        std::int64_t postings = 0;
        while (postings < kPostingsCountedPerStep && terms.step()) {
            next.after = terms.columnText(0).value_or("");
            next.grams += terms.columnInt64(1);
            postings += terms.columnInt64(1);
            ++read;
        }
        // Cut short by either bound, the step leaves terms to the next one (which may find none).
        if (read < kTermsCountedPerStep && postings < kPostingsCountedPerStep) {
            ++next.vocabulary;
            next.after.clear();
        }
    });
    if (next.vocabulary < std::size(kGramVocabularies)) {
        counting_ = next;
        return std::nullopt;
    }
    counting_.reset();
    return statsWithGrams(db, next.grams);
}

void SQLiteClipboardSearchIndexStore::noteOwnWrite(SQLiteDatabase& db) {
    if (!file_.reindexing().isRefillingRunsOfFour()) ClipboardSearchIndexSchema::noteOwnWrite(db);
}

void SQLiteClipboardSearchIndexStore::upsert(const ClipboardSearchIndexDocument& document) {
    file_.write([&](SQLiteDatabase& db) {
        try {
            decltype(ClipboardSearchIndexWriter(db).upsert(document)) replaced;
            SQLiteTransaction::run(db, [&] {
                replaced = ClipboardSearchIndexWriter(db, partial()).upsert(document);
                noteOwnWrite(db);
            });
            // Once committed: a read of the identifiers that began before sees the row or is not kept.
            appIdentifiers_.noteWrite(document.bundleIdentifier, replaced ? *replaced : std::nullopt);
        } catch (const SQLiteError& error) {
            if (!isDocumentFault(error)) throw;
            // Rolled back: the document is out, and so is its earlier version, which no longer holds.
            SQLiteTransaction::run(db, [&] {
                ClipboardSearchIndexWriter(db, partial()).remove(document.id);
                noteOwnWrite(db);
            });
            appIdentifiers_.forget();
            warnLeftOut(document.id, error);
        }
        file_.noteWrite();
        file_.scheduleTidy();
    });
}

void SQLiteClipboardSearchIndexStore::deleteDocuments(const std::vector<std::string>& itemIDs) {
    file_.write([&](SQLiteDatabase& db) {
        SQLiteTransaction::run(db, [&] {
            ClipboardSearchIndexWriter writer(db, partial());
            for (const auto& itemID : itemIDs) writer.remove(itemID);
            noteOwnWrite(db);
        });
        file_.noteWrite();
        file_.scheduleTidy();
        appIdentifiers_.forget();
    });
}

void SQLiteClipboardSearchIndexStore::updateAccess(const std::string& itemID, Date sortAt,
                                                   std::optional<Date> lastAccessedAt,
                                                   std::int64_t accessCount) {
    file_.write([&](SQLiteDatabase& db) {
        SQLiteTransaction::run(db, [&] {
            ClipboardSearchIndexWriter(db, partial())
                .updateAccess(
                    itemID, sortAt.timeIntervalSince1970,
                    lastAccessedAt ? std::optional(lastAccessedAt->timeIntervalSince1970) : std::nullopt,
                    accessCount);
            noteOwnWrite(db);
        });
        file_.scheduleTidy();
    });
}

ClipboardSearchIndexStats SQLiteClipboardSearchIndexStore::stats() {
    return file_.write([](SQLiteDatabase& db) { return readStats(db); });
}

bool SQLiteClipboardSearchIndexStore::markedUnfilled(SQLiteDatabase& db) {
    static const std::string sql =
        std::string("SELECT EXISTS (SELECT 1 FROM meta WHERE key = '") + kUnfilledKey + "');";
    return count(db, sql.c_str()) != 0;
}

void SQLiteClipboardSearchIndexStore::throwIfUnfilled(SQLiteDatabase& db) const {
    // A stepped rebuild that failed part-way (a full disk) leaves documents without ranks, which no search
    // finds: reads step aside to the history until a fill ends, instead of showing an empty history.
    if (markedUnfilled(db)) file_.throwSteppingAside();
}

bool SQLiteClipboardSearchIndexStore::isEmpty() {
    // Only a file with documents is reindexed; asking the queue would wait for the whole reindexing.
    if (file_.isReindexing()) return false;
    return file_.write([](SQLiteDatabase& db) {
        return count(db, "SELECT NOT EXISTS (SELECT 1 FROM documents);") != 0 || markedUnfilled(db);
    });
}

std::optional<std::uint64_t> SQLiteClipboardSearchIndexStore::roomForFill() {
    namespace fs = std::filesystem;
    const fs::path& path = file_.databasePath();
    std::error_code error;
    const fs::space_info space = fs::space(path.parent_path(), error);
    if (error) return std::nullopt;
    std::uint64_t room = space.available;
    for (const char* suffix : {"", "-wal"}) {
        const auto size = fs::file_size(path.string() + suffix, error);
        if (!error) room += size;
    }
    return room;
}

std::vector<std::string> SQLiteClipboardSearchIndexStore::documentItemIDsAfter(
    const std::optional<std::string>& after, std::size_t most) {
    return file_.write(
        [&](SQLiteDatabase& db) { return textKeysAfter(db, "documents", "item_id", after, most); });
}

void SQLiteClipboardSearchIndexStore::setRecoveryHandler(std::function<void()> handler) {
    file_.setRecoveryHandler(std::move(handler));
}

bool SQLiteClipboardSearchIndexStore::eraseRemovedData() {
    return file_.eraseRemovedData();
}

bool SQLiteClipboardSearchIndexStore::finishErasingRemovedData() {
    return file_.finishErasingRemovedData();
}

ClipboardSearchPage SQLiteClipboardSearchIndexStore::fetchRecent(std::int64_t limit, std::int64_t offset) {
    if (limit < 1) return {};
    return file_.read([&](SQLiteDatabase& db) {
        throwIfUnfilled(db);
        return ClipboardSearchIndexReader(db).recent(limit, offset);
    });
}

ClipboardSearchPage SQLiteClipboardSearchIndexStore::search(const ClipboardSearchQueryText& typed,
                                                            const std::vector<ClipboardSearchFilter>& filters,
                                                            std::int64_t limit, std::int64_t offset) {
    if (limit < 1) return {};
    offset = std::max<std::int64_t>(offset, 0);
    // Taken as the documents' texts were; a NUL would also end a full-text query in the middle of a string.
    const ClipboardSearchQueryText query = typed.withNulAsBlank();
    return file_.read([&](SQLiteDatabase& db) {
        throwIfUnfilled(db);
        ClipboardSearchIndexReader reader(db);
        return filters.empty() ? reader.textOnly(query, limit, offset)
                               : filteredSearch(db, query, filters, limit, offset);
    });
}

ClipboardSearchPage SQLiteClipboardSearchIndexStore::filteredSearch(
    SQLiteDatabase& db, const ClipboardSearchQueryText& query,
    const std::vector<ClipboardSearchFilter>& filters, std::int64_t limit, std::int64_t offset) {
    const auto state = ClipboardSearchFilterState::make(filters, clock_->now());
    ClipboardSearchIndexReader::Filters resolved;
    auto& conditions = resolved.conditions;
    if (state.contentType) conditions.contentType = std::string(rawValue(*state.contentType));
    conditions.classification = state.classification;
    if (state.appValue) conditions.bundleIdentifiers = appIdentifiers_.resolve(db, state.appValue);
    if (state.lowerBound) conditions.lowerBound = boundSeconds(*state.lowerBound);
    if (state.upperBound) conditions.upperBound = boundSeconds(*state.upperBound);
    const std::string contentType = state.contentType ? std::string(rawValue(*state.contentType)) : "nil";
    Logger::debug(
        "SQLiteStore.searchWithFilters: contentType=" + contentType + " classification=" +
            describe(state.classification) + " app=" + describe(state.appValue) + " appMatches=" +
            (conditions.bundleIdentifiers ? std::to_string(conditions.bundleIdentifiers->size()) : "nil") +
            " textQuery='" + query.normalizedText + "'",
        "SQLiteSearch");
    ClipboardSearchIndexReader reader(db);
    if (query.normalizedText.empty()) {
        Logger::debug("SQLiteStore: pure filter query (no text)", "SQLiteSearch");
        std::string sql;
        auto result = reader.filtersOnly(resolved, limit, offset, &sql);
        Logger::debug("SQLiteStore.fetchWithFiltersOnly SQL: " + sql, "SQLiteSearch");
        Logger::debug("SQLiteStore.fetchWithFiltersOnly bindings: contentType=" + contentType +
                          " classification=" + describe(state.classification),
                      "SQLiteSearch");
        Logger::debug("SQLiteStore.fetchWithFiltersOnly result: " +
                          std::to_string(result.items.size() + (result.hasMore ? 1 : 0)) + " documents",
                      "SQLiteSearch");
        return result;
    }
    Logger::debug("SQLiteStore: text + filter query", "SQLiteSearch");
    if (state.classification && characterCountUpTo(query.compactText, 2) == 1) {
        resolved.namesUserClassification = namesUserClassification(*state.classification);
    }
    return reader.textWithFilters(query, resolved, limit, offset);
}

bool SQLiteClipboardSearchIndexStore::namesUserClassification(const std::string& value) const {
    const std::string normalized = SearchTextNormalizer::normalize(value);
    if (normalized.empty() || ClipboardSearchVocabulary::namesBuiltInClassification(normalized)) return false;
    return ClipboardSearchVocabulary::namesEnabledUserClassification(normalized, *userDefaults_);
}

void SQLiteClipboardSearchIndexStore::syncVoid(const std::function<void()>& body) {
    file_.sync(body);
}

std::string SQLiteClipboardSearchIndexStore::formatMetaDate(double secondsSince1970) {
    char buffer[512];
    const auto [end, error] =
        std::to_chars(buffer, buffer + sizeof buffer, secondsSince1970, std::chars_format::fixed);
    std::string text = error == std::errc() ? std::string(buffer, end) : std::to_string(secondsSince1970);
    if (text.find_first_of(".ni") == std::string::npos) text += ".0";
    return text;
}

std::optional<double> SQLiteClipboardSearchIndexStore::parseMetaDate(const std::string& text) {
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
