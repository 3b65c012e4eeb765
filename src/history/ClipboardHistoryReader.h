#pragma once

// The history's reads for the panel, the counts and the search index: each runs on the read queue (a search
// on threads of its own) with a connection of its own and completes on the main queue exactly once, with its
// empty answer when the store is closed or the read fails. A read that finds the file damaged says so
// (ClipboardHistoryDamage) before its completion runs.

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "base/SerialQueue.h"
#include "history/ClipboardHistoryClearHorizon.h"
#include "history/ClipboardHistoryDamage.h"
#include "history/ClipboardHistoryRepositoryProtocol.h"
#include "history/ClipboardHistorySnapshotRanking.h"
#include "history/ClipboardHistorySnapshotsScan.h"
#include "history/store/ClipboardHistoryStore.h"
#include "platform/MainQueue.h"

namespace quorvane {

class ClipboardHistoryReader {
public:
    // The store to read, or an expired one once it is closed; called on the thread that asks, any thread.
    using StoreLookup = std::function<std::weak_ptr<ClipboardHistoryStore>()>;
    using Documents = std::optional<std::vector<ClipboardSearchSourceDocument>>;

    // How a search of the history is spread: it normalises and matches every entry's text, seconds of
    // processor time at 1,000,000 entries, while the user waits for the index's fill.
    struct ScanOptions {
        // Row numbers per part; the parts are read newest first.
        std::size_t rowsPerPart;
        // Threads of the reader's own (kept for the next search) that take the parts in turn, each with a
        // read context lent by the store.
        std::size_t threads;
        // From then on, the matches of the parts read are told as a first page as soon as a part ends, even
        // fewer than a page; a full page is told at once.
        double firstPageAfterSeconds;
    };
    // A history is read by no more threads than this, and one processor is left to the fill running beside.
    static constexpr std::size_t kMostScanThreads = 6;
    static constexpr std::size_t kRowsPerPart = 10'000;
    static constexpr double kFirstPageAfterSeconds = 0.3;
    static std::size_t scanThreads();
    static ScanOptions defaultScanOptions();

    // The queue and the damage must outlive it.
    // Entries a clear being erased has cleared (`horizon`) are left out of the lists and counts.
    ClipboardHistoryReader(MainQueue& mainQueue, const ClipboardHistoryDamage& damage, StoreLookup store,
                           const ClipboardHistoryClearHorizon& horizon);
    ClipboardHistoryReader(MainQueue& mainQueue, const ClipboardHistoryDamage& damage, StoreLookup store,
                           const ClipboardHistoryClearHorizon& horizon, ScanOptions scanOptions);
    // Runs the reads queued; a search still running stops at its next look once the store closes.
    ~ClipboardHistoryReader();
    ClipboardHistoryReader(const ClipboardHistoryReader&) = delete;
    ClipboardHistoryReader& operator=(const ClipboardHistoryReader&) = delete;

    void getHistorySnapshots(const std::string& searchQuery, std::optional<std::size_t> limit,
                             ClipboardHistoryRepositoryProtocol::SnapshotsCompletion completion);
    // A non-empty query reads every index record not cleared, newest first, in parts on the scan threads,
    // keeping only what orders the matches (id and dates) and, of those, the first `limit`; the page's
    // records are read whole at the end. The read queue only starts it, so a content read is not held up.
    // The parts may read snapshots a write apart; each record is read once. A search stopped by a clear
    // begun meanwhile answers what it kept that the clear left.
    void scanHistorySnapshots(const std::string& searchQuery, std::optional<std::size_t> limit,
                              ClipboardHistorySnapshotsScan scan,
                              ClipboardHistoryRepositoryProtocol::SnapshotsCompletion completion);
    void getContentSnapshotById(const std::string& id,
                                ClipboardHistoryRepositoryProtocol::ContentCompletion completion);
    void getHistoryCounts(ClipboardHistoryRepositoryProtocol::CountsCompletion completion);
    // Nothing, not an empty list, when the history could not be read.
    void getSearchSourceDocuments(std::function<void(Documents)> completion);
    // Waits for the reads queued so far, searches included (once the store is closing, a search stops at
    // its next look).
    void drain();
    // The queue the reads run on.
    SerialQueue& queue() { return queue_; }

private:
    struct Scan;

    // Runs `body` with a context of its own and hands `completion` its result, or an empty one (no entries,
    // no counts, nothing).
    template <class Result, class Body>
    void run(const char* failure, Body body, std::function<void(Result)> completion);
    // On a scan thread: takes parts until none is left or the search is to stop; the last thread to end
    // answers.
    void scanParts(const std::shared_ptr<Scan>& scan);
    // Under the scan's lock: tells the first page when it is due.
    void maybeTellFirstPage(Scan& scan, ClipboardHistoryStoreContext& context);
    void finishScan(Scan& scan, ClipboardHistoryStoreContext* context);
    // The threads, made at the first search.
    std::vector<SerialQueue*> scanQueues();

    MainQueue& mainQueue_;
    const ClipboardHistoryDamage& damage_;
    StoreLookup store_;
    const ClipboardHistoryClearHorizon& horizon_;
    ScanOptions scanOptions_;
    SerialQueue queue_{"Quorvane.ClipboardHistoryRepository.ReadQueue"};
    std::mutex scanQueuesMutex_;
    // Last, so that their jobs, run at destruction, still find everything above.
    std::vector<std::unique_ptr<SerialQueue>> scanQueues_;
};

}  // namespace quorvane
