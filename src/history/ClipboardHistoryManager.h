/*
 * Holds shared references to the repository and the capture suspension and keeps no state of its
 * own. Each query, deletion, clear, usage and status call goes to the repository with its
 * arguments and completions passed on, and suspended work goes to the suspension.
 */
#pragma once

// The history facade of the panels: forwards the five history operations to the repository unchanged and runs
// suspended work through capture suspension (the pasteboard monitor), so our own pasteboard writes are not
// captured. Main thread only, like the repository's writes and the monitor.

#include <memory>

#include "history/CaptureSuspension.h"
#include "history/ClipboardHistoryManagerProtocol.h"
#include "history/ClipboardHistoryRepositoryProtocol.h"

namespace quorvane {

class ClipboardHistoryManager final : public ClipboardHistoryManagerProtocol {
public:
    // Both must be non-null, since every forwarded call dereferences them.
    ClipboardHistoryManager(std::shared_ptr<ClipboardHistoryRepositoryProtocol> repository,
                            std::shared_ptr<CaptureSuspension> captureSuspension)
        : repository_(std::move(repository)), captureSuspension_(std::move(captureSuspension)) {}
    ClipboardHistoryManager(const ClipboardHistoryManager&) = delete;
    ClipboardHistoryManager& operator=(const ClipboardHistoryManager&) = delete;

    void getHistorySnapshots(const std::string& searchQuery, std::optional<std::size_t> limit,
                             SnapshotsCompletion completion) override {
        // The completion is moved on, so when and on which thread it is called is up to the
        // repository.
        repository_->getHistorySnapshots(searchQuery, limit, std::move(completion));
    }
    void scanHistorySnapshots(const std::string& searchQuery, std::optional<std::size_t> limit,
                              ClipboardHistorySnapshotsScan scan, SnapshotsCompletion completion) override {
        repository_->scanHistorySnapshots(searchQuery, limit, std::move(scan), std::move(completion));
    }
    void getContentSnapshotById(const std::string& id, ContentCompletion completion) override {
        repository_->getContentSnapshotById(id, std::move(completion));
    }
    void getHistoryCounts(CountsCompletion completion) override {
        repository_->getHistoryCounts(std::move(completion));
    }
    void deleteItem(const std::string& id) override { repository_->deleteItem(id); }
    void clearHistory() override { repository_->clearHistory(); }
    // Passes back the repository's reason a clear could not begin, or nothing when it began;
    // clearHistory returns no such reason.
    std::optional<std::string> tryClearHistory() override { return repository_->tryClearHistory(); }
    // Read from the repository on each call, so a panel can show whether erasing, or waiting for
    // another program's reader, still goes on after the clear.
    ClipboardHistoryClearFinishing clearFinishing() const override { return repository_->clearFinishing(); }
    void recordUsage(const std::string& id) override { repository_->recordUsage(id); }
    void runWithCaptureSuspended(const std::function<void()>& body) override {
        captureSuspension_->runWithCaptureSuspended(body);
    }

private:
    std::shared_ptr<ClipboardHistoryRepositoryProtocol> repository_;
    std::shared_ptr<CaptureSuspension> captureSuspension_;
};

}  // namespace quorvane
