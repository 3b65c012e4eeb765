#pragma once

// The one status line a panel footer shows: an error of the list, the hint that Return-to-paste needs the
// accessibility permission, or the notice that an update is ready. Both panels lay out the same value and
// pick it by the same rule. Plain values and pure functions: safe from any thread (texts come from L10n).

#include <optional>
#include <string>

#include "l10n/L10nKey.h"
#include "preferences/DistributionChannel.h"
#include "system/StorageFolderNotice.h"

namespace quorvane {

class UserDefaults;

// An error the footer shows. The kind travels with the text, so the footer recognises the accessibility
// hint however the text reads in the interface language of the moment.
struct ClipboardFooterErrorMessage {
    enum class Kind { general, accessibilityPermissionRequired };

    std::string text;
    Kind kind = Kind::general;

    // The Return-to-paste hint, in the current interface language.
    static ClipboardFooterErrorMessage accessibilityPermissionRequired();

    friend bool operator==(const ClipboardFooterErrorMessage&, const ClipboardFooterErrorMessage&) = default;
};

struct ClipboardFooterStatusPresentation {
    struct Action {
        enum class Kind { checkForUpdates };

        std::string title;
        Kind kind = Kind::checkForUpdates;

        friend bool operator==(const Action&, const Action&) = default;
    };

    // What the footer shows at its trailing end: the keyboard tips, the action button, or nothing.
    enum class TrailingAccessory { tip, action, none };

    std::string message;
    std::string toolTip;
    std::optional<Action> action;
    TrailingAccessory trailingAccessory = TrailingAccessory::tip;
    // Drawn in the error colour; a notice (a storage move) is drawn as the footer's other texts.
    bool isError = true;

    friend bool operator==(const ClipboardFooterStatusPresentation&,
                           const ClipboardFooterStatusPresentation&) = default;
};

// What the updater reports, for the update notice, and what the storage folder is while copies are not saved
// into it (which outranks the notice).
struct ClipboardFooterUpdateState {
    bool isUpdateAvailable = false;
    std::optional<std::string> availableVersion;
    // Nothing while the history is open and saves into it work.
    std::optional<StorageFolderNotice> storageNotice;
    // A storage move has the history closed: the list is empty until it opens again.
    bool isStorageMoving = false;

    // The history is not open at all (refused, cannot be opened, being checked before it opens).
    bool isHistoryClosed() const;
};

// The error line: none for no message or a blank one; the short accessibility hint with its full text as tool
// tip and nothing at the trailing end; any other message trimmed, as text and tool tip, with the tips kept.
std::optional<ClipboardFooterStatusPresentation> footerStatusPresentation(
    const std::optional<ClipboardFooterErrorMessage>& errorMessage);

// The update notice: only in the direct channel with an update available, and only while the menu-bar icon
// cannot carry it (switched off in `userDefaults`, or hidden by the desktop).
std::optional<ClipboardFooterStatusPresentation> makeUpdateFooterStatusPresentation(
    DistributionChannel channel, const ClipboardFooterUpdateState& update, const UserDefaults& userDefaults);

// The footer's line: a storage move, then a history that is not open, then failing saves, then the error,
// then a damaged history, then the update notice, else none.
std::optional<ClipboardFooterStatusPresentation> chooseFooterStatusPresentation(
    const std::optional<ClipboardFooterErrorMessage>& errorMessage, DistributionChannel channel,
    const ClipboardFooterUpdateState& update, const UserDefaults& userDefaults);

// What a panel says over an empty list: that a storage move or a folder that cannot be opened keeps the
// history closed, else that it is loading, else that there is no history yet.
L10nKey clipboardEmptyListMessage(bool loading, const ClipboardFooterUpdateState& update);

}  // namespace quorvane
