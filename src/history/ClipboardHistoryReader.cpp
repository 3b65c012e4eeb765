#include "history/ClipboardHistoryReader.h"

#include <algorithm>
#include <exception>
#include <thread>

#include "base/Logger.h"
#include "base/ThreadRule.h"
#include "history/ClipboardHistorySearchSource.h"
#include "history/ClipboardHistorySnapshotRanking.h"

namespace quorvane {

namespace {

constexpr const char* kLogCategory = "ClipboardHistoryRepository";

}  // namespace

ClipboardHistoryReader::ClipboardHistoryReader(MainQueue& mainQueue, const ClipboardHistoryDamage& damage,
                                               StoreLookup store, const ClipboardHistoryClearHorizon& horizon)
    : mainQueue_(mainQueue), damage_(damage), store_(std::move(store)), horizon_(horizon) {}

template <class Result, class Body>
void ClipboardHistoryReader::run(const char* failure, Body body, std::function<void(Result)> completion) {
    std::weak_ptr<ClipboardHistoryStore> weakStore = store_();
    std::function<void(std::string)> onDamage;
    // A read sees the writes asked for before it: a list reloaded after a delete lacks the entry.
    std::uint64_t writesBefore = 0;
    if (const auto store = weakStore.lock()) {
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
                store->waitForWrites(writesBefore);
                auto context = store->makeReadContext();
                result = body(*context);
            }
        } catch (const std::exception& error) {
            Logger::error(std::string(failure) + error.what(), kLogCategory);
            if (ClipboardHistoryDamage::isDamageError(error)) damage = error.what();
            result = Result{};
        }
        mainQueue.post([completion = std::move(completion), result = std::move(result), damage,
                        onDamage = std::move(onDamage)]() mutable {
            if (damage && onDamage) onDamage(*damage);
            completion(std::move(result));
        });
    });
}

void ClipboardHistoryReader::getHistorySnapshots(
    const std::string& searchQuery, std::optional<std::size_t> limit,
    ClipboardHistoryRepositoryProtocol::SnapshotsCompletion completion) {
    run<std::vector<ClipboardHistoryIndexSnapshot>>(
        "Failed to fetch clipboard history snapshots: ",
        [searchQuery, limit, clearedUpTo = horizon_.clearedUpTo(),
         weakStore = store_()](ClipboardHistoryStoreContext& context) {
            // Only the page is ever held: the panel asks a page of it on every load while the index is
            // filled, and a whole large history would take hundreds of megabytes each time.
            ClipboardHistorySnapshotRanking::Matches matches(searchQuery, limit);
            if (matches.matchesEverything()) {
                std::vector<ClipboardHistoryIndexSnapshot> page;
                for (const auto& record : context.fetchIndexes(
                         {.createdAfter = clearedUpTo, .mostRecentFirst = true, .limit = limit}))
                    page.push_back(ClipboardHistoryIndexSnapshot::fromModel(record));
                return page;
            }
            matchInParts(context, weakStore.lock(), clearedUpTo, matches);
            // The matches were kept by what orders them; the page's records are read whole.
            std::vector<ClipboardHistoryIndexSnapshot> page;
            for (const auto& match : std::move(matches).take()) {
                for (const auto& record : context.fetchIndexes({.idEquals = match.id}))
                    page.push_back(ClipboardHistoryIndexSnapshot::fromModel(record));
            }
            return page;
        },
        std::move(completion));
}

void ClipboardHistoryReader::getContentSnapshotById(
    const std::string& id, ClipboardHistoryRepositoryProtocol::ContentCompletion completion) {
    run<std::optional<ClipboardHistoryContentSnapshot>>(
        "Failed to fetch clipboard content snapshot: ",
        [id](ClipboardHistoryStoreContext& context) -> std::optional<ClipboardHistoryContentSnapshot> {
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
            return context.countIndexes(clearedUpTo);
        },
        std::move(completion));
}

void ClipboardHistoryReader::getSearchSourceDocuments(std::function<void(Documents)> completion) {
    run<Documents>(
        "Failed to fetch clipboard search source documents: ",
        [](ClipboardHistoryStoreContext& context) {
            return std::optional(ClipboardHistorySearchSource::allDocuments(context));
        },
        std::move(completion));
}

std::size_t ClipboardHistoryReader::mostParts() {
    const std::size_t processors = std::thread::hardware_concurrency();
    return std::clamp<std::size_t>(processors > 1 ? processors - 1 : 1, 1, kMostParts);
}

void ClipboardHistoryReader::matchInParts(ClipboardHistoryStoreContext& context,
                                          const std::shared_ptr<ClipboardHistoryStore>& store,
                                          std::optional<Date> clearedUpTo,
                                          ClipboardHistorySnapshotRanking::Matches& matches,
                                          std::size_t rowsPerPart) {
    const auto [first, last] = context.indexRows();
    const auto span = static_cast<unsigned __int128>(static_cast<__int128>(last) - first) + 1;
    const std::size_t parts = store && last >= first
                                  ? static_cast<std::size_t>(std::clamp<unsigned __int128>(
                                        span / std::max<std::size_t>(rowsPerPart, 1), 1, mostParts()))
                                  : 1;
    // Part `part` of the row numbers, both ends included.
    const auto rowsOf = [&, first = first](std::size_t part) {
        const auto begin = first + static_cast<std::int64_t>(span * part / parts);
        const auto end = first + static_cast<std::int64_t>(span * (part + 1) / parts - 1);
        return std::pair{begin, end};
    };
    std::vector<ClipboardHistorySnapshotRanking::Matches> kept(parts, matches);
    std::vector<std::exception_ptr> failures(parts);
    const auto match = [&](std::size_t part, ClipboardHistoryStoreContext& on) {
        auto& own = kept[part];
        on.visitIndexesForMatching({.createdAfter = clearedUpTo, .rows = rowsOf(part)},
                                   [&](const HistoryIndexMatchRow& row) {
                                       const auto rank = own.rank(row.searchText);
                                       if (!rank) return;
                                       ClipboardHistoryIndexSnapshot ordered;
                                       ordered.id = row.id;
                                       ordered.createdAt = row.createdAt;
                                       ordered.lastAccessedAt = row.lastAccessedAt;
                                       own.offer(std::move(ordered), *rank);
                                   });
    };
    std::vector<std::thread> threads;
    for (std::size_t part = 1; part < parts; ++part) {
        threads.emplace_back([&, part] {
            try {
                match(part, *store->makeReadContext());
            } catch (...) {
                failures[part] = std::current_exception();
            }
        });
    }
    try {
        match(0, context);
    } catch (...) {
        failures[0] = std::current_exception();
    }
    for (auto& thread : threads) thread.join();
    for (const auto& failure : failures) {
        if (failure) std::rethrow_exception(failure);
    }
    for (auto& part : kept) matches.merge(std::move(part));
}

}  // namespace quorvane
