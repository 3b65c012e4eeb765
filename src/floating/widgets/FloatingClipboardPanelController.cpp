/*
 * Implements the floating panel's controller. The constructor builds the result list, the floating
 * window, the preview presenter and the preview coordinator, then the panel session, and wires the
 * list's callbacks and the view model, updater and defaults observers into them. Each deferred or
 * outside callback holds a weak copy of `lifetime_` and does nothing once the controller is gone.
 * A show is always carried out on a later main-queue turn and is dropped if a newer show or a hide
 * came first. Keyboard moves and deletions leave a pending selection context, so the next
 * selected-index change reaches the preview coordinator with its real source instead of
 * `programmatic`.
 */
#include "floating/widgets/FloatingClipboardPanelController.h"

#include <unistd.h>

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QString>
#include <cmath>

#include "base/Logger.h"
#include "floating/model/FloatingClipboardPositionCalculator.h"
#include "floating/model/FloatingClipboardPreviewPlacement.h"
#include "l10n/L10n.h"
#include "panel/widgets/PanelItemActions.h"
#include "preferences/SettingsAccessors.h"

namespace quorvane {

namespace {

constexpr const char* kLogCategory = "FloatingClipboardPanelController";
using Source = ClipboardResultListSelectionSource;
using Property = ClipboardPanelViewModel::Property;

// Any list-style setting other than compact gives the standard row style. It is read at
// construction and again on every show, so a changed setting takes effect the next time the panel
// opens.
ClipboardResultListRowStyle rowStyleFor(const UserDefaults& defaults, DistributionChannel channel) {
    return floatingClipboardListStyle(defaults, channel) == FloatingClipboardListStyle::compact
               ? ClipboardResultListRowStyle::compact
               : ClipboardResultListRowStyle::standard;
}

// Copies Qt's integer geometry into doubles unchanged, with no scaling.
ScreenRect toScreenRect(const QRect& r) {
    return {double(r.x()), double(r.y()), double(r.width()), double(r.height())};
}

}  // namespace

// Members are built in declaration order, and each one needs the one before it. The presenter
// takes the window, and the coordinator takes the presenter and this controller as its host. The
// session gets this process's id and a hide callback.
FloatingClipboardPanelController::FloatingClipboardPanelController(Dependencies dependencies)
    : deps_(std::move(dependencies)),
      viewModel_(deps_.viewModel),
      list_(std::make_unique<ClipboardResultListView>(
          ClipboardResultListMode::normal, rowStyleFor(deps_.userDefaults, deps_.distributionChannel),
          deps_.icons)),
      floatingPanel_(std::make_unique<FloatingClipboardPanel>(deps_.completions)),
      previewPresenter_(std::make_unique<FloatingClipboardPreviewController>(*floatingPanel_)),
      preview_(std::make_unique<FloatingClipboardPreviewCoordinator>(viewModel_, deps_.mainQueue,
                                                                     *previewPresenter_, *this)),
      session_(PanelSession::Dependencies{viewModel_, deps_.pasteBackPerformer, deps_.windowActivation,
                                          deps_.pasteboard, deps_.userDefaults,
                                          deps_.accessibilityPermissionManager, deps_.distributionChannel,
                                          std::int64_t(::getpid()), [this] { hidePanel(); }, kLogCategory}) {
    // The window is fetched through a lambda on each use because the panel's window stays null
    // until it is built.
    itemActions_ = std::make_unique<PanelItemActions>(
        [this]() -> QWidget* { return floatingPanel_->window(); },
        ClipboardItemActionOrigin{kLogCategory, [this] { hidePanel(); },
                                  // The preview's formatting needs the content to tell.
                                  [this](const ClipboardHistoryIndexSnapshot& entry,
                                         const ClipboardHistoryContentSnapshot* content) {
                                      return content ? formattedText(entry, *content) : std::nullopt;
                                  },
                                  nullptr, nullptr, lifetime_});
    // List callbacks are set up before the view model is observed, so the first change already
    // finds them in place.
    setUpCallbacks();
    bindViewModel();
}

// Clearing the delegate and the list callbacks first keeps the window and the list from calling
// into a controller that is being torn down. The resets then run from the coordinator down to the
// window, because each of these holds a reference to the next.
FloatingClipboardPanelController::~FloatingClipboardPanelController() {
    floatingPanel_->delegate = nullptr;
    list_->callbacks = {};
    // The window holds the list as a child; the list is ours and goes last.
    preview_.reset();
    previewPresenter_.reset();
    floatingPanel_.reset();
}

void FloatingClipboardPanelController::setUpCallbacks() {
    floatingPanel_->delegate = this;
    // `lifetime_` dies with the controller, so `alive.expired()` turns true in any callback that
    // runs later.
    std::weak_ptr<char> alive = lifetime_;
    previewPresenter_->setOnFormatRequested([this, alive] {
        if (!alive.expired()) preview_->handleFormatRequest();
    });
    auto& c = list_->callbacks;
    // Each callback checks the controller is still there: a menu or a content answer can outlive it.
    const auto guarded = [this, alive](auto body) {
        return [this, alive, body](const auto&... args) {
            if (!alive.expired()) (this->*body)(args...);
        };
    };
    // A negative index means no row and is ignored. The stored context lets `viewModelChanged`
    // credit the resulting change to this source.
    c.onSelectionChanged = [this, alive](int index, Source source) {
        if (alive.expired() || index < 0) return;
        preview_->pendingSelectionContext = PendingSelectionContext{std::size_t(index), source};
        viewModel_.selectItem(std::size_t(index));
    };
    // A click pastes with formatting kept; a double-click does exactly the same.
    c.onItemClicked = [this, alive](const ClipboardHistoryIndexSnapshot& entry) {
        if (!alive.expired()) pasteItem(entry, false);
    };
    c.onItemDoubleClicked = c.onItemClicked;
    // The cached formatted text for the entry is dropped before the view model deletes it.
    c.onItemDelete = [this, alive](const ClipboardHistoryIndexSnapshot& entry) {
        if (alive.expired()) return;
        preview_->removeFormattedItem(entry.id);
        viewModel_.deleteItem(entry);
    };
    // Callbacks assigned after this call replace any of the same name that `bind` fills in.
    itemActions_->bind(c);
    // Any drop action other than `IgnoreAction` counts as dropped.
    c.onDragEnded = [this, alive](const ClipboardHistoryIndexSnapshot& entry, Qt::DropAction action) {
        if (!alive.expired()) handleDragEnded(entry, action != Qt::IgnoreAction);
    };
    c.onItemCopy = [this, alive](const ClipboardHistoryIndexSnapshot& entry) {
        if (!alive.expired()) copyItem(entry, false);
    };
    c.onItemCopyAsPlainText = [this, alive](const ClipboardHistoryIndexSnapshot& entry) {
        if (!alive.expired()) copyItem(entry, true);
    };
    c.onItemToggleFormat = [this, alive](const ClipboardHistoryIndexSnapshot& entry) {
        if (!alive.expired()) preview_->toggleFormatting(entry);
    };
    c.onFilterSuggestionSelected = guarded(&FloatingClipboardPanelController::applyFilterSuggestion);
    // When the controller is gone, the reply is still sent, with no content, so the requester is
    // not left waiting.
    c.onRequestContent = [this, alive](const std::string& id, auto reply) {
        if (alive.expired()) return reply(std::nullopt);
        viewModel_.clipboardHistoryManager()->getContentSnapshotById(id, std::move(reply));
    };
    c.onLoadMore = [this, alive] {
        if (!alive.expired()) handleLoadMore();
    };
    c.onScrollInteraction = [this, alive] {
        if (!alive.expired()) preview_->handleScrollInteraction();
    };
    c.onContextMenuWillOpen = [this, alive] {
        if (!alive.expired()) preview_->handleContextMenuWillOpen();
    };
}

// The updater and defaults observers post to the main queue, so the footer refresh runs on a later
// main-thread turn. A change to any defaults key refreshes the footer.
void FloatingClipboardPanelController::bindViewModel() {
    viewModelSubscription_ = viewModel_.observe([this](auto changes) { viewModelChanged(changes); });
    itemDeletedSubscription_ =
        viewModel_.observeItemDeleted([this](std::size_t index) { itemDeleted(index); });
    std::weak_ptr<char> alive = lifetime_;
    // The updater hooks are optional; without them no update notice is observed.
    if (deps_.observeUpdater) {
        updaterSubscription_ = deps_.observeUpdater([this, alive] {
            if (alive.expired()) return;
            deps_.mainQueue.post([this, alive] {
                if (!alive.expired()) refreshFooterStatus();
            });
        });
    }
    defaultsSubscription_ = deps_.userDefaults.observeChanges([this, alive](const std::string&) {
        deps_.mainQueue.post([this, alive] {
            if (!alive.expired()) refreshFooterStatus();
        });
    });
}

// One change set can name several properties. They are handled in this order: error, items,
// selection, loading.
void FloatingClipboardPanelController::viewModelChanged(ClipboardPanelViewModel::Changes changes) {
    if (changes.contains(Property::errorMessage)) {
        session_.viewModelErrorChanged();
        refreshFooterStatus();
    }
    if (changes.contains(Property::clipboardItems)) {
        list_->setItems(viewModel_.clipboardItems(), viewModel_.canLoadMore(),
                        !viewModel_.isLoadMoreAction());
        updateEmptyState();
    }
    // While filter suggestions fill the list, history selection is not mirrored into it.
    if (changes.contains(Property::selectedIndex) && !isShowingFilterSuggestions()) {
        const std::size_t index = viewModel_.selectedIndex();
        Source source = Source::programmatic;
        // The context is used once and only on an exact index match. For example, pressing down at
        // row 3 stores {4, keyboard}; when the change arrives with index 4 the list selects it as
        // a keyboard move. A different index leaves it programmatic.
        if (preview_->pendingSelectionContext && preview_->pendingSelectionContext->index == index) {
            source = preview_->pendingSelectionContext->source;
            preview_->pendingSelectionContext.reset();
        }
        list_->selectItem(int(index), source);
        preview_->handleSelectionChange(source);
        const auto& items = viewModel_.clipboardItems();
        // The bounds check covers a selected index with no item behind it, for example index 0 in
        // an empty list.
        if (index < items.size()) preview_->considerInitialAutomaticPreview(items[index], index, source);
    }
    // The loading message replaces the empty state only while there are no items.
    if (changes.contains(Property::isLoading) && viewModel_.clipboardItems().empty()) {
        floatingPanel_->updateEmptyState(
            viewModel_.isLoading() ? L10n::text(L10nKey::panelLoadingHistory) : emptyListText(), true);
    }
}

// Consumes the source that `rememberPostDeletionSelection` left when the selected row keeps its
// index. The preview is told only if that source exists and the index is still in range.
void FloatingClipboardPanelController::itemDeleted(std::size_t selectedIndex) {
    const auto source = preview_->pendingPostDeletionSelectionSource;
    preview_->pendingPostDeletionSelectionSource.reset();
    list_->setItems(viewModel_.clipboardItems(), viewModel_.canLoadMore(), false);
    if (isShowingFilterSuggestions()) return;
    list_->selectItem(int(selectedIndex), Source::programmatic);
    updateEmptyState();
    if (source && selectedIndex < viewModel_.clipboardItems().size())
        preview_->handleSelectionChange(*source);
}

bool FloatingClipboardPanelController::isPanelVisible() const {
    return floatingPanel_->isVisible();
}

void FloatingClipboardPanelController::showPanel() {
    // Remember where the user came from; our own windows are no return target.
    session_.begin(floatingPanel_->window() ? std::uint64_t(floatingPanel_->window()->winId()) : 0);
    // Each show starts the preview from scratch: no state, the initial automatic preview armed,
    // and no cached formatted text.
    preview_->resetPreviewState();
    preview_->armInitialAutomaticPreview();
    preview_->clearFormattedItems();
    viewModel_.panelWillShow();
    // Leaves filter suggestion mode in case the last session ended inside it.
    list_->exitFilterSuggestionMode();
    const auto style = rowStyleFor(deps_.userDefaults, deps_.distributionChannel);
    // The style is set only when it differs, so the list is not restyled on every show.
    if (list_->rowStyle() != style) list_->setRowStyle(style);
    floatingPanel_->attachResultList(list_.get());
    floatingPanel_->setSearchText("");
    refreshFooterStatus();
    // The page kept from before is on show at once; the fresh one replaces it.
    const auto& items = viewModel_.clipboardItems();
    list_->setItems(items, viewModel_.canLoadMore(), true);
    if (items.empty())
        floatingPanel_->updateEmptyState(L10n::text(L10nKey::panelLoadingHistory), true);
    else
        updateEmptyState();
    // Hover selects nothing until the pointer really moves: the panel may open under a resting pointer.
    const ScreenPoint mouse = deps_.screens.mouseLocation();
    // Both remembered pointer positions are set to the current mouse location, so hovering at that
    // spot does not count as movement.
    auto& gate = list_->hoverSelectionGate();
    gate.isHoverSuppressedUntilPointerMoves = true;
    gate.pointerLocationWhenSuppressed = ClipboardPointerLocation{mouse.x, mouse.y};
    gate.pointerLocationForLastHoverSelection = ClipboardPointerLocation{mouse.x, mouse.y};

    Logger::debug("[FloatingPanel] Scheduling deferred anchor resolution before showing floating panel",
                  kLogCategory);
    // Each call bumps the generation, and the posted task runs only if it is still the latest and
    // still pending. Example: two calls before the queue runs give generations 1 and 2; the first
    // task sees 1 ≠ 2 and returns, so only one show happens. `hidePanel` bumps it too.
    const std::uint64_t generation = ++showGeneration_;
    showPending_ = true;
    std::weak_ptr<char> alive = lifetime_;
    deps_.mainQueue.post([this, alive, generation] {
        if (alive.expired() || generation != showGeneration_ || !showPending_) return;
        showPanelAtResolvedAnchor();
    });
}

void FloatingClipboardPanelController::showPanelAtResolvedAnchor() {
    // Our own caret would be asked of this very process, which is busy showing the panel.
    const FloatingPanelAnchor anchor = session_.ownWindowWasActive() ? deps_.anchorResolver.mouseAnchor()
                                                                     : deps_.anchorResolver.resolveAnchor();
    using Calculator = FloatingClipboardPositionCalculator;
    // Formats coordinates for the log, truncated toward zero.
    const auto integer = [](double value) { return std::to_string(std::int64_t(value)); };
    ScreenPoint origin;
    // A caret anchor places the panel from the caret rectangle; any other anchor places it from
    // the mouse point. Both use the calculator's panel size and gap.
    if (anchor.kind == FloatingPanelAnchor::Kind::caret) {
        origin =
            Calculator::panelOrigin(deps_.screens, anchor.caretRect, Calculator::panelSize, Calculator::gap);
        const ScreenRect& r = anchor.caretRect;
        Logger::debug("[FloatingPanel] Showing with caret anchor x=" + integer(r.minX()) +
                          " y=" + integer(r.minY()) + " w=" + integer(r.width) + " h=" + integer(r.height) +
                          " origin x=" + integer(origin.x) + " y=" + integer(origin.y) + " panelSize=420x360",
                      kLogCategory);
    } else {
        origin =
            Calculator::panelOrigin(deps_.screens, anchor.mousePoint, Calculator::panelSize, Calculator::gap);
        Logger::debug("[FloatingPanel] Showing with mouse anchor x=" + integer(anchor.mousePoint.x) +
                          " y=" + integer(anchor.mousePoint.y) + " origin x=" + integer(origin.x) +
                          " y=" + integer(origin.y) + " panelSize=420x360",
                      kLogCategory);
    }
    // Items are loaded only once the window is up. `showPending_` clears last, so the preview host
    // still sees the show as pending while `show` runs.
    floatingPanel_->show(origin);
    viewModel_.loadClipboardItems(false);
    showPending_ = false;
}

void FloatingClipboardPanelController::hidePanel() {
    // A show still waiting for its anchor is never carried out.
    ++showGeneration_;
    showPending_ = false;
    preview_->resetPreviewState();
    preview_->clearFormattedItems();
    session_.end();
    viewModel_.panelDidHide();
    list_->exitFilterSuggestionMode();
    floatingPanel_->setSearchText("");
    refreshFooterStatus();
    floatingPanel_->hide();
}

std::optional<ClipboardHistoryIndexSnapshot> FloatingClipboardPanelController::selectedHistoryEntry() const {
    // While suggestions are listed, there is no history entry to act on.
    if (isShowingFilterSuggestions()) return std::nullopt;
    return viewModel_.selectedItem();
}

bool FloatingClipboardPanelController::isShowingFilterSuggestions() const {
    return list_->contentMode() == ClipboardResultListContentMode::filterSuggestions;
}

// The view model does the move itself; `target` only labels the pending context and lets no-op
// moves return early. Examples: with 5 items, row 4 selected and more to load, down loads more
// instead of moving; up at row 0 does nothing.
void FloatingClipboardPanelController::moveSelection(bool up) {
    if (isShowingFilterSuggestions()) {
        list_->moveFilterSuggestionSelection(up);
        return;
    }
    const auto& items = viewModel_.clipboardItems();
    const std::size_t current = viewModel_.selectedIndex();
    std::size_t target;
    if (up) {
        target = current == 0 ? 0 : current - 1;
    } else {
        if (!items.empty() && current + 1 == items.size() && viewModel_.canLoadMore()) {
            handleLoadMore();
            return;
        }
        target = items.size() <= 1 ? 0 : std::min(current + 1, items.size() - 1);
    }
    // A move that goes nowhere leaves the automatic previews armed.
    if (target == current) return;
    preview_->disarmAutomaticPreviews();
    preview_->pendingSelectionContext = PendingSelectionContext{target, Source::keyboard};
    viewModel_.moveSelection(up);
}

void FloatingClipboardPanelController::confirmSelection() {
    confirm(false);
}

void FloatingClipboardPanelController::confirmSelectionAsPlainText() {
    confirm(true);
}

// A suggestion is taken, the load-more row loads more, an entry is pasted.
void FloatingClipboardPanelController::confirm(bool asPlainText) {
    if (!list_->confirmSuggestionOrShowMore()) pasteItem(std::nullopt, asPlainText);
}

// The follow-up selection must be recorded before the list deletes, because it reads the current
// count and selected index.
void FloatingClipboardPanelController::deleteSelectedItem() {
    if (isShowingFilterSuggestions()) return;
    const auto selected = list_->selectedItem();
    if (!selected) return;
    preview_->removeFormattedItem(selected->id);
    preview_->resetPreviewState();
    rememberPostDeletionSelection(Source::keyboard);
    list_->deleteSelectedItem();
}

// With n items and the last one selected, the selection is expected to land on n−2 as an ordinary
// index change, so a pending context goes to `viewModelChanged`. Otherwise the index stays, and
// `itemDeleted` picks up the source. Example: n=5 and row 4 selected gives {3, source}; row 2
// selected stores only the source. Below two items nothing is kept.
void FloatingClipboardPanelController::rememberPostDeletionSelection(Source source) {
    const std::size_t n = viewModel_.clipboardItems().size();
    if (n < 2) return;
    if (viewModel_.selectedIndex() > n - 2) {
        preview_->pendingSelectionContext = PendingSelectionContext{n - 2, source};
    } else {
        preview_->pendingPostDeletionSelectionSource = source;
    }
}

// Only an automatic preview is dismissed; a preview in any other mode stays while more items load.
void FloatingClipboardPanelController::handleLoadMore() {
    preview_->pendingSelectionContext.reset();
    preview_->disarmAutomaticPreviews();
    preview_->cancelPendingAutomaticPreview();
    if (preview_->sessionState().mode == FloatingClipboardPreviewMode::automatic) preview_->dismissPreview();
    viewModel_.loadMore();
}

// An automatic preview is dismissed. In other modes only the running preview task is cancelled, so
// the bubble itself stays. Non-empty text arms the automatic preview for search results.
void FloatingClipboardPanelController::searchTextDidChange(const std::string& text) {
    preview_->pendingSelectionContext.reset();
    preview_->disarmAutomaticPreviews();
    preview_->cancelPendingAutomaticPreview();
    if (preview_->sessionState().mode == FloatingClipboardPreviewMode::automatic) {
        preview_->dismissPreview();
    } else {
        preview_->cancelPreviewTask();
    }
    if (!text.empty()) preview_->armSearchAutomaticPreview();
    handleFilterSuggestions(text);
}

void FloatingClipboardPanelController::handleFilterSuggestions(const std::string& text) {
    // The session decides whether the text opens filter suggestions. If not, the list and the
    // footer return to normal mode.
    if (!session_.searchTextDidChange(text)) {
        list_->exitFilterSuggestionMode();
        floatingPanel_->setFilterSuggestionFooterMode(false);
        return;
    }
    floatingPanel_->setFilterSuggestionFooterMode(true);
    auto suggestions = session_.filterSuggestions();
    preview_->pendingSelectionContext.reset();
    preview_->disarmAutomaticPreviews();
    preview_->cancelPendingAutomaticPreview();
    preview_->dismissPreview();
    list_->setFilterSuggestions(std::move(suggestions));
    updateEmptyState();
}

// Returns false outside suggestion mode, or when no suggestion was confirmed, so the caller knows
// nothing was taken.
bool FloatingClipboardPanelController::acceptSelectedFilterSuggestion() {
    if (!isShowingFilterSuggestions()) return false;
    return list_->confirmSelectedFilterSuggestion().has_value();
}

void FloatingClipboardPanelController::applyFilterSuggestion(const ClipboardFilterSuggestion& suggestion) {
    // Nothing changes unless the session returns the resulting search text.
    if (const auto text = session_.applyFilterSuggestion(suggestion)) leaveFilterSuggestionMode(*text);
}

bool FloatingClipboardPanelController::cancelFilterSuggestion() {
    if (!isShowingFilterSuggestions()) return false;
    const auto text = session_.cancelFilterSuggestion();
    if (!text) return false;
    leaveFilterSuggestionMode(*text);
    return true;
}

// The session already searches `text`; the list and the field follow.
void FloatingClipboardPanelController::leaveFilterSuggestionMode(const std::string& text) {
    floatingPanel_->setFilterSuggestionFooterMode(false);
    list_->exitFilterSuggestionMode();
    floatingPanel_->setSearchText(text);
}

void FloatingClipboardPanelController::updateEmptyState() {
    // A half-typed filter that no filter word matches lists nothing either.
    const bool empty = isShowingFilterSuggestions() ? list_->state().filterSuggestions().empty()
                                                    : viewModel_.clipboardItems().empty();
    floatingPanel_->updateEmptyState(empty ? emptyListText() : "", empty);
}

std::string FloatingClipboardPanelController::emptyListText() const {
    // With no update state provided, storage never counts as moving.
    const bool moving = deps_.updateState && deps_.updateState().isStorageMoving;
    return L10n::text(moving ? L10nKey::panelStorageMoving : L10nKey::panelNoHistoryYet);
}

void FloatingClipboardPanelController::refreshFooterStatus() {
    // Without an updater, the footer is built from a default-constructed update state.
    const ClipboardFooterUpdateState update =
        deps_.updateState ? deps_.updateState() : ClipboardFooterUpdateState{};
    floatingPanel_->updateFooterStatus(session_.footerStatus(update));
}

void FloatingClipboardPanelController::toggleFormattingForSelectedItem() {
    if (const auto selected = selectedHistoryEntry()) preview_->toggleFormatting(*selected);
}

void FloatingClipboardPanelController::togglePinnedPreview() {
    // Pinning is ignored while suggestions are listed.
    if (isShowingFilterSuggestions()) return;
    preview_->disarmAutomaticPreviews();
    preview_->togglePinnedPreview();
}

void FloatingClipboardPanelController::openSettings() {
    // The panel hides before the settings callback runs.
    hidePanel();
    if (onOpenSettings) onOpenSettings();
}

void FloatingClipboardPanelController::performFooterAction(
    ClipboardFooterStatusPresentation::Action::Kind kind) {
    // Only the check-for-updates kind does anything, and only if that callback exists; other kinds
    // are ignored.
    if (kind == ClipboardFooterStatusPresentation::Action::Kind::checkForUpdates && deps_.checkForUpdates) {
        deps_.checkForUpdates();
    }
}

std::optional<ScreenRect> FloatingClipboardPanelController::selectedRowScreenRect() const {
    const auto rect = list_->screenRectForRow(int(viewModel_.selectedIndex()));
    // Returns nothing if the selected row has no rectangle or the list's window is hidden.
    if (!rect || !list_->window()->isVisible()) return std::nullopt;
    return toScreenRect(*rect);
}

std::optional<ScreenRect> FloatingClipboardPanelController::panelScreenFrame() const {
    // Prefers the root view's list surface frame, falls back to the whole window frame, and
    // returns nothing before the window is built.
    if (auto* root = floatingPanel_->rootView()) return root->listSurfaceScreenFrame();
    if (auto* window = floatingPanel_->window()) return toScreenRect(window->frameGeometry());
    return std::nullopt;
}

std::optional<FloatingClipboardPreviewPlacement> FloatingClipboardPanelController::previewPlacement(
    ScreenRect panel, ScreenRect row, double width, double height) const {
    return FloatingClipboardPreviewPlacementCalculator::placement(deps_.screens, std::nullopt, row, panel,
                                                                  width, height);
}

// Measures at the application font set to 13 points, word-wrapped within `width`. The line count
// is the rounded ratio of height to line spacing, at least 1, and adds 2 per extra line. Example:
// height 48 with spacing 16 gives 3 lines, so 48 + 4 = 52; a single line adds nothing.
double FloatingClipboardPanelController::wrappedTextHeight(const std::string& text, double width) const {
    QFont font = QGuiApplication::font();
    font.setPointSizeF(13);
    const QFontMetricsF metrics(font);
    const QRectF bounds =
        metrics.boundingRect(QRectF(0, 0, width, 1e6), Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop,
                             QString::fromStdString(text));
    // Line spacing 2 between lines, as the bubble sets it.
    const double lines = std::max(1.0, std::round(bounds.height() / metrics.lineSpacing()));
    return bounds.height() + 2 * (lines - 1);
}

}  // namespace quorvane
