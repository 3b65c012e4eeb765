#include "panel/widgets/ClipboardPanelKeyHandler.h"

#include <QKeyEvent>
#include <QPointer>
#include <QTimer>

#include "panel/widgets/ClipboardDetailView.h"
#include "panel/widgets/ClipboardPanel.h"
#include "panel/widgets/ClipboardPanelDelegate.h"
#include "panel/widgets/ClipboardResultListView.h"
#include "panel/widgets/ClipboardTextField.h"
#include "platform/KeyPositions.h"
#include "ui/KeyablePanel.h"

namespace quorvane {
namespace {

// The stored key code of a key press: by key position where the platform reports one (so shortcuts work in
// any layout), else by the key Qt names (synthesised events).
std::optional<std::uint16_t> storedKeyCode(const QKeyEvent& event) {
    if (event.nativeScanCode() != 0) {
        if (const auto position = KeyPositions::ofXKeycode(event.nativeScanCode())) return position->keyCode;
    }
    std::uint32_t keysym = 0;
    switch (event.key()) {
        case Qt::Key_Escape:
            keysym = 0xff1b;
            break;
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
            keysym = 0xff09;
            break;
        case Qt::Key_Return:
            keysym = 0xff0d;
            break;
        case Qt::Key_Backspace:
            keysym = 0xff08;
            break;
        case Qt::Key_Up:
            keysym = 0xff52;
            break;
        case Qt::Key_Down:
            keysym = 0xff54;
            break;
        case Qt::Key_Comma:
            keysym = 0x2c;
            break;
        default:
            if (event.key() >= Qt::Key_A && event.key() <= Qt::Key_Z)
                keysym = static_cast<std::uint32_t>('a' + (event.key() - Qt::Key_A));
    }
    if (keysym == 0) return std::nullopt;
    if (const auto position = KeyPositions::ofUsKeysym(keysym)) return position->keyCode;
    return std::nullopt;
}

}  // namespace

ClipboardPanelKeyHandler::ClipboardPanelKeyHandler(ClipboardPanel& panel, Pasteboard& pasteboard)
    : panel_(panel), pasteboard_(pasteboard) {}

bool ClipboardPanelKeyHandler::handleKeyDown(const QKeyEvent& event) {
    const auto code = storedKeyCode(event);
    if (!code) return false;
    ClipboardPanelKeyPress press;
    press.keyCode = *code;
    press.command = event.modifiers().testFlag(Qt::ControlModifier);
    press.control = event.modifiers().testFlag(Qt::MetaModifier);
    press.isAutoRepeat = event.isAutoRepeat();
    return ClipboardPanelKeyMap::handleKeyDown(press, *this);
}

ClipboardTextField* ClipboardPanelKeyHandler::searchField() const {
    return panel_.searchField();
}

bool ClipboardPanelKeyHandler::isSearchFieldEditing() const {
    return searchField() && searchField()->hasFocus();
}

bool ClipboardPanelKeyHandler::searchFieldHasSelection() const {
    return searchField() && searchField()->hasSelectedText();
}

bool ClipboardPanelKeyHandler::searchFieldHasMarkedText() const {
    return searchField() && searchField()->isComposing();
}

bool ClipboardPanelKeyHandler::hasGhostSuffix() const {
    return searchField() && !searchField()->ghostSuffix().isEmpty();
}

bool ClipboardPanelKeyHandler::isShowingFilterSuggestions() const {
    return panel_.delegate() && panel_.delegate()->isShowingFilterSuggestions();
}

bool ClipboardPanelKeyHandler::cancelFilterSuggestion() {
    return panel_.delegate() && panel_.delegate()->cancelFilterSuggestion();
}

bool ClipboardPanelKeyHandler::acceptSelectedFilterSuggestion() {
    return panel_.delegate() && panel_.delegate()->acceptSelectedFilterSuggestion();
}

void ClipboardPanelKeyHandler::acceptGhost() {
    if (auto* field = searchField()) field->acceptGhost();
}

void ClipboardPanelKeyHandler::selectAllSearchTextLater() {
    QPointer<ClipboardTextField> field = searchField();
    QTimer::singleShot(0, &panel_, [field] {
        if (field) field->selectAll();
    });
}

bool ClipboardPanelKeyHandler::selectAllDetailText() {
    return panel_.detailView().selectAllText();
}

std::optional<std::string> ClipboardPanelKeyHandler::selectedSearchText() const {
    if (!searchField() || !searchField()->hasSelectedText()) return std::nullopt;
    return searchField()->selectedText().toStdString();
}

std::optional<std::string> ClipboardPanelKeyHandler::selectedDetailText() const {
    return panel_.selectedText();
}

void ClipboardPanelKeyHandler::copyPlainText(const std::string& copied) {
    if (!pasteboard_.writeText(copied, std::nullopt, std::nullopt))
        qWarning("Failed to put the selected text on the clipboard");
}

void ClipboardPanelKeyHandler::copySelectedItem() {
    if (panel_.delegate()) panel_.delegate()->copySelection();
}

void ClipboardPanelKeyHandler::pasteIntoSearchField() {
    auto* field = searchField();
    const auto pasted = pasteboard_.string();
    if (!field || !pasted) return;
    const QString insert = QString::fromStdString(*pasted);
    QString current = field->text();
    int start = field->hasSelectedText() ? field->selectionStart() : field->cursorPosition();
    const int length = field->hasSelectedText() ? int(field->selectedText().size()) : 0;
    current.replace(start, length, insert);
    field->replaceText(current);
    field->setCursorPosition(start + int(insert.size()));
    if (panel_.delegate()) panel_.delegate()->searchTextDidChange(current.toStdString());
}

void ClipboardPanelKeyHandler::moveFilterSuggestionSelection(bool up) {
    if (auto* list = panel_.resultList()) list->moveFilterSuggestionSelection(up);
}

void ClipboardPanelKeyHandler::moveViewModelSelection(bool up) {
    if (panel_.delegate()) panel_.delegate()->moveSelection(up);
}

void ClipboardPanelKeyHandler::moveSelection(bool up) {
    if (panel_.delegate()) panel_.delegate()->moveSelection(up);
}

void ClipboardPanelKeyHandler::confirmSelection() {
    if (panel_.delegate()) panel_.delegate()->confirmSelection();
}

void ClipboardPanelKeyHandler::confirmSelectionAsPlainText() {
    if (panel_.delegate()) panel_.delegate()->confirmSelectionAsPlainText();
}

void ClipboardPanelKeyHandler::saveSelectedItem() {
    if (panel_.delegate()) panel_.delegate()->saveSelectedItem();
}

void ClipboardPanelKeyHandler::toggleDetailFormat() {
    panel_.detailView().formatButtonTapped();
}

void ClipboardPanelKeyHandler::dismissPanel() {
    if (panel_.delegate()) panel_.delegate()->hidePanel();
}

void ClipboardPanelKeyHandler::openSelectedItemWithDefaultApp() {
    if (panel_.delegate()) panel_.delegate()->openSelectedItemWithDefaultApp();
}

void ClipboardPanelKeyHandler::pinSelectedItem() {
    if (panel_.delegate()) panel_.delegate()->pinSelectedItem();
}

void ClipboardPanelKeyHandler::showActionsMenuForSelectedItem() {
    if (panel_.delegate()) panel_.delegate()->showActionsMenuForSelectedItem();
}

void ClipboardPanelKeyHandler::openSettings() {
    if (panel_.delegate()) panel_.delegate()->openSettings();
}

void ClipboardPanelKeyHandler::deleteSelectedItem() {
    if (panel_.delegate()) panel_.delegate()->deleteSelectedItem();
}

}  // namespace quorvane
