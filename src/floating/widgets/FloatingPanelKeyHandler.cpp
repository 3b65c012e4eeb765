#include "floating/widgets/FloatingPanelKeyHandler.h"

#include <QClipboard>
#include <QGuiApplication>

#include "floating/widgets/FloatingClipboardPanel.h"
#include "panel/widgets/ClipboardPanelDelegate.h"

namespace quorvane {

FloatingPanelKeyHandler::FloatingPanelKeyHandler(FloatingClipboardPanel& panel) : panel_(panel) {}

ClipboardTextField* FloatingPanelKeyHandler::searchField() const {
    return panel_.searchField();
}

ClipboardPanelDelegate* FloatingPanelKeyHandler::delegate() const {
    return panel_.delegate();
}

std::optional<std::string> FloatingPanelKeyHandler::clipboardText() const {
    return QGuiApplication::clipboard()->text().toStdString();
}

bool FloatingPanelKeyHandler::isDetailTextFocused() const {
    // The preview bubble's text never takes the focus.
    return false;
}

bool FloatingPanelKeyHandler::selectAllDetailText() {
    // Nothing to select outside the field: the key passes on.
    return false;
}

std::optional<std::string> FloatingPanelKeyHandler::selectedDetailText() const {
    // The controller's copy takes the preview's selection first.
    return std::nullopt;
}

void FloatingPanelKeyHandler::copyPlainText(const std::string& text) {
    QGuiApplication::clipboard()->setText(QString::fromStdString(text));
}

void FloatingPanelKeyHandler::toggleDetailFormat() {
    if (delegate()) delegate()->toggleFormattingForSelectedItem();
}

bool FloatingPanelKeyHandler::togglePinnedPreview() {
    if (delegate()) delegate()->togglePinnedPreview();
    return true;
}

}  // namespace quorvane
