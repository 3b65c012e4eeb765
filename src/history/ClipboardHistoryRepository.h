#pragma once

// The only writer of the persisted history: every entry is an index record and a content record with the same
// id in "clipboard_history.sqlite", mirrored into the search index. Writes are queued from any thread on the
// store's write queue and run there, one at a time, each one transaction rolled back on failure; a write that
// meets a lock another program holds waits there and is tried again, never dropped. Reads run on the read
// queue, each with a connection of its own, and complete on the main queue exactly once; index jobs, and the
// read of an index rebuild, run on the search-index sync queue. What the user hears of a write (a change, a
// failed save) is posted to the main queue.

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "history/ClipboardHistoryClear.h"
#include "history/ClipboardHistoryDamage.h"
#include "history/ClipboardHistoryReader.h"
#include "history/ClipboardHistoryRepositoryProtocol.h"
#include "history/ClipboardHistorySaveState.h"
#include "history/ClipboardHistorySearchIndexSync.h"
#include "history/store/ClipboardHistoryStore.h"
#include "model/ClipboardHistoryUsageMetadata.h"
#include "platform/Clock.h"
#include "platform/MainQueue.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "system/DataDirectoryManager.h"

namespace quorvane {

class ClipboardHistoryRepository final : public ClipboardHistoryRepositoryProtocol {
public:
    // Creates the storage directory and opens the store, finishes behind the start a clear that was cut
    // short (ClipboardHistoryClear::resumePending), then queues on the index queue the fill of an empty
    // search index from it and the index's reconciliation with the history, and refills the index whenever
    // its store replaces a damaged file. Call on the main thread. Throws std::filesystem::filesystem_error or
    // HistoryStoreError; `searchIndexStore` may be null, and then nothing is indexed. The queue, notification
    // center, settings and clock must outlive it.
    ClipboardHistoryRepository(DataDirectoryManager& dataDirectoryManager,
                               std::shared_ptr<ClipboardSearchIndexStoreProtocol> searchIndexStore,
                               MainQueue& mainQueue, NotificationCenter& notificationCenter,
                               UserDefaults& userDefaults, const Clock& clock);
    ~ClipboardHistoryRepository() override;
    ClipboardHistoryRepository(const ClipboardHistoryRepository&) = delete;
    ClipboardHistoryRepository& operator=(const ClipboardHistoryRepository&) = delete;

    void saveTextItem(NewTextItem item) override;
    void saveImageItem(NewImageItem item) override;
    void updateOCRText(const std::string& id, const std::string& searchText,
                       const std::optional<std::string>& ocrText) override;
    void getHistorySnapshots(const std::string& searchQuery, std::optional<std::size_t> limit,
                             SnapshotsCompletion completion) override;
    void scanHistorySnapshots(const std::string& searchQuery, std::optional<std::size_t> limit,
                              ClipboardHistorySnapshotsScan scan, SnapshotsCompletion completion) override;
    void getContentSnapshotById(const std::string& id, ContentCompletion completion) override;
    void getHistoryCounts(CountsCompletion completion) override;
    void deleteItem(const std::string& id) override;
    void deleteExpiredItems(Date cutoff, ClipboardContentType contentType,
                            std::function<void(std::int64_t removed)> done) override;
    // Refused, with an ERROR line, while the storage directory is being moved; otherwise as
    // ClipboardHistoryClear says, reporting whatever failed on the way.
    void clearHistory() override;
    std::optional<std::string> tryClearHistory() override;
    ClipboardHistoryClearFinishing clearFinishing() const override { return clear_.finishing(); }
    // How often a clear being finished tries again to erase what a reader elsewhere holds.
    static constexpr double clearRetryIntervalSeconds = ClipboardHistoryClear::retryIntervalSeconds;
    void recordUsage(const std::string& id) override;
    void getSearchSourceDocuments(
        std::function<void(std::optional<std::vector<ClipboardSearchSourceDocument>>)> completion) override;
    void rebuildSearchIndexInSteps(SearchIndexConvert convert,
                                   std::function<void(SearchIndexRebuild)> done) override;
    void setSearchIndexFillEndedHandler(std::function<void()> handler) override {
        indexSync_.setFillEndedHandler(std::move(handler));
    }

    // Runs the writes queued so far, waits for the queued index jobs and reads, then closes the history store
    // and lets go of the index store: for moving the storage directory and for shut-down. Afterwards writes
    // do nothing and reads are empty.
    void quiesce() { beginClosing()(); }
    // quiesce() in two halves: on the main thread, takes no write, read or clear from now on, and returns the
    // rest, which waits for what was queued and closes the files, to be run once on any thread (not the
    // main thread, for a move: it waits for the writer and the index queue).
    std::function<void()> beginClosing();
    // quiesce() for the program's end, but a clear's index job is not waited for
    // (ClipboardHistorySearchIndexSync::closeUnlessClearing()): false when one was left running, and then
    // neither this repository nor its index store may be let go of before the process ends. The history
    // file is closed either way.
    bool closeForEnd();
    // Waits until the writes asked for so far, then the index jobs queued so far, have run.
    void waitForSearchIndexJobs() {
        waitForWrites();
        indexSync_.drain();
    }
    // Waits until the writes queued so far have run: for tests and tools.
    void waitForWrites();

    // True once a write or read found the history file damaged: from then on this run writes nothing to it
    // (saves and removals do nothing, quietly), and historyDamagedNotification has been posted once.
    bool isDamaged() const { return damage_.isDamaged(); }
    static constexpr const char* historyDamagedNotification = ClipboardHistoryDamage::notification;

    // Why the last save failed, while saves fail; nothing once one works again. Each change posts
    // historySaveStateDidChangeNotification. Main thread only.
    const std::optional<ClipboardHistorySaveFailure>& saveFailure() const { return saveState_.failure(); }
    static constexpr const char* historySaveStateDidChangeNotification =
        ClipboardHistorySaveState::didChangeNotification;

private:
    using Context = ClipboardHistoryStoreContext;
    // Queues `job` on the store's write queue; false, doing nothing, once the store is closed.
    bool write(std::function<void(Context&)> job);
    // On the write queue: saves the pending changes, waiting out a lock held elsewhere.
    bool saveContext(Context& context);
    // Stops writing after the first damage found: one ERROR naming the recovery, one notification.
    void noteDamage(const std::exception& error);
    std::optional<ClipboardHistoryIndex> findIndex(Context& context, const std::string& id);
    std::optional<ClipboardHistoryContent> findContent(Context& context, const std::string& id);
    // Deletes the pair and merges the index record's usage into `usage`.
    void removeEntry(Context& context, const ClipboardHistoryContent& content,
                     ClipboardHistoryUsageMetadata& usage, std::vector<std::string>& removedIDs);
    // Removes the earlier copies, saved on their own; their usage merged, empty when none was removed.
    ClipboardHistoryUsageMetadata removeEarlierTexts(Context& context, const std::string& text,
                                                     const std::string& fingerprint);
    ClipboardHistoryUsageMetadata removeEarlierImages(Context& context, const Bytes& imageData,
                                                      const std::string& fingerprint);
    ClipboardHistoryUsageMetadata finishDuplicateRemoval(Context& context,
                                                         const ClipboardHistoryUsageMetadata& usage,
                                                         const std::vector<std::string>& removedIDs);
    // Inserts both halves, saves, queues the index row and announces the change.
    void saveNewEntry(Context& context, ClipboardHistoryIndex index, ClipboardHistoryContent content,
                      ClipboardSearchSourceDocument document,
                      std::optional<std::size_t> searchTextContinuesContentAt = std::nullopt);
    bool isWithinSizeLimit(std::size_t byteCount) const;
    // Runs `job` on the main queue while this repository lives.
    void onMainLater(std::function<void()> job);
    void postChange();
    // The store for a read job; safe from any thread.
    std::weak_ptr<ClipboardHistoryStore> storeForReading() const;
    std::shared_ptr<ClipboardHistoryStore> currentStore() const;
    void closeStore();
    // Takes the store out of use for a close: no write, read or clear from now on, and a fill or
    // reconciliation stops at its next step. Main thread.
    std::shared_ptr<ClipboardHistoryStore> takeStoreForClosing();

    // Its storage-move flag keeps clearing the history out while a move runs.
    const DataDirectoryManager& dataDirectoryManager_;
    MainQueue& mainQueue_;
    NotificationCenter& notificationCenter_;
    UserDefaults& userDefaults_;
    const Clock& clock_;
    // Shared with the read jobs, which find damage on their own connections.
    ClipboardHistoryDamage damage_{notificationCenter_};
    ClipboardHistorySaveState saveState_{notificationCenter_};
    // Shared with the reads: what a clear being erased has already cleared for them.
    ClipboardHistoryClearHorizon clearHorizon_;
    ClipboardHistoryReader reader_{mainQueue_, damage_, [this] { return storeForReading(); }, clearHorizon_};
    ClipboardHistorySearchIndexSync indexSync_;
    ClipboardHistoryClear clear_;
    // Read jobs hold it weakly: once the repository lets go, they answer empty. Changed on the main thread
    // only, under the mutex, because reads and writes may start on any thread.
    std::shared_ptr<ClipboardHistoryStore> store_;
    mutable std::mutex storeMutex_;
    // What the main queue runs for this repository holds it weakly and does nothing once it is gone.
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace quorvane
