#include "history/store/ClipboardHistoryStore.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "base/Logger.h"
#include "sqlite/SQLiteError.h"
#include "sqlite/SQLiteTransaction.h"

namespace quorvane {

namespace {

constexpr const char* kCreateSchema =
    "CREATE TABLE IF NOT EXISTS ClipboardHistoryIndex ("
    " id TEXT NOT NULL UNIQUE,"
    " preview TEXT NOT NULL,"
    " searchText TEXT NOT NULL,"
    " createdAt REAL NOT NULL,"
    " lastAccessedAt REAL,"
    " accessCount INTEGER NOT NULL DEFAULT 0,"
    " contentType TEXT NOT NULL,"
    " bundleIdentifier TEXT,"
    " classification TEXT);"
    "CREATE TABLE IF NOT EXISTS ClipboardHistoryContent ("
    " id TEXT NOT NULL UNIQUE,"
    " content TEXT NOT NULL,"
    " imageData BLOB,"
    " ocrText TEXT,"
    " richTextRTFData BLOB,"
    " richTextHTMLData BLOB,"
    " duplicateFingerprint TEXT);"
    // The unique constraints index `id`; these are the other declared indexes.
    "CREATE INDEX IF NOT EXISTS ClipboardHistoryIndex_createdAt ON ClipboardHistoryIndex(createdAt);"
    "CREATE INDEX IF NOT EXISTS ClipboardHistoryContent_duplicateFingerprint"
    " ON ClipboardHistoryContent(duplicateFingerprint);";

// Indexes a file of the same schema version may still lack, made at every open: older builds keep these up to
// date too, so the version stays and the file stays readable by them. The first keeps a copy's look for
// copies stored without a fingerprint from reading every text; the second gives the history's pages in
// recency order without reading and sorting every record.
std::string laterIndexStatement(int which) {
    if (which == 0) {
        return "CREATE INDEX IF NOT EXISTS ClipboardHistoryContent_contentWithoutFingerprint"
               " ON ClipboardHistoryContent(content) WHERE duplicateFingerprint IS NULL;";
    }
    return std::string("CREATE INDEX IF NOT EXISTS ClipboardHistoryIndex_recency ON ClipboardHistoryIndex(") +
           ClipboardHistoryStoreContext::sortAtExpression + ", createdAt, id);";
}
constexpr int kLaterIndexes = 2;

constexpr const char* kCountLaterIndexes =
    "SELECT count(*) FROM sqlite_master WHERE type = 'index' AND name IN"
    " ('ClipboardHistoryContent_contentWithoutFingerprint', 'ClipboardHistoryIndex_recency')";

// Virtual machine steps between two looks at whether the index building is to stop.
constexpr int kProgressSteps = 10'000;

std::string refusal(const std::filesystem::path& file, const std::string& reason) {
    return "Refusing history store " + file.string() + ": " + reason;
}

// Creates an absent file with owner-only permissions before SQLite sees it; SQLite gives its -wal and -shm
// files the same permissions.
void createPrivateFileIfMissing(const std::filesystem::path& file) {
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) ::close(fd);
}

std::int64_t queryInteger(SQLiteDatabase& db, const char* sql) {
    SQLiteStatement statement = db.prepare(sql);
    return statement.step() ? statement.columnInt64(0) : 0;
}

// Opens a connection, turning the wrappers' error into the store's.
std::unique_ptr<SQLiteDatabase> openConnection(const std::filesystem::path& file, int flags) {
    try {
        auto connection = std::make_unique<SQLiteDatabase>(file, flags);
        connection->setBusyTimeout(std::chrono::milliseconds(5000));
        return connection;
    } catch (const SQLiteError& error) {
        throw HistoryStoreError(HistoryStoreError::Kind::open,
                                "Cannot open history store " + file.string() + ": " + error.what(),
                                error.resultCode());
    }
}

// Runs SQLite's quick check (every page readable, every b-tree well formed; no index cross-checks) and
// returns its first complaint, or nothing for a sound file.
std::optional<std::string> firstDamage(SQLiteDatabase& db) {
    try {
        SQLiteStatement statement = db.prepare("PRAGMA quick_check(1);");
        if (!statement.step()) return "the integrity check gave no answer";
        std::string answer = statement.columnText(0).value_or("");
        if (answer == "ok") return std::nullopt;
        return answer;
    } catch (const SQLiteError& error) {
        return error.what();
    }
}

// What tells a file changed: the identity, size and time of the file and of its log (when it holds any).
struct FileState {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    std::int64_t modified = 0;
    friend bool operator==(const FileState&, const FileState&) = default;
};
using HistoryFileState = std::array<FileState, 2>;

HistoryFileState stateOf(const std::filesystem::path& file) {
    HistoryFileState state{};
    const std::filesystem::path paths[] = {file, file.string() + "-wal"};
    for (std::size_t which = 0; which < state.size(); ++which) {
        struct stat info {};
        // An empty log holds nothing: the open makes one where none was.
        if (::stat(paths[which].c_str(), &info) != 0 || (which == 1 && info.st_size == 0)) continue;
        state[which] = {info.st_dev, info.st_ino, info.st_size,
                        std::int64_t(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec};
    }
    return state;
}

// The last check run ahead of an open.
struct DamageCheckedAhead {
    std::filesystem::path file;
    HistoryFileState state;
    std::optional<std::string> damage;
};

std::mutex& checkedAheadMutex() {
    static std::mutex mutex;
    return mutex;
}

std::optional<DamageCheckedAhead>& checkedAhead() {
    static std::optional<DamageCheckedAhead> checked;
    return checked;
}

// The connections of the checks running ahead, with the flag that stops each.
struct RunningCheck {
    sqlite3* connection;
    const std::atomic<bool>* stop;
};

std::mutex& runningChecksMutex() {
    static std::mutex mutex;
    return mutex;
}

std::vector<RunningCheck>& runningChecks() {
    static std::vector<RunningCheck> checks;
    return checks;
}

// The answer of a check run ahead on `file` as it is now; nothing when none holds.
std::optional<std::optional<std::string>> damageCheckedAhead(const std::filesystem::path& file) {
    std::lock_guard lock(checkedAheadMutex());
    const auto& checked = checkedAhead();
    if (!checked || checked->file != file || checked->state != stateOf(file)) return std::nullopt;
    return checked->damage;
}

}  // namespace

std::filesystem::path ClipboardHistoryStore::runningMarker(const std::filesystem::path& file) {
    return file.string() + ".running";
}

bool ClipboardHistoryStore::isDamageCheckDue(const std::filesystem::path& file) {
    std::error_code ignored;
    return std::filesystem::exists(runningMarker(file), ignored) && !damageCheckedAhead(file);
}

void ClipboardHistoryStore::checkDamageAhead(const std::filesystem::path& file,
                                             const std::atomic<bool>* stop) {
    const HistoryFileState before = stateOf(file);
    std::optional<std::string> damage;
    const auto stopped = [stop] { return stop && stop->load(); };
    try {
        const auto connection = openConnection(file, SQLITE_OPEN_READONLY | SQLITE_OPEN_FULLMUTEX);
        // Its close must leave the files as they are, or the open after it would check again.
        sqlite3_db_config(connection->handle(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        {
            std::lock_guard lock(runningChecksMutex());
            if (stopped()) return;
            runningChecks().push_back({connection->handle(), stop});
        }
        damage = firstDamage(*connection);
        std::lock_guard lock(runningChecksMutex());
        std::erase_if(runningChecks(),
                      [&](const RunningCheck& check) { return check.connection == connection->handle(); });
    } catch (const std::exception& error) {
        // The open says why the file cannot be used; nothing is kept for it.
        Logger::error(std::string("Failed to check the clipboard history file: ") + error.what(),
                      "ClipboardHistoryStore");
        return;
    }
    // Interrupted: no answer.
    if (stopped()) return;
    std::lock_guard lock(checkedAheadMutex());
    // Written to meanwhile: the answer may be stale, and the open checks again.
    if (stateOf(file) != before) return;
    checkedAhead() = DamageCheckedAhead{file, before, std::move(damage)};
}

void ClipboardHistoryStore::interruptDamageChecksAhead(const std::atomic<bool>& stop) {
    // An interrupt that comes before the check's statement has begun is lost (SQLite clears it then): it is
    // given again until the check is over.
    for (;;) {
        {
            std::lock_guard lock(runningChecksMutex());
            bool running = false;
            for (const auto& check : runningChecks()) {
                if (check.stop != &stop) continue;
                sqlite3_interrupt(check.connection);
                running = true;
            }
            if (!running) return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

ClipboardHistoryStore::ClipboardHistoryStore(std::filesystem::path file) : file_(std::move(file)) {
    createPrivateFileIfMissing(file_);
    auto connection = openConnection(file_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_FULLMUTEX);
    // Closing the last connection folds the write-ahead log into the file; a file we refuse must not be
    // written that way. Switched back on once the file is accepted.
    sqlite3_db_config(connection->handle(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);

    // Look before touching anything: switching the journal mode alone would rewrite a foreign header.
    std::int64_t application = 0;
    std::int64_t version = 0;
    std::int64_t objects = 0;
    try {
        application = queryInteger(*connection, "PRAGMA application_id;");
        version = queryInteger(*connection, "PRAGMA user_version;");
        objects = queryInteger(*connection, "SELECT COUNT(*) FROM sqlite_master;");
    } catch (const SQLiteError& error) {
        throw HistoryStoreError(HistoryStoreError::Kind::foreignFile, refusal(file_, error.what()),
                                error.resultCode());
    }
    const bool fresh = application == 0 && version == 0 && objects == 0;
    if (!fresh && application != applicationID) {
        throw HistoryStoreError(HistoryStoreError::Kind::foreignFile,
                                refusal(file_, "the file belongs to another application"));
    }
    if (version > schemaVersion) {
        throw HistoryStoreError(
            HistoryStoreError::Kind::newerVersion,
            refusal(file_, "written by a newer version (schema " + std::to_string(version) +
                               ", this version reads up to " + std::to_string(schemaVersion) + ")"));
    }
    const std::filesystem::path marker = runningMarker(file_);
    std::error_code ignored;
    if (!fresh && std::filesystem::exists(marker, ignored)) {
        const auto ahead = damageCheckedAhead(file_);
        if (const auto damage = ahead ? *ahead : firstDamage(*connection)) {
            throw HistoryStoreError(
                HistoryStoreError::Kind::damaged,
                refusal(file_,
                        "the file is damaged (" + *damage +
                            "); it was left as it is. To recover what it holds, stop Quorvane and run: "
                            "sqlite3 '" +
                            file_.string() + "' .recover | sqlite3 '" + file_.string() +
                            ".recovered', then move the recovered file into its place"));
        }
    }
    // A file restored or copied with wider modes is narrowed; one that cannot be is not used.
    if (struct stat info{};
        ::stat(file_.c_str(), &info) == 0 && (info.st_mode & 077) != 0 && ::chmod(file_.c_str(), 0600) != 0) {
        throw HistoryStoreError(HistoryStoreError::Kind::open, "Cannot make history store " + file_.string() +
                                                                   " private: " + std::strerror(errno));
    }
    sqlite3_db_config(connection->handle(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);

    bool laterIndexesMissing = false;
    try {
        connection->execute("PRAGMA journal_mode = WAL;");
        // With the write-ahead log this never corrupts the file; a power cut may only lose the last captures.
        connection->execute("PRAGMA synchronous = NORMAL;");
        connection->execute("PRAGMA foreign_keys = OFF;");
        connection->execute("PRAGMA secure_delete = ON;");
        if (fresh || version < schemaVersion) {
            SQLiteTransaction::run(*connection, [&] {
                connection->execute(kCreateSchema);
                connection->execute("PRAGMA application_id = " + std::to_string(applicationID) + ";");
                connection->execute("PRAGMA user_version = " + std::to_string(schemaVersion) + ";");
            });
        }
        // Made once per file. At a million entries that takes seconds: a file with entries (an earlier
        // release's) gets them behind the start, below.
        laterIndexesMissing =
            queryInteger(*connection, kCountLaterIndexes) < kLaterIndexes &&
            queryInteger(*connection, "SELECT EXISTS (SELECT 1 FROM ClipboardHistoryIndex)") != 0;
        if (!laterIndexesMissing) {
            SQLiteTransaction::run(*connection, [&] {
                for (int which = 0; which < kLaterIndexes; ++which)
                    connection->execute(laterIndexStatement(which));
            });
        }
    } catch (const SQLiteError& error) {
        throw HistoryStoreError(HistoryStoreError::Kind::open,
                                "Cannot set up history store " + file_.string() + ": " + error.what(),
                                error.resultCode());
    }
    // A lock another program holds is waited for in steps of this, so the writer hears a close between.
    connection->setBusyTimeout(writeLockWait);
    writer_ = connection->handle();
    checkpoints_ = std::make_unique<SQLiteCheckpointWorker>(
        [file = file_] { return openConnection(file, SQLITE_OPEN_READWRITE | SQLITE_OPEN_FULLMUTEX); },
        "Failed to checkpoint the clipboard history: ", "ClipboardHistoryStore", quietCheckpointTime);
    checkpoints_->hook(writer_);
    writeContext_ = std::make_unique<ClipboardHistoryStoreContext>(std::move(connection));
    // Written once the store is in use, so that only a run that used it and then died leaves it behind.
    const int fd = ::open(marker.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (fd >= 0) ::close(fd);
    if (laterIndexesMissing) {
        Logger::info("Adding lookup indexes to the clipboard history behind the start",
                     "ClipboardHistoryStore");
        lookupIndexesPending_ = true;
        writeLongWorkStep([this](ClipboardHistoryStoreContext&) { buildLookupIndex(0, 0, 0); });
    }
}

void ClipboardHistoryStore::write(WriteJob job) {
    QUORVANE_EXPECT_THREAD(!writeQueue_.isCurrent(), "writes are queued from outside the write queue");
    ++waitingWrites_;
    ++writesQueued_;
    writeQueue_.async([this, job = std::move(job)] {
        --waitingWrites_;
        job(*writeContext_);
        {
            std::lock_guard lock(writesMutex_);
            ++writesRun_;
        }
        writesDone_.notify_all();
    });
}

void ClipboardHistoryStore::waitForWrites(std::uint64_t writes) {
    std::unique_lock lock(writesMutex_);
    writesDone_.wait(lock, [&] { return writesRun_ >= writes || waitingForLockElsewhere_ || closing_; });
}

void ClipboardHistoryStore::setWaitingForLockElsewhere(bool waiting) {
    {
        std::lock_guard lock(writesMutex_);
        waitingForLockElsewhere_ = waiting;
    }
    writesDone_.notify_all();
}

void ClipboardHistoryStore::writeLongWorkStep(WriteJob step) {
    writeQueue_.async([this, step = std::move(step)] {
        if (!closing_) step(*writeContext_);
    });
}

void ClipboardHistoryStore::close() {
    {
        std::lock_guard lock(writesMutex_);
        closing_ = true;
    }
    writesDone_.notify_all();
    closeKeptReadContexts();
    writeQueue_.drain();
}

void ClipboardHistoryStore::closeKeptReadContexts() {
    std::vector<std::unique_ptr<ClipboardHistoryStoreContext>> closing;
    {
        std::lock_guard lock(readShelf_->mutex);
        readShelf_->closed = true;
        closing.swap(readShelf_->idle);
    }
}

void ClipboardHistoryStore::waitForLookupIndexes() {
    while (lookupIndexesPending_ && !closing_) writeQueue_.drain();
}

void ClipboardHistoryStore::buildLookupIndex(int which, int yielded, int busyTries) {
    QUORVANE_EXPECT_ON(writeQueue_);
    struct Interrupt {
        ClipboardHistoryStore* store;
        bool mayYield;
    } interrupt{this, yielded < lookupIndexYields};
    sqlite3_progress_handler(
        writer_, kProgressSteps,
        [](void* context) {
            const auto* interrupt = static_cast<Interrupt*>(context);
            return interrupt->store->closing_ || (interrupt->mayYield && interrupt->store->hasWaitingWrites())
                       ? 1
                       : 0;
        },
        &interrupt);
    std::optional<int> failedCode;
    std::string failure;
    try {
        writeContext_->execute(laterIndexStatement(which));
    } catch (const HistoryStoreError& error) {
        failedCode = error.resultCode() & 0xff;
        failure = error.what();
    }
    sqlite3_progress_handler(writer_, 0, nullptr, nullptr);
    const auto next = [this](WriteJob step) { writeLongWorkStep(std::move(step)); };
    if (closing_) {
        // Rolled back; built at the next start.
        lookupIndexesPending_ = false;
        return;
    }
    if (!failedCode) {
        if (which + 1 < kLaterIndexes) {
            next([this, which](ClipboardHistoryStoreContext&) { buildLookupIndex(which + 1, 0, 0); });
            return;
        }
        Logger::info("Added lookup indexes to the clipboard history", "ClipboardHistoryStore");
        lookupIndexesPending_ = false;
        return;
    }
    if (*failedCode == SQLITE_INTERRUPT) {
        // A copy waits: it is saved first, then this index starts again.
        next([this, which, yielded, busyTries](ClipboardHistoryStoreContext&) {
            buildLookupIndex(which, yielded + 1, busyTries);
        });
        return;
    }
    if ((*failedCode == SQLITE_BUSY || *failedCode == SQLITE_LOCKED) &&
        busyTries + 1 < lookupIndexBusyTries) {
        // Another program writes: tried again behind the writes queued meanwhile.
        next([this, which, yielded, busyTries](ClipboardHistoryStoreContext&) {
            buildLookupIndex(which, yielded, busyTries + 1);
        });
        return;
    }
    // Left for the next start; queries work without them.
    Logger::error("Failed to add lookup indexes to the clipboard history: " + failure,
                  "ClipboardHistoryStore");
    lookupIndexesPending_ = false;
}

ClipboardHistoryStore::~ClipboardHistoryStore() {
    // An index still being built is rolled back and built at the next start; queued writes are run.
    close();
    // The write connection closes last of the store's: closing, it folds the log into the file and deletes
    // it.
    if (writer_) SQLiteCheckpointWorker::unhook(writer_);
    checkpoints_.reset();
    // The connection closes first, so a crash between the two leaves the marker and the next start checks.
    writeContext_.reset();
    std::error_code ignored;
    std::filesystem::remove(runningMarker(file_), ignored);
}

std::unique_ptr<ClipboardHistoryStoreContext> ClipboardHistoryStore::makeReadContext() const {
    return std::make_unique<ClipboardHistoryStoreContext>(
        openConnection(file_, SQLITE_OPEN_READONLY | SQLITE_OPEN_FULLMUTEX));
}

ClipboardHistoryStore::LentReadContext ClipboardHistoryStore::lendReadContext() const {
    std::unique_ptr<ClipboardHistoryStoreContext> context;
    {
        std::lock_guard lock(readShelf_->mutex);
        if (!readShelf_->idle.empty()) {
            context = std::move(readShelf_->idle.back());
            readShelf_->idle.pop_back();
        }
    }
    if (!context) context = makeReadContext();
    return LentReadContext(context.release(), [shelf = std::weak_ptr<ReadContextShelf>(readShelf_)](
                                                  ClipboardHistoryStoreContext* given) {
        std::unique_ptr<ClipboardHistoryStoreContext> back(given);
        const auto kept = shelf.lock();
        if (!kept) return;
        std::lock_guard lock(kept->mutex);
        if (!kept->closed && kept->idle.size() < keptReadContexts) kept->idle.push_back(std::move(back));
    });
}

}  // namespace quorvane
