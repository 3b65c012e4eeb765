/*
 * Builds the panel's window lazily and connects the controller (delegate), the detail pane and the
 * view model. The constructor gives the detail pane its content source and the view model its view
 * of the shown content, both guarded by a weak pointer to `lifetime_`. `makeWindow` builds the
 * widget tree once, and both `attachResultList` and `show` call it, so either may come first.
 * While the panel is shown, an application-wide event filter sends this window's key presses to
 * the key handler, and `hide` removes it. The detail pane highlights
 * `stableClipboardHighlightQuery_`, which typed text reaches only after a pause.
 */
#include "panel/widgets/ClipboardPanel.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QScreen>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "panel/model/ClipboardPanelPlacement.h"
#include "panel/widgets/ClipboardDetailView.h"
#include "panel/widgets/ClipboardFooterTipButton.h"
#include "panel/widgets/ClipboardPanelDelegate.h"
#include "panel/widgets/ClipboardPanelFooterView.h"
#include "panel/widgets/ClipboardPanelKeyHandler.h"
#include "panel/widgets/ClipboardPanelSplitArea.h"
#include "panel/widgets/ClipboardResultListView.h"
#include "panel/widgets/ClipboardSearchRowView.h"
#include "panel/widgets/ClipboardTextField.h"
#include "panel/widgets/CustomSplitView.h"
#include "panel/widgets/DraggableBackgroundView.h"
#include "ui/KeyablePanel.h"
#include "ui/SearchFocusKeeper.h"
#include "ui/Throttler.h"
#include "ui/UiColors.h"

namespace quorvane {

ClipboardPanel::ClipboardPanel(Dependencies dependencies)
    : dependencies_(dependencies),
      detail_(std::make_unique<ClipboardDetailView>()),
      keys_(std::make_unique<ClipboardPanelKeyHandler>(*this, dependencies.pasteboard)) {
    // `lifetime_` is the last member, so it is destroyed before the others; a callback that runs
    // after that sees `alive` expired and touches nothing of the panel.
    std::weak_ptr<char> alive = lifetime_;
    detail_->contentProvider = [this, alive](const std::string& id, auto reply) {
        const auto& history = dependencies_.viewModel.clipboardHistoryManager();
        // With the panel gone or no history manager, it answers with none at once, so the load
        // fails instead of waiting for a reply that never comes.
        if (alive.expired() || !history) return reply(std::nullopt);
        history->getContentSnapshotById(id, std::move(reply));
    };
    // A paste of the shown entry shares the pane's copy of it.
    dependencies_.viewModel.loadedContent = [this, alive](const std::string& id) {
        return alive.expired() ? nullptr : detail_->shownContent(id);
    };
}

ClipboardPanel::~ClipboardPanel() {
    // Cleared first, so the view model stops calling into the panel while its members are torn
    // down.
    dependencies_.viewModel.loadedContent = nullptr;
    // Removes the application-wide filter so no key press reaches a panel being destroyed.
    removeKeyMonitor();
    // The list belongs to the controller and the detail pane outlives the window: take them out first.
    if (splitArea_) splitArea_->releaseViews();
    // `window_` is a `QPointer`, so this deletes nothing when no window was made or it is already
    // gone; the window's Qt children (background, search row, footer) go with it.
    delete window_.data();
}

bool ClipboardPanel::isVisible() const {
    // False before the window is made.
    return window_ && window_->isVisible();
}

// These accessors answer null until `makeWindow` has built the part they read.
ClipboardTextField* ClipboardPanel::searchField() const {
    return searchRow_ ? searchRow_->searchField() : nullptr;
}

QLabel* ClipboardPanel::statusLabel() const {
    return footer_ ? footer_->statusLabel() : nullptr;
}

ClipboardFooterTipButton* ClipboardPanel::primaryTipButton() const {
    return footer_ ? footer_->primaryTipButton() : nullptr;
}

ClipboardFooterTipButton* ClipboardPanel::secondaryTipButton() const {
    return footer_ ? footer_->secondaryTipButton() : nullptr;
}

CustomSplitView* ClipboardPanel::splitView() const {
    return splitArea_ ? splitArea_->splitView() : nullptr;
}

QWidget* ClipboardPanel::dividerLine() const {
    return splitArea_ ? splitArea_->dividerLine() : nullptr;
}

std::optional<double> ClipboardPanel::lastKnownDividerPosition() const {
    return splitArea_ ? splitArea_->lastKnownDividerPosition() : std::nullopt;
}

QWidget* ClipboardPanel::separator(QWidget* parent) {
    auto* holder = new QWidget(parent);
    auto* layout = new QHBoxLayout(holder);
    layout->setContentsMargins(8, 0, 8, 0);
    auto* line = new QWidget(holder);
    line->setFixedHeight(1);
    line->setAutoFillBackground(true);
    QPalette palette = line->palette();
    palette.setColor(QPalette::Window, UiColors::separator(parent->palette()));
    line->setPalette(palette);
    layout->addWidget(line);
    holder->setFixedHeight(1);
    return holder;
}

void ClipboardPanel::makeWindow() {
    // Runs once; later calls keep the existing window.
    if (window_) return;
    const auto screen = ClipboardPanelPlacement::chooseScreen(dependencies_.screens);
    QScreen* qscreen =
        QGuiApplication::screenAt(QPoint(static_cast<int>(dependencies_.screens.mouseLocation().x),
                                         static_cast<int>(dependencies_.screens.mouseLocation().y)));
    // The device pixel ratio is used only when a screen was chosen and Qt finds a screen under the
    // pointer; otherwise the size is computed for a ratio of 1.0.
    const double ratio = screen && qscreen ? qscreen->devicePixelRatio() : 1.0;
    const ScreenSize size = ClipboardPanelPlacement::panelSize(ratio);

    window_ = new KeyablePanel();
    window_->setObjectName("ClipboardPanel");
    // Rounded to the nearest whole pixel.
    window_->setFixedSize(static_cast<int>(std::lround(size.width)),
                          static_cast<int>(std::lround(size.height)));
    // Losing key status hides the panel through the delegate.
    connect(window_, &KeyablePanel::didResignKey, this, [this] {
        if (delegate_) delegate_->hidePanel();
    });

    auto* rootLayout = new QVBoxLayout(window_);
    rootLayout->setContentsMargins(0, 0, 0, 0);
    background_ = new DraggableBackgroundView(window_);
    rootLayout->addWidget(background_);
    // The callbacks stored in child widgets hold a `QPointer`, so they do nothing once the panel
    // is gone.
    QPointer<ClipboardPanel> self(this);
    background_->onPositionChanged = [self] {
        if (self) self->savePosition();
    };

    auto* column = new QVBoxLayout(background_);
    column->setContentsMargins(0, 4, 0, 0);
    column->setSpacing(0);

    searchRow_ = new ClipboardSearchRowView(dependencies_.autoCompleteManager, dependencies_.userDefaults,
                                            background_);
    const int fieldHeight = searchRow_->searchField()->sizeHint().height();
    // The row is the field's hint plus 12, but at least 34: a 20-pixel hint gives 34 and a
    // 26-pixel hint gives 38.
    searchRow_->setFixedHeight(std::max(fieldHeight + 12, 34));
    searchRow_->onSearchRequested = [self](const QString& query) {
        if (self && self->delegate_) self->delegate_->searchTextDidChange(query.toStdString());
    };
    column->addWidget(searchRow_);
    // Parented to the window, which deletes it.
    new SearchFocusKeeper(*window_, *searchRow_->searchField(), window_);
    column->addSpacing(2);
    topSeparatorLine_ = separator(background_);
    column->addWidget(topSeparatorLine_);

    // Stands in for the split view until the first embed.
    splitArea_ = std::make_unique<ClipboardPanelSplitArea>(*background_, dependencies_.userDefaults);
    // Dragging the divider lays the rows out again at most once a frame, and once more at the end.
    splitArea_->onResized = [self] {
        if (!self) return;
        // The throttler is made on the first divider drag and reused afterwards.
        if (!self->resizeThrottler_)
            self->resizeThrottler_ = std::make_unique<Throttler>(
                resizeThrottleInterval, self->dependencies_.mainQueue, self->dependencies_.clock);
        self->resizeThrottler_->throttle([self] {
            if (self && self->list_) self->list_->viewport()->update();
        });
    };
    // Stretch factor 1 gives the split view all the height the other rows leave.
    column->addWidget(splitArea_->splitView(), 1);

    separatorLine_ = separator(background_);
    column->addWidget(separatorLine_);

    footer_ = new ClipboardPanelFooterView(background_);
    connect(footer_->primaryTipButton(), &QAbstractButton::clicked, this, [this] {
        if (delegate_) delegate_->primaryTipClicked();
    });
    connect(footer_->secondaryTipButton(), &QAbstractButton::clicked, this, [this] {
        if (delegate_) delegate_->secondaryTipClicked();
    });
    column->addWidget(footer_);

    // Shows any status that `showFooterStatus` stored before the footer existed.
    updateFooterStatus();
}

void ClipboardPanel::attachResultList(ClipboardResultListView& list) {
    // `splitArea_` exists only after `makeWindow`, so the window is made first.
    makeWindow();
    list_ = &list;
    // The detail pane stays owned by the panel, not the window; the destructor releases both views
    // before the window is deleted.
    splitArea_->embed(list, *detail_);
}

void ClipboardPanel::show(const ShowRequest& request, std::function<void()> shown) {
    makeWindow();
    if (!window_) return;
    // Texts are refreshed on every show.
    searchRow_->retranslate();
    updateFooterStatus();

    // Without a chosen screen, the window keeps its previous position; otherwise it goes to the
    // saved spot, or to the centre of the visible frame when none is saved.
    if (const auto screen = ClipboardPanelPlacement::chooseScreen(dependencies_.screens)) {
        const ScreenSize size{double(window_->width()), double(window_->height())};
        const auto saved = ClipboardPanelPlacement::savedPosition(dependencies_.userDefaults);
        const ScreenPoint origin =
            saved ? ClipboardPanelPlacement::restoredOrigin(*saved, size, screen->visibleFrame)
                  : ClipboardPanelPlacement::centredOrigin(size, screen->visibleFrame);
        window_->move(static_cast<int>(std::lround(origin.x)), static_cast<int>(std::lround(origin.y)));
    }
    window_->present(request.userTime);
    splitArea_->syncDividerLine();
    searchField()->setFocus(Qt::ActiveWindowFocusReason);
    // The search field has focus before key handling starts; `installKeyMonitor` removes any
    // earlier filter, so showing twice installs it once.
    installKeyMonitor();
    if (shown) shown();
}

void ClipboardPanel::hide() {
    // A pending highlight refresh is dropped and the query cleared, so the next show starts
    // without the old highlight.
    clipboardHighlightRefresh_.cancel();
    stableClipboardHighlightQuery_.clear();
    // Must come before the hide: `savePosition` does nothing while the window is not visible.
    savePosition();
    if (window_) window_->hide();
    removeKeyMonitor();
    if (auto* field = searchField()) field->replaceText(QString());
}

void ClipboardPanel::setSearchText(const std::string& text) {
    if (auto* field = searchField()) field->replaceText(QString::fromStdString(text));
}

void ClipboardPanel::showFilters(const std::vector<ClipboardSearchFilter>& filters) {
    if (searchRow_) searchRow_->setFilters(filters);
}

// ---- The detail pane ----

void ClipboardPanel::searchTextDidChange(const std::string& text, bool typed) {
    // Text set by other code, not typed, becomes the highlight query at once without redrawing the
    // pane.
    if (!typed) {
        stableClipboardHighlightQuery_ = text;
        return;
    }
    // Typing highlights the detail pane anew only once it pauses.
    std::weak_ptr<char> alive = lifetime_;
    // Each keystroke posts a refresh `detailHighlightRefreshDelay` (0.15 s) later.
    clipboardHighlightRefresh_ =
        dependencies_.mainQueue.postAfter(detailHighlightRefreshDelay, [this, alive, text] {
            // Skipped while filter suggestions show, because the pane is kept empty then (see
            // `filterSuggestionsDidShow`).
            if (alive.expired() || (delegate_ && delegate_->isShowingFilterSuggestions())) return;
            stableClipboardHighlightQuery_ = text;
            // The pointer refers to the optional's value and is valid only during this call.
            if (const auto entry = dependencies_.viewModel.selectedItem()) showSelectedInDetail(&*entry);
        });
}

void ClipboardPanel::filterSuggestionsDidShow() {
    detail_->showEmptyState();
}

void ClipboardPanel::selectionDidChange(std::size_t, const ClipboardHistoryIndexSnapshot* entry,
                                        SelectionChange change) {
    // A new selection that is no entry leaves the pane as it is; a new page or a deletion empties it.
    if (entry || change != SelectionChange::selected) showSelectedInDetail(entry);
}

void ClipboardPanel::showSelectedInDetail(const ClipboardHistoryIndexSnapshot* entry) {
    if (entry)
        detail_->showItem(*entry, stableClipboardHighlightQuery_);
    else
        detail_->showEmptyState();
}

void ClipboardPanel::toggleFormatting(const ClipboardHistoryIndexSnapshot& entry) {
    // A toggle for an entry other than the one on screen is ignored.
    if (detail_->currentDisplayedItemId() == entry.id) detail_->formatButtonTapped();
}

std::optional<std::string> ClipboardPanel::formattedText(const ClipboardHistoryIndexSnapshot& entry,
                                                         const ClipboardHistoryContentSnapshot*) const {
    // None unless `entry` is the one the pane shows.
    if (detail_->currentDisplayedItemId() != entry.id) return std::nullopt;
    return detail_->formattedPlainText();
}

std::optional<std::string> ClipboardPanel::selectedText() const {
    const QString selected = detail_->selectedText();
    // An empty selection answers none.
    if (selected.isEmpty()) return std::nullopt;
    return selected.toStdString();
}

void ClipboardPanel::savePosition() {
    // An absent or hidden window saves nothing, so the last position from while it was visible is
    // kept.
    if (!window_ || !window_->isVisible()) return;
    const QPoint origin = window_->pos();
    ClipboardPanelPlacement::savePosition(dependencies_.userDefaults,
                                          {double(origin.x()), double(origin.y())});
}

void ClipboardPanel::installKeyMonitor() {
    // Removing first keeps the filter from being installed twice.
    removeKeyMonitor();
    qApp->installEventFilter(this);
    keyMonitorInstalled_ = true;
}

void ClipboardPanel::removeKeyMonitor() {
    if (!keyMonitorInstalled_) return;
    qApp->removeEventFilter(this);
    keyMonitorInstalled_ = false;
}

bool ClipboardPanel::eventFilter(QObject* watched, QEvent* event) {
    // Only key presses are looked at, and only once a window exists; everything else passes
    // through.
    if (event->type() != QEvent::KeyPress || !window_) return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    // A key press travels up from the focus widget to its parents: decide once, at its first receiver.
    if (!widget || widget->window() != window_.data()) return false;
    // Only the focus widget handles the press, or the window itself when nothing has focus. A key
    // typed in the search field is handled there, and the copies sent on to its parents are let
    // through, so one press never reaches the key handler twice.
    if (widget != QApplication::focusWidget() &&
        !(QApplication::focusWidget() == nullptr && widget == window_))
        return false;
    // A true result consumes the press, so the focused widget never sees it.
    return handleKeyDown(static_cast<const QKeyEvent&>(*event));
}

bool ClipboardPanel::handleKeyDown(const QKeyEvent& event) {
    return keys_->handleKeyDown(event);
}

void ClipboardPanel::showFooterStatus(const std::optional<ClipboardFooterStatusPresentation>& presentation,
                                      bool isFilterSuggestionMode) {
    // Stored so that `updateFooterStatus`, which does nothing before the footer exists, can apply
    // it when the window is made.
    footerStatusPresentation_ = presentation;
    isFilterSuggestionFooterMode_ = isFilterSuggestionMode;
    updateFooterStatus();
}

void ClipboardPanel::updateFooterStatus() {
    if (footer_) footer_->showStatus(footerStatusPresentation_, isFilterSuggestionFooterMode_);
}

}  // namespace quorvane
