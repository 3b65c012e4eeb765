#pragma once

// What a result list asks of its owner: every user intent of the list, and the content it needs for a menu
// or a drag. A callback that is not set makes its event do nothing. Main thread only.

#include <Qt>
#include <functional>
#include <optional>
#include <string>

#include "model/ClipboardHistoryContentSnapshot.h"
#include "panel/model/ClipboardResultListState.h"

namespace quorvane {

struct ClipboardResultListViewCallbacks {
    std::function<void(const ClipboardHistoryIndexSnapshot&)> onItemSelected;
    std::function<void(int row, ClipboardResultListSelectionSource)> onSelectionChanged;
    std::function<void(const ClipboardHistoryIndexSnapshot&)> onItemClicked;
    std::function<void(const ClipboardHistoryIndexSnapshot&)> onItemDoubleClicked;
    std::function<void(const ClipboardHistoryIndexSnapshot&)> onItemDelete;
    std::function<void(const std::string& link)> onItemOpenLink;
    std::function<void(const ClipboardHistoryIndexSnapshot&)> onItemOpenWithDefaultApp;
    std::function<void(const ClipboardHistoryIndexSnapshot&)> onItemSaveToFile;
    std::function<void(const ClipboardHistoryIndexSnapshot&)> onItemPin;
    std::function<void(const ClipboardHistoryIndexSnapshot&)> onItemOCR;
    std::function<void(const ClipboardHistoryIndexSnapshot&)> onItemCopy;
    std::function<void(const ClipboardHistoryIndexSnapshot&)> onItemCopyAsPlainText;
    std::function<void(const ClipboardHistoryIndexSnapshot&)> onItemToggleFormat;
    std::function<void(const ClipboardFilterSuggestion&)> onFilterSuggestionSelected;
    // Asks for an entry's content; the answer (none when it is gone) may come later, on the main thread.
    std::function<void(const std::string& id,
                       std::function<void(std::optional<ClipboardHistoryContentSnapshot>)> reply)>
        onRequestContent;
    // A drag of the entry out of the list began; it ended with the drop action (Qt::IgnoreAction when the
    // drop was refused or cancelled).
    std::function<void(const ClipboardHistoryIndexSnapshot&)> onDragStarted;
    std::function<void(const ClipboardHistoryIndexSnapshot&, Qt::DropAction)> onDragEnded;
    std::function<void()> onLoadMore;
    std::function<void()> onScrollInteraction;
    std::function<void()> onContextMenuWillOpen;
};

}  // namespace quorvane
