#pragma once

// The history read as the search index takes it: one source document per entry, whose searchable text is a
// text's content or an image's recognised text, for one entry, for all of them, or in batches (all, or those
// of a list of ids).
// Used by ClipboardHistoryRepository for its index rows and by the index sync's jobs. Pure reads of the
// context handed in, on whichever queue the caller runs.

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "history/ClipboardHistoryClearHorizon.h"
#include "history/ClipboardHistorySearchIndexSync.h"
#include "history/store/ClipboardHistoryStore.h"
#include "history/store/ClipboardHistoryStoreContext.h"
#include "searchindex/ClipboardSearchSourceDocument.h"

namespace quorvane {

class ClipboardHistorySearchSource {
public:
    ClipboardHistorySearchSource() = delete;

    // The entry's document with `searchableText`; a negative use count counts as none.
    static ClipboardSearchSourceDocument document(const ClipboardHistoryIndex& index,
                                                  std::string_view searchableText);
    // As much of a text as the index keeps of it, and one character more: the document still tells that the
    // text was cut, without a big text being copied for it.
    static std::string_view indexedPart(std::string_view text);
    // Every entry's document, newest first.
    static std::vector<ClipboardSearchSourceDocument> allDocuments(ClipboardHistoryStoreContext& context);
    using Batch = std::function<void(std::vector<ClipboardSearchSourceDocument>&)>;
    // One page of the entries' documents, newest first as allDocuments() gives them: at most `most` records
    // read after `after`, handed to `visit` in batches (fewer when their texts are large); only those
    // created after `createdAfter` when given. The place of the last record read, or nothing when none was.
    static std::optional<HistoryRecordPosition> documentPage(
        ClipboardHistoryStoreContext& context, const std::optional<HistoryRecordPosition>& after,
        std::size_t most, const Batch& visit, std::optional<Date> createdAfter = std::nullopt);
    // The documents of the entries of `ids` (ascending, each once) that are stored, in id order, at most
    // `most` a batch.
    static void documentBatches(ClipboardHistoryStoreContext& context, const std::vector<std::string>& ids,
                                std::size_t most, const Batch& visit);
    // The index sync's view of the history: each job reads through a connection of its own, and once the
    // store is closed a job throws rather than reading it as empty, so a late job never takes it for a reset
    // history. Entries a clear being erased has cleared (`horizon`, when given) are left out.
    static ClipboardHistorySearchIndexSync::HistorySource historySource(
        std::weak_ptr<ClipboardHistoryStore> store, const ClipboardHistoryClearHorizon* horizon = nullptr);
};

}  // namespace quorvane
