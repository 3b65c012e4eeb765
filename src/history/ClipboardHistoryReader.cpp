/*
 * Runs the history's reads off the main thread and answers each on the main queue. Plain reads
 * (the unfiltered list, one content, the counts, the search documents) go through run(). run()
 * waits for the writes queued before the call, reads with a context of its own on the read queue,
 * and posts the result, or an empty one. A search with a query is set up on the read queue as a
 * shared Scan and then split into row parts. Up to `threads` scan queues take those parts in turn
 * and merge their matches under the Scan's mutex, and one of them may post an early first page.
 * The last of these threads to end calls finishScan, which reads the page's records whole and
 * posts the completion.
 */
#include "history/ClipboardHistoryReader.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <exception>
#include <thread>
#include <tuple>

#include "base/Logger.h"
#include "base/ThreadRule.h"
#include "history/ClipboardHistorySearchSource.h"
#include "history/ClipboardHistorySnapshotRanking.h"

namespace quorvane {

namespace {

// The repository's own category, so reads log beside its writes.
constexpr const char* kLogCategory = "ClipboardHistoryRepository";

}  // namespace

// Takes its sizes from defaultScanOptions(): kRowsPerPart, scanThreads() and
// kFirstPageAfterSeconds.
ClipboardHistoryReader::ClipboardHistoryReader(MainQueue& mainQueue, const ClipboardHistoryDamage& damage,
                                               StoreLookup store, const ClipboardHistoryClearHorizon& horizon)
    : ClipboardHistoryReader(mainQueue, damage, std::move(store), horizon, defaultScanOptions()) {}

ClipboardHistoryReader::ClipboardHistoryReader(MainQueue& mainQueue, const ClipboardHistoryDamage& damage,
                                               StoreLookup store, const ClipboardHistoryClearHorizon& horizon,
                                               ScanOptions scanOptions)
    : mainQueue_(mainQueue),
      damage_(damage),
      store_(std::move(store)),
      horizon_(horizon),
      scanOptions_(scanOptions) {
    // Zero rows per part would divide by zero when the parts are counted. Zero threads would start
    // no scan thread, so no thread would ever reach finishScan and the completion would never run.
    scanOptions_.rowsPerPart = std::max<std::size_t>(scanOptions_.rowsPerPart, 1);
    scanOptions_.threads = std::max<std::size_t>(scanOptions_.threads, 1);
}

ClipboardHistoryReader::~ClipboardHistoryReader() {
    // The read queue first: it starts the searches.
    queue_.drain();
}

ClipboardHistoryReader::ScanOptions ClipboardHistoryReader::defaultScanOptions() {
    // In the field order of ScanOptions: rows per part, threads, seconds before a first page.
    return {kRowsPerPart, scanThreads(), kFirstPageAfterSeconds};
}

std::size_t ClipboardHistoryReader::scanThreads() {
    const std::size_t processors = std::thread::hardware_concurrency();
    // One processor is left free, clamped to 1..kMostScanThreads: 8 processors give 6, 4 give 3,
    // and 2 give 1. A count of 0 (unknown) also gives 1.
    return std::clamp<std::size_t>(processors > 1 ? processors - 1 : 1, 1, kMostScanThreads);
}

void ClipboardHistoryReader::drain() {
    // The read queue first: a search it starts queues work on the scan queues, and draining those
    // afterwards catches that work.
    queue_.drain();
    for (auto* queue : scanQueues()) queue->drain();
}

std::vector<SerialQueue*> ClipboardHistoryReader::scanQueues() {
    // Only raw pointers are copied under the lock, so drain() waits without holding it.
    // scanQueues_ only grows, so the pointers stay valid for the reader's life.
    std::lock_guard lock(scanQueuesMutex_);
    std::vector<SerialQueue*> queues;
    for (const auto& queue : scanQueues_) queues.push_back(queue.get());
    return queues;
}

template <class Result, class Body>
void ClipboardHistoryReader::run(const char* failure, Body body, std::function<void(Result)> completion) {
    // Looked up on the caller's thread and held weakly, so a queued read keeps no closed store
    // alive. If the store has expired by the time the job runs, the body is skipped and the
    // completion gets Result{}.
    std::weak_ptr<ClipboardHistoryStore> weakStore = store_();
    std::function<void(std::string)> onDamage;
    // A read sees the writes asked for before it: a list reloaded after a delete lacks the entry.
    std::uint64_t writesBefore = 0;
    if (const auto store = weakStore.lock()) {
        // The damage reporter is bound to this store's file now, while the store is known.
        onDamage = damage_.reporter(store->file());
        writesBefore = store->writesQueued();
    }
    queue_.async([&queue = queue_, &mainQueue = mainQueue_, weakStore = std::move(weakStore), failure,
                  writesBefore, body = std::move(body), completion = std::move(completion),
                  onDamage = std::move(onDamage)]() mutable {
        QUORVANE_EXPECT_ON(queue);
        Result result{};
        std::optional<std::string> damage;
        try {
            if (auto store = weakStore.lock()) {
                // Blocks until the writes counted at call time are stored; later writes may or may
                // not be seen.
                store->waitForWrites(writesBefore);
                auto context = store->makeReadContext();
                result = body(*context);
            }
        } catch (const std::exception& error) {
            Logger::error(std::string(failure) + error.what(), kLogCategory);
            // Only damage errors reach the reporter; any other failure is just logged.
            if (ClipboardHistoryDamage::isDamageError(error)) damage = error.what();
            // Drops whatever the body set before it threw, so a failed read always answers empty.
            result = Result{};
        }
        mainQueue.post([completion = std::move(completion), result = std::move(result), damage,
                        onDamage = std::move(onDamage)]() mutable {
            // The damage is reported in the same main-queue job, before the completion, so the
            // caller's handler sees the damage state first.
            if (damage && onDamage) onDamage(*damage);
            completion(std::move(result));
        });
    });
}

void ClipboardHistoryReader::getHistorySnapshots(
    const std::string& searchQuery, std::optional<std::size_t> limit,
    ClipboardHistoryRepositoryProtocol::SnapshotsCompletion completion) {
    // With an empty scan there is no cancel flag and no first page, so only the completion hears.
    scanHistorySnapshots(searchQuery, limit, {}, std::move(completion));
}

// One search of the history over its parts. Set up on the read queue; then shared by the scan threads.
struct ClipboardHistoryReader::Scan {
    // `first` 1 and `last` 0 make an empty range until indexRows() sets them.
    Scan(const std::string& query, std::optional<std::size_t> limit)
        : matches(query, limit), none(query, limit) {}

    std::shared_ptr<ClipboardHistoryStore> store;
    // The horizon when the scan began; any later value of it stops the scan.
    std::optional<Date> clearedUpTo;
    std::int64_t first = 1;
    std::int64_t last = 0;
    std::size_t parts = 0;
    std::size_t rowsPerPart = 1;
    // Each fetch-add hands one part number to exactly one thread.
    std::atomic<std::size_t> nextPart{0};
    // The caller's stop flag; it may be null, in which case nothing cancels the scan.
    std::shared_ptr<std::atomic<bool>> cancelled;
    std::function<void(std::vector<ClipboardHistoryIndexSnapshot>)> firstPage;
    ClipboardHistoryRepositoryProtocol::SnapshotsCompletion completion;
    std::function<void(std::string)> onDamage;
    std::chrono::steady_clock::time_point firstPageDue;
    // Set once a part failed: the others stop too.
    std::atomic<bool> failed{false};

    std::mutex mutex;
    // Under `mutex`: the matches of the parts read so far, the threads still reading, what stopped one.
    ClipboardHistorySnapshotRanking::Matches matches;
    // The thread that brings this to zero is the one that answers.
    std::size_t running = 0;
    bool firstPageTold = false;
    std::exception_ptr failure;

    // Empty matches of the same query and limit, for a part to start from.
    const ClipboardHistorySnapshotRanking::Matches none;

    // Part `part` of the row numbers, newest first, both ends included.
    std::pair<std::int64_t, std::int64_t> rowsOf(std::size_t part) const {
        const auto size = static_cast<std::int64_t>(rowsPerPart);
        const std::int64_t end = last - static_cast<std::int64_t>(part) * size;
        // With rows 1..25000 and 10,000 per part, part 0 is 15001..25000, part 1 is 5001..15000,
        // and part 2 is max(1, -4999)..5000, that is, 1..5000.
        return {std::max(first, end - size + 1), end};
    }
    bool cancelledByCaller() const { return cancelled && cancelled->load(std::memory_order_relaxed); }
};

namespace {

// Entries read between two looks at whether a search is to stop: a newer query, a close or a clear waits no
// longer than this many.
constexpr std::size_t kRowsBetweenLooks = 256;

// The page of `matches`, their records read whole; those a clear has taken meanwhile are left out.
std::vector<ClipboardHistoryIndexSnapshot> pageOf(ClipboardHistoryStoreContext& context,
                                                  ClipboardHistorySnapshotRanking::Matches matches,
                                                  std::optional<Date> clearedUpTo) {
    std::vector<ClipboardHistoryIndexSnapshot> page;
    // Taken in the ranking's order. Each id is fetched again with the horizon, so a record a clear
    // has taken yields nothing and is skipped.
    for (const auto& match : std::move(matches).take()) {
        for (const auto& record : context.fetchIndexes({.idEquals = match.id, .createdAfter = clearedUpTo}))
            page.push_back(ClipboardHistoryIndexSnapshot::fromModel(record));
    }
    return page;
}

}  // namespace

void ClipboardHistoryReader::scanHistorySnapshots(
    const std::string& searchQuery, std::optional<std::size_t> limit, ClipboardHistorySnapshotsScan scanOf,
    ClipboardHistoryRepositoryProtocol::SnapshotsCompletion completion) {
    auto scan = std::make_shared<Scan>(searchQuery, limit);
    // A query that filters nothing needs no scan: one read asks the store directly for the newest
    // `limit` records.
    if (scan->matches.matchesEverything()) {
        run<std::vector<ClipboardHistoryIndexSnapshot>>(
            "Failed to fetch clipboard history snapshots: ",
            [limit, clearedUpTo = horizon_.clearedUpTo()](ClipboardHistoryStoreContext& context) {
                std::vector<ClipboardHistoryIndexSnapshot> page;
                for (const auto& record : context.fetchIndexes(
                         {.createdAfter = clearedUpTo, .mostRecentFirst = true, .limit = limit}))
                    page.push_back(ClipboardHistoryIndexSnapshot::fromModel(record));
                return page;
            },
            std::move(completion));
        return;
    }
    std::weak_ptr<ClipboardHistoryStore> weakStore = store_();
    std::uint64_t writesBefore = 0;
    if (const auto store = weakStore.lock()) {
        scan->onDamage = damage_.reporter(store->file());
        writesBefore = store->writesQueued();
    }
    // Both the flag and the first-page callback may be empty.
    scan->cancelled = std::move(scanOf.cancelled);
    scan->firstPage = std::move(scanOf.firstPage);
    scan->completion = std::move(completion);
    scan->rowsPerPart = scanOptions_.rowsPerPart;
    // Captures `this`: the destructor drains queue_ before the reader's members go.
    queue_.async([this, scan, weakStore = std::move(weakStore), writesBefore] {
        QUORVANE_EXPECT_ON(queue_);
        scan->store = weakStore.lock();
        // A closed store or a cancel before the start answers an empty list through finishScan,
        // with no context.
        if (!scan->store || scan->cancelledByCaller()) return finishScan(*scan, nullptr);
        try {
            // A read sees the writes asked for before it: a list reloaded after a delete lacks the entry.
            scan->store->waitForWrites(writesBefore);
            scan->clearedUpTo = horizon_.clearedUpTo();
            std::tie(scan->first, scan->last) = scan->store->lendReadContext()->indexRows();
        } catch (...) {
            scan->failure = std::current_exception();
            return finishScan(*scan, nullptr);
        }
        // An empty history answers empty, with no scan thread started.
        if (scan->last < scan->first) return finishScan(*scan, nullptr);
        // Worked in 128 bits so that last − first cannot overflow for far-apart row numbers. For
        // rows 1..25000 the span is 25000, and 10,000 rows per part give ceil(25000/10000) = 3
        // parts.
        const auto span = static_cast<unsigned __int128>(static_cast<__int128>(scan->last) - scan->first) + 1;
        scan->parts = static_cast<std::size_t>((span + scan->rowsPerPart - 1) / scan->rowsPerPart);
        scan->firstPageDue = std::chrono::steady_clock::now() +
                             std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                 std::chrono::duration<double>(scanOptions_.firstPageAfterSeconds));
        std::vector<SerialQueue*> queues;
        {
            std::lock_guard lock(scanQueuesMutex_);
            // No more queues than threads, and no more than parts: a one-part history uses a
            // single queue.
            while (scanQueues_.size() < std::min(scanOptions_.threads, scan->parts)) {
                scanQueues_.push_back(
                    std::make_unique<SerialQueue>("Quorvane.ClipboardHistoryRepository.ScanQueue"));
            }
            for (std::size_t thread = 0; thread < std::min(scanOptions_.threads, scan->parts); ++thread)
                queues.push_back(scanQueues_[thread].get());
        }
        // Set before any thread starts, so no thread can see it reach zero early.
        scan->running = queues.size();
        for (auto* queue : queues) queue->async([this, scan] { scanParts(scan); });
    });
}

void ClipboardHistoryReader::scanParts(const std::shared_ptr<Scan>& scan) {
    // Stays valid: scan->store holds the store for the whole scan.
    auto& store = *scan->store;
    // Whether the search is to end now. A clear begun meanwhile has taken every entry left to read (they
    // were all saved before it): what was kept is answered. One that ended only deleted what the search
    // leaves out anyway.
    const auto stopping = [&] {
        // Read afresh at each look and compared with the horizon taken at the start.
        const auto clearedUpTo = horizon_.clearedUpTo();
        return scan->cancelledByCaller() || scan->failed.load() || store.isClosing() ||
               (clearedUpTo && clearedUpTo != scan->clearedUpTo);
    };
    // Declared outside the try, so the last thread can hand its context to finishScan. It is null
    // if the lend threw.
    ClipboardHistoryStore::LentReadContext context;
    try {
        // One lent context serves all the parts this thread takes.
        context = store.lendReadContext();
        // Reused by rank() across rows, so a row needs no buffer of its own.
        std::string scratch;
        for (std::size_t part = scan->nextPart++; part < scan->parts && !stopping();
             part = scan->nextPart++) {
            // Starts from a copy of the empty matches, so the part's ranking needs no lock.
            auto found = scan->none;
            std::size_t read = 0;
            bool whole = true;
            context->visitIndexesForMatching({.createdAfter = scan->clearedUpTo, .rows = scan->rowsOf(part)},
                                             [&](const HistoryIndexMatchRow& row) {
                                                 // Looks at whether to stop at rows 256, 512, and so
                                                 // on; a false return ends the visit early.
                                                 if (++read % kRowsBetweenLooks == 0 && stopping()) {
                                                     whole = false;
                                                     return false;
                                                 }
                                                 const auto rank = found.rank(row.searchText, scratch);
                                                 if (!rank) return true;
                                                 // Only what orders the matches is kept; pageOf reads
                                                 // the full record later.
                                                 ClipboardHistoryIndexSnapshot ordered;
                                                 ordered.id = row.id;
                                                 ordered.createdAt = row.createdAt;
                                                 ordered.lastAccessedAt = row.lastAccessedAt;
                                                 found.offer(std::move(ordered), *rank);
                                                 return true;
                                             });
            // A part cut short is not merged; the scan answers with the parts merged before it.
            if (!whole) break;
            std::lock_guard lock(scan->mutex);
            scan->matches.merge(std::move(found));
            // Still under the lock, so firstPageTold and the merged matches cannot race.
            maybeTellFirstPage(*scan, *context);
        }
    } catch (...) {
        std::lock_guard lock(scan->mutex);
        // The first failure is kept; `failed` stops the other threads at their next look.
        if (!scan->failure) scan->failure = std::current_exception();
        scan->failed = true;
    }
    {
        std::lock_guard lock(scan->mutex);
        // Every thread but the last returns here; exactly one goes on to answer.
        if (--scan->running > 0) return;
    }
    finishScan(*scan, context.get());
}

void ClipboardHistoryReader::maybeTellFirstPage(Scan& scan, ClipboardHistoryStoreContext& context) {
    // Told at most once, only to a caller that asked for it, and only once something matched.
    if (scan.firstPageTold || !scan.firstPage || scan.matches.size() == 0) return;
    // Once every part is taken the whole list is at most a part away.
    if (scan.nextPart.load() >= scan.parts) return;
    const bool pageFound = scan.matches.limit() && scan.matches.size() >= *scan.matches.limit();
    // Short of a full page, it waits until firstPageDue has passed.
    if (!pageFound && std::chrono::steady_clock::now() < scan.firstPageDue) return;
    scan.firstPageTold = true;
    // Told under the scan's lock, so it is posted before the whole list.
    mainQueue_.post(
        [firstPage = scan.firstPage, page = pageOf(context, scan.matches, scan.clearedUpTo)]() mutable {
            firstPage(std::move(page));
        });
}

void ClipboardHistoryReader::finishScan(Scan& scan, ClipboardHistoryStoreContext* context) {
    std::vector<ClipboardHistoryIndexSnapshot> page;
    std::optional<std::string> damage;
    // A store that is gone or closing, or a cancel by the caller, answers an empty list.
    const bool answered = scan.store && !scan.store->isClosing() && !scan.cancelledByCaller();
    if (answered && !scan.failure && context) {
        try {
            // The horizon is read again here, so a clear that ended during the scan is also left
            // out.
            page = pageOf(*context, std::move(scan.matches), horizon_.clearedUpTo());
        } catch (...) {
            scan.failure = std::current_exception();
        }
    }
    if (scan.failure) {
        // Any failure empties the answer, even when a page had been read.
        page.clear();
        try {
            std::rethrow_exception(scan.failure);
        } catch (const std::exception& error) {
            Logger::error(std::string("Failed to fetch clipboard history snapshots: ") + error.what(),
                          kLogCategory);
            if (ClipboardHistoryDamage::isDamageError(error)) damage = error.what();
        } catch (...) {
            // Errors not derived from std::exception are logged without a message and are never
            // treated as damage.
            Logger::error("Failed to fetch clipboard history snapshots: unknown error", kLogCategory);
        }
    }
    // Reached once per scan: from the read queue's early exits or from the last scan thread.
    mainQueue_.post([completion = std::move(scan.completion), page = std::move(page), damage,
                     onDamage = std::move(scan.onDamage)]() mutable {
        if (damage && onDamage) onDamage(*damage);
        completion(std::move(page));
    });
}

void ClipboardHistoryReader::getContentSnapshotById(
    const std::string& id, ClipboardHistoryRepositoryProtocol::ContentCompletion completion) {
    run<std::optional<ClipboardHistoryContentSnapshot>>(
        "Failed to fetch clipboard content snapshot: ",
        [id](ClipboardHistoryStoreContext& context) -> std::optional<ClipboardHistoryContentSnapshot> {
            // Only the first record with the id is used; none gives nullopt.
            const auto records = context.fetchContents({.idEquals = id});
            if (records.empty()) return std::nullopt;
            return ClipboardHistoryContentSnapshot::fromModel(records.front());
        },
        std::move(completion));
}

void ClipboardHistoryReader::getHistoryCounts(
    ClipboardHistoryRepositoryProtocol::CountsCompletion completion) {
    run<ClipboardHistoryCounts>(
        "Failed to count clipboard history entries: ",
        [clearedUpTo = horizon_.clearedUpTo()](ClipboardHistoryStoreContext& context) {
            // Entries a clear has taken are left out of the counts.
            return context.countIndexes(clearedUpTo);
        },
        std::move(completion));
}

void ClipboardHistoryReader::getSearchSourceDocuments(std::function<void(Documents)> completion) {
    run<Documents>(
        "Failed to fetch clipboard search source documents: ",
        [](ClipboardHistoryStoreContext& context) {
            // Wrapped in an optional so that a failure's empty Result, nullopt, differs from an
            // empty list.
            return std::optional(ClipboardHistorySearchSource::allDocuments(context));
        },
        std::move(completion));
}

}  // namespace quorvane
