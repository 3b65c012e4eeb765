/*
 * Keeps the centred panel's split view and the one-pixel line over its handle in step, and saves
 * the list width. The constructor reads the saved width; each splitter move moves the line, saves
 * the width and calls onResized; embed swaps the lent panes in and places the divider;
 * releaseViews detaches them before teardown. lastKnownDividerPosition_ is shared by all of these:
 * embed and syncDividerLine take only positive first-pane widths for it, and placeDivider sets it
 * to the width it places.
 */
#include "panel/widgets/ClipboardPanelSplitArea.h"

#include <QHBoxLayout>
#include <QLayout>
#include <algorithm>

#include "panel/model/ClipboardSplitDividerPlacement.h"
#include "panel/widgets/ClipboardDetailView.h"
#include "panel/widgets/ClipboardResultListView.h"
#include "panel/widgets/CustomSplitView.h"
#include "ui/UiColors.h"

namespace quorvane {

using Placement = ClipboardSplitDividerPlacement;

ClipboardPanelSplitArea::ClipboardPanelSplitArea(QWidget& background, UserDefaults& userDefaults)
    : background_(background), userDefaults_(userDefaults) {
    splitView_ = new CustomSplitView(&background_);
    splitView_->setObjectName(Placement::defaultsKey);
    splitView_->setContentsMargins(8, 0, 8, 0);
    dividerLine_ = new QWidget(&background_);
    dividerLine_->setFixedWidth(1);
    dividerLine_->setAutoFillBackground(true);
    // The line only shows where the handle is: a press on it reaches the handle, never the background,
    // which would move the window.
    dividerLine_->setAttribute(Qt::WA_TransparentForMouseEvents);
    QPalette palette = dividerLine_->palette();
    // The separator colour is taken once, from the background's palette at construction.
    palette.setColor(QPalette::Window, UiColors::separator(background_.palette()));
    dividerLine_->setPalette(palette);
    lastKnownDividerPosition_ = Placement::savedListWidth(userDefaults_);
    // The line is synced first because syncDividerLine copies the new first-pane width into
    // lastKnownDividerPosition_, so the save writes the moved width, not the old one.
    connect(splitView_, &QSplitter::splitterMoved, this, [this] {
        syncDividerLine();
        if (lastKnownDividerPosition_) Placement::saveListWidth(userDefaults_, *lastKnownDividerPosition_);
        if (onResized) onResized();
    });
}

ClipboardPanelSplitArea::~ClipboardPanelSplitArea() = default;

void ClipboardPanelSplitArea::releaseViews() {
    listContainerCache_.clear();
    // Reparenting a pane takes it out of the splitter and shifts the later indices, so the loop
    // runs from the end.
    for (int i = splitView_->count() - 1; i >= 0; --i) {
        QWidget* pane = splitView_->widget(i);
        // The list sits inside its container, so it is found among the container's children and
        // detached; the detail is a pane itself and is detached directly.
        for (QObject* child : pane->children()) {
            if (auto* list = qobject_cast<ClipboardResultListView*>(child)) list->setParent(nullptr);
        }
        if (qobject_cast<ClipboardDetailView*>(pane)) pane->setParent(nullptr);
    }
}

void ClipboardPanelSplitArea::embed(ClipboardResultListView& list, ClipboardDetailView& detail) {
    // The current width is kept before the panes change; a collapsed list of width 0 does not
    // overwrite it.
    if (splitView_->count() >= 2 && splitView_->sizes().front() > 0)
        lastKnownDividerPosition_ = splitView_->sizes().front();

    // operator[] adds a null entry for a list seen for the first time; an entry whose container
    // has since been deleted reads null too, and either way a new container is made.
    QPointer<QWidget>& container = listContainerCache_[&list];
    if (!container) {
        container = new QWidget();
        auto* layout = new QHBoxLayout(container);
        layout->setContentsMargins(0, 0, 6, 0);
        layout->addWidget(&list);
        list.setFrameShape(QFrame::NoFrame);
        container->setMinimumWidth(Placement::minimumListWidth);
    }
    // The same pair is already in place: only the line needs realigning.
    if (splitView_->count() >= 2 && splitView_->widget(0) == container && splitView_->widget(1) == &detail) {
        syncDividerLine();
        return;
    }
    // Reparenting a splitter child takes it out of the splitter, so the count falls on each pass.
    while (splitView_->count() > 0) {
        QWidget* pane = splitView_->widget(0);
        pane->hide();
        pane->setParent(nullptr);
    }
    detail.setMinimumWidth(Placement::minimumDetailWidth);
    splitView_->addWidget(container);
    splitView_->addWidget(&detail);
    container->show();
    detail.show();
    // On a resize only the detail grows or shrinks; the list keeps its width.
    splitView_->setStretchFactor(0, 0);
    splitView_->setStretchFactor(1, 1);
    // Both layouts are run now so the split view's width is current for the sum below.
    background_.window()->layout()->activate();
    background_.layout()->activate();

    // Example: a split view 800 wide with a 1-wide handle leaves 799 for the two panes;
    // ClipboardSplitDividerPlacement::listWidth returns none to leave the divider where it is.
    const int width = splitView_->width() - splitView_->handleWidth();
    if (const auto position =
            Placement::listWidth(lastKnownDividerPosition_, width, splitView_->sizes().front()))
        placeDivider(*position);
    syncDividerLine();
}

void ClipboardPanelSplitArea::placeDivider(int position) {
    const int width = splitView_->width() - splitView_->handleWidth();
    // Example: 799 wide with position 300 gives {300, 499}; a position past the width gives the
    // detail 0.
    splitView_->setSizes({position, std::max(width - position, 0)});
    lastKnownDividerPosition_ = position;
}

void ClipboardPanelSplitArea::syncDividerLine() {
    if (splitView_->count() < 2) return;
    const int first = splitView_->sizes().front();
    if (first <= 0) return;
    lastKnownDividerPosition_ = first;
    const QRect area = splitView_->geometry();
    // Example: the split view at x 0, its left margin 8, a list 300 wide and a handle 5 wide put
    // the line at 0 + 8 + 300 + 2 = 310, as the handle's half width rounds down.
    dividerLine_->setGeometry(
        area.x() + splitView_->contentsMargins().left() + first + splitView_->handleWidth() / 2, area.y(), 1,
        area.height());
    // The line and the split view share the background as parent; raising keeps the line drawn
    // over the handle.
    dividerLine_->raise();
}

}  // namespace quorvane
