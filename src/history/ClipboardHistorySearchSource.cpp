/*
 * Turns the history store's index records and contents into the search index's source documents.
 * allDocuments reads every index and every content in two fetches and joins them by id.
 * documentPage and documentBatches instead let the store context deliver records in batches
 * bounded by a count and by kMostBatchBytes, and convert each batch through one reused document
 * vector before handing it to the visitor. historySource wraps these reads in four closures that
 * each open their own read context from a weakly held store and narrow reads by the clear horizon
 * when one is given.
 */
#include "history/ClipboardHistorySearchSource.h"

#include <algorithm>
#include <cstdint>
#include <unordered_map>
#include <utility>

#include "base/Utf8.h"
#include "history/store/HistoryStoreError.h"
#include "searchindex/ClipboardSearchIndexConfiguration.h"

namespace quorvane {
namespace {

// An image's searchable text is its recognised text; a text's is its full content.
std::string searchableTextOf(const ClipboardHistoryIndex& index, const ClipboardHistoryContent* content) {
    // An index with no stored content gets empty searchable text, so it is still indexed by its
    // other fields.
    if (!content) return {};
    if (index.contentType == ClipboardContentType::image) return content->ocrText.value_or("");
    return content->content;
}

// A batch of documents also ends at this many bytes of text, so a few huge entries cannot make one large.
constexpr std::size_t kMostBatchBytes = 32 * 1024 * 1024;

// The documents of a batch of records; each record's text goes as soon as its document has it.
std::vector<ClipboardSearchSourceDocument>& documentsOf(
    std::vector<HistoryIndexWithContent>& batch, std::vector<ClipboardSearchSourceDocument>& documents) {
    // One vector serves every batch of a call: clearing keeps its capacity, and whatever the
    // visitor leaves in it through its non-const reference is dropped here.
    documents.clear();
    documents.reserve(batch.size());
    for (auto& record : batch) {
        documents.push_back(ClipboardHistorySearchSource::document(
            record.index, searchableTextOf(record.index, record.content ? &*record.content : nullptr)));
        // Freeing each content right after its text is copied keeps a batch from holding both the
        // stored content and the document's copy of it for every record at once.
        record.content.reset();
    }
    return documents;
}

}  // namespace

ClipboardSearchSourceDocument ClipboardHistorySearchSource::document(const ClipboardHistoryIndex& index,
                                                                     std::string_view searchableText) {
    // A negative access count becomes zero here, for example -3 gives 0.
    return {index.id,          index.preview,          std::string(searchableText),
            index.createdAt,   index.lastAccessedAt,   std::max<std::int64_t>(index.accessCount, 0),
            index.contentType, index.bundleIdentifier, index.classification};
}

std::string_view ClipboardHistorySearchSource::indexedPart(std::string_view text) {
    constexpr auto kept =
        static_cast<std::size_t>(ClipboardSearchIndexConfiguration::defaultTextCharacterLimit);
    // Taking one character past the limit lets a consumer tell a text of exactly the limit from a
    // longer one: only a longer text yields limit + 1 characters.
    return characterPrefix(text, kept + 1);
}

std::vector<ClipboardSearchSourceDocument> ClipboardHistorySearchSource::allDocuments(
    ClipboardHistoryStoreContext& context) {
    const std::vector<ClipboardHistoryIndex> indexes = context.fetchIndexes({.newestFirst = true});
    if (indexes.empty()) return {};
    std::unordered_map<std::string, ClipboardHistoryContent> contentsByID;
    // Image bytes are not loaded, since only an image's recognised text is searched.
    for (auto& content : context.fetchContents({.loadImageData = false})) {
        // The id is copied before the content is moved, so the key never reads from an already
        // moved content, whatever order the emplace arguments are built in.
        std::string id = content.id;
        // For a duplicate id emplace keeps the first content.
        contentsByID.emplace(std::move(id), std::move(content));
    }
    std::vector<ClipboardSearchSourceDocument> documents;
    documents.reserve(indexes.size());
    for (const auto& index : indexes) {
        const auto found = contentsByID.find(index.id);
        documents.push_back(
            document(index, searchableTextOf(index, found == contentsByID.end() ? nullptr : &found->second)));
    }
    return documents;
}

// `most` bounds both each batch and the whole page; the store returns where its last read record
// sits, which is the next page's `after`.
std::optional<HistoryRecordPosition> ClipboardHistorySearchSource::documentPage(
    ClipboardHistoryStoreContext& context, const std::optional<HistoryRecordPosition>& after,
    std::size_t most, const Batch& visit, std::optional<Date> createdAfter) {
    std::vector<ClipboardSearchSourceDocument> documents;
    return context.fetchIndexesWithContentInBatches(
        most, kMostBatchBytes,
        [&](std::vector<HistoryIndexWithContent>& batch) { visit(documentsOf(batch, documents)); },
        createdAfter, after, most);
}

void ClipboardHistorySearchSource::documentBatches(ClipboardHistoryStoreContext& context,
                                                   const std::vector<std::string>& ids, std::size_t most,
                                                   const Batch& visit) {
    std::vector<ClipboardSearchSourceDocument> documents;
    context.fetchIndexesWithContentInBatches(
        ids, most, kMostBatchBytes,
        [&](std::vector<HistoryIndexWithContent>& batch) { visit(documentsOf(batch, documents)); });
}

ClipboardHistorySearchIndexSync::HistorySource ClipboardHistorySearchSource::historySource(
    std::weak_ptr<ClipboardHistoryStore> weakStore, const ClipboardHistoryClearHorizon* horizon) {
    using HistorySourceBatch = ClipboardHistorySearchIndexSync::HistorySource::Batch;
    using Position = ClipboardHistorySearchIndexSync::HistorySource::Position;
    const auto openContext = [weakStore]() -> std::unique_ptr<ClipboardHistoryStoreContext> {
        auto store = weakStore.lock();
        // Throwing rather than answering empty keeps a job that runs after the store closes from
        // seeing an empty history.
        if (!store) throw HistoryStoreError(HistoryStoreError::Kind::open, "the history store is closed");
        return store->makeReadContext();
    };
    return {
        [openContext](const std::optional<std::string>& after, std::size_t most) {
            return openContext()->fetchRecordIDsAfter(after, most);
        },
        // What a clear being erased has cleared is no entry for the index: it is neither added nor kept.
        [openContext, horizon](const std::vector<std::string>& ids) {
            // `horizon` is captured as a raw pointer, so it has to outlive the returned source;
            // without one, no cutoff applies.
            return openContext()->fetchIndexIDsAmong(ids, horizon ? horizon->clearedUpTo() : std::nullopt);
        },
        [openContext](const std::vector<std::string>& ids, std::size_t most,
                      const HistorySourceBatch& visit) { documentBatches(*openContext(), ids, most, visit); },
        [openContext, horizon](const std::optional<Position>& after, std::size_t most,
                               const HistorySourceBatch& visit) -> std::optional<Position> {
            // The sync's position and the store's position carry the same createdAt and row,
            // copied field by field in each direction.
            const auto last = documentPage(
                *openContext(),
                after ? std::optional(HistoryRecordPosition{after->createdAt, after->row}) : std::nullopt,
                most, visit, horizon ? horizon->clearedUpTo() : std::nullopt);
            if (!last) return std::nullopt;
            return Position{last->createdAt, last->row};
        }};
}

}  // namespace quorvane
