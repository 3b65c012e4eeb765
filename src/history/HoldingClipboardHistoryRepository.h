#pragma once

// Stands in for the history repository while a storage move has closed it: captured entries are held in
// memory, in order, and handed to the repository in use once the move ends or fails (replayInto()), so a
// copy made during the move is in the history afterwards. Reads are empty and removals do nothing, like the
// empty repository's; held entries are neither indexed nor announced until they are replayed. Writes are
// safe from any thread (capture hands its copies over from its own queue); the rest is main thread only.

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "history/ClipboardHistoryRepositoryProtocol.h"
#include "platform/MainQueue.h"

namespace quorvane {

class HoldingClipboardHistoryRepository final : public ClipboardHistoryRepositoryProtocol {
public:
    explicit HoldingClipboardHistoryRepository(std::shared_ptr<MainQueue> mainQueue);

    void saveTextItem(NewTextItem item) override;
    void saveImageItem(NewImageItem item) override;
    void updateOCRText(const std::string& id, const std::string& searchText,
                       const std::optional<std::string>& ocrText) override;
    void getHistorySnapshots(const std::string&, std::optional<std::size_t>,
                             SnapshotsCompletion completion) override;
    void getContentSnapshotById(const std::string&, ContentCompletion completion) override;
    void getHistoryCounts(CountsCompletion completion) override;
    void deleteItem(const std::string&) override {}
    void deleteExpiredItems(Date, ClipboardContentType, std::function<void(std::int64_t)> done) override {
        if (done) done(0);
    }
    void clearHistory() override {}
    void recordUsage(const std::string&) override {}
    void getSearchSourceDocuments(
        std::function<void(std::optional<std::vector<ClipboardSearchSourceDocument>>)> completion) override;
    void rebuildSearchIndexInSteps(SearchIndexConvert convert,
                                   std::function<void(SearchIndexRebuild)> done) override;

    std::size_t heldCount() const;
    // Saves the held entries into `repository` in the order they were captured, each replacing its earlier
    // duplicates there as a fresh capture would, and lets go of them.
    void replayInto(ClipboardHistoryRepositoryProtocol& repository);

private:
    std::shared_ptr<MainQueue> mainQueue_;
    mutable std::mutex mutex_;
    // In the order they were captured.
    std::vector<std::variant<NewTextItem, NewImageItem>> held_;
};

}  // namespace quorvane
