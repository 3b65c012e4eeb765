#pragma once

// One window of the clipboard panel as ClipboardPanelController drives it: the centred window
// (ClipboardPanel, the list beside the detail pane) or the floating one (FloatingClipboardPanel, at the
// caret, with the preview bubble). The controller owns the result list and tells the window what changed; a
// window keeps only what it alone has, and the hooks one window has no use for do nothing. Main thread only.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "model/ClipboardHistoryContentSnapshot.h"
#include "model/ClipboardHistoryIndexSnapshot.h"
#include "panel/model/ClipboardFooterStatusPresentation.h"
#include "panel/model/ClipboardResultListModes.h"
#include "searchindex/ClipboardSearchFilter.h"

namespace quorvane {

class ClipboardPanelDelegate;
class ClipboardResultListView;
class KeyablePanel;

class ClipboardPanelWindow {
public:
    // Why the selected entry is told: the view model selected it, a new page was listed, or the entry before
    // it was deleted.
    enum class SelectionChange { selected, listed, deleted };

    struct ShowRequest {
        // The X server time of the key press that asked for the panel (0: none), so the window manager lets
        // the panel take the focus.
        std::uint32_t userTime = 0;
        // One of our own windows was in front: there is no other program's caret to look for.
        bool ownWindowWasActive = false;
    };

    virtual ~ClipboardPanelWindow() = default;

    // ---- The window ----

    // The category of the panel's log lines.
    virtual const char* logCategory() const = 0;
    // The controller, held weakly; null detaches it.
    virtual void setDelegate(ClipboardPanelDelegate* delegate) = 0;
    // Null until built.
    virtual KeyablePanel* window() const = 0;
    virtual bool isVisible() const = 0;
    // Puts the controller's list into the window, building the window on first use.
    virtual void attachResultList(ClipboardResultListView& list) = 0;
    // Shows the window with the keyboard in its search field. `shown` runs once the window is on the screen:
    // at once, or on a later turn for a window that first looks for its place; never when hide() came first.
    virtual void show(const ShowRequest& request, std::function<void()> shown) = 0;
    // Hides the window and forgets what this opening showed.
    virtual void hide() = 0;

    // ---- Field, footer and list ----

    virtual void setSearchText(const std::string& text) = 0;
    virtual void showFooterStatus(const std::optional<ClipboardFooterStatusPresentation>& presentation,
                                  bool isFilterSuggestionMode) = 0;
    // What the list says while it has no rows; empty says nothing.
    virtual void showEmptyListMessage(const std::string& /*message*/) {}
    // The filters of the query, as chips.
    virtual void showFilters(const std::vector<ClipboardSearchFilter>& /*filters*/) {}

    // ---- The detail pane or the preview ----

    // `typed`: the user edited the text; false: an applied filter suggestion set it.
    virtual void searchTextDidChange(const std::string& /*text*/, bool /*typed*/) {}
    virtual void filterSuggestionsDidShow() {}
    // The user is about to move the selection to `index` (the keys, a click, the pointer).
    virtual void selectionWillChange(std::size_t /*index*/, ClipboardResultListSelectionSource /*source*/) {}
    // The list selects `index` now; `entry` is the entry there, null when there is none.
    virtual void selectionDidChange(std::size_t /*index*/, const ClipboardHistoryIndexSnapshot* /*entry*/,
                                    SelectionChange /*change*/) {}
    virtual void willLoadMore() {}
    // `entry` goes; `isSelectedByKeyboard`: it is the selected row, deleted with the keys.
    virtual void entryWillBeDeleted(const ClipboardHistoryIndexSnapshot& /*entry*/,
                                    bool /*isSelectedByKeyboard*/) {}
    // Switches `entry` between its formatted and its raw text.
    virtual void toggleFormatting(const ClipboardHistoryIndexSnapshot& /*entry*/) {}
    virtual void togglePinnedPreview() {}
    // The re-indented text the window shows for `entry`, none when it shows it raw. `content` is the entry's
    // content, which a window may need to tell.
    virtual std::optional<std::string> formattedText(
        const ClipboardHistoryIndexSnapshot& /*entry*/,
        const ClipboardHistoryContentSnapshot* /*content*/) const {
        return std::nullopt;
    }
    // The text the user selected in the detail pane or the preview; none without a selection.
    virtual std::optional<std::string> selectedText() const { return std::nullopt; }
};

}  // namespace quorvane
