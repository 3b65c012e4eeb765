/*
 * Decides a footer's status line from an error message, the storage folder's state and the
 * updater's report, and picks the message shown over an empty list. chooseFooterStatusPresentation
 * tries the storage and error cases in a fixed order and falls back to the update notice. Storage
 * notices also pass through footerStatusPresentation, so they are trimmed, and dropped when blank,
 * exactly as errors are.
 */
#include "panel/model/ClipboardFooterStatusPresentation.h"

#include "base/WhitespaceTrimming.h"
#include "l10n/L10n.h"
#include "preferences/SettingsAccessors.h"

namespace quorvane {

ClipboardFooterErrorMessage ClipboardFooterErrorMessage::accessibilityPermissionRequired() {
    return {L10n::text(L10nKey::returnPasteNeedsAccessibilityDetail), Kind::accessibilityPermissionRequired};
}

std::optional<ClipboardFooterStatusPresentation> footerStatusPresentation(
    const std::optional<ClipboardFooterErrorMessage>& errorMessage) {
    if (!errorMessage) return std::nullopt;
    const std::string trimmed(trimmedWhitespaceAndNewlines(errorMessage->text));
    // A blank or whitespace-only text gives no line even for the accessibility kind, whose shown
    // texts come from fixed keys rather than from its own text.
    if (trimmed.empty()) return std::nullopt;
    if (errorMessage->kind == ClipboardFooterErrorMessage::Kind::accessibilityPermissionRequired) {
        // The short hint becomes the message and the long one the tool tip, with nothing at the
        // trailing end.
        return ClipboardFooterStatusPresentation{L10n::text(L10nKey::returnPasteNeedsAccessibility),
                                                 L10n::text(L10nKey::returnPasteNeedsAccessibilityDetail),
                                                 std::nullopt,
                                                 ClipboardFooterStatusPresentation::TrailingAccessory::none};
    }
    return ClipboardFooterStatusPresentation{trimmed, trimmed, std::nullopt,
                                             ClipboardFooterStatusPresentation::TrailingAccessory::tip};
}

std::optional<ClipboardFooterStatusPresentation> makeUpdateFooterStatusPresentation(
    DistributionChannel channel, const ClipboardFooterUpdateState& update, const UserDefaults& userDefaults) {
    if (channel != DistributionChannel::direct || !update.isUpdateAvailable) return std::nullopt;
    // A visible menu-bar item carries the notice itself.
    if (menuBarShowIcon(userDefaults) && !menuBarStatusItemHiddenBySystem(userDefaults)) return std::nullopt;
    // A version that is missing or only blanks gives the plain update-ready text; otherwise the
    // text names the trimmed version.
    const std::string version(update.availableVersion ? trimmedWhitespaceAndNewlines(*update.availableVersion)
                                                      : std::string_view());
    std::string message =
        version.empty() ? L10n::text(L10nKey::updateReady) : L10n::text(L10nKey::updateVersionReady, version);
    std::string toolTip = message;
    return ClipboardFooterStatusPresentation{
        std::move(message), std::move(toolTip),
        ClipboardFooterStatusPresentation::Action{
            L10n::text(L10nKey::updateNow), ClipboardFooterStatusPresentation::Action::Kind::checkForUpdates},
        ClipboardFooterStatusPresentation::TrailingAccessory::action};
}

std::optional<ClipboardFooterStatusPresentation> chooseFooterStatusPresentation(
    const std::optional<ClipboardFooterErrorMessage>& errorMessage, DistributionChannel channel,
    const ClipboardFooterUpdateState& update, const UserDefaults& userDefaults) {
    // Nothing can be listed, pasted or searched until the move ends, so no key tips either.
    if (update.isStorageMoving) {
        // Not an error: it is drawn like the footer's other texts, with nothing at the trailing
        // end.
        const std::string moving = L10n::text(L10nKey::panelStorageMoving);
        return ClipboardFooterStatusPresentation{
            moving, moving, std::nullopt, ClipboardFooterStatusPresentation::TrailingAccessory::none, false};
    }
    using Condition = StorageFolderState::Condition;
    // Dereferences storageNotice, so it is called only where a notice is present: isHistoryClosed
    // is false without one, and the other branches test for it first. A notice with blank text
    // yields no line here and does not let a later case speak.
    const auto storageStatus = [&update] {
        return footerStatusPresentation(ClipboardFooterErrorMessage{update.storageNotice->statusText});
    };
    // Said before the search failures it causes.
    if (update.isHistoryClosed()) return storageStatus();
    // Every copy is lost meanwhile: said before anything that concerns the list.
    if (update.storageNotice && update.storageNotice->condition == Condition::full) return storageStatus();
    if (auto error = footerStatusPresentation(errorMessage)) return error;
    if (update.storageNotice && update.storageNotice->condition == Condition::damaged) return storageStatus();
    return makeUpdateFooterStatusPresentation(channel, update, userDefaults);
}

bool ClipboardFooterUpdateState::isHistoryClosed() const {
    using Condition = StorageFolderState::Condition;
    // Without a notice the history counts as open.
    if (!storageNotice) return false;
    const Condition condition = storageNotice->condition;
    return condition == Condition::reopening || condition == Condition::refused ||
           condition == Condition::cannotOpen;
}

L10nKey clipboardEmptyListMessage(bool loading, const ClipboardFooterUpdateState& update) {
    // Same order as the footer line: a storage move comes before a closed history, and only then
    // loading or empty.
    if (update.isStorageMoving) return L10nKey::panelStorageMoving;
    if (update.isHistoryClosed()) return L10nKey::panelHistoryCannotBeOpened;
    return loading ? L10nKey::panelLoadingHistory : L10nKey::panelNoHistoryYet;
}

}  // namespace quorvane
