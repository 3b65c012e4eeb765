#pragma once

// What the tray's first line, the panels' footers and the Storage page say about the storage folder while
// copies are not being saved into it: that they are not, why, and what the user can do. Plain value and pure
// functions; the texts are in the interface language of the moment. Main thread only (it reads the state).

#include <optional>
#include <string>

#include "system/DataDirectoryManager.h"
#include "system/StorageFolderState.h"

namespace quorvane {

struct StorageFolderNotice {
    StorageFolderState::Condition condition = StorageFolderState::Condition::open;
    // The tray menu's first line: short, names the folder.
    std::string menuTitle;
    // The footer's line and the menu line's tool tip.
    std::string statusText;
    // The Storage page's word under the location: why, and what to do.
    std::string pageText;

    // Nothing while the folder is open and saves into it work, and during a move (the panels say that
    // themselves, and copies are kept meanwhile).
    static std::optional<StorageFolderNotice> of(const StorageFolderState& state,
                                                 const DataDirectoryManager& directory);
    // Why `failure` keeps the history from opening, naming its path as the user reads it.
    static std::string openFailureText(const StorageFolderState::OpenFailure& failure,
                                       const DataDirectoryManager& directory);
    static std::string refusalText(const StoragePrivacyError& refusal, const DataDirectoryManager& directory);
};

}  // namespace quorvane
