#pragma once

// What both clipboard panels answer ClipboardPanelKeyMap alike, from their search field and their
// controller: turns a Qt key press into what the key map reads and sends it through. Each panel's key handler
// adds what its window alone has (the centred panel's detail pane, the floating panel's preview). Main thread
// only.

#include <optional>
#include <string>

#include "panel/model/ClipboardPanelKeyMap.h"

class QKeyEvent;

namespace quorvane {

class ClipboardPanelDelegate;
class ClipboardTextField;

class ClipboardPanelKeyTargetBase : protected ClipboardPanelKeyTarget {
public:
    // The key as the key map reads it; none for keys it never names.
    static std::optional<ClipboardPanelKeyPress> keyPressOf(const QKeyEvent& event);
    // Sends a key press through the key map; true when it was consumed.
    bool handleKeyDown(const QKeyEvent& event);

protected:
    // The panel's search field (none before the window is made) and its controller (none once it is gone):
    // keys that need a missing one do nothing.
    virtual ClipboardTextField* searchField() const = 0;
    virtual ClipboardPanelDelegate* delegate() const = 0;
    // The clipboard's plain text, for a paste into the search field.
    virtual std::optional<std::string> clipboardText() const = 0;

    // ClipboardPanelKeyTarget
    bool isSearchFieldEditing() const override;
    bool searchFieldHasSelection() const override;
    bool searchFieldHasMarkedText() const override;
    bool hasGhostSuffix() const override;
    bool isShowingFilterSuggestions() const override;
    bool cancelFilterSuggestion() override;
    bool acceptSelectedFilterSuggestion() override;
    void acceptGhost() override;
    void focusSearchField() override;
    void selectAllSearchTextLater() override;
    std::optional<std::string> selectedSearchText() const override;
    void copySelectedItem() override;
    void pasteIntoSearchField() override;
    // The controller's move steps through the suggestions while they show.
    void moveFilterSuggestionSelection(bool up) override;
    void moveViewModelSelection(bool up) override;
    void moveSelection(bool up) override;
    void confirmSelection() override;
    void confirmSelectionAsPlainText() override;
    void saveSelectedItem() override;
    void dismissPanel() override;
    void openSelectedItemWithDefaultApp() override;
    void pinSelectedItem() override;
    void showActionsMenuForSelectedItem() override;
    void openSettings() override;
    void deleteSelectedItem() override;
    // A panel with no text of its own that takes the focus (the floating panel's bubble never does; its
    // controller's copy takes the bubble's selection first): the keys pass on. And no preview to pin.
    bool isDetailTextFocused() const override;
    bool selectAllDetailText() override;
    std::optional<std::string> selectedDetailText() const override;
    bool togglePinnedPreview() override;
};

}  // namespace quorvane
