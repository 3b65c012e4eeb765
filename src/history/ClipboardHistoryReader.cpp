#include "history/ClipboardHistoryReader.h"

#include <exception>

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
void ClipboardHistoryReader::run(const char* failure, Result fallback, Body body,
                                 std::function<void(Result)> completion) {
    std::weak_ptr<ClipboardHistoryStore> weakStore = store_();
    std::function<void(std::string)> onDamage;
    // A read sees the writes asked for before it: a list reloaded after a delete lacks the entry.
    std::uint64_t writesBefore = 0;
    if (const auto store = weakStore.lock()) {
        onDamage = damage_.reporter(store->file());
        writesBefore = store->writesQueued();
    }
    queue_.async([&queue = queue_, &mainQueue = mainQueue_, weakStore = std::move(weakStore), failure,
                  writesBefore, fallback = std::move(fallback), body = std::move(body),
                  completion = std::move(completion), onDamage = std::move(onDamage)]() mutable {
        QUORVANE_EXPECT_ON(queue);
        Result result = fallback;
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
            result = std::move(fallback);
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
        "Failed to fetch clipboard history snapshots: ", {},
        [searchQuery, limit, clearedUpTo = horizon_.clearedUpTo()](ClipboardHistoryStoreContext& context) {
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
            context.visitIndexes({.createdAfter = clearedUpTo}, [&](ClipboardHistoryIndex& record) {
                matches.offer(ClipboardHistoryIndexSnapshot::fromModel(record));
            });
            return std::move(matches).take();
        },
        std::move(completion));
}

void ClipboardHistoryReader::getContentSnapshotById(
    const std::string& id, ClipboardHistoryRepositoryProtocol::ContentCompletion completion) {
    run<std::optional<ClipboardHistoryContentSnapshot>>(
        "Failed to fetch clipboard content snapshot: ", std::nullopt,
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
        "Failed to count clipboard history entries: ", {},
        [clearedUpTo = horizon_.clearedUpTo()](ClipboardHistoryStoreContext& context) {
            return context.countIndexes(clearedUpTo);
        },
        std::move(completion));
}

void ClipboardHistoryReader::getSearchSourceDocuments(std::function<void(Documents)> completion) {
    run<Documents>(
        "Failed to fetch clipboard search source documents: ", std::nullopt,
        [](ClipboardHistoryStoreContext& context) {
            return std::optional(ClipboardHistorySearchSource::allDocuments(context));
        },
        std::move(completion));
}

void ClipboardHistoryReader::readSearchSourceDocumentsOnIndexQueue(ClipboardHistorySearchIndexSync& indexSync,
                                                                   std::function<void(Documents)> rebuild) {
    // On the index queue, not the read queue: a read answered elsewhere could miss a change whose index
    // write then runs before the rebuild replaces the index.
    indexSync.scheduleJob([weakStore = store_(), rebuild = std::move(rebuild)] {
        std::optional<std::vector<ClipboardSearchSourceDocument>> documents;
        try {
            if (auto store = weakStore.lock()) {
                auto context = store->makeReadContext();
                documents = ClipboardHistorySearchSource::allDocuments(*context);
            }
        } catch (const std::exception& error) {
            Logger::error(std::string("Failed to fetch clipboard search source documents: ") + error.what(),
                          kLogCategory);
        } catch (...) {
            Logger::error("Failed to fetch clipboard search source documents: unknown error", kLogCategory);
        }
        rebuild(std::move(documents));
    });
}

}  // namespace quorvane
