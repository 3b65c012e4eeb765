/*
 * Maps a key press in the clipboard panel to actions on a ClipboardPanelKeyTarget, which reports
 * the panel's focus and suggestion state and carries out the actions. handleKeyDown returns true
 * when the press was consumed and false to leave it to the focused view. The checks run in a fixed
 * order, so the detail-text and Escape/Tab cases win over the Command shortcuts.
 */
#include "panel/model/ClipboardPanelKeyMap.h"

namespace quorvane {

namespace {

// The keys that move the caret in a text, and select with Shift.
bool movesInText(std::uint16_t key) {
    switch (key) {
        case KeyCode::left:
        case KeyCode::right:
        case KeyCode::up:
        case KeyCode::down:
        case KeyCode::home:
        case KeyCode::end:
        case KeyCode::pageUp:
        case KeyCode::pageDown:
            return true;
        default:
            return false;
    }
}

}  // namespace

bool ClipboardPanelKeyMap::handleKeyDown(const ClipboardPanelKeyPress& press,
                                         ClipboardPanelKeyTarget& target) {
    const auto key = press.keyCode;

    if (target.isDetailTextFocused()) {
        // The pane's text keeps its own keys, so a keyboard can select part of it; Escape and Tab leave it.
        if (key == KeyCode::escape || key == KeyCode::tab) {
            target.focusSearchField();
            return true;
        }
        // Control with a caret key falls through, so Control+Up still moves the list selection
        // while the text has focus.
        if (movesInText(key) && !press.control) return false;
    }
    if (key == KeyCode::escape) {
        // Escape first closes an open filter suggestion, and only when there is none does it
        // dismiss the panel.
        if (!target.cancelFilterSuggestion()) target.dismissPanel();
        return true;
    }
    if (key == KeyCode::tab) {
        // Swallowed even when there is nothing to accept: focus never leaves the search field.
        if (!target.acceptSelectedFilterSuggestion() && target.hasGhostSuffix()) target.acceptGhost();
        return true;
    }
    if (press.command && key == KeyCode::a) {
        if (target.isSearchFieldEditing()) {
            target.selectAllSearchTextLater();
            return true;
        }
        // Outside the search field, Command+A is consumed only when the target reports that it
        // selected detail text.
        return target.selectAllDetailText();
    }
    // Command+C copies, in this order, the search field's selection, a non-empty detail-text
    // selection, or else the selected entry. While suggestions show, nothing is copied but the key
    // is still consumed.
    if (press.command && key == KeyCode::c) {
        if (target.isSearchFieldEditing() && target.searchFieldHasSelection()) {
            if (const auto text = target.selectedSearchText()) target.copyPlainText(*text);
            return true;
        }
        if (const auto text = target.selectedDetailText(); text && !text->empty()) {
            target.copyPlainText(*text);
            return true;
        }
        if (!target.isShowingFilterSuggestions()) target.copySelectedItem();
        return true;
    }
    if (press.command && key == KeyCode::v) {
        // Outside the search field, Command+V passes through unhandled.
        if (!target.isSearchFieldEditing()) return false;
        target.pasteIntoSearchField();
        return true;
    }
    // Checked before the Command test, so Command+Up lands here too, and a press of Control with P
    // never reaches the Command+P pin below.
    if (key == KeyCode::up || (press.control && key == KeyCode::p)) {
        if (target.isShowingFilterSuggestions())
            target.moveFilterSuggestionSelection(true);
        else
            target.moveViewModelSelection(true);
        return true;
    }
    if (press.control && key == KeyCode::n) {
        target.moveSelection(false);
        return true;
    }
    if (key == KeyCode::returnKey) {
        // Composing text is the input method's to commit.
        if (target.isSearchFieldEditing() && target.searchFieldHasMarkedText()) return false;
        // Holding Return confirms once.
        if (press.isAutoRepeat) return true;
        if (press.command)
            target.confirmSelectionAsPlainText();
        else
            target.confirmSelection();
        return true;
    }
    if (key == KeyCode::down) {
        target.moveSelection(false);
        return true;
    }
    // Only Command shortcuts remain below this point; any other key without Command goes to the
    // focused view.
    if (!press.command) return false;
    switch (key) {
        case KeyCode::s:
            target.saveSelectedItem();
            return true;
        case KeyCode::f:
            if (!target.isShowingFilterSuggestions()) target.toggleDetailFormat();
            return true;
        case KeyCode::h:
        case KeyCode::w:
            target.dismissPanel();
            return true;
        case KeyCode::o:
            target.openSelectedItemWithDefaultApp();
            return true;
        case KeyCode::p:
            target.pinSelectedItem();
            return true;
        case KeyCode::k:
            target.showActionsMenuForSelectedItem();
            return true;
        case KeyCode::comma:
            target.dismissPanel();
            target.openSettings();
            return true;
        case KeyCode::deleteKey:
            if (!target.isShowingFilterSuggestions()) target.deleteSelectedItem();
            return true;
        // Only Command+Shift+Y is handled, and only when the target reports that it toggled;
        // Command+Y alone passes through.
        case KeyCode::y:
            return press.shift && target.togglePinnedPreview();
        default:
            return false;
    }
}

}  // namespace quorvane
