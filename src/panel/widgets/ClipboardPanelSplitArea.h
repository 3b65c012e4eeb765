#pragma once

// The middle of the centred panel: the split view with the result list on the left and the detail on the
// right, and the 1-point line drawn over its handle. Puts the list back at the width the user left it
// (ClipboardSplitDividerPlacement) and remembers each move. The list and the detail belong to the panel's
// controller and are only lent. Main thread only.

#include <QObject>
#include <QPointer>
#include <functional>
#include <map>
#include <optional>

class QWidget;

namespace quorvane {

class ClipboardDetailView;
class ClipboardResultListView;
class CustomSplitView;
class UserDefaults;

class ClipboardPanelSplitArea : public QObject {
    Q_OBJECT
public:
    // Makes the split view and its line as children of `background`, which must outlive this, as must
    // `userDefaults`.
    ClipboardPanelSplitArea(QWidget& background, UserDefaults& userDefaults);
    ~ClipboardPanelSplitArea() override;

    // The user moved the divider.
    std::function<void()> onResized;

    // Puts the list (in a container of its own, made once per list) and the detail side by side.
    void embed(ClipboardResultListView& list, ClipboardDetailView& detail);
    // Moves the line onto the handle, which moves with the window's layout.
    void syncDividerLine();
    // Hands the list and the detail back to their owner before the window goes.
    void releaseViews();

    CustomSplitView* splitView() const { return splitView_; }
    QWidget* dividerLine() const { return dividerLine_; }
    std::optional<double> lastKnownDividerPosition() const { return lastKnownDividerPosition_; }

private:
    void placeDivider(int position);

    QWidget& background_;
    UserDefaults& userDefaults_;
    CustomSplitView* splitView_ = nullptr;
    QWidget* dividerLine_ = nullptr;
    std::optional<double> lastKnownDividerPosition_;
    // One container per list object, kept while the panel lives.
    std::map<const ClipboardResultListView*, QPointer<QWidget>> listContainerCache_;
};

}  // namespace quorvane
