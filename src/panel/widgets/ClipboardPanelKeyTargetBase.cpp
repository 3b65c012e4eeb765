/*
 * Turns Qt key events into ClipboardPanelKeyPress values and runs them through
 * ClipboardPanelKeyMap with this object as the target. The map calls back the overrides here,
 * which read the search field or forward to the delegate; the delegate-bound ones do nothing, or
 * return false, when the delegate is gone. Subclasses supply searchField, delegate and
 * clipboardText and may override the detail hooks, which default to false or none. The
 * field-reading methods dereference searchField() unchecked, so they are meant to run only from
 * within handleKeyDown, which checks it first.
 */
#include "panel/widgets/ClipboardPanelKeyTargetBase.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QTimer>

#include "panel/widgets/ClipboardPanelDelegate.h"
#include "panel/widgets/ClipboardTextField.h"
#include "platform/KeyPositions.h"

namespace quorvane {
namespace {

// The stored key code of a key press. Keys whose meaning does not depend on the layout go by the key Qt
// names; letters by their position where the X server reports it (so shortcuts work in any layout), else by
// the letter Qt names (synthesised events, other platforms).
std::optional<std::uint16_t> storedKeyCode(const QKeyEvent& event) {
    // Backtab, Qt's name for Shift+Tab, maps to tab too; the shift travels in the modifier flag.
    // Backspace maps to the stored delete key.
    switch (event.key()) {
        case Qt::Key_Escape:
            return KeyCode::escape;
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
            return KeyCode::tab;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            return KeyCode::returnKey;
        case Qt::Key_Backspace:
            return KeyCode::deleteKey;
        case Qt::Key_Up:
            return KeyCode::up;
        case Qt::Key_Down:
            return KeyCode::down;
        case Qt::Key_Left:
            return KeyCode::left;
        case Qt::Key_Right:
            return KeyCode::right;
        case Qt::Key_Home:
            return KeyCode::home;
        case Qt::Key_End:
            return KeyCode::end;
        case Qt::Key_PageUp:
            return KeyCode::pageUp;
        case Qt::Key_PageDown:
            return KeyCode::pageDown;
        default:
            break;
    }
    // A zero scan code, as on a synthesised event, or a platform other than xcb falls through to
    // the letter lookup below.
    if (event.nativeScanCode() != 0 && QGuiApplication::platformName() == QLatin1String("xcb")) {
        if (const auto position = KeyPositions::ofXKeycode(event.nativeScanCode())) return position->keyCode;
    }
    const int key = event.key();
    std::optional<std::uint32_t> keysym;
    // Qt names letters by their upper-case code. Example: Qt::Key_C is Key_A + 2, giving 'a' + 2 =
    // 'c', which is looked up as a US keysym.
    if (key >= Qt::Key_A && key <= Qt::Key_Z) keysym = std::uint32_t(key - Qt::Key_A + 'a');
    // Only letters and the comma have this fallback; any other key returns none and so passes
    // through unhandled.
    if (key == Qt::Key_Comma) keysym = std::uint32_t(',');
    if (keysym) {
        if (const auto position = KeyPositions::ofUsKeysym(*keysym)) return position->keyCode;
    }
    return std::nullopt;
}

}  // namespace

std::optional<ClipboardPanelKeyPress> ClipboardPanelKeyTargetBase::keyPressOf(const QKeyEvent& event) {
    const auto code = storedKeyCode(event);
    if (!code) return std::nullopt;
    ClipboardPanelKeyPress press;
    press.keyCode = *code;
    const auto modifiers = event.modifiers();
    // The key map's command flag is the Ctrl key, and its control flag the Meta key.
    press.command = modifiers.testFlag(Qt::ControlModifier);
    press.control = modifiers.testFlag(Qt::MetaModifier);
    press.shift = modifiers.testFlag(Qt::ShiftModifier);
    press.isAutoRepeat = event.isAutoRepeat();
    return press;
}

bool ClipboardPanelKeyTargetBase::handleKeyDown(const QKeyEvent& event) {
    // Without a search field the window is not built and the key goes on unhandled; this check is
    // also what lets the field-reading overrides below skip their own.
    if (!searchField()) return false;
    const auto press = keyPressOf(event);
    // A key with no stored code is never consumed.
    return press && ClipboardPanelKeyMap::handleKeyDown(*press, *this);
}

bool ClipboardPanelKeyTargetBase::isSearchFieldEditing() const {
    return searchField()->hasFocus();
}

bool ClipboardPanelKeyTargetBase::searchFieldHasSelection() const {
    return searchField()->hasSelectedText();
}

bool ClipboardPanelKeyTargetBase::searchFieldHasMarkedText() const {
    return searchField()->isComposing();
}

bool ClipboardPanelKeyTargetBase::hasGhostSuffix() const {
    return !searchField()->ghostSuffix().isEmpty();
}

bool ClipboardPanelKeyTargetBase::isShowingFilterSuggestions() const {
    return delegate() && delegate()->isShowingFilterSuggestions();
}

bool ClipboardPanelKeyTargetBase::cancelFilterSuggestion() {
    return delegate() && delegate()->cancelFilterSuggestion();
}

bool ClipboardPanelKeyTargetBase::acceptSelectedFilterSuggestion() {
    return delegate() && delegate()->acceptSelectedFilterSuggestion();
}

void ClipboardPanelKeyTargetBase::acceptGhost() {
    searchField()->acceptGhost();
}

void ClipboardPanelKeyTargetBase::focusSearchField() {
    searchField()->setFocus(Qt::ShortcutFocusReason);
}

void ClipboardPanelKeyTargetBase::selectAllSearchTextLater() {
    ClipboardTextField* field = searchField();
    // Runs on a later turn of the event loop, after the current key event is done. Tied to the
    // field, so it is dropped if the field is destroyed first, and it checks focus again since the
    // focus may have moved in between.
    QTimer::singleShot(0, field, [field] {
        if (field->hasFocus()) field->selectAll();
    });
}

std::optional<std::string> ClipboardPanelKeyTargetBase::selectedSearchText() const {
    if (!searchField()->hasSelectedText()) return std::nullopt;
    return searchField()->selectedText().toStdString();
}

void ClipboardPanelKeyTargetBase::copySelectedItem() {
    if (delegate()) delegate()->copySelection();
}

void ClipboardPanelKeyTargetBase::pasteIntoSearchField() {
    const auto pasted = clipboardText();
    // An empty clipboard, or one with no text, leaves the field as it is.
    if (!pasted || pasted->empty()) return;
    ClipboardTextField& field = *searchField();
    const QString insert = QString::fromStdString(*pasted);
    QString text = field.text();
    // A selection is replaced, otherwise the text goes in at the caret. Example: "abc" with the
    // caret at 1 and "XY" pasted gives "aXYbc" with the caret at 3.
    const int start = field.hasSelectedText() ? field.selectionStart() : field.cursorPosition();
    const int length = field.hasSelectedText() ? int(field.selectedText().size()) : 0;
    text.replace(start, length, insert);
    field.replaceText(text);
    // Positions count UTF-16 units, so an emoji moves the caret by two.
    field.setCursorPosition(start + int(insert.size()));
    // The controller is told here with the whole new text, marking the paste as a search change.
    if (delegate()) delegate()->searchTextDidChange(text.toStdString());
}

void ClipboardPanelKeyTargetBase::moveFilterSuggestionSelection(bool up) {
    moveSelection(up);
}

void ClipboardPanelKeyTargetBase::moveViewModelSelection(bool up) {
    moveSelection(up);
}

void ClipboardPanelKeyTargetBase::moveSelection(bool up) {
    if (delegate()) delegate()->moveSelection(up);
}

void ClipboardPanelKeyTargetBase::confirmSelection() {
    if (delegate()) delegate()->confirmSelection();
}

void ClipboardPanelKeyTargetBase::confirmSelectionAsPlainText() {
    if (delegate()) delegate()->confirmSelectionAsPlainText();
}

void ClipboardPanelKeyTargetBase::saveSelectedItem() {
    if (delegate()) delegate()->saveSelectedItem();
}

void ClipboardPanelKeyTargetBase::dismissPanel() {
    if (delegate()) delegate()->hidePanel();
}

void ClipboardPanelKeyTargetBase::openSelectedItemWithDefaultApp() {
    if (delegate()) delegate()->openSelectedItemWithDefaultApp();
}

void ClipboardPanelKeyTargetBase::pinSelectedItem() {
    if (delegate()) delegate()->pinSelectedItem();
}

void ClipboardPanelKeyTargetBase::showActionsMenuForSelectedItem() {
    if (delegate()) delegate()->showActionsMenuForSelectedItem();
}

void ClipboardPanelKeyTargetBase::openSettings() {
    if (delegate()) delegate()->openSettings();
}

void ClipboardPanelKeyTargetBase::deleteSelectedItem() {
    if (delegate()) delegate()->deleteSelectedItem();
}

bool ClipboardPanelKeyTargetBase::isDetailTextFocused() const {
    return false;
}

bool ClipboardPanelKeyTargetBase::selectAllDetailText() {
    return false;
}

std::optional<std::string> ClipboardPanelKeyTargetBase::selectedDetailText() const {
    return std::nullopt;
}

bool ClipboardPanelKeyTargetBase::togglePinnedPreview() {
    return false;
}

}  // namespace quorvane
