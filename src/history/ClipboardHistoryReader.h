#pragma once

// The history's reads for the panel, the counts and the search index: each runs on the read queue with a
// connection of its own and completes on the main queue exactly once, with its empty answer when the store
// is closed or the read fails. A read that finds the file damaged says so (ClipboardHistoryDamage) before
// its completion runs.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/SerialQueue.h"
#include "history/ClipboardHistoryClearHorizon.h"
#include "history/ClipboardHistoryDamage.h"
#include "history/ClipboardHistoryRepositoryProtocol.h"
#include "history/ClipboardHistorySearchIndexSync.h"
#include "history/store/ClipboardHistoryStore.h"
#include "platform/MainQueue.h"

namespace quorvane {

class ClipboardHistoryReader {
public:
    // The store to read, or an expired one once it is closed; called on the thread that asks, any thread.
    using StoreLookup = std::function<std::weak_ptr<ClipboardHistoryStore>()>;
    using Documents = std::optional<std::vector<ClipboardSearchSourceDocument>>;

    // The queue and the damage must outlive it.
    // Entries a clear being erased has cleared (`horizon`) are left out of the lists and counts.
    ClipboardHistoryReader(MainQueue& mainQueue, const ClipboardHistoryDamage& damage, StoreLookup store,
                           const ClipboardHistoryClearHorizon& horizon);
    ClipboardHistoryReader(const ClipboardHistoryReader&) = delete;
    ClipboardHistoryReader& operator=(const ClipboardHistoryReader&) = delete;

    void getHistorySnapshots(const std::string& searchQuery, std::optional<std::size_t> limit,
                             ClipboardHistoryRepositoryProtocol::SnapshotsCompletion completion);
    void getContentSnapshotById(const std::string& id,
                                ClipboardHistoryRepositoryProtocol::ContentCompletion completion);
    void getHistoryCounts(ClipboardHistoryRepositoryProtocol::CountsCompletion completion);
    // Nothing, not an empty list, when the history could not be read.
    void getSearchSourceDocuments(std::function<void(Documents)> completion);
    // The same read as one job of the index queue, handed to `rebuild` there: index writes queued earlier
    // land before it, later ones after it.
    void readSearchSourceDocumentsOnIndexQueue(ClipboardHistorySearchIndexSync& indexSync,
                                               std::function<void(Documents)> rebuild);
    // Waits for the reads queued so far.
    void drain() { queue_.drain(); }
    // The queue the reads run on.
    SerialQueue& queue() { return queue_; }

private:
    // Runs `body` with a context of its own and hands `completion` its result, or `fallback`.
    template <class Result, class Body>
    void run(const char* failure, Result fallback, Body body, std::function<void(Result)> completion);

    MainQueue& mainQueue_;
    const ClipboardHistoryDamage& damage_;
    StoreLookup store_;
    const ClipboardHistoryClearHorizon& horizon_;
    SerialQueue queue_{"Quorvane.ClipboardHistoryRepository.ReadQueue"};
};

}  // namespace quorvane
