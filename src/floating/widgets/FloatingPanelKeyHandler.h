#pragma once

// The floating panel's side of its keyboard: turns a Qt key press into what FloatingPanelKeyMap reads, and
// carries out the command on the panel's search field or through the panel's delegate. Main thread only.

#include "floating/model/FloatingPanelKeyMap.h"

class QKeyEvent;

namespace quorvane {

class ClipboardTextField;
class FloatingClipboardPanel;

class FloatingPanelKeyHandler {
public:
    // `panel` owns this.
    explicit FloatingPanelKeyHandler(FloatingClipboardPanel& panel);

    // The key as the panel's table sees it; none for keys the table never names.
    static FloatingPanelKeyPress keyPressOf(const QKeyEvent& event, const ClipboardTextField* field);
    // Handles a key typed while the panel shows; true when consumed.
    bool handleKeyDown(const QKeyEvent& event);

private:
    // Inserts the clipboard's text at the field's caret (over its selection) and searches.
    void pasteIntoSearchField(ClipboardTextField& field);

    FloatingClipboardPanel& panel_;
};

}  // namespace quorvane
