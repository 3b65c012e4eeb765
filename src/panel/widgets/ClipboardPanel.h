#pragma once

// The centred clipboard-history window: a frameless 780 x 460 panel with the search row, a split view of the
// result list and the detail pane, and a footer with a status line and two key-hint buttons. It opens on the
// screen under the mouse pointer where the user last left it, takes the keyboard focus and, while shown,
// sends every key press through ClipboardPanelKeyMap to its delegate (the controller). It holds no clipboard
// logic of its own. The footer, the split view and the keys are ClipboardPanelFooterView,
// ClipboardPanelSplitArea and ClipboardPanelKeyHandler. Main thread only.

#include <QObject>
#include <QPointer>
#include <cstdint>
#include <memory>
#include <optional>

#include "panel/model/ClipboardFooterStatusPresentation.h"
#include "platform/Pasteboard.h"
#include "platform/ScreenProvider.h"
#include "platform/UserDefaults.h"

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

class ClipboardPanel : public QObject {
    Q_OBJECT
public:
    // Everything must outlive the panel.
    struct Dependencies {
        UserDefaults& userDefaults;
        const ScreenProvider& screens;
        Pasteboard& pasteboard;
        const ClipboardSearchAutoCompleteManager& autoCompleteManager;
    };

    explicit ClipboardPanel(Dependencies dependencies, QObject* parent = nullptr);
    ~ClipboardPanel() override;

    // The controller; held weakly in spirit: it owns the panel.
    ClipboardPanelDelegate* delegate = nullptr;

    // Makes the window when there is none and puts the two views into the split view.
    void createPanel(ClipboardResultListView& list, ClipboardDetailView& detail);
    // Places and shows the window, focuses the search field and starts handling keys. `userTime` is the X
    // server time of the key press that asked for the panel (0 when none), so the window manager lets the
    // panel take the focus.
    void showPanel(std::uint32_t userTime = 0);
    // Saves the position, hides the window, stops handling keys and empties the search field.
    void hidePanel();
    void updateFooterStatus();

    std::optional<ClipboardFooterStatusPresentation> footerStatusPresentation;
    bool isFilterSuggestionFooterMode = false;

    bool isVisible() const;
    // The window, once made.
    KeyablePanel* window() const { return window_; }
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
    void savePosition();
    void installKeyMonitor();
    void removeKeyMonitor();
    void primaryTipClicked();
    void secondaryTipClicked();
    QWidget* separator(QWidget* parent);

    Dependencies dependencies_;
    std::unique_ptr<ClipboardPanelKeyHandler> keys_;
    QPointer<KeyablePanel> window_;
    DraggableBackgroundView* background_ = nullptr;
    ClipboardSearchRowView* searchRow_ = nullptr;
    QWidget* topSeparatorLine_ = nullptr;
    QWidget* separatorLine_ = nullptr;
    std::unique_ptr<ClipboardPanelSplitArea> splitArea_;
    ClipboardPanelFooterView* footer_ = nullptr;
    bool keyMonitorInstalled_ = false;
};

}  // namespace quorvane
