#pragma once

// The floating panel's window: a fixed 420 x 360 frameless tool window with the search field, the shared
// result list, an empty-state message and a one-line footer, shown on the turn after it is asked for at the
// text caret of the program in front (or at the mouse pointer). Of the panel it keeps what it alone has: the
// caret anchor and the preview bubble beside the list (FloatingClipboardPreviewCoordinator, whose host it
// is). Turns the keys typed while it shows into delegate calls (through ClipboardPanelKeyMap) and reports
// losing the keyboard. Built on first use and reused. Main thread only; late work holds it weakly.

#include <QLabel>
#include <QObject>
#include <QPointer>
#include <cstdint>
#include <functional>
#include <optional>

#include "floating/model/ClipboardFloatingAnchorResolving.h"
#include "floating/model/FloatingClipboardPreviewCoordinator.h"
#include "floating/model/FloatingClipboardPreviewHost.h"
#include "floating/widgets/FloatingClipboardPanelRootView.h"
#include "panel/model/ClipboardSearchAutoCompleteManager.h"
#include "panel/widgets/ClipboardFooterTipButton.h"
#include "panel/widgets/ClipboardPanelDelegate.h"
#include "panel/widgets/ClipboardPanelWindow.h"
#include "panel/widgets/ClipboardResultListView.h"
#include "panel/widgets/ClipboardTextField.h"
#include "platform/MainQueue.h"
#include "platform/ScreenProvider.h"
#include "ui/ElidedLabel.h"
#include "ui/KeyablePanel.h"

class QKeyEvent;

namespace quorvane {

class FloatingClipboardPreviewController;
class FloatingPanelKeyHandler;

class FloatingClipboardPanel final : public QObject,
                                     public ClipboardPanelWindow,
                                     public FloatingClipboardPreviewHost {
    Q_OBJECT
public:
    static constexpr int panelWidth = 420;
    static constexpr int panelHeight = 360;

    // Everything must outlive the panel.
    struct Dependencies {
        ClipboardPanelViewModel& viewModel;
        MainQueue& mainQueue;
        const ScreenProvider& screens;
        ClipboardFloatingAnchorResolving& anchorResolver;
        const ClipboardSearchAutoCompleteManager& completions;
    };

    explicit FloatingClipboardPanel(Dependencies dependencies);
    ~FloatingClipboardPanel() override;

    // ClipboardPanelWindow
    const char* logCategory() const override { return "FloatingClipboardPanelController"; }
    void setDelegate(ClipboardPanelDelegate* delegate) override { delegate_ = delegate; }
    // Null until built.
    KeyablePanel* window() const override { return panel_; }
    bool isVisible() const override;
    void attachResultList(ClipboardResultListView& list) override;
    // Looks for the caret on the next turn, then shows there.
    void show(const ShowRequest& request, std::function<void()> shown) override;
    void hide() override;
    void setSearchText(const std::string& text) override;
    void showFooterStatus(const std::optional<ClipboardFooterStatusPresentation>& presentation,
                          bool isFilterSuggestionMode) override;
    void showEmptyListMessage(const std::string& message) override;
    void searchTextDidChange(const std::string& text, bool typed) override;
    void filterSuggestionsDidShow() override;
    void selectionWillChange(std::size_t index, ClipboardResultListSelectionSource source) override;
    void selectionDidChange(std::size_t index, const ClipboardHistoryIndexSnapshot* entry,
                            SelectionChange change) override;
    void willLoadMore() override;
    void entryWillBeDeleted(const ClipboardHistoryIndexSnapshot& entry, bool isSelectedByKeyboard) override;
    void toggleFormatting(const ClipboardHistoryIndexSnapshot& entry) override;
    void togglePinnedPreview() override;
    std::optional<std::string> formattedText(const ClipboardHistoryIndexSnapshot& entry,
                                             const ClipboardHistoryContentSnapshot* content) const override;
    std::optional<std::string> selectedText() const override;

    // FloatingClipboardPreviewHost
    bool isPanelVisible() const override { return isVisible(); }
    bool isShowPending() const override { return showPending_; }
    std::optional<ScreenRect> selectedRowScreenRect() const override;
    std::optional<ScreenRect> panelScreenFrame() const override;
    std::optional<FloatingClipboardPreviewPlacement> previewPlacement(ScreenRect panel, ScreenRect row,
                                                                      double width,
                                                                      double height) const override;
    double wrappedTextHeight(const std::string& text, double width) const override;
    bool isShowingFilterSuggestions() const override;

    // Shows the window with its top-left corner at `origin` and gives the search field the keyboard.
    void showAt(ScreenPoint origin, std::uint32_t userTime = 0);

    FloatingClipboardPreviewController& previewPresenter() { return *previewPresenter_; }
    FloatingClipboardPreviewCoordinator& previewCoordinator() { return *preview_; }

    // Null until built.
    FloatingClipboardPanelRootView* rootView() const { return rootView_; }
    ClipboardTextField* searchField() const { return searchField_; }
    QLabel* emptyStateLabel() const { return emptyLabel_; }
    ElidedLabel* statusLabel() const { return statusLabel_; }
    ClipboardFooterTipButton* primaryTipButton() const { return primaryTip_; }
    ClipboardFooterTipButton* secondaryTipButton() const { return secondaryTip_; }

    ClipboardPanelDelegate* delegate() const { return delegate_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build();
    void showAtResolvedAnchor(const ShowRequest& request, const std::function<void()>& shown);
    void refreshFooter();
    void layoutEmptyLabel();
    void installKeyMonitor();
    void removeKeyMonitor();

    Dependencies dependencies_;
    ClipboardPanelDelegate* delegate_ = nullptr;
    std::unique_ptr<FloatingPanelKeyHandler> keys_;
    std::unique_ptr<FloatingClipboardPreviewController> previewPresenter_;
    std::unique_ptr<FloatingClipboardPreviewCoordinator> preview_;
    QPointer<KeyablePanel> panel_;
    FloatingClipboardPanelRootView* rootView_ = nullptr;
    ClipboardTextField* searchField_ = nullptr;
    QPointer<ClipboardResultListView> list_;
    QWidget* listHolder_ = nullptr;
    QLabel* emptyLabel_ = nullptr;
    ElidedLabel* statusLabel_ = nullptr;
    ClipboardFooterTipButton* primaryTip_ = nullptr;
    ClipboardFooterTipButton* secondaryTip_ = nullptr;
    std::optional<ClipboardFooterStatusPresentation> statusPresentation_;
    bool isFilterSuggestionFooterMode_ = false;
    bool monitorInstalled_ = false;
    bool showPending_ = false;
    std::uint64_t showGeneration_ = 0;
    std::shared_ptr<char> lifetime_ = std::make_shared<char>();
};

}  // namespace quorvane
