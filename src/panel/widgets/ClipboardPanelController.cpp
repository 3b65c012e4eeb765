/*
 * Connects one panel window to the shared view model and to a result list the controller owns. The
 * constructor wires the list's callbacks to the view model, the session and the entry actions,
 * then subscribes to view-model and settings changes. View-model changes flow through
 * viewModelChanged into the list, the window's selection, the empty message and the footer. Keys
 * and clicks arrive through the delegate methods and end in a PanelSession call (show, confirm,
 * copy, filter suggestions) or a view-model call. Most entry actions do nothing while the list
 * shows filter suggestions instead of entries, and late callbacks check lifetime_ before touching
 * the controller.
 */
#include "panel/widgets/ClipboardPanelController.h"

#include <unistd.h>

#include <QGuiApplication>
#include <QStyleHints>
#include <QWidget>

#include "base/Logger.h"
#include "l10n/L10n.h"
#include "panel/model/ClipboardFooterLayout.h"
#include "panel/widgets/ClipboardAppIconProvider.h"
#include "panel/widgets/ClipboardResultListView.h"
#include "panel/widgets/PanelItemActions.h"
#include "platform/linux/x11/X11ActivationRequest.h"
#include "ui/KeyablePanel.h"

namespace quorvane {

namespace {

using Source = ClipboardResultListSelectionSource;
using Property = ClipboardPanelViewModel::Property;
using SelectionChange = ClipboardPanelWindow::SelectionChange;

// A dialog the panel opened (its save dialog, an alert) and which still blocks it, if one is open.
QWidget* openDialogBlocking(QWidget* panelWindow) {
    // Without a window nothing blocks. Otherwise the first visible, modal, top-level child found
    // is returned, and plain child widgets are skipped.
    if (!panelWindow) return nullptr;
    for (QWidget* child : panelWindow->findChildren<QWidget*>()) {
        if (child->isWindow() && child->isVisible() && child->isModal()) return child;
    }
    return nullptr;
}

}  // namespace

// Uses the default Options: no icons, standard rows, and no settings, updater or hot-key hooks.
ClipboardPanelController::ClipboardPanelController(std::unique_ptr<ClipboardPanelWindow> window,
                                                   Dependencies dependencies)
    : ClipboardPanelController(std::move(window), dependencies, Options()) {}

ClipboardPanelController::ClipboardPanelController(std::unique_ptr<ClipboardPanelWindow> window,
                                                   Dependencies dependencies, Options options)
    : window_(std::move(window)),
      dependencies_(dependencies),
      options_(std::move(options)),
      logCategory_(window_->logCategory()),
      icons_(std::make_unique<ClipboardAppIconProvider>(options_.applicationCatalog)),
      list_(std::make_unique<ClipboardResultListView>(
          ClipboardResultListMode::normal,
          options_.rowStyle ? options_.rowStyle() : ClipboardResultListRowStyle::standard, icons_.get())),
      session_(PanelSession::Dependencies{
          dependencies_.viewModel, dependencies_.pasteBack, dependencies_.windowActivation,
          dependencies_.pasteboard, dependencies_.userDefaults, dependencies_.accessibilityPermissionManager,
          options_.distributionChannel, std::int64_t{getpid()}, [this] { hidePanel(); }, logCategory_}),
      rowClicks_(dependencies_.mainQueue,
                 [this](const ClipboardHistoryIndexSnapshot& entry) { pasteItem(entry, false); }) {
    // This is built in the body because lifetime_ is declared after itemActions_. In the
    // initialiser list, lifetime_ would not exist yet when it is passed.
    itemActions_ = std::make_unique<PanelItemActions>(
        [this]() -> QWidget* { return window_ ? window_->window() : nullptr; },
        ClipboardItemActionOrigin{logCategory_, [this] { hidePanel(); },
                                  [this](const ClipboardHistoryIndexSnapshot& entry,
                                         const ClipboardHistoryContentSnapshot* content) {
                                      return window_->formattedText(entry, content);
                                  },
                                  nullptr, nullptr, lifetime_});
    // The delegate and the list's callbacks are in place before the view-model subscriptions
    // start, so any change reported from then on finds them ready.
    window_->setDelegate(this);
    setUpCallbacks();
    bindViewModel();
}

ClipboardPanelController::~ClipboardPanelController() {
    // The window gives the list back before it goes; the list is ours.
    window_->setDelegate(nullptr);
    // The callbacks are cleared before the window is destroyed, so nothing the list reports during
    // teardown reaches back into this controller.
    list_->callbacks = {};
    window_.reset();
}

// ---- Set-up ----

void ClipboardPanelController::setUpCallbacks() {
    // lifetime_ is the last member declared, so it is destroyed first and expires this weak copy
    // before any other member goes.
    std::weak_ptr<char> alive = lifetime_;
    // A menu or a content answer can outlive the controller: each callback checks it is still there.
    const auto guarded = [alive](auto body) {
        return [alive, body](const auto&... arguments) {
            if (!alive.expired()) body(arguments...);
        };
    };
    auto& callbacks = list_->callbacks;
    callbacks.onSelectionChanged = guarded([this](int row, Source source) {
        // A negative row means no row, so nothing is selected.
        if (row < 0) return;
        window_->selectionWillChange(std::size_t(row), source);
        dependencies_.viewModel.selectItem(std::size_t(row));
    });
    // A row pastes once its clicks have ended: a double or triple click pastes once, and its later clicks
    // still land on the panel rather than on the window the paste goes to.
    const auto rowClicked = guarded([this](const ClipboardHistoryIndexSnapshot& entry) {
        // Qt gives the interval in milliseconds, and the confirmation takes seconds: 400 ms
        // becomes 0.4.
        rowClicks_.clicked(entry, QGuiApplication::styleHints()->mouseDoubleClickInterval() / 1000.0);
    });
    // Single and double clicks feed the same confirmation, which counts the clicks itself.
    callbacks.onItemClicked = rowClicked;
    callbacks.onItemDoubleClicked = rowClicked;
    // The window is told before the view model deletes the entry. Here the flag is false;
    // deleteSelectedItem passes true.
    callbacks.onItemDelete = guarded([this](const ClipboardHistoryIndexSnapshot& entry) {
        window_->entryWillBeDeleted(entry, false);
        dependencies_.viewModel.deleteItem(entry);
    });
    // The entry actions fill their slots in this same struct. Any slot also assigned below keeps
    // the later assignment.
    itemActions_->bind(callbacks);
    callbacks.onDragEnded =
        guarded([this](const ClipboardHistoryIndexSnapshot& entry, Qt::DropAction action) {
            // The session is told whether the drop was accepted: any action other than
            // IgnoreAction counts as accepted.
            session_.dragEnded(entry, action != Qt::IgnoreAction);
        });
    callbacks.onItemCopy =
        guarded([this](const ClipboardHistoryIndexSnapshot& entry) { copyItem(entry, false); });
    callbacks.onItemCopyAsPlainText =
        guarded([this](const ClipboardHistoryIndexSnapshot& entry) { copyItem(entry, true); });
    callbacks.onItemToggleFormat =
        guarded([this](const ClipboardHistoryIndexSnapshot& entry) { window_->toggleFormatting(entry); });
    callbacks.onFilterSuggestionSelected =
        guarded([this](const ClipboardFilterSuggestion& suggestion) { applyFilterSuggestion(suggestion); });
    // This is not guarded, because the reply must still be answered: once the controller is gone
    // it gets nullopt instead of never being called.
    callbacks.onRequestContent = [this, alive](const std::string& id, auto reply) {
        if (alive.expired()) return reply(std::nullopt);
        requestContent(id, std::move(reply));
    };
    callbacks.onLoadMore = guarded([this] { loadMore(); });
}

void ClipboardPanelController::requestContent(
    const std::string& id, std::function<void(std::optional<ClipboardHistoryContentSnapshot>)> reply) {
    const auto& history = dependencies_.viewModel.clipboardHistoryManager();
    // With no history manager, the reply gets nullopt at once.
    if (!history) return reply(std::nullopt);
    history->getContentSnapshotById(id, std::move(reply));
}

void ClipboardPanelController::bindViewModel() {
    std::weak_ptr<char> alive = lifetime_;
    viewModelSubscription_ =
        dependencies_.viewModel.observe([this, alive](ClipboardPanelViewModel::Changes changes) {
            if (!alive.expired()) viewModelChanged(changes);
        });
    itemDeletedSubscription_ = dependencies_.viewModel.observeItemDeleted([this, alive](std::size_t index) {
        if (!alive.expired()) itemDeleted(index);
    });
    // A settings change may switch the update notice; told on a later turn, never inside the write.
    defaultsSubscription_ = dependencies_.userDefaults.observeChanges([this, alive](const std::string&) {
        dependencies_.mainQueue.post([this, alive] {
            if (!alive.expired()) refreshFooterStatus();
        });
    });
}

// ---- The view model's state in the window ----

void ClipboardPanelController::viewModelChanged(ClipboardPanelViewModel::Changes changes) {
    auto& viewModel = dependencies_.viewModel;
    // The session learns of an error change before the footer is refreshed. The footer is
    // refreshed on every change.
    if (changes.contains(Property::errorMessage)) session_.viewModelErrorChanged();
    refreshFooterStatus();

    if (changes.contains(Property::clipboardItems)) {
        const auto& items = viewModel.clipboardItems();
        // The completions learn the applications of the newly listed entries.
        dependencies_.completions.updateAppSuggestions(items);
        // The count is logged only for a finished load while the panel is on screen.
        if (!viewModel.isLoading() && window_->isVisible()) {
            Logger::info("Clipboard panel lists " + std::to_string(items.size()) + " entries" +
                             (items.empty() ? std::string() : " (first: " + items.front().id + ")"),
                         logCategory_);
        }
        // Rows added by load-more keep the current selection. Any other new list resets it.
        listItems(!viewModel.isLoadMoreAction());
    }
    // The view model's selection is not mirrored while suggestions fill the list.
    if (changes.contains(Property::selectedIndex) && !isShowingFilterSuggestions()) {
        const std::size_t index = viewModel.selectedIndex();
        list_->selectItem(int(index), Source::programmatic);
        window_->selectionDidChange(index, entryAt(index), SelectionChange::selected);
    }
    if (changes.contains(Property::activeFilters)) window_->showFilters(viewModel.activeFilters());
    // The loading flag matters only for the empty-list message, and only while no entries are
    // listed.
    if (changes.contains(Property::isLoading) && viewModel.clipboardItems().empty())
        updateEmptyState(viewModel.isLoading());
}

void ClipboardPanelController::listItems(bool resetSelection) {
    auto& viewModel = dependencies_.viewModel;
    list_->setItems(viewModel.clipboardItems(), viewModel.canLoadMore(), resetSelection);
    updateEmptyState();
    // While suggestions show, the list keeps the suggestion selection.
    if (isShowingFilterSuggestions()) return;
    const std::size_t index = viewModel.selectedIndex();
    list_->selectItem(int(index), Source::programmatic);
    window_->selectionDidChange(index, entryAt(index), SelectionChange::listed);
}

void ClipboardPanelController::itemDeleted(std::size_t index) {
    auto& viewModel = dependencies_.viewModel;
    // Redrawn without resetting the selection. The same index is then selected, and it now holds
    // the entry after the deleted one.
    list_->setItems(viewModel.clipboardItems(), viewModel.canLoadMore(), false);
    if (isShowingFilterSuggestions()) return;
    list_->selectItem(int(index), Source::programmatic);
    updateEmptyState();
    // When the last entry was deleted, entryAt returns null. Example: three entries, index 2
    // deleted, two left, entryAt(2) gives null.
    window_->selectionDidChange(index, entryAt(index), SelectionChange::deleted);
}

const ClipboardHistoryIndexSnapshot* ClipboardPanelController::entryAt(std::size_t index) const {
    const auto& items = dependencies_.viewModel.clipboardItems();
    // An out-of-range index, including any index on an empty list, gives null.
    return index < items.size() ? &items[index] : nullptr;
}

std::optional<ClipboardHistoryIndexSnapshot> ClipboardPanelController::selectedEntry() const {
    if (isShowingFilterSuggestions()) return std::nullopt;
    return dependencies_.viewModel.selectedItem();
}

bool ClipboardPanelController::isShowingFilterSuggestions() const {
    return list_->contentMode() == ClipboardResultListContentMode::filterSuggestions;
}

void ClipboardPanelController::updateEmptyState(bool loading) {
    // Suggestions are no history: a half-typed filter that no filter word matches says nothing over them.
    if (isShowingFilterSuggestions() || !dependencies_.viewModel.clipboardItems().empty())
        return window_->showEmptyListMessage("");
    const ClipboardFooterUpdateState update =
        options_.updateState ? options_.updateState() : ClipboardFooterUpdateState{};
    window_->showEmptyListMessage(L10n::text(clipboardEmptyListMessage(loading, update)));
}

void ClipboardPanelController::refreshFooterStatus() {
    const ClipboardFooterUpdateState update =
        options_.updateState ? options_.updateState() : ClipboardFooterUpdateState{};
    // The footer is laid out from the session's status and from whether suggestions are showing.
    window_->showFooterStatus(session_.footerStatus(update), isShowingFilterSuggestions());
}

// ---- Showing and hiding ----

bool ClipboardPanelController::isPanelVisible() const {
    return window_->isVisible();
}

void ClipboardPanelController::showPanel() {
    // 0 means the hot-key time is unknown.
    const std::uint32_t userTime = options_.hotkeyTimestamp ? options_.hotkeyTimestamp() : 0;
    // The panel would only be blocked by it, its keys lost: bring the dialog forward to be finished first.
    if (QWidget* dialog = openDialogBlocking(window_->window())) {
        // The panel is not shown, and no session begins, while the dialog is open.
        dialog->raise();
        dialog->activateWindow();
        // Activation with the hot-key's X server time is requested only when that time is known.
        if (userTime != 0) requestX11ActivationForUserInput(std::uintptr_t(dialog->winId()), userTime);
        Logger::info("The panel's dialog is open: it comes forward instead of the panel", logCategory_);
        return;
    }
    // The window to go back to: never one of ours.
    session_.begin(window_->window() ? std::uint64_t(window_->window()->winId()) : 0);
    dependencies_.viewModel.panelWillShow();
    list_->exitFilterSuggestionMode();
    // The row style is read again on every show, and the list is restyled only when the style
    // changed.
    if (options_.rowStyle) {
        const auto style = options_.rowStyle();
        if (list_->rowStyle() != style) list_->setRowStyle(style);
    }
    window_->attachResultList(*list_);
    window_->setSearchText("");

    // Hover selects nothing until the pointer really moves: the panel may open under a resting pointer.
    const ScreenPoint mouse = dependencies_.screens.mouseLocation();
    auto& gate = list_->hoverSelectionGate();
    // The pointer's current spot is stored both as the suppression point and as the last hover
    // point, so movement is measured from where the panel opened.
    gate.isHoverSuppressedUntilPointerMoves = true;
    gate.pointerLocationWhenSuppressed = ClipboardPointerLocation{mouse.x, mouse.y};
    gate.pointerLocationForLastHoverSelection = gate.pointerLocationWhenSuppressed;

    // The page kept from before is on show in the first frame; the fresh one replaces it.
    listItems(true);
    // While no entries are cached, the empty message shows its loading form rather than "empty".
    updateEmptyState(dependencies_.viewModel.clipboardItems().empty());
    refreshFooterStatus();
    std::weak_ptr<char> alive = lifetime_;
    // A fresh load is requested only from the window's show callback, and it is skipped if the
    // controller is gone by then.
    window_->show({userTime, session_.ownWindowWasActive()}, [this, alive] {
        if (!alive.expired()) dependencies_.viewModel.loadClipboardItems(false);
    });
}

void ClipboardPanelController::hidePanel() {
    // A pending click is cancelled so it cannot paste after the panel is hidden.
    rowClicks_.cancel();
    session_.end();
    window_->setSearchText("");
    list_->exitFilterSuggestionMode();
    dependencies_.viewModel.panelDidHide();
    refreshFooterStatus();
    // The window hides last, after the session, search text, suggestions and footer are reset.
    window_->hide();
}

// ---- Search and suggestions ----

void ClipboardPanelController::searchTextDidChange(const std::string& text) {
    // The flag is true when the user typed. applyFilterSuggestion passes false for text the
    // suggestion wrote.
    window_->searchTextDidChange(text, true);
    // When the session reports false, the suggestion list is closed and the entries come back.
    if (!session_.searchTextDidChange(text)) {
        list_->exitFilterSuggestionMode();
        refreshFooterStatus();
        return;
    }
    window_->filterSuggestionsDidShow();
    list_->setFilterSuggestions(session_.filterSuggestions());
    refreshFooterStatus();
    updateEmptyState();
}

void ClipboardPanelController::applyFilterSuggestion(const ClipboardFilterSuggestion& suggestion) {
    const auto text = session_.applyFilterSuggestion(suggestion);
    // When the session returns no text, the suggestion changes nothing.
    if (!text) return;
    leaveFilterSuggestionMode(*text);
    window_->searchTextDidChange(*text, false);
}

bool ClipboardPanelController::acceptSelectedFilterSuggestion() {
    if (!isShowingFilterSuggestions()) return false;
    // Returns true only when the list had a suggestion to confirm.
    return list_->confirmSelectedFilterSuggestion().has_value();
}

bool ClipboardPanelController::cancelFilterSuggestion() {
    if (!isShowingFilterSuggestions()) return false;
    const auto text = session_.cancelFilterSuggestion();
    // When the session returns no text, the suggestions stay open and false tells the caller the
    // key was not used.
    if (!text) return false;
    leaveFilterSuggestionMode(*text);
    return true;
}

// The session already searches `text`; the list, the field and the footer follow.
void ClipboardPanelController::leaveFilterSuggestionMode(const std::string& text) {
    list_->exitFilterSuggestionMode();
    window_->setSearchText(text);
    refreshFooterStatus();
}

// ---- Selection and confirmation ----

void ClipboardPanelController::moveSelection(bool up) {
    // The arrow keys move through suggestions, not entries, while suggestions show.
    if (isShowingFilterSuggestions()) {
        list_->moveFilterSuggestionSelection(up);
        return;
    }
    auto& viewModel = dependencies_.viewModel;
    const auto count = viewModel.clipboardItems().size();
    const std::size_t current = viewModel.selectedIndex();
    // Pressing down on the last row loads more instead of moving. Example: 50 rows with 49
    // selected and more available calls loadMore.
    if (!up && count > 0 && current + 1 == count && viewModel.canLoadMore()) {
        loadMore();
        return;
    }
    // The target is clamped: up from 0 stays at 0, and down from the last row stays there. The
    // count==0 test on the next line returns before the wrapped count - 1 is used.
    const std::size_t target = up ? (current == 0 ? 0 : current - 1) : std::min(current + 1, count - 1);
    if (count == 0 || target == current) return;
    // The window is told of the keyboard move before the view model moves.
    window_->selectionWillChange(target, Source::keyboard);
    viewModel.moveSelection(up);
}

void ClipboardPanelController::loadMore() {
    // The window is told before the view model starts loading.
    window_->willLoadMore();
    dependencies_.viewModel.loadMore();
}

void ClipboardPanelController::confirmSelection() {
    confirm(false);
}

void ClipboardPanelController::confirmSelectionAsPlainText() {
    confirm(true);
}

// A suggestion is taken, the show-more row loads more, an entry is pasted.
void ClipboardPanelController::confirm(bool asPlainText) {
    // A true result means the list already handled the confirm, so nothing is pasted.
    if (!list_->confirmSuggestionOrShowMore()) pasteItem(std::nullopt, asPlainText);
}

void ClipboardPanelController::pasteItem(std::optional<ClipboardHistoryIndexSnapshot> entry,
                                         bool asPlainText) {
    // A null entry falls back to the selection. Nothing is pasted while suggestions show or
    // nothing is selected.
    if (!entry) entry = selectedEntry();
    if (entry) session_.confirm(std::move(entry), asPlainText);
}

// ---- Copying ----

void ClipboardPanelController::copyItem(const ClipboardHistoryIndexSnapshot& entry, bool asPlainText) {
    const auto& history = dependencies_.viewModel.clipboardHistoryManager();
    // Without a history manager, nothing is copied.
    if (!history) return;
    std::weak_ptr<char> alive = lifetime_;
    // The window may need the content to tell what it shows formatted.
    history->getContentSnapshotById(
        entry.id, [this, alive, entry, asPlainText](std::optional<ClipboardHistoryContentSnapshot> content) {
            // The copy is dropped when the controller is gone or no content came back.
            if (alive.expired() || !content) return;
            session_.copy(entry, asPlainText, window_->formattedText(entry, &*content));
        });
}

void ClipboardPanelController::copySelection() {
    // Text selected inside the window wins over copying the whole entry.
    if (const auto text = window_->selectedText()) {
        // A failed write is only logged, and the panel stays as it is.
        if (!dependencies_.pasteboard.writeText(*text, std::nullopt, std::nullopt))
            Logger::error("Failed to put the selected text on the clipboard", logCategory_);
        return;
    }
    if (const auto entry = selectedEntry()) copyItem(*entry, false);
}

// ---- Entry actions ----

void ClipboardPanelController::setItemActions(ClipboardItemActions* itemActions) {
    itemActions_->setActions(itemActions);
}

void ClipboardPanelController::deleteSelectedItem() {
    if (isShowingFilterSuggestions()) return;
    const auto selected = list_->selectedItem();
    if (!selected) return;
    // The window is told first with true, the keyboard path. A row's delete action passes false.
    window_->entryWillBeDeleted(*selected, true);
    list_->deleteSelectedItem();
}

void ClipboardPanelController::toggleFormattingForSelectedItem() {
    if (const auto entry = selectedEntry()) window_->toggleFormatting(*entry);
}

void ClipboardPanelController::togglePinnedPreview() {
    if (!isShowingFilterSuggestions()) window_->togglePinnedPreview();
}

void ClipboardPanelController::showActionsMenuForSelectedItem() {
    if (isShowingFilterSuggestions() || !list_->selectedItem()) return;
    // A row scrolled out of sight opens its menu at the panel's centre.
    QPoint fallback;
    // The window's centre is mapped from global coordinates into the viewport. Without a window,
    // the fallback stays at (0, 0).
    if (auto* window = window_->window())
        fallback = list_->viewport()->mapFromGlobal(window->frameGeometry().center());
    list_->showContextMenuForSelectedItem(fallback);
}

void ClipboardPanelController::openSelectedItemWithDefaultApp() {
    if (const auto entry = selectedEntry()) itemActions_->openWithDefaultApp(*entry);
}

void ClipboardPanelController::saveSelectedItem() {
    if (const auto entry = selectedEntry()) itemActions_->save(*entry);
}

void ClipboardPanelController::pinSelectedItem() {
    if (const auto entry = selectedEntry()) itemActions_->pin(*entry);
}

void ClipboardPanelController::openSettings() {
    // The panel hides before settings open. Settings only open when a hook is set.
    hidePanel();
    if (options_.onOpenSettings) options_.onOpenSettings();
}

// ---- Footer ----

void ClipboardPanelController::primaryTipClicked() {
    // The primary tip does what Return does in the current mode.
    if (isShowingFilterSuggestions())
        acceptSelectedFilterSuggestion();
    else
        confirmSelection();
}

void ClipboardPanelController::secondaryTipClicked() {
    // The same presentation and layout the footer shows are rebuilt, so the click acts on what the
    // user sees.
    const ClipboardFooterUpdateState update =
        options_.updateState ? options_.updateState() : ClipboardFooterUpdateState{};
    const auto presentation = session_.footerStatus(update);
    const auto layout = ClipboardFooterLayout::make(presentation, isShowingFilterSuggestions());
    if (layout.secondary == ClipboardFooterLayout::Secondary::action) {
        // An action layout without an action does nothing.
        if (!presentation || !presentation->action) return;
        const auto kind = presentation->action->kind;
        // The kind is read before hiding, and hidePanel refreshes the footer.
        hidePanel();
        if (kind == ClipboardFooterStatusPresentation::Action::Kind::checkForUpdates &&
            options_.checkForUpdates)
            options_.checkForUpdates();
    } else if (isShowingFilterSuggestions()) {
        // Without an action, the secondary tip cancels the suggestions, or else opens the selected
        // entry's menu.
        cancelFilterSuggestion();
    } else {
        showActionsMenuForSelectedItem();
    }
}

}  // namespace quorvane
