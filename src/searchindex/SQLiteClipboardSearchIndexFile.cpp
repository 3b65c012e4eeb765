#include "searchindex/SQLiteClipboardSearchIndexFile.h"

#include <sqlite3.h>

#include <algorithm>
#include <ctime>
#include <string>

#include "base/Logger.h"
#include "searchindex/ClipboardSearchIndexSchema.h"
#include "searchindex/ClipboardSearchIndexWideCache.h"
#include "searchindex/ClipboardSearchIndexWriter.h"
#include "searchindex/ClipboardSearchTokenizers.h"
#include "sqlite/SQLiteTransaction.h"

namespace quorvane {
namespace {

// Pages merged per step of tidyStep(): about a millisecond of work, so a write waits no longer behind one.
constexpr int kMergePages = 16;
// Virtual machine steps between two looks at whether long work is to stop: well under a millisecond.
constexpr int kProgressSteps = 10'000;
// Writes a refilled index takes before new damage is no longer put down to the refill.
constexpr std::uint64_t kWritesBeforeAnotherRefill = 50;

std::string utcStamp(Date date) {
    const auto seconds = static_cast<std::time_t>(date.timeIntervalSince1970);
    std::tm parts{};
    gmtime_r(&seconds, &parts);
    char buffer[32];
    std::strftime(buffer, sizeof buffer, "%Y%m%dT%H%M%SZ", &parts);
    return buffer;
}

// The last connection to a file deletes its write-ahead log and the log's index by name when it closes; once
// a damaged file is set aside, those names are the new file's. Every connection of the store keeps them
// (the log is emptied instead), except the last one of an orderly close.
void keepLogOnClose(SQLiteDatabase& db, bool keep = true) {
    int keepFlag = keep ? 1 : 0;
    sqlite3_file_control(db.handle(), "main", SQLITE_FCNTL_PERSIST_WAL, &keepFlag);
}

}  // namespace

SQLiteClipboardSearchIndexStoreError SQLiteClipboardSearchIndexFile::storeError(const SQLiteError& error) {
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

SQLiteClipboardSearchIndexFile::SQLiteClipboardSearchIndexFile(std::filesystem::path databasePath,
                                                               std::shared_ptr<const Clock> clock,
                                                               std::function<void()> forgetCaches)
    : databasePath_(std::move(databasePath)),
      clock_(std::move(clock)),
      forgetCaches_(std::move(forgetCaches)),
      checkpoints_(
          [this] {
              auto db = std::make_unique<SQLiteDatabase>(databasePath_, SQLITE_OPEN_READWRITE);
              keepLogOnClose(*db);
              return db;
          },
          "Failed to checkpoint clipboard search index: ", "SQLiteSearch") {
    if (databasePath_.has_parent_path()) std::filesystem::create_directories(databasePath_.parent_path());
    // The queue was just made: nothing can hold it up.
    queue_.syncEvenFromMainThread([this] { openConnection(); });
    if (reindexing_.isNeeded()) {
        reindexing_.start([this](ClipboardSearchTableSteps& steps) { return !db_ || runStep(steps); });
    }
}

SQLiteClipboardSearchIndexFile::~SQLiteClipboardSearchIndexFile() {
    // A reindexing still running starts over at the next open rather than hold up the close; the work
    // still pending ends without another step.
    abandonLongWork();
    longWork_.waitUntilIdle();
    readQueue_.sync([this] { readDb_.reset(); });
    // Long work was just stopped: the queue holds short writes at most.
    queue_.syncEvenFromMainThread([this] {
        if (db_) SQLiteCheckpointWorker::unhook(db_->handle());
    });
    checkpoints_.closeConnection();
    // The writer closes last: it folds the log back into the file and deletes it, so a stopped program
    // leaves one file.
    queue_.syncEvenFromMainThread([this] {
        if (db_) keepLogOnClose(*db_, false);
        db_.reset();
    });
}
void SQLiteClipboardSearchIndexFile::configure(SQLiteDatabase& db) {
    QUORVANE_EXPECT_ON(queue_);
    // Another connection may hold the write lock for a moment (a reader checkpointing the log); wait for it
    // as the history store does instead of failing the write.
    db.setBusyTimeout(std::chrono::milliseconds(busyTimeoutMilliseconds));
    keepLogOnClose(db);
    db.execute("PRAGMA journal_mode = WAL;");
    // A rebuild writes the whole index into the log; once copied back, the log shrinks to this size again
    // instead of keeping gigabytes on disk beside the file.
    db.execute("PRAGMA journal_size_limit = " + std::to_string(kLogSizeLimitBytes) + ";");
    db.execute("PRAGMA synchronous = NORMAL;");
    db.execute("PRAGMA foreign_keys = ON;");
    // No memory map here: pages the writes, fills and reconciliations read through a map stay resident in
    // this process for as long as it runs, while the page cache gives them back. Searches map the file.
    db.execute("PRAGMA mmap_size = 0;");
    ClipboardSearchTokenizers::registerWith(db.handle());
    ClipboardSearchIndexSchema::create(db);
    automergeOff_ = false;
    // The log is copied back into the file on the checkpoint worker, beside the writes instead of inside one.
    checkpoints_.hook(db.handle());
    sqlite3_progress_handler(db.handle(), kProgressSteps, &SQLiteClipboardSearchIndexFile::progress, this);
    // Documents without ranks: a file of the earlier layout (its tables were just dropped), or one whose
    // reindexing was cut short; or search tables made from texts of an earlier form. The search tables are
    // filled again from the documents.
    auto state =
        db.prepare("SELECT EXISTS (SELECT 1 FROM documents), NOT EXISTS (SELECT 1 FROM document_ranks);");
    const bool documents = state.step() && state.columnInt64(0) != 0;
    const bool ranked = state.columnInt64(1) == 0;
    const bool currentTexts = ClipboardSearchIndexSchema::holdsCurrentTexts(db);
    const bool ownWrites = ClipboardSearchIndexSchema::ranksWrittenOnlyByThisLayout(db);
    reindexing_.decide(documents, ranked, currentTexts, ownWrites);
    if (!documents && (!currentTexts || !ownWrites)) ClipboardSearchIndexSchema::markCurrentTexts(db);
}

int SQLiteClipboardSearchIndexFile::progress(void* context) {
    const auto* file = static_cast<const SQLiteClipboardSearchIndexFile*>(context);
    return file->inLongWork_ &&
                   (file->longWork_.isEnding() || file->longWork_.clears() != file->cutsAtLongWork_)
               ? 1
               : 0;
}

int SQLiteClipboardSearchIndexFile::readProgress(void* context) {
    const auto* file = static_cast<const SQLiteClipboardSearchIndexFile*>(context);
    return file->inWarmStep_ && file->longWork_.isEnding() ? 1 : 0;
}

void SQLiteClipboardSearchIndexFile::scheduleTidy() {
    QUORVANE_EXPECT_ON(queue_);
    if (std::exchange(tidyScheduled_, true)) return;
    // Long work of its own, so a clear or the program's end stops it at its next step as it stops the rest;
    // the next write queues it again.
    longWork_.add({ClipboardSearchIndexLongWork::Kind::upkeep, [this] { return tidyStep(); },
                   [this](std::exception_ptr) { tidyScheduled_ = false; }});
}

bool SQLiteClipboardSearchIndexFile::tidyStep() {
    QUORVANE_EXPECT_ON(queue_);
    if (!db_) return true;
    try {
        // Set with the first tidying, not at open: opening reads no full-text table.
        if (!automergeOff_) {
            ClipboardSearchIndexSchema::setAutomerge(*db_, 0);
            automergeOff_ = true;
        }
        for (const char* table : ClipboardSearchIndexSchema::kSearchTables) {
            const auto before = sqlite3_total_changes64(db_->handle());
            db_->execute(std::string("INSERT INTO ") + table + " (" + table + ", rank) VALUES ('merge', " +
                         std::to_string(kMergePages) + ");");
            // FTS5 changes fewer than two rows when no level has enough segments to merge.
            if (sqlite3_total_changes64(db_->handle()) - before >= 2) return false;
        }
    } catch (const SQLiteError& error) {
        Logger::error("Failed to merge clipboard search index segments: " + error.message(), "SQLiteSearch");
        if (error.isCorruption()) recoverFromCorruption(error);
    }
    return true;
}

bool SQLiteClipboardSearchIndexFile::runStep(ClipboardSearchTableSteps& steps,
                                             const std::function<void(SQLiteDatabase&)>& atEnd) {
    QUORVANE_EXPECT_ON(queue_);
    auto next = steps;
    bool ended = false;
    const ClipboardSearchIndexWideCache wideCache(*db_);
    longWork([&] {
        SQLiteTransaction::run(*db_, [&] {
            ended = next.step(*db_);
            if (ended && atEnd) atEnd(*db_);
        });
    });
    steps = next;
    longWork_.setLeftAlone(next.partial());
    keepLogShort();
    return ended;
}

void SQLiteClipboardSearchIndexFile::keepLogShort() {
    QUORVANE_EXPECT_ON(queue_);
    // Not inside a transaction a caller holds open: its pages are not in the log yet.
    if (db_ && sqlite3_get_autocommit(db_->handle()) != 0)
        checkpoints_.foldBackIfLonger(kLogFramesBeforeFoldBack);
}

void SQLiteClipboardSearchIndexFile::openConnection() {
    try {
        auto db = std::make_unique<SQLiteDatabase>(databasePath_);
        configure(*db);
        db_ = std::move(db);
        return;
    } catch (const SQLiteError& error) {
        if (!error.isCorruption() || !recoverFromCorruption(error)) throw storeError(error);
    }
}

bool SQLiteClipboardSearchIndexFile::recoverFromCorruption(const SQLiteError& error) {
    QUORVANE_EXPECT_ON(queue_);
    // Searches meanwhile fall back instead of reading a file that is being moved or one still being made.
    recovering_ = true;
    closeConnections();
    constexpr const char* kReplaceFailed = "Failed to replace damaged clipboard search index: ";
    std::filesystem::path aside;
    try {
        aside = moveDamagedFilesAside();
    } catch (const std::exception& failure) {
        Logger::error(kReplaceFailed + std::string(failure.what()), "SQLiteSearch");
    }
    // A damaged file still in place is not opened again.
    if (!aside.empty()) reopenConnection(kReplaceFailed);
    // Only now: a read connection opened for the new generation finds the whole schema in place.
    ++fileGeneration_;
    recovering_ = false;
    if (!db_) return false;
    Logger::error("Failed to use clipboard search index (" + error.message() + "): moved it to " +
                      aside.string() + " and created an empty index",
                  "SQLiteSearch");
    // Damage again right after a refill came in with the refill: refilling once more would only repeat it.
    const bool cameBackWithRefill = onRecoveredFile_ && writesSinceRecovery_ < kWritesBeforeAnotherRefill;
    onRecoveredFile_ = true;
    writesSinceRecovery_ = 0;
    if (cameBackWithRefill) {
        Logger::error(
            "Clipboard search index was damaged again soon after its refill; it is not refilled again "
            "and holds only new entries",
            "SQLiteSearch");
        return true;
    }
    if (recoveryHandler_) {
        recoveryHandler_();
    } else {
        recoveryPending_ = true;
    }
    return true;
}

void SQLiteClipboardSearchIndexFile::closeConnections() {
    QUORVANE_EXPECT_ON(queue_);
    // Every connection to the file closes before it moves or goes: the last one to close deletes the log
    // and its index by name, which would by then be the new file's.
    readQueue_.sync([this] { readDb_.reset(); });
    checkpoints_.closeConnection();
    // Copying the log back would only write pages about to be thrown away or set aside.
    if (db_) sqlite3_db_config(db_->handle(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    db_.reset();
    forgetCaches_();
}

void SQLiteClipboardSearchIndexFile::reopenConnection(const char* failureMessage) {
    QUORVANE_EXPECT_ON(queue_);
    try {
        auto db = std::make_unique<SQLiteDatabase>(databasePath_);
        configure(*db);
        db_ = std::move(db);
    } catch (const std::exception& failure) {
        Logger::error(failureMessage + std::string(failure.what()), "SQLiteSearch");
    }
}

void SQLiteClipboardSearchIndexFile::openAgain() {
    QUORVANE_EXPECT_ON(queue_);
    // A connection opened while the folder was read-only shares its read-only view of the log's index with
    // every later connection of this process to the file, so the others close first.
    closeConnections();
    reopenConnection("Failed to open clipboard search index again: ");
    if (db_) ++fileGeneration_;
}

bool SQLiteClipboardSearchIndexFile::replaceWithEmpty() {
    QUORVANE_EXPECT_ON(queue_);
    namespace fs = std::filesystem;
    // Searches meanwhile fall back instead of reading a file that is going or one still being made.
    recovering_ = true;
    closeConnections();
    bool deleted = false;
    try {
        // The file first: SQLite deletes a log it finds beside an empty file, so a crash before the log
        // goes leaves an empty index, never the old log laid over a new file.
        fs::remove(databasePath_);
        deleted = true;
        for (const char* suffix : {"-wal", "-shm"}) fs::remove(databasePath_.string() + suffix);
    } catch (const fs::filesystem_error& failure) {
        Logger::error("Failed to delete clipboard search index: " + std::string(failure.what()),
                      "SQLiteSearch");
    }
    reopenConnection(deleted ? "Failed to create clipboard search index: "
                             : "Failed to open clipboard search index again: ");
    ++fileGeneration_;
    recovering_ = false;
    if (!db_) {
        throw SQLiteClipboardSearchIndexStoreError(SQLiteClipboardSearchIndexStoreError::Kind::openDatabase,
                                                   "clipboard search index could not be opened again");
    }
    return deleted;
}

std::filesystem::path SQLiteClipboardSearchIndexFile::moveDamagedFilesAside() {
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
    if (fs::exists(databasePath_)) fs::rename(databasePath_, aside);
    return aside;
}

void SQLiteClipboardSearchIndexFile::openReadConnection() {
    QUORVANE_EXPECT_ON(readQueue_);
    const std::uint64_t generation = fileGeneration_;
    // Never creates the file: that is the write connection's, with its schema. Used on the read queue alone,
    // so it takes no lock of its own around every call (a search makes tens of thousands).
    auto db = std::make_unique<SQLiteDatabase>(databasePath_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX);
    keepLogOnClose(*db);
    // A search waits out a moment's lock (a log being recovered, a checkpoint) instead of failing.
    db->setBusyTimeout(std::chrono::milliseconds(busyTimeoutMilliseconds));
    ClipboardSearchTokenizers::registerWith(db->handle());
    db->execute("PRAGMA query_only = 1;");
    // Searches read many rows of a large file; mapping it saves a copy of every page read.
    db->execute("PRAGMA mmap_size = 2147418112;");
    // SQLite maps at most that much; the pages of a larger file are read into the page cache, which must hold
    // a search's term lists and rank tables or every search reads them again.
    db->execute("PRAGMA cache_size = -" + std::to_string(kReadCacheKilobytes) + ";");
    // A warm step running at the program's end stops at once instead of holding up the close.
    sqlite3_progress_handler(db->handle(), kProgressSteps, &SQLiteClipboardSearchIndexFile::readProgress,
                             this);
    readDb_ = std::move(db);
    readGeneration_ = generation;
    if (!mappedPages_) mappedPages_.emplace(databasePath_);
}

void SQLiteClipboardSearchIndexFile::throwSteppingAside() const {
    if (fillStopped_ && !reindexing_.keepsReadsAside()) throw ClipboardSearchIndexUnfinishedError();
    throw ClipboardSearchIndexBuildingError();
}

void SQLiteClipboardSearchIndexFile::throwUnlessReadable() const {
    // The caller falls back to the history's own search meanwhile.
    if (reindexing_.keepsReadsAside() || beingFilled_) throwSteppingAside();
    if (recovering_) {
        throw SQLiteClipboardSearchIndexStoreError(SQLiteClipboardSearchIndexStoreError::Kind::step,
                                                   "clipboard search index is being replaced");
    }
}

void SQLiteClipboardSearchIndexFile::readFailed(const SQLiteError& error) {
    QUORVANE_EXPECT_ON(readQueue_);
    if (!error.isCorruption()) return;
    readDb_.reset();
    // The write queue owns the file; it sets it aside unless that already happened. Queued, not waited for:
    // the write queue may itself be waiting for this read.
    queue_.async([this, error, generation = readGeneration_] {
        if (db_ && generation == fileGeneration_) recoverFromCorruption(error);
    });
}

bool SQLiteClipboardSearchIndexFile::eraseRemovedData() {
    return withoutOwnReaders(
        [](SQLiteDatabase& db) { return db.rewriteWithoutRemovedData(SQLiteDatabase::momentaryWait); });
}

bool SQLiteClipboardSearchIndexFile::finishErasingRemovedData() {
    return withoutOwnReaders([](SQLiteDatabase& db) { return db.truncateLog(std::chrono::milliseconds(0)); });
}

bool SQLiteClipboardSearchIndexFile::withoutOwnReaders(const std::function<bool(SQLiteDatabase&)>& body) {
    return write([&](SQLiteDatabase& db) {
        // On the write queue, so no merge runs beside it. A checkpoint running meanwhile would make the log's
        // truncation fail with "database is locked", and a search's snapshot would keep the log's frames:
        // both wait until the erase is done, and the next search opens its connection anew.
        bool truncated = false;
        checkpoints_.sync([&] {
            readQueue_.sync([&] {
                readDb_.reset();
                truncated = body(db);
            });
        });
        return truncated;
    });
}

SQLiteClipboardSearchIndexFile::ReadPageCounts SQLiteClipboardSearchIndexFile::readPageCounts() {
    return readQueue_.syncResult([this] {
        ReadPageCounts counts;
        if (!readDb_) return counts;
        int value = 0;
        int highest = 0;
        if (sqlite3_db_status(readDb_->handle(), SQLITE_DBSTATUS_CACHE_HIT, &value, &highest, 0) == SQLITE_OK)
            counts.cached = value;
        if (sqlite3_db_status(readDb_->handle(), SQLITE_DBSTATUS_CACHE_MISS, &value, &highest, 0) ==
            SQLITE_OK)
            counts.read = value;
        return counts;
    });
}

void SQLiteClipboardSearchIndexFile::warmUp(std::vector<WarmStep> steps) {
    if (steps.empty()) return;
    {
        std::lock_guard lock(warmMutex_);
        warming_ = true;
    }
    readQueue_.async([this, steps = std::make_shared<const std::vector<WarmStep>>(std::move(steps))] {
        warmStep(steps, 0);
    });
}

void SQLiteClipboardSearchIndexFile::warmStep(std::shared_ptr<const std::vector<WarmStep>> steps,
                                              std::size_t next) {
    QUORVANE_EXPECT_ON(readQueue_);
    // Read first: at the program's end a step may run from the queue's destructor, after the connection
    // went, and must touch nothing else.
    const bool stopping = longWork_.isEnding();
    if (!stopping) {
        inWarmStep_ = true;
        try {
            read([&](SQLiteDatabase& db) {
                (*steps)[next](db);
                return 0;
            });
        } catch (const ClipboardSearchIndexBuildingError&) {
            // Filled or reindexed: its pages change anyway; the first searches after it pay for them.
        } catch (const std::exception& error) {
            // Interrupted for the program's end: nothing failed.
            if (!longWork_.isEnding()) {
                Logger::warning("Failed to ready clipboard search index reads: " + std::string(error.what()),
                                "SQLiteSearch");
            }
        }
        inWarmStep_ = false;
    }
    if (!stopping && !longWork_.isEnding() && next + 1 < steps->size()) {
        readQueue_.async([this, steps, next] { warmStep(steps, next + 1); });
        return;
    }
    std::lock_guard lock(warmMutex_);
    warming_ = false;
    warmed_.notify_all();
}

void SQLiteClipboardSearchIndexFile::waitUntilWarm() {
    std::unique_lock lock(warmMutex_);
    warmed_.wait(lock, [this] { return !warming_; });
}

void SQLiteClipboardSearchIndexFile::setRecoveryHandler(std::function<void()> handler) {
    // Unhooking waits: its caller is going away, and a report must not reach it afterwards.
    if (!handler) {
        // Its caller stopped the long work first (the program's end), so this waits for a short write at
        // most.
        queue_.syncEvenFromMainThread([this] { recoveryHandler_ = nullptr; });
        return;
    }
    // Hooking is queued, not waited for: at start the queue may be reindexing the whole file.
    queue_.async([this, handler = std::move(handler)]() mutable {
        recoveryHandler_ = std::move(handler);
        if (std::exchange(recoveryPending_, false)) recoveryHandler_();
    });
}

}  // namespace quorvane
