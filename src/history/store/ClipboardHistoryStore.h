#pragma once

// The history store file ("clipboard_history.sqlite"): one table per record class, a unique id per table,
// write-ahead logging, and secure deletion so cleared history does not stay readable in the file. The header
// carries our application id and the schema version; a file that is not ours, or that a newer version wrote,
// is refused and left untouched. A marker file beside the store lives while the store is open; found at the
// next open it means the last run did not stop cleanly, and the store is checked for damage first. A damaged
// store is refused untouched too. The main context is for the main thread only; makeReadContext() is safe
// from any thread and gives each read job a connection of its own. The write-ahead log is folded back into
// the file on a worker of the store's own, not inside the main thread's commits. Lookup indexes that a file
// of an earlier release lacks are built on a thread of the store's own behind the start; queries read the
// same rows without them meanwhile, only more slowly.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "base/ThreadRule.h"
#include "history/store/ClipboardHistoryStoreContext.h"
#include "sqlite/SQLiteCheckpointWorker.h"

struct sqlite3;

namespace quorvane {

class ClipboardHistoryStore {
public:
    // "QVHS" in the header's application-id field.
    static constexpr std::int32_t applicationID = 0x51564853;
    static constexpr std::int64_t schemaVersion = 1;

    // Opens or creates the store at `file` (created with mode 0600). Throws HistoryStoreError.
    explicit ClipboardHistoryStore(std::filesystem::path file);
    // Removes the marker: this was a clean stop.
    ~ClipboardHistoryStore();
    ClipboardHistoryStore(const ClipboardHistoryStore&) = delete;
    ClipboardHistoryStore& operator=(const ClipboardHistoryStore&) = delete;

    const std::filesystem::path& file() const { return file_; }
    // The marker of an open store: "<file>.running".
    static std::filesystem::path runningMarker(const std::filesystem::path& file);
    // A file a run left marked (it died) is read whole for damage before it is opened: seconds at a million
    // entries. True while that check is due. Cheap; safe from any thread.
    static bool isDamageCheckDue(const std::filesystem::path& file);
    // Runs that check now, on the caller's thread (a worker, so that no user waits for it): a store opened
    // next on the file takes its answer instead of checking again, unless the file changed since. Safe from
    // any thread.
    static void checkDamageAhead(const std::filesystem::path& file);
    ClipboardHistoryStoreContext& mainContext() {
        QUORVANE_EXPECT_THREAD(thread_rule::onMainThreadIfMarked(),
                               "the main context on the main thread only");
        return *mainContext_;
    }
    // A fresh read-only context that sees everything saved so far. Throws HistoryStoreError.
    std::unique_ptr<ClipboardHistoryStoreContext> makeReadContext() const;
    // Reads every page of the file on a connection of its own and returns the first damage found, or
    // nothing for a sound file. Throws HistoryStoreError when no connection can be opened.
    std::optional<std::string> findDamage() const;
    // Waits until the log checkpoints asked for so far have run.
    void drainCheckpoints() { checkpoints_->drain(); }
    // Runs `body` and waits for it, with no checkpoint of the store's running beside it.
    void withoutCheckpoints(const std::function<void()>& body) { checkpoints_->sync(body); }
    // After ClipboardHistoryStoreContext::eraseRemovedData() found the log held by another program: one more
    // try at truncating it, queued on the store's checkpoint worker (see
    // SQLiteCheckpointWorker::truncateLater).
    void finishErasingRemovedData(std::function<void(std::optional<bool> truncated)> done) {
        checkpoints_->truncateLater(std::move(done));
    }
    // Waits until the lookup indexes built behind the start are there (or their building gave up).
    void waitForLookupIndexes() {
        if (lookupIndexes_.joinable()) lookupIndexes_.join();
    }

private:
    // Builds the lookup indexes the file lacks, one statement each, on a connection of its own; a lock held
    // by another connection is waited out, the store's close stops it.
    void buildLookupIndexes();

    std::atomic<bool> closing_{false};
    std::filesystem::path file_;
    std::unique_ptr<ClipboardHistoryStoreContext> mainContext_;
    sqlite3* writer_ = nullptr;
    std::unique_ptr<SQLiteCheckpointWorker> checkpoints_;
    // Last, so it starts once the store is in use.
    std::thread lookupIndexes_;
};

}  // namespace quorvane
