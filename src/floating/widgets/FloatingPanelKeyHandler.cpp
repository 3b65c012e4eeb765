#include "floating/widgets/FloatingPanelKeyHandler.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QTimer>

#include "floating/widgets/FloatingClipboardPanel.h"
#include "panel/widgets/ClipboardPanelDelegate.h"
#include "panel/widgets/ClipboardTextField.h"
#include "platform/KeyPositions.h"

namespace quorvane {

namespace {

// Keys whose meaning does not depend on the layout map by their Qt key; letters by their position.
std::optional<std::uint16_t> keyCodeOf(const QKeyEvent& event) {
    using Map = FloatingPanelKeyMap;
    switch (event.key()) {
        case Qt::Key_Escape:
            return Map::keyEscape;
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
            return Map::keyTab;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            return Map::keyReturn;
        case Qt::Key_Up:
            return Map::keyUp;
        case Qt::Key_Down:
            return Map::keyDown;
        case Qt::Key_Backspace:
            return Map::keyDelete;
        default:
            break;
    }
    if (event.nativeScanCode() != 0 && QGuiApplication::platformName() == QLatin1String("xcb")) {
        if (const auto position = KeyPositions::ofXKeycode(event.nativeScanCode())) return position->keyCode;
    }
    const int key = event.key();
    std::optional<std::uint32_t> keysym;
    if (key >= Qt::Key_A && key <= Qt::Key_Z) keysym = std::uint32_t(key - Qt::Key_A + 'a');
    if (key == Qt::Key_Comma) keysym = std::uint32_t(',');
    if (keysym) {
        if (const auto position = KeyPositions::ofUsKeysym(*keysym)) return position->keyCode;
    }
    return std::nullopt;
}

}  // namespace

FloatingPanelKeyHandler::FloatingPanelKeyHandler(FloatingClipboardPanel& panel) : panel_(panel) {}

FloatingPanelKeyPress FloatingPanelKeyHandler::keyPressOf(const QKeyEvent& event,
                                                          const ClipboardTextField* field) {
    FloatingPanelKeyPress press;
    press.keyCode = keyCodeOf(event).value_or(0xFFFF);
    const auto modifiers = event.modifiers();
    press.command = modifiers & Qt::ControlModifier;
    press.control = modifiers & Qt::MetaModifier;
    press.shift = modifiers & Qt::ShiftModifier;
    press.option = modifiers & Qt::AltModifier;
    press.isAutoRepeat = event.isAutoRepeat();
    press.isComposing = field && field->isComposing();
    press.fieldIsEditing = field && field->hasFocus();
    press.fieldHasSelection = field && field->hasSelectedText();
    return press;
}

bool FloatingPanelKeyHandler::handleKeyDown(const QKeyEvent& event) {
    ClipboardTextField* field = panel_.searchField();
    if (!field) return false;
    using Command = FloatingPanelKeyCommand;
    const Command command = FloatingPanelKeyMap::command(keyPressOf(event, field));
    QPointer<FloatingClipboardPanel> self(&panel_);
    ClipboardPanelDelegate* d = panel_.delegate();
    switch (command) {
        case Command::passOn:
            return false;
        case Command::ignore:
            return true;
        case Command::cancelFilterOrHide:
            if (d && !d->cancelFilterSuggestion() && self && panel_.delegate())
                panel_.delegate()->hidePanel();
            return true;
        case Command::acceptFilterOrCompletion:
            if (d && d->acceptSelectedFilterSuggestion()) return true;
            if (self && !field->ghostSuffix().isEmpty()) field->acceptGhost();
            return true;
        case Command::pasteIntoSearchField:
            pasteIntoSearchField(*field);
            return true;
        case Command::selectAllInSearchField:
            QTimer::singleShot(0, &panel_, [field = QPointer<ClipboardTextField>(field)] {
                if (field && field->hasFocus()) field->selectAll();
            });
            return true;
        case Command::copySearchFieldSelection:
            QGuiApplication::clipboard()->setText(field->selectedText());
            return true;
        default:
            break;
    }
    if (!d) return true;
    switch (command) {
        case Command::copySelection:
            d->copySelection();
            break;
        case Command::moveUp:
            d->moveSelection(true);
            break;
        case Command::moveDown:
            d->moveSelection(false);
            break;
        case Command::confirm:
            d->confirmSelection();
            break;
        case Command::confirmAsPlainText:
            d->confirmSelectionAsPlainText();
            break;
        case Command::save:
            d->saveSelectedItem();
            break;
        case Command::toggleFormatting:
            d->toggleFormattingForSelectedItem();
            break;
        case Command::hide:
            d->hidePanel();
            break;
        case Command::openWithDefaultApp:
            d->openSelectedItemWithDefaultApp();
            break;
        case Command::pin:
            d->pinSelectedItem();
            break;
        case Command::showActionsMenu:
            d->showActionsMenuForSelectedItem();
            break;
        case Command::openSettings:
            d->openSettings();
            break;
        case Command::deleteItem:
            d->deleteSelectedItem();
            break;
        case Command::togglePinnedPreview:
            d->togglePinnedPreview();
            break;
        default:
            break;
    }
    return true;
}

void FloatingPanelKeyHandler::pasteIntoSearchField(ClipboardTextField& field) {
    const QString pasted = QGuiApplication::clipboard()->text();
    if (pasted.isEmpty()) return;
    QString text = field.text();
    int start = field.cursorPosition();
    int length = 0;
    if (field.hasSelectedText()) {
        start = field.selectionStart();
        length = int(field.selectedText().size());
    }
    text.replace(start, length, pasted);
    field.replaceText(text);
    // Positions count UTF-16 units, so an emoji moves the caret by two.
    field.setCursorPosition(start + int(pasted.size()));
    if (panel_.delegate()) panel_.delegate()->searchTextDidChange(text.toStdString());
}

}  // namespace quorvane
