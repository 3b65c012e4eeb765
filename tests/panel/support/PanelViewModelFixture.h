/*
 * Builds a clipboard panel view model over test doubles that share one fake clock and manual run
 * loop, so timers, debounces and the fake history's queued replies run only when a test advances
 * the loop. C++ initialises members in declaration order, so the clock comes before the loop, the
 * history before the pasteboard that reads it, and all of them before the view model. The
 * constructor then subscribes to the view model's changes. It records each batch and the item
 * count that observers could read at that moment.
 */
#pragma once

// A view model over the scripted search service, the fake history manager, an in-memory clipboard and a
// manual run loop, with a recorder of its change notifications.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "panel/model/ClipboardPanelViewModel.h"
#include "panel/support/FakeHistoryManager.h"
#include "panel/support/PanelTestEntries.h"
#include "panel/support/ScriptedSearchService.h"
#include "platform/memory/FakeClock.h"
#include "platform/memory/InMemoryApplicationCatalog.h"
#include "platform/memory/InMemoryPasteboard.h"
#include "platform/memory/InMemoryUserDefaults.h"
#include "platform/memory/ManualRunLoop.h"
#include "searchindex/ClipboardAppIdentityResolver.h"

namespace quorvane::testing {

// Remembers whether capture was suspended at each write.
class SuspensionCheckingPasteboard final : public InMemoryPasteboard {
public:
    // Keeps only a reference, so the history must outlive this pasteboard; the fixture declares
    // the history first, which destroys it last.
    explicit SuspensionCheckingPasteboard(const FakeHistoryManager& history) : history_(history) {}

    bool writeText(const std::string& plainText, const std::optional<Data>& rtfData,
                   const std::optional<Data>& htmlData) override {
        // The flag is read before the base write, so a test can tell whether the write happened
        // inside runWithCaptureSuspended's body.
        suspendedAtWrite.push_back(history_.captureSuspended);
        return InMemoryPasteboard::writeText(plainText, rtfData, htmlData);
    }
    bool writeImage(const Data& imageData, const std::string& type) override {
        suspendedAtWrite.push_back(history_.captureSuspended);
        return InMemoryPasteboard::writeImage(imageData, type);
    }

    // The texts written shared with their owner (their writes are in suspendedAtWrite too).
    bool writeSharedText(std::shared_ptr<const std::string> plainText, std::shared_ptr<const Data> rtfData,
                         std::shared_ptr<const Data> htmlData) override {
        // Only the address is kept, so a test can compare it with the string it expects to be
        // shared. It is never dereferenced here.
        sharedTexts.push_back(plainText.get());
        return InMemoryPasteboard::writeSharedText(std::move(plainText), std::move(rtfData),
                                                   std::move(htmlData));
    }

    std::vector<bool> suspendedAtWrite;
    std::vector<const std::string*> sharedTexts;

private:
    const FakeHistoryManager& history_;
};

class PanelViewModelFixture : public ::testing::Test {
protected:
    using Property = ClipboardPanelViewModel::Property;

    PanelViewModelFixture() {
        // Recording the item count inside the callback shows whether the list had already changed
        // when observers were told.
        subscription_ = viewModel->observe([this](ClipboardPanelViewModel::Changes changes) {
            notifications.push_back(changes);
            itemsSeenByObservers = viewModel->clipboardItems().size();
        });
    }

    // The member initialiser below calls this, after every dependency it names has been built.
    std::unique_ptr<ClipboardPanelViewModel> makeViewModel() {
        return std::make_unique<ClipboardPanelViewModel>(ClipboardPanelViewModel::Dependencies{
            history, search, loop, pasteboard, defaults, resolver, clock});
    }

    // Types `text` and lets the debounce deliver it.
    void typeAndPause(const std::string& text) {
        viewModel->setSearchText(text);
        // Advancing one millisecond past the debounce makes its timer due, so the search for
        // `text` goes out before this returns.
        loop.advance(ClipboardPanelViewModel::searchDebounceSeconds + 0.001);
    }

    // A fixed start time makes every recorded date the same on each run.
    FakeClock clock{Date(1'700'000'000.0)};
    ManualRunLoop loop{clock};
    InMemoryUserDefaults defaults;
    InMemoryApplicationCatalog catalog;
    ClipboardAppIdentityResolver resolver{catalog, {}, "en_US.UTF-8"};
    std::shared_ptr<FakeHistoryManager> history = std::make_shared<FakeHistoryManager>(loop);
    std::shared_ptr<ScriptedSearchService> search = std::make_shared<ScriptedSearchService>();
    SuspensionCheckingPasteboard pasteboard{*history};
    std::unique_ptr<ClipboardPanelViewModel> viewModel = makeViewModel();
    std::vector<ClipboardPanelViewModel::Changes> notifications;
    std::size_t itemsSeenByObservers = 0;

private:
    // Declared last, so it is destroyed first and observation ends while the view model and the
    // recorded vectors still exist.
    Subscription subscription_;
};

}  // namespace quorvane::testing
