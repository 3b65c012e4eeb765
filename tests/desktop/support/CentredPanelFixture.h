#pragma once

// A desktop test fixture's centred panel: its controller over the fake history, on the real main queue and
// screens, with the doubles it needs, built the way the program builds it. `Search` answers from the fake
// history and is made from (main queue, history). Main thread only.

#include <gtest/gtest.h>

#include <memory>

#include "panel/model/ClipboardPanelViewModel.h"
#include "panel/model/ClipboardSearchAutoCompleteManager.h"
#include "panel/model/PasteBackPerformer.h"
#include "panel/support/FakeHistoryManager.h"
#include "panel/support/PanelControllers.h"
#include "panel/widgets/ClipboardPanel.h"
#include "panel/widgets/ClipboardPanelController.h"
#include "platform/Clock.h"
#include "platform/linux/qt/QtMainQueue.h"
#include "platform/linux/qt/QtScreenProvider.h"
#include "platform/memory/InMemoryApplicationCatalog.h"
#include "platform/memory/InMemoryPasteboard.h"
#include "platform/memory/InMemoryUserDefaults.h"
#include "platform/memory/InMemoryWindowActivation.h"
#include "platform/memory/RecordingPasteShortcutPoster.h"
#include "searchindex/ClipboardAppIdentityResolver.h"
#include "support/GrantedAccessibilityPermission.h"

namespace quorvane::testing {

template <class Search, class Base = ::testing::Test>
class CentredPanelFixture : public Base {
protected:
    // Builds the view model and the controller over the history as it is listed now.
    void buildController() {
        viewModel_ = std::make_unique<ClipboardPanelViewModel>(ClipboardPanelViewModel::Dependencies{
            history_, search_, queue_, pasteboard_, defaults_, resolver_, clock_});
        controller_ = makeCentredPanelController(services());
    }
    void TearDown() override {
        controller_.reset();
        viewModel_.reset();
    }

    PanelControllerServices services() {
        return {*viewModel_, defaults_,   queue_,     clock_, pasteboard_,
                screens_,    activation_, pasteBack_, trust_, completions_};
    }

    InMemoryUserDefaults defaults_;
    SystemClock clock_;
    QtMainQueue queue_;
    std::shared_ptr<FakeHistoryManager> history_ = std::make_shared<FakeHistoryManager>(queue_);
    std::shared_ptr<Search> search_ = std::make_shared<Search>(queue_, *history_);
    InMemoryPasteboard pasteboard_;
    InMemoryApplicationCatalog catalog_;
    ClipboardAppIdentityResolver resolver_{catalog_, {}, "en_US.UTF-8"};
    QtScreenProvider screens_;
    InMemoryWindowActivation activation_;
    RecordingPasteShortcutPoster poster_{&activation_};
    PasteBackPerformer pasteBack_{queue_, activation_, poster_, pasteboard_};
    GrantedAccessibilityPermission trust_;
    ClipboardSearchAutoCompleteManager completions_{defaults_, &resolver_};
    std::unique_ptr<ClipboardPanelViewModel> viewModel_;
    std::unique_ptr<ClipboardPanelController> controller_;
};

}  // namespace quorvane::testing
