/*
 * Hosts the floating clipboard window: it is built lazily on first use, with a search field, a
 * holder for the result list that the controller attaches, a centred empty-list label and a footer
 * holding a status line and two key tips. show() resets the preview and posts the anchor lookup to
 * the main queue, and a generation counter lets hide() cancel a show that has not yet run. While
 * the window is shown, an application-wide event filter passes key presses for this window to the
 * key handler. Search, selection, loading and deletion events are forwarded to the preview
 * coordinator, and stored callbacks check a weak copy of lifetime_ before touching it.
 */
#include "floating/widgets/FloatingClipboardPanel.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QVBoxLayout>
#include <cmath>

#include "base/Logger.h"
#include "floating/model/FloatingClipboardPositionCalculator.h"
#include "floating/model/FloatingClipboardPreviewContentRules.h"
#include "floating/model/FloatingClipboardPreviewPlacement.h"
#include "floating/widgets/FloatingClipboardPreviewController.h"
#include "floating/widgets/FloatingPanelKeyHandler.h"
#include "l10n/L10n.h"
#include "panel/model/ClipboardFooterLayout.h"
#include "ui/KeyGlyphText.h"
#include "ui/SearchFocusKeeper.h"
#include "ui/UiColors.h"

namespace quorvane {

namespace {

// Left, top and right padding of the content column; the bottom uses 8.
constexpr int kMargin = 12;
using Source = ClipboardResultListSelectionSource;

// Turns Qt's integer rectangle into the double-based ScreenRect used by the placement code.
ScreenRect toScreenRect(const QRect& r) {
    return {double(r.x()), double(r.y()), double(r.width()), double(r.height())};
}

QString qText(L10nKey key) {
    return QString::fromStdString(L10n::text(key));
}

}  // namespace

// preview_ is handed *previewPresenter_ and *this, so it relies on previewPresenter_ having been
// constructed before it.
FloatingClipboardPanel::FloatingClipboardPanel(Dependencies dependencies)
    : dependencies_(dependencies),
      keys_(std::make_unique<FloatingPanelKeyHandler>(*this)),
      previewPresenter_(std::make_unique<FloatingClipboardPreviewController>(*this)),
      preview_(std::make_unique<FloatingClipboardPreviewCoordinator>(
          dependencies_.viewModel, dependencies_.mainQueue, *previewPresenter_, *this)) {
    // The stored callback reaches preview_ only while lifetime_ is still alive.
    std::weak_ptr<char> alive = lifetime_;
    previewPresenter_->setOnFormatRequested([this, alive] {
        if (!alive.expired()) preview_->handleFormatRequest();
    });
}

// The filter goes first so eventFilter no longer reaches a half-destroyed panel; the coordinator
// is released before the presenter it refers to.
FloatingClipboardPanel::~FloatingClipboardPanel() {
    removeKeyMonitor();
    preview_.reset();
    previewPresenter_.reset();
    // The list belongs to the controller; take it out before the window goes.
    if (list_) list_->setParent(nullptr);
    // panel_ is a QPointer, so a window that Qt already deleted yields null here, and deleting
    // null does nothing.
    delete panel_.data();
}

// Idempotent: every caller may call build(), and only the first call creates the widgets.
void FloatingClipboardPanel::build() {
    if (panel_) return;
    panel_ = new KeyablePanel;
    panel_->setWindowTitle(QStringLiteral("Quorvane"));
    panel_->resize(panelWidth, panelHeight);
    rootView_ = new FloatingClipboardPanelRootView(panel_);
    rootView_->setGeometry(0, 0, panelWidth, panelHeight);
    auto* surface = rootView_->listSurfaceView();
    surface->setGeometry(0, 0, panelWidth, panelHeight);

    auto* column = new QVBoxLayout(surface);
    column->setContentsMargins(kMargin, kMargin, kMargin, 8);
    column->setSpacing(8);
    // The completion source comes from the dependencies; retranslate() sets the field's texts in
    // the current language.
    searchField_ = new ClipboardTextField(dependencies_.completions, surface);
    searchField_->retranslate();
    searchField_->setFrame(false);
    // The field sits on the panel's surface, not in a box of its own.
    QPalette fieldPalette = searchField_->palette();
    fieldPalette.setColor(QPalette::Base, Qt::transparent);
    searchField_->setPalette(fieldPalette);
    QFont searchFont = searchField_->font();
    searchFont.setPointSizeF(15);
    searchField_->setFont(searchFont);
    searchField_->setMinimumHeight(30);
    // Guards the search and key-status callbacks in case the panel object is deleted before the
    // widgets drop them.
    QPointer<FloatingClipboardPanel> self(this);
    searchField_->onSearchRequested = [self](const QString& text) {
        if (self && self->delegate_) self->delegate_->searchTextDidChange(text.toStdString());
    };
    column->addWidget(searchField_);
    // Parented to panel_, so Qt deletes it with the window.
    new SearchFocusKeeper(*panel_, *searchField_, panel_);

    // Stretch factor 1 gives the list holder all the height that the field and footer leave.
    listHolder_ = new QWidget(surface);
    auto* holderLayout = new QVBoxLayout(listHolder_);
    holderLayout->setContentsMargins(0, 0, 0, 0);
    column->addWidget(listHolder_, 1);
    // Not in the column layout: layoutEmptyLabel() lays it over the list holder, and mouse events
    // pass through it to the list.
    emptyLabel_ = new QLabel(surface);
    emptyLabel_->setAlignment(Qt::AlignCenter);
    emptyLabel_->setAttribute(Qt::WA_TransparentForMouseEvents);
    emptyLabel_->hide();

    auto* footer = new QHBoxLayout;
    footer->setContentsMargins(4, 0, 0, 0);
    footer->setSpacing(6);
    // One line that ends in "…" where the room beside the tips runs out; the tool tip holds all of it.
    statusLabel_ = new ElidedLabel(surface);
    statusLabel_->setTextFormat(Qt::PlainText);
    statusLabel_->setMinimumWidth(0);
    // An Ignored horizontal policy lets the label shrink below its text width, so the tips keep
    // their room.
    statusLabel_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    QFont small = statusLabel_->font();
    small.setPointSizeF(11);
    statusLabel_->setFont(small);
    statusLabel_->hide();
    primaryTip_ = new ClipboardFooterTipButton(surface);
    secondaryTip_ = new ClipboardFooterTipButton(surface);
    footer->addWidget(statusLabel_, 1);
    footer->addStretch(0);
    footer->addWidget(primaryTip_);
    footer->addWidget(secondaryTip_);
    column->addLayout(footer);
    connect(primaryTip_, &QAbstractButton::clicked, this, [this] {
        if (delegate_) delegate_->primaryTipClicked();
    });
    connect(secondaryTip_, &QAbstractButton::clicked, this, [this] {
        if (delegate_) delegate_->secondaryTipClicked();
    });

    // Losing key status while visible asks the delegate to hide the panel.
    connect(panel_, &KeyablePanel::didResignKey, this, [self] {
        if (self && self->delegate_ && self->isVisible()) self->delegate_->hidePanel();
    });
    // A list attached before this build is placed into the new holder.
    if (list_) listHolder_->layout()->addWidget(list_);
    refreshFooter();
}

// build() runs first so listHolder_ exists; attaching the same list again changes nothing.
void FloatingClipboardPanel::attachResultList(ClipboardResultListView& list) {
    build();
    if (list_ == &list) return;
    list_ = &list;
    listHolder_->layout()->addWidget(&list);
    list.show();
    std::weak_ptr<char> alive = lifetime_;
    // Scroll and context-menu events reach the preview only while lifetime_ is alive.
    list.callbacks.onScrollInteraction = [this, alive] {
        if (!alive.expired()) preview_->handleScrollInteraction();
    };
    list.callbacks.onContextMenuWillOpen = [this, alive] {
        if (!alive.expired()) preview_->handleContextMenuWillOpen();
    };
}

// The anchor is resolved on a later turn of the main queue. Show (generation 1) followed by hide
// (generation 2) leaves the posted task seeing 1 != 2, so it does nothing.
void FloatingClipboardPanel::show(const ShowRequest& request, std::function<void()> shown) {
    preview_->resetPreviewState();
    preview_->armInitialAutomaticPreview();
    preview_->clearFormattedItems();
    Logger::debug("[FloatingPanel] Scheduling deferred anchor resolution before showing floating panel",
                  logCategory());
    const std::uint64_t generation = ++showGeneration_;
    showPending_ = true;
    std::weak_ptr<char> alive = lifetime_;
    // The request is copied into the task, so the caller's object may go away before the task
    // runs.
    dependencies_.mainQueue.post([this, alive, generation, request, shown = std::move(shown)] {
        if (alive.expired() || generation != showGeneration_ || !showPending_) return;
        showAtResolvedAnchor(request, shown);
    });
}

void FloatingClipboardPanel::showAtResolvedAnchor(const ShowRequest& request,
                                                  const std::function<void()>& shown) {
    auto& anchors = dependencies_.anchorResolver;
    // Our own caret would be asked of this very process, which is busy showing the panel.
    const FloatingPanelAnchor anchor =
        request.ownWindowWasActive ? anchors.mouseAnchor() : anchors.resolveAnchor();
    using Calculator = FloatingClipboardPositionCalculator;
    // Truncates toward zero, for the log text only.
    const auto integer = [](double value) { return std::to_string(std::int64_t(value)); };
    const auto& screens = dependencies_.screens;
    ScreenPoint origin;
    if (anchor.kind == FloatingPanelAnchor::Kind::caret) {
        // Positions the panel beside the caret rectangle, separated by the calculator's gap.
        origin = Calculator::panelOrigin(screens, anchor.caretRect, Calculator::panelSize, Calculator::gap);
        const ScreenRect& r = anchor.caretRect;
        Logger::debug("[FloatingPanel] Showing with caret anchor x=" + integer(r.minX()) +
                          " y=" + integer(r.minY()) + " w=" + integer(r.width) + " h=" + integer(r.height) +
                          " origin x=" + integer(origin.x) + " y=" + integer(origin.y) + " panelSize=420x360",
                      logCategory());
    } else {
        origin = Calculator::panelOrigin(screens, anchor.mousePoint, Calculator::panelSize, Calculator::gap);
        Logger::debug("[FloatingPanel] Showing with mouse anchor x=" + integer(anchor.mousePoint.x) +
                          " y=" + integer(anchor.mousePoint.y) + " origin x=" + integer(origin.x) +
                          " y=" + integer(origin.y) + " panelSize=420x360",
                      logCategory());
    }
    // The shown callback runs after the window is presented, and only then is the show marked as
    // no longer pending.
    showAt(origin, request.userTime);
    if (shown) shown();
    showPending_ = false;
}

void FloatingClipboardPanel::showAt(ScreenPoint origin, std::uint32_t userTime) {
    build();
    // Guards against build() having left no window.
    if (!panel_) return;
    searchField_->retranslate();
    refreshFooter();
    // The geometries are set again because hide() resets the surface and the panel may open at a
    // new origin; the mask follows the new geometry.
    panel_->setGeometry(int(origin.x), int(origin.y), panelWidth, panelHeight);
    rootView_->setGeometry(0, 0, panelWidth, panelHeight);
    rootView_->listSurfaceView()->setGeometry(0, 0, panelWidth, panelHeight);
    rootView_->updateMask();
    panel_->present(userTime);
    // Focus goes to the search field only after present(), so typing lands there at once.
    searchField_->setFocus(Qt::ActiveWindowFocusReason);
    layoutEmptyLabel();
    // installKeyMonitor() removes any earlier filter first, so repeated shows never install it
    // twice.
    installKeyMonitor();
}

// The preview state is cleared even when the window was never built.
void FloatingClipboardPanel::hide() {
    // A show still waiting for its anchor is never carried out.
    ++showGeneration_;
    showPending_ = false;
    preview_->resetPreviewState();
    preview_->clearFormattedItems();
    if (!panel_) return;
    panel_->hide();
    rootView_->listSurfaceView()->setGeometry(0, 0, panelWidth, panelHeight);
    removeKeyMonitor();
    // The next show starts with an empty search field.
    searchField_->replaceText(QString());
}

bool FloatingClipboardPanel::isVisible() const {
    return panel_ && panel_->isVisible();
}

void FloatingClipboardPanel::setSearchText(const std::string& text) {
    if (searchField_) searchField_->replaceText(QString::fromStdString(text));
}

// An empty message hides the label.
void FloatingClipboardPanel::showEmptyListMessage(const std::string& message) {
    build();
    emptyLabel_->setText(QString::fromStdString(message));
    emptyLabel_->setVisible(!message.empty());
    layoutEmptyLabel();
}

void FloatingClipboardPanel::layoutEmptyLabel() {
    if (!emptyLabel_ || !listHolder_) return;
    // Copies the list holder's geometry so the label covers the list area; eventFilter calls this
    // again whenever the holder is resized.
    emptyLabel_->setGeometry(listHolder_->geometry());
    QPalette palette = emptyLabel_->palette();
    palette.setColor(QPalette::WindowText, UiColors::secondaryLabel(rootView_->palette()));
    emptyLabel_->setPalette(palette);
    emptyLabel_->raise();
}

void FloatingClipboardPanel::showFooterStatus(
    const std::optional<ClipboardFooterStatusPresentation>& presentation, bool isFilterSuggestionMode) {
    statusPresentation_ = presentation;
    isFilterSuggestionFooterMode_ = isFilterSuggestionMode;
    refreshFooter();
}

// Needs the widgets made in build(); before that it does nothing, and build() calls it once they
// exist.
void FloatingClipboardPanel::refreshFooter() {
    if (!panel_) return;
    using Layout = ClipboardFooterLayout;
    const Layout layout = Layout::make(statusPresentation_, isFilterSuggestionFooterMode_);
    statusLabel_->setFullText(QString::fromStdString(layout.statusText));
    statusLabel_->setToolTip(QString::fromStdString(layout.statusToolTip));
    statusLabel_->setVisible(layout.showsStatus);
    // A fault is said in red; a notice (the storage moving) in the footer's quiet colour.
    QPalette statusPalette = statusLabel_->palette();
    // The quiet colour is used only for a present, non-error status; every other case, an absent
    // status included, gets red.
    statusPalette.setColor(QPalette::WindowText, statusPresentation_ && !statusPresentation_->isError
                                                     ? UiColors::secondaryLabel(rootView_->palette())
                                                     : UiColors::systemRed(rootView_->palette()));
    statusLabel_->setPalette(statusPalette);

    // The primary tip always shows the return-key symbol; only its text and accessible texts
    // change with the layout.
    primaryTip_->setVisible(layout.primary != Layout::Primary::hidden);
    primaryTip_->setSymbol(UiSymbol::returnKey);
    if (layout.primary == Layout::Primary::applyFilterTip) {
        primaryTip_->setText(qText(L10nKey::panelApplyFilterTip));
        primaryTip_->setAccessibleName(qText(L10nKey::panelApplyFilterImageDescription));
        primaryTip_->setAccessibleDescription(qText(L10nKey::panelApplyFilterImageDescription));
    } else {
        primaryTip_->setText(qText(L10nKey::panelCopyAndReturnTip));
        // "&" would read as a mnemonic and drop out of the spoken title.
        primaryTip_->setAccessibleName(qText(L10nKey::panelCopyAndReturnImageDescription));
        primaryTip_->setAccessibleDescription(qText(L10nKey::panelCopyAndReturnImageDescription));
    }
    // The tool tip and image offset are reset on every refresh, so none of the cases keeps a stale
    // one.
    secondaryTip_->setToolTip(QString());
    secondaryTip_->imageVerticalOffset = 0;
    switch (layout.secondary) {
        case Layout::Secondary::hidden:
            secondaryTip_->hide();
            break;
        case Layout::Secondary::action:
            secondaryTip_->setSymbol(std::nullopt);
            secondaryTip_->setKeyText(QString());
            secondaryTip_->setText(QString::fromStdString(layout.actionTitle));
            // Only the action case is tinted blue and uses the layout's own title.
            secondaryTip_->setTint(UiColors::systemBlue(rootView_->palette()));
            secondaryTip_->show();
            break;
        case Layout::Secondary::cancelFilterTip:
            secondaryTip_->setSymbol(std::nullopt);
            secondaryTip_->setKeyText(QString());
            secondaryTip_->setText(qText(L10nKey::panelEscCancelTip));
            secondaryTip_->setTint(std::nullopt);
            secondaryTip_->show();
            break;
        case Layout::Secondary::openActionsTip:
            secondaryTip_->setSymbol(std::nullopt);
            // The open-actions tip shows a command-plus-K glyph instead of a symbol.
            secondaryTip_->setKeyText(KeyGlyphText::commandCombination(QStringLiteral("K")));
            secondaryTip_->setText(qText(L10nKey::panelOpenActionsTip));
            secondaryTip_->setTint(std::nullopt);
            secondaryTip_->show();
            break;
    }
    // Its text may have changed width, so the footer layout measures it again.
    secondaryTip_->updateGeometry();
    secondaryTip_->update();
}

// An application-wide filter, so key presses are seen before the focused widget handles them.
void FloatingClipboardPanel::installKeyMonitor() {
    removeKeyMonitor();
    qApp->installEventFilter(this);
    monitorInstalled_ = true;
}

void FloatingClipboardPanel::removeKeyMonitor() {
    if (!monitorInstalled_) return;
    qApp->removeEventFilter(this);
    monitorInstalled_ = false;
}

// Resizes of the list holder are caught here as well, whether or not the key monitor is installed.
bool FloatingClipboardPanel::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Resize && watched == listHolder_) layoutEmptyLabel();
    if (event->type() != QEvent::KeyPress || !panel_) return QObject::eventFilter(watched, event);
    // Only keys meant for this window: a pin window or dialog of ours keeps its own keys.
    auto* widget = qobject_cast<QWidget*>(watched);
    // A widget in another window, or a watched object that is not a widget, is left to Qt.
    if (!widget || widget->window() != panel_.data()) return QObject::eventFilter(watched, event);
    // Qt delivers a key to the focus widget and then to its parents; decide once, at the first receiver.
    if (widget != QApplication::focusWidget() && QApplication::focusWidget() &&
        QApplication::focusWidget()->window() == panel_.data()) {
        // Another widget of this window has focus, so the key is left for the pass that reaches
        // it.
        return QObject::eventFilter(watched, event);
    }
    // The handler's result decides whether Qt delivers the key any further.
    return keys_->handleKeyDown(static_cast<const QKeyEvent&>(*event));
}

// ---- The preview ----

bool FloatingClipboardPanel::isShowingFilterSuggestions() const {
    return delegate_ && delegate_->isShowingFilterSuggestions();
}

// Text replaced by the program rather than typed leaves the preview as it is.
void FloatingClipboardPanel::searchTextDidChange(const std::string& text, bool typed) {
    if (!typed) return;
    preview_->pendingSelectionContext.reset();
    preview_->disarmAutomaticPreviews();
    preview_->cancelPendingAutomaticPreview();
    // A pinned bubble stays; an automatic one belonged to the old results.
    if (preview_->sessionState().mode == FloatingClipboardPreviewMode::automatic)
        preview_->dismissPreview();
    else
        preview_->cancelPreviewTask();
    // An automatic preview is armed for the new results only while the search text is non-empty.
    if (!text.empty()) preview_->armSearchAutomaticPreview();
}

// Filter suggestions replace the results, so any preview and any pending selection are dropped.
void FloatingClipboardPanel::filterSuggestionsDidShow() {
    preview_->pendingSelectionContext.reset();
    preview_->disarmAutomaticPreviews();
    preview_->cancelPendingAutomaticPreview();
    preview_->dismissPreview();
}

// Records the index and source so selectionDidChange() can tell which move caused the change.
void FloatingClipboardPanel::selectionWillChange(std::size_t index, Source source) {
    // The keys take the selection from the automatic previews.
    if (source == Source::keyboard) preview_->disarmAutomaticPreviews();
    preview_->pendingSelectionContext = PendingSelectionContext{index, source};
}

void FloatingClipboardPanel::selectionDidChange(std::size_t index, const ClipboardHistoryIndexSnapshot* entry,
                                                SelectionChange change) {
    // A change of the listed rows alone does not touch the preview.
    if (change == SelectionChange::listed) return;
    if (change == SelectionChange::deleted) {
        // The deletion's reselection reacts as the move that deleted it did.
        const auto source = preview_->pendingPostDeletionSelectionSource;
        preview_->pendingPostDeletionSelectionSource.reset();
        if (source && entry) preview_->handleSelectionChange(*source);
        return;
    }
    // Programmatic unless the pending context names this index. After selectionWillChange(3,
    // keyboard), a change to row 3 counts as keyboard; a change to row 4 counts as programmatic
    // and keeps the context.
    Source source = Source::programmatic;
    if (preview_->pendingSelectionContext && preview_->pendingSelectionContext->index == index) {
        source = preview_->pendingSelectionContext->source;
        preview_->pendingSelectionContext.reset();
    }
    preview_->handleSelectionChange(source);
    // The first automatic preview of a session is judged only when a selected entry is given.
    if (entry) preview_->considerInitialAutomaticPreview(*entry, index, source);
}

// Loading more rows drops the pending selection and an automatic preview, but keeps a pinned one.
void FloatingClipboardPanel::willLoadMore() {
    preview_->pendingSelectionContext.reset();
    preview_->disarmAutomaticPreviews();
    preview_->cancelPendingAutomaticPreview();
    if (preview_->sessionState().mode == FloatingClipboardPreviewMode::automatic) preview_->dismissPreview();
}

// The entry's formatting flag is removed whether or not it was selected.
void FloatingClipboardPanel::entryWillBeDeleted(const ClipboardHistoryIndexSnapshot& entry,
                                                bool isSelectedByKeyboard) {
    preview_->removeFormattedItem(entry.id);
    if (!isSelectedByKeyboard) return;
    preview_->resetPreviewState();
    // The row that takes its place, or the new last row, is selected as by the keys.
    const std::size_t count = dependencies_.viewModel.clipboardItems().size();
    // With fewer than two rows none remains to select, and the guard keeps count - 2 from
    // wrapping.
    if (count < 2) return;
    // With 5 rows and row 4 selected (the last), 4 > 3, so row 3 is expected as a keyboard move;
    // with row 2 selected, the source is kept for the deleted change that selectionDidChange()
    // receives.
    if (dependencies_.viewModel.selectedIndex() > count - 2)
        preview_->pendingSelectionContext = PendingSelectionContext{count - 2, Source::keyboard};
    else
        preview_->pendingPostDeletionSelectionSource = Source::keyboard;
}

void FloatingClipboardPanel::toggleFormatting(const ClipboardHistoryIndexSnapshot& entry) {
    preview_->toggleFormatting(entry);
}

// Pinning by hand ends the automatic previews before the bubble is toggled.
void FloatingClipboardPanel::togglePinnedPreview() {
    preview_->disarmAutomaticPreviews();
    preview_->togglePinnedPreview();
}

std::optional<std::string> FloatingClipboardPanel::formattedText(
    const ClipboardHistoryIndexSnapshot& entry, const ClipboardHistoryContentSnapshot* content) const {
    // Formatting needs the content to tell.
    if (!content || !preview_->isFormatted(entry.id)) return std::nullopt;
    const auto classification =
        FloatingClipboardPreviewContentRules::formattableClassification(entry, *content);
    // Nothing when the classification does not give the content a formatted state.
    const auto state =
        FloatingClipboardPreviewContentRules::formattingState(content->content, classification);
    if (!state) return std::nullopt;
    return state->formattedText;
}

std::optional<std::string> FloatingClipboardPanel::selectedText() const {
    return previewPresenter_->selectedText();
}

// Nothing when the row has no rectangle or the list's window is hidden.
std::optional<ScreenRect> FloatingClipboardPanel::selectedRowScreenRect() const {
    if (!list_) return std::nullopt;
    const auto rect = list_->screenRectForRow(int(dependencies_.viewModel.selectedIndex()));
    if (!rect || !list_->window()->isVisible()) return std::nullopt;
    return toScreenRect(*rect);
}

// Prefers the root view's list surface frame and falls back to the window's frame.
std::optional<ScreenRect> FloatingClipboardPanel::panelScreenFrame() const {
    if (rootView_) return rootView_->listSurfaceScreenFrame();
    if (panel_) return toScreenRect(panel_->frameGeometry());
    return std::nullopt;
}

std::optional<FloatingClipboardPreviewPlacement> FloatingClipboardPanel::previewPlacement(
    ScreenRect panel, ScreenRect row, double width, double height) const {
    return FloatingClipboardPreviewPlacementCalculator::placement(dependencies_.screens, std::nullopt, row,
                                                                  panel, width, height);
}

// Measures at 13 points, the bubble's size; the very tall rectangle keeps the text from being
// clipped.
double FloatingClipboardPanel::wrappedTextHeight(const std::string& text, double width) const {
    QFont font = QGuiApplication::font();
    font.setPointSizeF(13);
    const QFontMetricsF metrics(font);
    const QRectF bounds =
        metrics.boundingRect(QRectF(0, 0, width, 1e6), Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop,
                             QString::fromStdString(text));
    // Line spacing 2 between lines, as the bubble sets it.
    const double lines = std::max(1.0, std::round(bounds.height() / metrics.lineSpacing()));
    // Bounds 48 high with a line spacing of 16 give 3 lines, so 48 + 2 × 2 = 52.
    return bounds.height() + 2 * (lines - 1);
}

}  // namespace quorvane
