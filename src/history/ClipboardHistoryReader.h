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
#include "history/ClipboardHistorySnapshotRanking.h"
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
    // A history is split in no more parts than this, and leaves one processor to the fill running beside.
    static constexpr std::size_t kMostParts = 6;
    static constexpr std::size_t kRowsPerPart = 20'000;
    static std::size_t mostParts();
    // Offers `matches` every index record not cleared, as a snapshot of what orders it alone (its id and
    // dates), read in parts of their row numbers (`rowsPerPart` at least, at most kMostParts and one fewer
    // than the processors) on threads of their own, each with a connection of its own (the first part with
    // `context`; without `store` there is one part): normalising and matching every entry's text is most of a
    // search of the history, which took 7-10 s at 1,000,000 entries on one thread while the index was filled.
    // The parts may read snapshots a write apart; each record is read once. On the read queue, or a test's
    // thread.
    static void matchInParts(ClipboardHistoryStoreContext& context,
                             const std::shared_ptr<ClipboardHistoryStore>& store,
                             std::optional<Date> clearedUpTo,
                             ClipboardHistorySnapshotRanking::Matches& matches,
                             std::size_t rowsPerPart = kRowsPerPart);
    // Waits for the reads queued so far.
    void drain() { queue_.drain(); }
    // The queue the reads run on.
    SerialQueue& queue() { return queue_; }

private:
    // Runs `body` with a context of its own and hands `completion` its result, or an empty one (no entries,
    // no counts, nothing).
    template <class Result, class Body>
    void run(const char* failure, Body body, std::function<void(Result)> completion);

    MainQueue& mainQueue_;
    const ClipboardHistoryDamage& damage_;
    StoreLookup store_;
    const ClipboardHistoryClearHorizon& horizon_;
    SerialQueue queue_{"Quorvane.ClipboardHistoryRepository.ReadQueue"};
};

}  // namespace quorvane
