#include "history/ClipboardHistoryRepository.h"

#include <algorithm>
#include <exception>
#include <limits>

#include "base/Logger.h"
#include "base/RunAndWait.h"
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
      indexSync_(std::move(searchIndexStore), userDefaults),
      clear_(indexSync_, reader_.queue(), mainQueue, notificationCenter, clock) {
    QUORVANE_EXPECT_ON(mainQueue_);
    dataDirectoryManager.ensureStorageDirectoryExists();
    store_ = std::make_shared<ClipboardHistoryStore>(dataDirectoryManager.databaseFileURL());
    // The fill of an empty index and the reconciliation run on the index queue: start-up waits for neither.
    // The reconciliation mends what the index lacks otherwise (a write lost to a crash, a history replaced
    // under the index).
    // Asked on the index queue, through a connection of its own: that queue never waits for this thread.
    // Entries the index missed (written while it could not be) show in the lists once it has them.
    indexSync_.setDocumentsMendedHandler(
        [&center = notificationCenter_] { center.post(clipboardHistoryDidChange); });
    indexSync_.attachHistory(ClipboardHistorySearchSource::historySource(store_),
                             [weakStore = std::weak_ptr<ClipboardHistoryStore>(store_)] {
                                 const auto store = weakStore.lock();
                                 return store && store->makeReadContext()->hasIndexes();
                             });
    indexSync_.scheduleReconciliation();
    reader_.checkForDamage();
}

ClipboardHistoryRepository::~ClipboardHistoryRepository() {
    // Reads still queued answer empty; index jobs still queued run against the store they hold.
    closeStore();
}

std::weak_ptr<ClipboardHistoryStore> ClipboardHistoryRepository::storeForReading() const {
    std::lock_guard lock(storeMutex_);
    return store_;
}

void ClipboardHistoryRepository::closeStore() {
    std::shared_ptr<ClipboardHistoryStore> closing;
    {
        std::lock_guard lock(storeMutex_);
        closing = std::move(store_);
    }
    clear_.storeClosed();
}

template <class F>
auto ClipboardHistoryRepository::onMain(F&& body) -> decltype(body()) {
    if (mainQueue_.isCurrent()) return body();
    return runReturning([this](const std::function<void()>& job) { mainQueue_.runSync(job); }, body);
}

bool ClipboardHistoryRepository::saveContext() {
    if (isDamaged()) {
        // Writing into a damaged file can only make it worse, and failing copy after copy says nothing new.
        store_->mainContext().discardChanges();
        return false;
    }
    try {
        store_->mainContext().save();
    } catch (const std::exception& error) {
        noteDamage(error);
        // A damaged file says so itself; any other failure is said where the user looks until a save works.
        if (!isDamaged()) saveState_.saveFailed(error);
        return false;
    }
    saveState_.saveWorked();
    return true;
}

void ClipboardHistoryRepository::noteDamage(const std::exception& error) {
    if (store_) damage_.note(error, store_->file());
}

std::optional<ClipboardHistoryIndex> ClipboardHistoryRepository::findIndex(const std::string& id) {
    try {
        auto records = store_->mainContext().fetchIndexes({.idEquals = id});
        if (!records.empty()) return std::move(records.front());
    } catch (const std::exception& error) {
        noteDamage(error);
        Logger::error(std::string("Failed to find clipboard index: ") + error.what(), kLogCategory);
    }
    return std::nullopt;
}

std::optional<ClipboardHistoryContent> ClipboardHistoryRepository::findContent(const std::string& id) {
    try {
        auto records = store_->mainContext().fetchContents({.idEquals = id});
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
    notificationCenter_.post(clipboardHistoryDidChange);
}

void ClipboardHistoryRepository::saveTextItem(NewTextItem item) {
    onMain([&] {
        if (!store_) return;
        if (isBlank(item.content)) {
            Logger::warning("Ignored empty clipboard text", kLogCategory);
            return;
        }
        if (!isWithinSizeLimit(item.content.size())) return;
        ClipboardHistoryIndex index =
            newIndexRecord(item, clock_.now(), ClipboardContentType::text, std::move(item.classification));
        // The search index reads the text, not the search text; only as much as it keeps is handed over.
        ClipboardSearchSourceDocument document = ClipboardHistorySearchSource::document(
            index, ClipboardHistorySearchSource::indexedPart(item.content));
        std::string fingerprint = item.duplicateFingerprint.empty() ? clipboardTextFingerprint(item.content)
                                                                    : std::move(item.duplicateFingerprint);
        saveNewEntry(
            std::move(index),
            {std::move(item.id), std::move(item.content), std::nullopt, std::nullopt,
             std::move(item.richTextRTFData), std::move(item.richTextHTMLData), std::move(fingerprint)},
            std::move(document), item.searchTextContinuesContentAt);
    });
}

void ClipboardHistoryRepository::saveImageItem(NewImageItem item) {
    onMain([&] {
        if (!store_) return;
        if (item.imageData.empty()) {
            Logger::warning("Ignored clipboard image without data", kLogCategory);
            return;
        }
        if (!isWithinSizeLimit(item.imageData.size())) return;
        ClipboardHistoryIndex index =
            newIndexRecord(item, clock_.now(), ClipboardContentType::image, std::nullopt);
        // The title stands in for the content; the recognised text is what search finds.
        ClipboardSearchSourceDocument document =
            ClipboardHistorySearchSource::document(index, item.ocrText.value_or(""));
        std::string fingerprint = item.duplicateFingerprint.empty()
                                      ? clipboardImageFingerprint(item.imageData)
                                      : std::move(item.duplicateFingerprint);
        saveNewEntry(std::move(index),
                     {std::move(item.id), std::move(item.preview), std::move(item.imageData),
                      std::move(item.ocrText), std::nullopt, std::nullopt, std::move(fingerprint)},
                     std::move(document));
    });
}

void ClipboardHistoryRepository::saveNewEntry(ClipboardHistoryIndex index, ClipboardHistoryContent content,
                                              ClipboardSearchSourceDocument document,
                                              std::optional<std::size_t> searchTextContinuesContentAt) {
    auto& context = store_->mainContext();
    PendingChangesGuard guard(context);
    context.insertEntry(std::move(index), std::move(content), searchTextContinuesContentAt);
    if (!saveContext()) return;
    indexSync_.scheduleUpsert(std::move(document));
    postChange();
}

void ClipboardHistoryRepository::updateOCRText(const std::string& id, const std::string& searchText,
                                               const std::optional<std::string>& ocrText) {
    onMain([&] {
        if (!store_) return;
        auto index = findIndex(id);
        if (!index || index->contentType != ClipboardContentType::image) return;
        auto content = findContent(id);
        if (!content) return;
        auto& context = store_->mainContext();
        PendingChangesGuard guard(context);
        index->searchText = searchText;
        content->ocrText = ocrText;
        context.insert(*index);
        context.insert(std::move(*content));
        if (!saveContext()) return;
        indexSync_.scheduleUpsert(ClipboardHistorySearchSource::document(*index, ocrText.value_or("")));
    });
}

void ClipboardHistoryRepository::getHistorySnapshots(const std::string& searchQuery,
                                                     std::optional<std::size_t> limit,
                                                     SnapshotsCompletion completion) {
    reader_.getHistorySnapshots(searchQuery, limit, std::move(completion));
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

void ClipboardHistoryRepository::rebuildSearchIndexInOrder(
    std::function<void(std::optional<std::vector<ClipboardSearchSourceDocument>>)> rebuild) {
    reader_.readSearchSourceDocumentsOnIndexQueue(indexSync_, std::move(rebuild));
}

void ClipboardHistoryRepository::deleteItem(const std::string& id) {
    onMain([&] {
        if (!store_) return;
        auto& context = store_->mainContext();
        PendingChangesGuard guard(context);
        bool found = false;
        if (findIndex(id)) {
            context.deleteIndex(id);
            found = true;
        }
        if (findContent(id)) {
            context.deleteContent(id);
            found = true;
        }
        if (!found || !saveContext()) return;
        indexSync_.scheduleDelete({id});
        postChange();
    });
}

std::int64_t ClipboardHistoryRepository::deleteExpiredItems(Date cutoff, ClipboardContentType contentType) {
    return onMain([&]() -> std::int64_t {
        if (!store_) return 0;
        auto& context = store_->mainContext();
        PendingChangesGuard guard(context);
        std::vector<std::string> ids;
        try {
            for (const auto& record : context.fetchIndexes({.createdBefore = cutoff})) {
                if (record.contentType == contentType) ids.push_back(record.id);
            }
        } catch (const std::exception& error) {
            noteDamage(error);
            Logger::error(std::string("Failed to delete expired clipboard history items: ") + error.what(),
                          kLogCategory);
            return 0;
        }
        if (ids.empty()) return 0;
        for (const auto& id : ids) {
            context.deleteIndex(id);
            // A missing content half is no error: the delete matches nothing.
            context.deleteContent(id);
        }
        if (!saveContext()) return 0;
        indexSync_.scheduleDelete(ids);
        postChange();
        return static_cast<std::int64_t>(ids.size());
    });
}

void ClipboardHistoryRepository::clearHistory() {
    (void)tryClearHistory();
}

std::optional<std::string> ClipboardHistoryRepository::tryClearHistory() {
    std::optional<std::string> failure;
    onMain([&] {
        if (dataDirectoryManager_.isStorageMoveRunning()) {
            failure = "the storage directory is being moved";
        } else if (!store_) {
            failure = "the history store is not open";
        } else {
            failure = clear_.run(store_);
        }
        if (failure) Logger::error("Failed to clear clipboard history: " + *failure, kLogCategory);
    });
    return failure;
}

void ClipboardHistoryRepository::removeEntry(const ClipboardHistoryContent& content,
                                             ClipboardHistoryUsageMetadata& usage,
                                             std::vector<std::string>& removedIDs) {
    auto& context = store_->mainContext();
    if (auto index = findIndex(content.id)) {
        usage = usage.merged(usageOf(*index));
        context.deleteIndex(content.id);
    }
    context.deleteContent(content.id);
    removedIDs.push_back(content.id);
}

ClipboardHistoryUsageMetadata ClipboardHistoryRepository::finishDuplicateRemoval(
    const ClipboardHistoryUsageMetadata& usage, const std::vector<std::string>& removedIDs) {
    if (removedIDs.empty()) return usage;
    // Nothing was removed when the save failed, so there is no usage to carry over either.
    if (!saveContext()) return ClipboardHistoryUsageMetadata::empty;
    indexSync_.scheduleDelete(removedIDs);
    postChange();
    return usage;
}

ClipboardHistoryUsageMetadata ClipboardHistoryRepository::removeDuplicateTexts(
    const std::string& text, const std::optional<Bytes>&, const std::optional<Bytes>&,
    const std::optional<std::string>& idToKeep) {
    return removeDuplicateTextsByFingerprint(text, clipboardTextFingerprint(text), idToKeep);
}

ClipboardHistoryUsageMetadata ClipboardHistoryRepository::removeDuplicateTextsByFingerprint(
    const std::string& text, const std::string& fingerprint, const std::optional<std::string>& idToKeep) {
    return onMain([&]() -> ClipboardHistoryUsageMetadata {
        if (!store_) return ClipboardHistoryUsageMetadata::empty;
        auto& context = store_->mainContext();
        PendingChangesGuard guard(context);
        ClipboardHistoryUsageMetadata usage = ClipboardHistoryUsageMetadata::empty;
        std::vector<std::string> removedIDs;
        const auto removeTextCopies = [&](const std::vector<ClipboardHistoryContent>& candidates) {
            for (const auto& content : candidates) {
                if (idToKeep && *idToKeep == content.id) continue;
                if (std::find(removedIDs.begin(), removedIDs.end(), content.id) != removedIDs.end()) continue;
                // An image's stored content is its title: copying the text "Image 1920x1080" is no copy of
                // it.
                if (content.imageData || content.content != text) continue;
                if (auto index = findIndex(content.id);
                    index && index->contentType == ClipboardContentType::image) {
                    continue;
                }
                removeEntry(content, usage, removedIDs);
            }
        };
        try {
            removeTextCopies(context.fetchContents({.duplicateFingerprintEquals = fingerprint}));
            // Copies stored before fingerprints existed. Every other text copy carries this fingerprint, so
            // the look stays within the few records without one instead of comparing every stored text.
            removeTextCopies(
                context.fetchContents({.contentEquals = text, .withoutDuplicateFingerprint = true}));
        } catch (const std::exception& error) {
            noteDamage(error);
            Logger::error(std::string("Failed to remove duplicate clipboard texts: ") + error.what(),
                          kLogCategory);
            return ClipboardHistoryUsageMetadata::empty;
        }
        return finishDuplicateRemoval(usage, removedIDs);
    });
}

ClipboardHistoryUsageMetadata ClipboardHistoryRepository::removeDuplicateImages(
    const Bytes& imageData, const std::optional<std::string>& idToKeep) {
    return removeDuplicateImagesByFingerprint(imageData, clipboardImageFingerprint(imageData), idToKeep);
}

ClipboardHistoryUsageMetadata ClipboardHistoryRepository::removeDuplicateImagesByFingerprint(
    const Bytes& imageData, const std::string& fingerprint, const std::optional<std::string>& idToKeep) {
    return onMain([&]() -> ClipboardHistoryUsageMetadata {
        if (!store_) return ClipboardHistoryUsageMetadata::empty;
        auto& context = store_->mainContext();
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
            if (idToKeep && *idToKeep == content.id) continue;
            if (!content.imageData || *content.imageData != imageData) continue;
            removeEntry(content, usage, removedIDs);
        }
        return finishDuplicateRemoval(usage, removedIDs);
    });
}

void ClipboardHistoryRepository::recordUsage(const std::string& id) {
    onMain([&] {
        if (!store_) return;
        auto index = findIndex(id);
        if (!index) return;
        auto& context = store_->mainContext();
        PendingChangesGuard guard(context);
        index->lastAccessedAt = clock_.now();
        if (index->accessCount < 0) {
            index->accessCount = 1;
        } else if (index->accessCount < std::numeric_limits<std::int64_t>::max()) {
            index->accessCount += 1;
        }
        context.insert(*index);
        if (!saveContext()) return;
        indexSync_.scheduleTouch(index->id, index->sortAt(), index->lastAccessedAt, index->accessCount);
    });
}

void ClipboardHistoryRepository::quiesce() {
    onMain([&] {
        indexSync_.close();
        reader_.drain();
        closeStore();
    });
}

}  // namespace quorvane
