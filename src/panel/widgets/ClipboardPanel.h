#pragma once

// The centred clipboard-history window: a frameless 780 x 460 panel with the search row, a split view of the
// result list and the detail pane, and a footer with a status line and two key-hint buttons. It opens on the
// screen under the mouse pointer where the user last left it, takes the keyboard focus and, while shown,
// sends every key press through ClipboardPanelKeyMap to its delegate (the controller). Of the panel it keeps
// what it alone has: the detail pane with its search highlight, the split view and its divider, the filter
// chips. The footer, the split view and the keys are ClipboardPanelFooterView, ClipboardPanelSplitArea and
// ClipboardPanelKeyHandler. Main thread only.

#include <QObject>
#include <QPointer>
#include <cstdint>
#include <memory>
#include <optional>

#include "panel/model/ClipboardFooterStatusPresentation.h"
#include "panel/model/ClipboardPanelViewModel.h"
#include "panel/widgets/ClipboardPanelWindow.h"
#include "platform/Clock.h"
#include "platform/MainQueue.h"
#include "platform/Pasteboard.h"
#include "platform/ScreenProvider.h"
#include "platform/UserDefaults.h"
#include "ui/KeyablePanel.h"

class QLabel;
class QWidget;
class QKeyEvent;

namespace quorvane {

class ClipboardDetailView;
class ClipboardFooterTipButton;
class ClipboardPanelDelegate;
class ClipboardPanelFooterView;
class ClipboardPanelKeyHandler;
class ClipboardPanelSplitArea;
class ClipboardResultListView;
class ClipboardSearchAutoCompleteManager;
class ClipboardSearchRowView;
class ClipboardTextField;
class CustomSplitView;
class DraggableBackgroundView;
class KeyablePanel;
class Throttler;

class ClipboardPanel final : public QObject, public ClipboardPanelWindow {
    Q_OBJECT
public:
    static constexpr double detailHighlightRefreshDelay = 0.15;
    static constexpr double resizeThrottleInterval = 0.016;

    // Everything must outlive the panel.
    struct Dependencies {
        ClipboardPanelViewModel& viewModel;
        UserDefaults& userDefaults;
        const ScreenProvider& screens;
        Pasteboard& pasteboard;
        MainQueue& mainQueue;
        const Clock& clock;
        const ClipboardSearchAutoCompleteManager& autoCompleteManager;
    };

    explicit ClipboardPanel(Dependencies dependencies);
    ~ClipboardPanel() override;

    // ClipboardPanelWindow
    const char* logCategory() const override { return "ClipboardPanelController"; }
    void setDelegate(ClipboardPanelDelegate* delegate) override { delegate_ = delegate; }
    // The window, once made.
    KeyablePanel* window() const override { return window_; }
    bool isVisible() const override;
    // Makes the window when there is none and puts the list beside the detail pane.
    void attachResultList(ClipboardResultListView& list) override;
    // Places and shows the window, focuses the search field and starts handling keys.
    void show(const ShowRequest& request, std::function<void()> shown) override;
    // Saves the position, hides the window, stops handling keys and empties the search field.
    void hide() override;
    void setSearchText(const std::string& text) override;
    void showFooterStatus(const std::optional<ClipboardFooterStatusPresentation>& presentation,
                          bool isFilterSuggestionMode) override;
    void showFilters(const std::vector<ClipboardSearchFilter>& filters) override;
    void searchTextDidChange(const std::string& text, bool typed) override;
    void filterSuggestionsDidShow() override;
    void selectionDidChange(std::size_t index, const ClipboardHistoryIndexSnapshot* entry,
                            SelectionChange change) override;
    void toggleFormatting(const ClipboardHistoryIndexSnapshot& entry) override;
    std::optional<std::string> formattedText(const ClipboardHistoryIndexSnapshot& entry,
                                             const ClipboardHistoryContentSnapshot* content) const override;
    std::optional<std::string> selectedText() const override;

    ClipboardPanelDelegate* delegate() const { return delegate_; }
    ClipboardDetailView& detailView() const { return *detail_; }
    // The list, once attached.
    ClipboardResultListView* resultList() const { return list_; }
    const std::optional<ClipboardFooterStatusPresentation>& footerStatusPresentation() const {
        return footerStatusPresentation_;
    }
    bool isFilterSuggestionFooterMode() const { return isFilterSuggestionFooterMode_; }
    // The search text the detail pane highlights: the field's text once typing paused.
    const std::string& stableClipboardHighlightQuery() const { return stableClipboardHighlightQuery_; }
    ClipboardTextField* searchField() const;
    ClipboardSearchRowView* searchRow() const { return searchRow_; }
    QLabel* statusLabel() const;
    ClipboardFooterTipButton* primaryTipButton() const;
    ClipboardFooterTipButton* secondaryTipButton() const;
    CustomSplitView* splitView() const;
    QWidget* dividerLine() const;
    std::optional<double> lastKnownDividerPosition() const;

    // Sends a key press through the key map as the event filter does; true when it was consumed.
    bool handleKeyDown(const QKeyEvent& event);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void makeWindow();
    void updateFooterStatus();
    void showSelectedInDetail(const ClipboardHistoryIndexSnapshot* entry);
    void savePosition();
    void installKeyMonitor();
    void removeKeyMonitor();
    QWidget* separator(QWidget* parent);

    Dependencies dependencies_;
    ClipboardPanelDelegate* delegate_ = nullptr;
    std::unique_ptr<ClipboardDetailView> detail_;
    ClipboardResultListView* list_ = nullptr;
    std::unique_ptr<ClipboardPanelKeyHandler> keys_;
    QPointer<KeyablePanel> window_;
    DraggableBackgroundView* background_ = nullptr;
    ClipboardSearchRowView* searchRow_ = nullptr;
    QWidget* topSeparatorLine_ = nullptr;
    QWidget* separatorLine_ = nullptr;
    std::unique_ptr<ClipboardPanelSplitArea> splitArea_;
    ClipboardPanelFooterView* footer_ = nullptr;
    bool keyMonitorInstalled_ = false;
    std::optional<ClipboardFooterStatusPresentation> footerStatusPresentation_;
    bool isFilterSuggestionFooterMode_ = false;
    std::string stableClipboardHighlightQuery_;
    Timer clipboardHighlightRefresh_;
    std::unique_ptr<Throttler> resizeThrottler_;
    std::shared_ptr<char> lifetime_ = std::make_shared<char>();
};

}  // namespace quorvane
