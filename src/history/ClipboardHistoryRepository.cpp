#include "history/ClipboardHistoryRepository.h"

#include <algorithm>
#include <exception>
#include <limits>

#include "base/Logger.h"
#include "base/ThreadRule.h"
#include "base/WhitespaceTrimming.h"
#include "history/ClipboardHistoryFingerprint.h"
#include "history/ClipboardHistorySearchSource.h"
#include "history/PendingChangesGuard.h"
#include "preferences/SettingsAccessors.h"

namespace quorvane {

namespace {

constexpr const char* kLogCategory = "ClipboardHistoryRepository";

// The monitor's own test: it stops at the first character that is no white space, so a large text costs
// nothing, and a text the monitor captured (combining marks alone, say) is never refused here.
bool isBlank(std::string_view text) {
    return trimmedWhitespaceAndNewlines(text).empty();
}

std::int64_t flooredCount(std::int64_t count) {
    return std::max<std::int64_t>(count, 0);
}

// The index record of a new entry; it takes the item's search text and source, which nothing else needs.
template <class NewItem>
ClipboardHistoryIndex newIndexRecord(NewItem& item, Date createdAt, ClipboardContentType contentType,
                                     std::optional<std::string> classification) {
    return {item.id,
            item.preview,
            std::move(item.searchText),
            createdAt,
            item.lastAccessedAt,
            flooredCount(item.accessCount),
            contentType,
            std::move(item.bundleIdentifier),
            std::move(classification)};
}

ClipboardHistoryUsageMetadata usageOf(const ClipboardHistoryIndex& index) {
    return {index.lastAccessedAt, flooredCount(index.accessCount)};
}

}  // namespace

ClipboardHistoryRepository::ClipboardHistoryRepository(
    DataDirectoryManager& dataDirectoryManager,
    std::shared_ptr<ClipboardSearchIndexStoreProtocol> searchIndexStore, MainQueue& mainQueue,
    NotificationCenter& notificationCenter, UserDefaults& userDefaults, const Clock& clock)
    : dataDirectoryManager_(dataDirectoryManager),
      mainQueue_(mainQueue),
      notificationCenter_(notificationCenter),
      userDefaults_(userDefaults),
      clock_(clock),
      indexSync_(std::move(searchIndexStore), userDefaults, &mainQueue),
      clear_(indexSync_, mainQueue, notificationCenter, clock, clearHorizon_,
             [this](Context& context) { return saveContext(context); }) {
    QUORVANE_EXPECT_ON(mainQueue_);
    dataDirectoryManager.ensureStorageDirectoryExists();
    store_ = std::make_shared<ClipboardHistoryStore>(dataDirectoryManager.databaseFileURL());
    // Before the index's fill is queued: the clear empties the index first, and the fill leaves out what it
    // clears.
    clear_.resumePending(store_);
    // The fill of an empty index and the reconciliation run on the index queue: start-up waits for neither.
    // The reconciliation mends what the index lacks otherwise (a write lost to a crash, a history replaced
    // under the index).
    // Asked on the index queue, through a connection of its own: that queue never waits for this thread.
    // Entries the index missed (written while it could not be) show in the lists once it has them.
    indexSync_.setDocumentsMendedHandler(
        [&center = notificationCenter_] { center.post(clipboardHistoryDidChange); });
    indexSync_.attachHistory(ClipboardHistorySearchSource::historySource(store_, &clearHorizon_),
                             [weakStore = std::weak_ptr<ClipboardHistoryStore>(store_)] {
                                 const auto store = weakStore.lock();
                                 return store && store->makeReadContext()->hasIndexes();
                             });
    indexSync_.scheduleReconciliation();
    // No read of the whole file for damage here: the store's open made one when the last run did not stop
    // cleanly, and after a clean stop a read or write that meets damage says so.
}

ClipboardHistoryRepository::~ClipboardHistoryRepository() {
    // Reads still queued answer empty; index jobs still queued run against the store they hold.
    closeStore();
}

std::weak_ptr<ClipboardHistoryStore> ClipboardHistoryRepository::storeForReading() const {
    return currentStore();
}

std::shared_ptr<ClipboardHistoryStore> ClipboardHistoryRepository::currentStore() const {
    std::lock_guard lock(storeMutex_);
    return store_;
}

void ClipboardHistoryRepository::closeStore() {
    std::shared_ptr<ClipboardHistoryStore> closing;
    {
        std::lock_guard lock(storeMutex_);
        closing = std::move(store_);
    }
    // The writes asked for so far are stored before the store goes: no copy is lost to a move or the end.
    if (closing) closing->close();
    clear_.storeClosed();
}

bool ClipboardHistoryRepository::write(std::function<void(Context&)> job) {
    const auto store = currentStore();
    if (!store) return false;
    store->write(std::move(job));
    return true;
}

void ClipboardHistoryRepository::waitForWrites() {
    if (const auto store = currentStore()) store->drainWrites();
}

void ClipboardHistoryRepository::onMainLater(std::function<void()> job) {
    mainQueue_.post([alive = std::weak_ptr<int>(alive_), job = std::move(job)] {
        if (!alive.expired()) job();
    });
}

bool ClipboardHistoryRepository::saveContext(Context& context) {
    if (isDamaged()) {
        // Writing into a damaged file can only make it worse, and failing copy after copy says nothing new.
        context.discardChanges();
        return false;
    }
    const auto store = currentStore();
    bool waited = false;
    const auto stopWaiting = [&] {
        if (waited && store) store->setWaitingForLockElsewhere(false);
    };
    for (;;) {
        try {
            context.save();
            break;
        } catch (const std::exception& error) {
            // Kept pending: another program holds the lock. The write waits here, the writes behind it in
            // the queue, and none is dropped; the user hears that copies are not stored meanwhile.
            if (context.hasChanges() && store && !store->isClosing()) {
                if (!waited) {
                    waited = true;
                    store->setWaitingForLockElsewhere(true);
                    Logger::warning(
                        "Another program holds the clipboard history file; the write waits until it lets go",
                        kLogCategory);
                    onMainLater([this, failure = std::current_exception()] {
                        try {
                            std::rethrow_exception(failure);
                        } catch (const std::exception& held) {
                            saveState_.saveFailed(held);
                        }
                    });
                }
                continue;
            }
            context.discardChanges();
            stopWaiting();
            noteDamage(error);
            // A damaged file says so itself; any other failure is said where the user looks until a save
            // works.
            if (!isDamaged()) {
                onMainLater([this, failure = std::current_exception()] {
                    try {
                        std::rethrow_exception(failure);
                    } catch (const std::exception& failed) {
                        saveState_.saveFailed(failed);
                    }
                });
            }
            return false;
        }
    }
    stopWaiting();
    onMainLater([this] { saveState_.saveWorked(); });
    return true;
}

void ClipboardHistoryRepository::noteDamage(const std::exception& error) {
    if (const auto store = currentStore()) damage_.note(error, store->file());
}

std::optional<ClipboardHistoryIndex> ClipboardHistoryRepository::findIndex(Context& context,
                                                                           const std::string& id) {
    try {
        auto records = context.fetchIndexes({.idEquals = id});
        if (!records.empty()) return std::move(records.front());
    } catch (const std::exception& error) {
        noteDamage(error);
        Logger::error(std::string("Failed to find clipboard index: ") + error.what(), kLogCategory);
    }
    return std::nullopt;
}

std::optional<ClipboardHistoryContent> ClipboardHistoryRepository::findContent(Context& context,
                                                                               const std::string& id) {
    try {
        auto records = context.fetchContents({.idEquals = id});
        if (!records.empty()) return std::move(records.front());
    } catch (const std::exception& error) {
        noteDamage(error);
        Logger::error(std::string("Failed to find clipboard content: ") + error.what(), kLogCategory);
    }
    return std::nullopt;
}

bool ClipboardHistoryRepository::isWithinSizeLimit(std::size_t byteCount) const {
    const std::int64_t megabytes = clipboardMonitorMaxItemSizeInMB(userDefaults_);
    if (byteCount <= static_cast<std::size_t>(megabytes) * 1'048'576u) return true;
    Logger::warning("Ignored clipboard item larger than limit", kLogCategory);
    return false;
}

void ClipboardHistoryRepository::postChange() {
    onMainLater([this] { notificationCenter_.post(clipboardHistoryDidChange); });
}

void ClipboardHistoryRepository::saveTextItem(NewTextItem item) {
    if (isBlank(item.content)) {
        Logger::warning("Ignored empty clipboard text", kLogCategory);
        return;
    }
    if (!isWithinSizeLimit(item.content.size())) return;
    // Created when copied, not when the writer comes to it.
    write([this, item = std::move(item), createdAt = clock_.now()](Context& context) mutable {
        std::string fingerprint = item.duplicateFingerprint.empty() ? clipboardTextFingerprint(item.content)
                                                                    : std::move(item.duplicateFingerprint);
        if (item.replacesEarlierCopies) {
            const auto usage = removeEarlierTexts(context, item.content, fingerprint);
            item.lastAccessedAt = usage.lastAccessedAt;
            item.accessCount = usage.accessCount;
        }
        ClipboardHistoryIndex index =
            newIndexRecord(item, createdAt, ClipboardContentType::text, std::move(item.classification));
        // The search index reads the text, not the search text; only as much as it keeps is handed over.
        ClipboardSearchSourceDocument document = ClipboardHistorySearchSource::document(
            index, ClipboardHistorySearchSource::indexedPart(item.content));
        saveNewEntry(
            context, std::move(index),
            {std::move(item.id), std::move(item.content), std::nullopt, std::nullopt,
             std::move(item.richTextRTFData), std::move(item.richTextHTMLData), std::move(fingerprint)},
            std::move(document), item.searchTextContinuesContentAt);
    });
}

void ClipboardHistoryRepository::saveImageItem(NewImageItem item) {
    if (item.imageData.empty()) {
        Logger::warning("Ignored clipboard image without data", kLogCategory);
        return;
    }
    if (!isWithinSizeLimit(item.imageData.size())) return;
    write([this, item = std::move(item), createdAt = clock_.now()](Context& context) mutable {
        std::string fingerprint = item.duplicateFingerprint.empty()
                                      ? clipboardImageFingerprint(item.imageData)
                                      : std::move(item.duplicateFingerprint);
        if (item.replacesEarlierCopies) {
            const auto usage = removeEarlierImages(context, item.imageData, fingerprint);
            item.lastAccessedAt = usage.lastAccessedAt;
            item.accessCount = usage.accessCount;
        }
        ClipboardHistoryIndex index =
            newIndexRecord(item, createdAt, ClipboardContentType::image, std::nullopt);
        // The title stands in for the content; the recognised text is what search finds.
        ClipboardSearchSourceDocument document =
            ClipboardHistorySearchSource::document(index, item.ocrText.value_or(""));
        saveNewEntry(context, std::move(index),
                     {std::move(item.id), std::move(item.preview), std::move(item.imageData),
                      std::move(item.ocrText), std::nullopt, std::nullopt, std::move(fingerprint)},
                     std::move(document));
    });
}

void ClipboardHistoryRepository::saveNewEntry(Context& context, ClipboardHistoryIndex index,
                                              ClipboardHistoryContent content,
                                              ClipboardSearchSourceDocument document,
                                              std::optional<std::size_t> searchTextContinuesContentAt) {
    PendingChangesGuard guard(context);
    context.insertEntry(std::move(index), std::move(content), searchTextContinuesContentAt);
    if (!saveContext(context)) return;
    indexSync_.scheduleUpsert(std::move(document));
    postChange();
}

void ClipboardHistoryRepository::updateOCRText(const std::string& id, const std::string& searchText,
                                               const std::optional<std::string>& ocrText) {
    write([this, id, searchText, ocrText](Context& context) {
        auto index = findIndex(context, id);
        if (!index || index->contentType != ClipboardContentType::image) return;
        auto content = findContent(context, id);
        if (!content) return;
        PendingChangesGuard guard(context);
        index->searchText = searchText;
        content->ocrText = ocrText;
        context.insert(*index);
        context.insert(std::move(*content));
        if (!saveContext(context)) return;
        indexSync_.scheduleUpsert(ClipboardHistorySearchSource::document(*index, ocrText.value_or("")));
    });
}

void ClipboardHistoryRepository::getHistorySnapshots(const std::string& searchQuery,
                                                     std::optional<std::size_t> limit,
                                                     SnapshotsCompletion completion) {
    reader_.getHistorySnapshots(searchQuery, limit, std::move(completion));
}

void ClipboardHistoryRepository::scanHistorySnapshots(const std::string& searchQuery,
                                                      std::optional<std::size_t> limit,
                                                      ClipboardHistorySnapshotsScan scan,
                                                      SnapshotsCompletion completion) {
    reader_.scanHistorySnapshots(searchQuery, limit, std::move(scan), std::move(completion));
}

void ClipboardHistoryRepository::getContentSnapshotById(const std::string& id, ContentCompletion completion) {
    reader_.getContentSnapshotById(id, std::move(completion));
}

void ClipboardHistoryRepository::getHistoryCounts(CountsCompletion completion) {
    reader_.getHistoryCounts(std::move(completion));
}

void ClipboardHistoryRepository::getSearchSourceDocuments(
    std::function<void(std::optional<std::vector<ClipboardSearchSourceDocument>>)> completion) {
    reader_.getSearchSourceDocuments(std::move(completion));
}

void ClipboardHistoryRepository::rebuildSearchIndexInSteps(SearchIndexConvert convert,
                                                           std::function<void(SearchIndexRebuild)> done) {
    indexSync_.scheduleRebuild(std::move(convert), std::move(done));
}

void ClipboardHistoryRepository::deleteItem(const std::string& id) {
    write([this, id](Context& context) {
        PendingChangesGuard guard(context);
        bool found = false;
        if (findIndex(context, id)) {
            context.deleteIndex(id);
            found = true;
        }
        if (findContent(context, id)) {
            context.deleteContent(id);
            found = true;
        }
        if (!found || !saveContext(context)) return;
        indexSync_.scheduleDelete({id});
        postChange();
    });
}

void ClipboardHistoryRepository::deleteExpiredItems(Date cutoff, ClipboardContentType contentType,
                                                    std::function<void(std::int64_t removed)> done) {
    const auto answer = [this, done](std::int64_t removed) {
        if (done) onMainLater([done, removed] { done(removed); });
    };
    if (!write([this, cutoff, contentType, answer](Context& context) {
            PendingChangesGuard guard(context);
            std::vector<std::string> ids;
            try {
                for (const auto& record : context.fetchIndexes({.createdBefore = cutoff})) {
                    if (record.contentType == contentType) ids.push_back(record.id);
                }
            } catch (const std::exception& error) {
                noteDamage(error);
                Logger::error(
                    std::string("Failed to delete expired clipboard history items: ") + error.what(),
                    kLogCategory);
                return answer(0);
            }
            if (ids.empty()) return answer(0);
            for (const auto& id : ids) {
                context.deleteIndex(id);
                // A missing content half is no error: the delete matches nothing.
                context.deleteContent(id);
            }
            if (!saveContext(context)) return answer(0);
            indexSync_.scheduleDelete(ids);
            postChange();
            answer(static_cast<std::int64_t>(ids.size()));
        })) {
        answer(0);
    }
}

void ClipboardHistoryRepository::clearHistory() {
    (void)tryClearHistory();
}

std::optional<std::string> ClipboardHistoryRepository::tryClearHistory() {
    QUORVANE_EXPECT_ON(mainQueue_);
    std::optional<std::string> failure;
    const auto store = currentStore();
    if (dataDirectoryManager_.isStorageMoveRunning()) {
        failure = "the storage directory is being moved";
    } else if (!store) {
        failure = "the history store is not open";
    } else {
        failure = clear_.run(store);
    }
    if (failure) Logger::error("Failed to clear clipboard history: " + *failure, kLogCategory);
    return failure;
}

void ClipboardHistoryRepository::removeEntry(Context& context, const ClipboardHistoryContent& content,
                                             ClipboardHistoryUsageMetadata& usage,
                                             std::vector<std::string>& removedIDs) {
    if (auto index = findIndex(context, content.id)) {
        usage = usage.merged(usageOf(*index));
        context.deleteIndex(content.id);
    }
    context.deleteContent(content.id);
    removedIDs.push_back(content.id);
}

ClipboardHistoryUsageMetadata ClipboardHistoryRepository::finishDuplicateRemoval(
    Context& context, const ClipboardHistoryUsageMetadata& usage,
    const std::vector<std::string>& removedIDs) {
    if (removedIDs.empty()) return usage;
    // Nothing was removed when the save failed, so there is no usage to carry over either.
    if (!saveContext(context)) return ClipboardHistoryUsageMetadata::empty;
    indexSync_.scheduleDelete(removedIDs);
    postChange();
    return usage;
}

ClipboardHistoryUsageMetadata ClipboardHistoryRepository::removeEarlierTexts(Context& context,
                                                                             const std::string& text,
                                                                             const std::string& fingerprint) {
    PendingChangesGuard guard(context);
    ClipboardHistoryUsageMetadata usage = ClipboardHistoryUsageMetadata::empty;
    std::vector<std::string> removedIDs;
    const auto removeTextCopies = [&](const std::vector<ClipboardHistoryContent>& candidates) {
        for (const auto& content : candidates) {
            if (std::find(removedIDs.begin(), removedIDs.end(), content.id) != removedIDs.end()) continue;
            // An image's stored content is its title: copying the text "Image 1920x1080" is no copy of it.
            if (content.imageData || content.content != text) continue;
            if (auto index = findIndex(context, content.id);
                index && index->contentType == ClipboardContentType::image) {
                continue;
            }
            removeEntry(context, content, usage, removedIDs);
        }
    };
    try {
        removeTextCopies(context.fetchContents({.duplicateFingerprintEquals = fingerprint}));
        // Copies stored before fingerprints existed. Every other text copy carries this fingerprint, so the
        // look stays within the few records without one instead of comparing every stored text.
        removeTextCopies(context.fetchContents({.contentEquals = text, .withoutDuplicateFingerprint = true}));
    } catch (const std::exception& error) {
        noteDamage(error);
        Logger::error(std::string("Failed to remove duplicate clipboard texts: ") + error.what(),
                      kLogCategory);
        return ClipboardHistoryUsageMetadata::empty;
    }
    return finishDuplicateRemoval(context, usage, removedIDs);
}

ClipboardHistoryUsageMetadata ClipboardHistoryRepository::removeEarlierImages(
    Context& context, const Bytes& imageData, const std::string& fingerprint) {
    PendingChangesGuard guard(context);
    std::vector<ClipboardHistoryContent> candidates;
    try {
        candidates = context.fetchContents({.duplicateFingerprintEquals = fingerprint});
    } catch (const std::exception& error) {
        noteDamage(error);
        Logger::error(std::string("Failed to remove duplicate clipboard images: ") + error.what(),
                      kLogCategory);
        return ClipboardHistoryUsageMetadata::empty;
    }
    ClipboardHistoryUsageMetadata usage = ClipboardHistoryUsageMetadata::empty;
    std::vector<std::string> removedIDs;
    for (const auto& content : candidates) {
        if (!content.imageData || *content.imageData != imageData) continue;
        removeEntry(context, content, usage, removedIDs);
    }
    return finishDuplicateRemoval(context, usage, removedIDs);
}

void ClipboardHistoryRepository::recordUsage(const std::string& id) {
    write([this, id, usedAt = clock_.now()](Context& context) {
        auto index = findIndex(context, id);
        if (!index) return;
        PendingChangesGuard guard(context);
        index->lastAccessedAt = usedAt;
        if (index->accessCount < 0) {
            index->accessCount = 1;
        } else if (index->accessCount < std::numeric_limits<std::int64_t>::max()) {
            index->accessCount += 1;
        }
        context.insert(*index);
        if (!saveContext(context)) return;
        indexSync_.scheduleTouch(index->id, index->sortAt(), index->lastAccessedAt, index->accessCount);
    });
}

std::shared_ptr<ClipboardHistoryStore> ClipboardHistoryRepository::takeStoreForClosing() {
    QUORVANE_EXPECT_ON(mainQueue_);
    std::shared_ptr<ClipboardHistoryStore> closing;
    {
        std::lock_guard lock(storeMutex_);
        closing = std::move(store_);
    }
    clear_.storeClosed();
    // A fill or reconciliation stops at its next step now, not once the search service is drained.
    indexSync_.stopLongWork();
    return closing;
}

bool ClipboardHistoryRepository::closeForEnd() {
    auto closing = takeStoreForClosing();
    if (closing) closing->close();
    const bool indexClosed = indexSync_.closeUnlessClearing();
    reader_.drain();
    closing.reset();
    return indexClosed;
}

std::function<void()> ClipboardHistoryRepository::beginClosing() {
    return [this, closing = takeStoreForClosing()]() mutable {
        // Stored first: the index jobs of the last writes are queued by them.
        if (closing) closing->close();
        indexSync_.close();
        reader_.drain();
        // The file closes here, or once the last read that holds it is over.
        closing.reset();
    };
}

}  // namespace quorvane
