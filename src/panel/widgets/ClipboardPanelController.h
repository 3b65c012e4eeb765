#pragma once

// Drives one presentation of the clipboard panel, the centred window or the floating one, through
// ClipboardPanelWindow: binds the shared ClipboardPanelViewModel to the window and its result list, and turns
// keys and clicks into searches, filter suggestions, copies, the entry actions and the paste-back into the
// window the user came from (PanelSession). The panel coordinator shows and hides it through
// ClipboardPanelControlling. Made once per presentation by the container; lives for the process.
// Main thread only; every late callback holds the controller weakly.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "base/CallbackList.h"
#include "model/ClipboardHistoryContentSnapshot.h"
#include "panel/model/ClipboardFooterStatusPresentation.h"
#include "panel/model/ClipboardItemActions.h"
#include "panel/model/ClipboardPanelControlling.h"
#include "panel/model/ClipboardPanelViewModel.h"
#include "panel/model/ClipboardResultListModes.h"
#include "panel/model/ClipboardRowClickConfirmation.h"
#include "panel/model/ClipboardSearchAutoCompleteManager.h"
#include "panel/model/PanelSession.h"
#include "panel/model/PasteBackPerformer.h"
#include "panel/widgets/ClipboardPanelDelegate.h"
#include "panel/widgets/ClipboardPanelWindow.h"
#include "platform/ApplicationCatalog.h"
#include "platform/MainQueue.h"
#include "platform/Pasteboard.h"
#include "platform/ScreenProvider.h"
#include "platform/UserDefaults.h"
#include "platform/WindowActivation.h"
#include "preferences/DistributionChannel.h"
#include "system/AccessibilityPermissionManagerProtocol.h"

namespace quorvane {

class ClipboardAppIconProvider;
class ClipboardResultListView;
class PanelItemActions;
struct ClipboardFilterSuggestion;

class ClipboardPanelController final : public ClipboardPanelControlling, public ClipboardPanelDelegate {
public:
    // Every reference must outlive the controller.
    struct Dependencies {
        ClipboardPanelViewModel& viewModel;
        UserDefaults& userDefaults;
        MainQueue& mainQueue;
        Pasteboard& pasteboard;
        const ScreenProvider& screens;
        WindowActivation& windowActivation;
        // The program's one paste-back, which both presentations share, so one runs at a time across both.
        PasteBackPerformer& pasteBack;
        const AccessibilityPermissionManagerProtocol& accessibilityPermissionManager;
        // The search field's completions, which learn the applications of the listed entries.
        ClipboardSearchAutoCompleteManager& completions;
    };
    // What the program adds to the panel; the defaults suit tests.
    struct Options {
        DistributionChannel distributionChannel = DistributionChannel::direct;
        // Application icons in the list; null: rows show none.
        const ApplicationCatalog* applicationCatalog = nullptr;
        // The row style, read again on every show; empty: standard rows.
        std::function<ClipboardResultListRowStyle()> rowStyle = {};
        // Opens the settings window.
        std::function<void()> onOpenSettings = {};
        // The updater's state for the footer's update notice and the empty list, and its check; either may
        // be empty.
        std::function<ClipboardFooterUpdateState()> updateState = {};
        std::function<void()> checkForUpdates = {};
        // The X server time of the last hot-key press; empty or 0 when unknown.
        std::function<std::uint32_t()> hotkeyTimestamp = {};
    };

    ClipboardPanelController(std::unique_ptr<ClipboardPanelWindow> window, Dependencies dependencies);
    ClipboardPanelController(std::unique_ptr<ClipboardPanelWindow> window, Dependencies dependencies,
                             Options options);
    ~ClipboardPanelController() override;
    ClipboardPanelController(const ClipboardPanelController&) = delete;
    ClipboardPanelController& operator=(const ClipboardPanelController&) = delete;

    // The program's entry actions; null (the start) makes them do nothing. The object must outlive the
    // controller or be replaced before it goes.
    void setItemActions(ClipboardItemActions* itemActions);

    // ClipboardPanelControlling
    bool isPanelVisible() const override;
    void showPanel() override;
    void hidePanel() override;

    // ClipboardPanelDelegate
    void searchTextDidChange(const std::string& text) override;
    bool isShowingFilterSuggestions() const override;
    bool acceptSelectedFilterSuggestion() override;
    bool cancelFilterSuggestion() override;
    void moveSelection(bool up) override;
    void confirmSelection() override;
    void confirmSelectionAsPlainText() override;
    void copySelection() override;
    void deleteSelectedItem() override;
    void toggleFormattingForSelectedItem() override;
    void togglePinnedPreview() override;
    void showActionsMenuForSelectedItem() override;
    void openSelectedItemWithDefaultApp() override;
    void saveSelectedItem() override;
    void pinSelectedItem() override;
    void openSettings() override;
    void primaryTipClicked() override;
    void secondaryTipClicked() override;

    // Confirms `entry`, else the selected one (a click, Return).
    void pasteItem(std::optional<ClipboardHistoryIndexSnapshot> entry, bool asPlainText);
    // Copies `entry` as the window shows it (formatted or raw) and hides the panel.
    void copyItem(const ClipboardHistoryIndexSnapshot& entry, bool asPlainText);

    ClipboardPanelWindow& window() { return *window_; }
    ClipboardPanelViewModel& viewModel() { return dependencies_.viewModel; }
    ClipboardResultListView& resultList() { return *list_; }
    const std::optional<ReturnTarget>& returnTarget() const { return session_.returnTarget(); }
    const std::string& clipboardSearchText() const { return session_.searchText(); }

private:
    void setUpCallbacks();
    void bindViewModel();
    void viewModelChanged(ClipboardPanelViewModel::Changes changes);
    // Lists the view model's rows with its selection.
    void listItems(bool resetSelection);
    void itemDeleted(std::size_t index);
    void loadMore();
    void updateEmptyState(bool loading = false);
    void refreshFooterStatus();
    void applyFilterSuggestion(const ClipboardFilterSuggestion& suggestion);
    void leaveFilterSuggestionMode(const std::string& text);
    void confirm(bool asPlainText);
    // The view model's selected entry, none while suggestions show.
    std::optional<ClipboardHistoryIndexSnapshot> selectedEntry() const;
    const ClipboardHistoryIndexSnapshot* entryAt(std::size_t index) const;
    void requestContent(const std::string& id,
                        std::function<void(std::optional<ClipboardHistoryContentSnapshot>)> reply);

    std::unique_ptr<ClipboardPanelWindow> window_;
    Dependencies dependencies_;
    Options options_;
    const std::string logCategory_;
    std::unique_ptr<ClipboardAppIconProvider> icons_;
    std::unique_ptr<ClipboardResultListView> list_;
    PanelSession session_;
    ClipboardRowClickConfirmation rowClicks_;
    std::unique_ptr<PanelItemActions> itemActions_;

    Subscription viewModelSubscription_;
    Subscription itemDeletedSubscription_;
    Subscription defaultsSubscription_;
    std::shared_ptr<char> lifetime_ = std::make_shared<char>();
};

}  // namespace quorvane
