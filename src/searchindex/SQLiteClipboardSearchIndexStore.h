#pragma once

// The search index: "clipboard_search.sqlite", one row per history entry with its normalised, compact and
// pinyin texts (`documents`), each entry's rank in the recency order (`document_ranks`) and gram signature
// (`document_grams`), FTS5 tables keyed by rank of words, of two-, three- and four-character runs (the last
// the table of runs of four, `search_quadgrams`) and of leading characters, and a key/value table (`meta`).
// Shared by the history store (writes) and the search service (reads, rebuild). Safe from any thread: writes
// run on the store's write queue and connection (the history's index sync runs its jobs there), searches on
// a second queue with a read connection. The file, its connections and the recovery of a damaged one are
// SQLiteClipboardSearchIndexFile's; the recovery handler tells the history store to fill a replaced file
// again. Its long work runs in steps through the write queue's one owner of it, ClipboardSearchIndexLongWork.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Clock.h"
#include "platform/UserDefaults.h"
#include "searchindex/ClipboardSearchAppIdentifiers.h"
#include "searchindex/ClipboardSearchIndexStoreProtocol.h"
#include "searchindex/ClipboardSearchTreePages.h"
#include "searchindex/ClipboardSearchVocabulary.h"
#include "searchindex/SQLiteClipboardSearchIndexFile.h"
#include "searchindex/SQLiteClipboardSearchIndexStoreError.h"
#include "sqlite/SQLiteDatabase.h"

namespace quorvane {

class SQLiteClipboardSearchIndexStore final : public ClipboardSearchIndexStoreProtocol {
public:
    // The size the write-ahead log is cut back to once its contents are in the file.
    static constexpr std::int64_t kLogSizeLimitBytes = SQLiteClipboardSearchIndexFile::kLogSizeLimitBytes;

    // Opens (creating) the index at `databasePath`, creating its parent directory, and brings its schema up
    // to date. Throws std::filesystem::filesystem_error or SQLiteClipboardSearchIndexStoreError; a store that
    // could not be opened is never returned. `clock` dates rebuilds and set-aside files.
    // `userDefaults` holds the user's classification rules; `resolveBundleIdentifiers` turns an "app:" value
    // into stored identifiers (by default it matches the identifiers themselves).
    SQLiteClipboardSearchIndexStore(
        std::filesystem::path databasePath, std::shared_ptr<UserDefaults> userDefaults,
        std::shared_ptr<const Clock> clock = std::make_shared<SystemClock>(),
        ClipboardSearchVocabulary::BundleIdentifierResolver resolveBundleIdentifiers = nullptr);
    ~SQLiteClipboardSearchIndexStore() override;

    const std::filesystem::path& databasePath() const { return file_.databasePath(); }
    SerialQueue* writeQueue() override { return &file_.writeQueue(); }
    // Waits for the writes queued so far and for the reindexing of an earlier layout, which runs in steps.
    // For tests and benchmarks.
    void waitUntilReindexed() { file_.waitUntilReindexed(); }
    // Whether an earlier form's reindexing or refill is still under way. For benchmarks.
    bool isReindexing() const { return file_.isReindexing(); }

    ClipboardSearchIndexStats rebuild(const std::vector<ClipboardSearchIndexDocument>& documents) override;
    ClipboardSearchIndexStats rebuildInBatches(
        const std::function<void(const DocumentBatch&)>& fill) override;
    bool eraseRemovedData() override;
    bool finishErasingRemovedData() override;
    void beginSteppedRebuild() override;
    void addToSteppedRebuild(const std::vector<ClipboardSearchIndexDocument>& documents) override;
    std::optional<ClipboardSearchIndexStats> finishSteppedRebuild() override;
    void upsert(const ClipboardSearchIndexDocument& document) override;
    void deleteDocuments(const std::vector<std::string>& itemIDs) override;
    void updateAccess(const std::string& itemID, Date sortAt, std::optional<Date> lastAccessedAt,
                      std::int64_t accessCount) override;
    ClipboardSearchIndexStats stats() override;
    bool isEmpty() override;
    std::optional<std::uint64_t> roomForFill() override;
    void setBeingFilled(bool filling) override { file_.setBeingFilled(filling); }
    void setFillStopped(bool stopped) override { file_.setFillStopped(stopped); }
    std::vector<std::string> documentItemIDsAfter(const std::optional<std::string>& after,
                                                  std::size_t most) override;
    void setRecoveryHandler(std::function<void()> handler) override;
    ClipboardSearchIndexLongWork* longWork() override { return &file_.longWork(); }
    // Stops the long work for the program's end. For tests and benchmarks.
    void abandonLongWork() { file_.abandonLongWork(); }
    ClipboardSearchPage fetchRecent(std::int64_t limit, std::int64_t offset) override;
    ClipboardSearchPage search(const ClipboardSearchQueryText& query,
                               const std::vector<ClipboardSearchFilter>& filters, std::int64_t limit,
                               std::int64_t offset) override;
    void syncVoid(const std::function<void()>& body) override;
    // Waits until what the store readies for the first searches after its open is done (it is queued on the
    // read queue when the store opens). For tests and benchmarks.
    void waitUntilWarm();
    // The read connection's page cache hits and the pages it read with a system call. For benchmarks.
    SQLiteClipboardSearchIndexFile::ReadPageCounts readPageCounts() { return file_.readPageCounts(); }

    // The text with which the rebuild time is stored: the shortest decimal that reads back to the same
    // double, always with a fractional digit ("1700000000.0").
    static std::string formatMetaDate(double secondsSince1970);
    // Reads such a text back; nothing for an empty, blank-led or partly numeric text.
    static std::optional<double> parseMetaDate(const std::string& text);

private:
    ClipboardSearchPage filteredSearch(SQLiteDatabase& db, const ClipboardSearchQueryText& query,
                                       const std::vector<ClipboardSearchFilter>& filters, std::int64_t limit,
                                       std::int64_t offset);
    // Queues what the first search of each kind would otherwise do itself (see warmUp()).
    void queueWarmUp();
    bool namesUserClassification(const std::string& value) const;

    std::shared_ptr<UserDefaults> userDefaults_;
    std::shared_ptr<const Clock> clock_;
    // Before the file, which forgets them when it replaces a damaged one.
    ClipboardSearchAppIdentifiers appIdentifiers_;
    // Documents the stepped rebuild under way has left out so far. On the write queue only.
    std::size_t leftOutOfSteppedRebuild_ = 0;
    // Where the finish of a stepped rebuild stands, from its first step to its last. On the write queue only.
    std::optional<ClipboardSearchTableSteps> finishing_;
    // Where the gram count that ends a stepped rebuild stands: the vocabulary being read, the last term
    // counted in it, the grams so far. On the write queue only.
    struct GramCounting {
        std::size_t vocabulary = 0;
        std::string after;
        std::int64_t grams = 0;
    };
    std::optional<GramCounting> counting_;
    std::optional<ClipboardSearchIndexStats> countGramsStep(SQLiteDatabase& db);
    // Whether a stepped rebuild began and has not finished; throwIfUnfilled() throws
    // ClipboardSearchIndexBuildingError then, in a read.
    static bool markedUnfilled(SQLiteDatabase& db);
    void throwIfUnfilled(SQLiteDatabase& db) const;
    // What the long work under way has not written yet, for the writes between its steps.
    ClipboardSearchIndexWriter::Partial partial() { return file_.longWork().leftAlone(); }
    // Marks the write as this layout's, except while the runs of four are filled again (see
    // ClipboardSearchIndexReindexing::isRefillingRunsOfFour()).
    void noteOwnWrite(SQLiteDatabase& db);
    // Before the file, so the read queue's warm steps that start it are done before it goes.
    ClipboardSearchTreePages treePages_;
    SQLiteClipboardSearchIndexFile file_;
};

}  // namespace quorvane
