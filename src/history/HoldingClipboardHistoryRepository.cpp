/*
 * Keeps new history items while the real history is unavailable, then hands them on. Saves append
 * to held_ under mutex_, and updateOCRText patches held images in place. Reads answer empty on a
 * later turn of the main queue. replayInto drains everything held and saves each item into the
 * target repository in the order it arrived.
 */
#include "history/HoldingClipboardHistoryRepository.h"

#include <utility>

namespace quorvane {

HoldingClipboardHistoryRepository::HoldingClipboardHistoryRepository(std::shared_ptr<MainQueue> mainQueue)
    : mainQueue_(std::move(mainQueue)) {}

void HoldingClipboardHistoryRepository::saveTextItem(NewTextItem item) {
    std::lock_guard lock(mutex_);
    held_.emplace_back(std::move(item));
}

void HoldingClipboardHistoryRepository::saveImageItem(NewImageItem item) {
    std::lock_guard lock(mutex_);
    held_.emplace_back(std::move(item));
}

void HoldingClipboardHistoryRepository::updateOCRText(const std::string& id, const std::string& searchText,
                                                      const std::optional<std::string>& ocrText) {
    std::lock_guard lock(mutex_);
    // Every held image with this id is updated, not only the first.
    for (auto& entry : held_) {
        auto* image = std::get_if<NewImageItem>(&entry);
        // An OCR update for an id that is not held, or that names a text item, is dropped.
        if (!image || image->id != id) continue;
        image->searchText = searchText;
        image->ocrText = ocrText;
    }
}

void HoldingClipboardHistoryRepository::getHistorySnapshots(const std::string&, std::optional<std::size_t>,
                                                            SnapshotsCompletion completion) {
    // Nothing held is ever shown in reads; held items surface only after replayInto.
    mainQueue_->post([completion = std::move(completion)] { completion({}); });
}

void HoldingClipboardHistoryRepository::getContentSnapshotById(const std::string&,
                                                               ContentCompletion completion) {
    mainQueue_->post([completion = std::move(completion)] { completion(std::nullopt); });
}

void HoldingClipboardHistoryRepository::getHistoryCounts(CountsCompletion completion) {
    mainQueue_->post([completion = std::move(completion)] { completion({}); });
}

void HoldingClipboardHistoryRepository::getSearchSourceDocuments(
    std::function<void(std::optional<std::vector<ClipboardSearchSourceDocument>>)> completion) {
    mainQueue_->post(
        [completion = std::move(completion)] { completion(std::vector<ClipboardSearchSourceDocument>{}); });
}

void HoldingClipboardHistoryRepository::rebuildSearchIndexInSteps(
    SearchIndexConvert, std::function<void(SearchIndexRebuild)> done) {
    // Nothing to rebuild from while the history is closed; an unread history never wipes an index.
    done(SearchIndexRebuild::ofUnreadHistory());
}

std::size_t HoldingClipboardHistoryRepository::heldCount() const {
    std::lock_guard lock(mutex_);
    return held_.size();
}

void HoldingClipboardHistoryRepository::replayInto(ClipboardHistoryRepositoryProtocol& repository) {
    std::vector<std::variant<NewTextItem, NewImageItem>> entries;
    {
        std::lock_guard lock(mutex_);
        // Saving happens outside the lock, so the target's saves never run under mutex_, and saves
        // that arrive meanwhile are held for a later replay instead of being lost.
        entries = std::exchange(held_, {});
    }
    // The usage comes from the history the entry finally lands in, not from this empty stand-in.
    for (auto& entry : entries) {
        if (auto* image = std::get_if<NewImageItem>(&entry)) {
            // Each replayed item is marked to replace earlier copies in the target.
            image->replacesEarlierCopies = true;
            repository.saveImageItem(std::move(*image));
        } else {
            auto& text = std::get<NewTextItem>(entry);
            text.replacesEarlierCopies = true;
            repository.saveTextItem(std::move(text));
        }
    }
}

}  // namespace quorvane
