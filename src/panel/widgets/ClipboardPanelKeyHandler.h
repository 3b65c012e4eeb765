#pragma once

// The centred panel's side of its keyboard: turns a Qt key press into the stored key code
// ClipboardPanelKeyMap reads, and answers the key map from the panel's search field and its controller. Main
// thread only.

#include <optional>
#include <string>

#include "panel/model/ClipboardPanelKeyMap.h"
#include "platform/Pasteboard.h"

class QKeyEvent;

namespace quorvane {

class ClipboardPanel;
class ClipboardTextField;

class ClipboardPanelKeyHandler : private ClipboardPanelKeyTarget {
public:
    // `panel` owns this; `pasteboard` must outlive it.
    ClipboardPanelKeyHandler(ClipboardPanel& panel, Pasteboard& pasteboard);

    // Sends a key press through the key map; true when it was consumed.
    bool handleKeyDown(const QKeyEvent& event);

private:
    ClipboardTextField* searchField() const;

    // ClipboardPanelKeyTarget
    bool isSearchFieldEditing() const override;
    bool searchFieldHasSelection() const override;
    bool searchFieldHasMarkedText() const override;
    bool hasGhostSuffix() const override;
    bool isShowingFilterSuggestions() const override;
    bool cancelFilterSuggestion() override;
    bool acceptSelectedFilterSuggestion() override;
    void acceptGhost() override;
    void selectAllSearchTextLater() override;
    bool selectAllDetailText() override;
    std::optional<std::string> selectedSearchText() const override;
    std::optional<std::string> selectedDetailText() const override;
    void copyPlainText(const std::string& text) override;
    void copySelectedItem() override;
    void pasteIntoSearchField() override;
    void moveFilterSuggestionSelection(bool up) override;
    void moveViewModelSelection(bool up) override;
    void moveSelection(bool up) override;
    void confirmSelection() override;
    void confirmSelectionAsPlainText() override;
    void saveSelectedItem() override;
    void toggleDetailFormat() override;
    void dismissPanel() override;
    void openSelectedItemWithDefaultApp() override;
    void pinSelectedItem() override;
    void showActionsMenuForSelectedItem() override;
    void openSettings() override;
    void deleteSelectedItem() override;

    ClipboardPanel& panel_;
    Pasteboard& pasteboard_;
};

}  // namespace quorvane
