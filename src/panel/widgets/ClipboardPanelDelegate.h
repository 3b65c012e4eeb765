#pragma once

// What a clipboard panel window asks of its controller: every key, button and edit of the centred or the
// floating window ends in one of these calls. Implemented by ClipboardPanelController, which owns the window;
// the window holds it weakly. Main thread only.

#include <string>

namespace quorvane {

class ClipboardPanelDelegate {
public:
    virtual ~ClipboardPanelDelegate() = default;

    virtual void hidePanel() = 0;
    virtual void searchTextDidChange(const std::string& text) = 0;
    // True while the list shows filter suggestions instead of entries.
    virtual bool isShowingFilterSuggestions() const = 0;
    // True when a suggestion was applied.
    virtual bool acceptSelectedFilterSuggestion() = 0;
    // True when a filter being typed was removed.
    virtual bool cancelFilterSuggestion() = 0;
    // One row up or down; down on the last row loads the next page instead.
    virtual void moveSelection(bool up) = 0;
    // Takes the selected suggestion, loads more on the show-more row, else pastes the selected entry back.
    virtual void confirmSelection() = 0;
    virtual void confirmSelectionAsPlainText() = 0;
    // Copies the text selected in the detail pane or the preview, else the selected entry.
    virtual void copySelection() = 0;
    virtual void deleteSelectedItem() = 0;
    virtual void toggleFormattingForSelectedItem() = 0;
    virtual void togglePinnedPreview() = 0;
    virtual void showActionsMenuForSelectedItem() = 0;
    virtual void openSelectedItemWithDefaultApp() = 0;
    virtual void saveSelectedItem() = 0;
    virtual void pinSelectedItem() = 0;
    // Hides the panel and opens the settings window.
    virtual void openSettings() = 0;
    // The footer's buttons: the first confirms or applies the filter; the second opens the actions menu,
    // cancels the filter or runs the status line's action (the update notice's "Update Now...").
    virtual void primaryTipClicked() = 0;
    virtual void secondaryTipClicked() = 0;
};

}  // namespace quorvane
