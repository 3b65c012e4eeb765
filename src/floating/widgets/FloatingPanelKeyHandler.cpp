/*
 * Supplies the floating panel's answers to the shared key target base: each hook reads from or
 * forwards to the owning panel, its delegate when present, or the system clipboard through
 * QGuiApplication.
 */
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

// Always returns a value, an empty string when the clipboard holds no text, never nothing.
std::optional<std::string> FloatingPanelKeyHandler::clipboardText() const {
    return QGuiApplication::clipboard()->text().toStdString();
}

void FloatingPanelKeyHandler::copyPlainText(const std::string& text) {
    QGuiApplication::clipboard()->setText(QString::fromStdString(text));
}

void FloatingPanelKeyHandler::toggleDetailFormat() {
    if (delegate()) delegate()->toggleFormattingForSelectedItem();
}

// Reports the key as handled even when there is no delegate and nothing toggles.
bool FloatingPanelKeyHandler::togglePinnedPreview() {
    if (delegate()) delegate()->togglePinnedPreview();
    return true;
}

}  // namespace quorvane
