/*
 * Fills in the centred panel's part of the key target. The search field and delegate come from the
 * panel, clipboard reads and plain-text copies go through the pasteboard, and the detail-pane
 * queries go to the panel's detail view.
 */
#include "panel/widgets/ClipboardPanelKeyHandler.h"

#include <QPlainTextEdit>

#include "panel/widgets/ClipboardDetailView.h"
#include "panel/widgets/ClipboardPanel.h"

namespace quorvane {

ClipboardPanelKeyHandler::ClipboardPanelKeyHandler(ClipboardPanel& panel, Pasteboard& pasteboard)
    : panel_(panel), pasteboard_(pasteboard) {}

ClipboardTextField* ClipboardPanelKeyHandler::searchField() const {
    return panel_.searchField();
}

ClipboardPanelDelegate* ClipboardPanelKeyHandler::delegate() const {
    return panel_.delegate();
}

std::optional<std::string> ClipboardPanelKeyHandler::clipboardText() const {
    return pasteboard_.string();
}

bool ClipboardPanelKeyHandler::isDetailTextFocused() const {
    // Only the detail view's text view counts; focus on another part of the detail pane reads as
    // false.
    return panel_.detailView().textView()->hasFocus();
}

bool ClipboardPanelKeyHandler::selectAllDetailText() {
    return panel_.detailView().selectAllText();
}

std::optional<std::string> ClipboardPanelKeyHandler::selectedDetailText() const {
    // Goes through the panel's own selectedText rather than the detail view directly.
    return panel_.selectedText();
}

void ClipboardPanelKeyHandler::copyPlainText(const std::string& copied) {
    // A failed write is only logged; nothing reports it back to the key map.
    if (!pasteboard_.writeText(copied, std::nullopt, std::nullopt))
        qWarning("Failed to put the selected text on the clipboard");
}

void ClipboardPanelKeyHandler::toggleDetailFormat() {
    panel_.detailView().formatButtonTapped();
}

}  // namespace quorvane
