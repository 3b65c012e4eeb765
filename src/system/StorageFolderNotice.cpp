/*
 * Turns a StorageFolderState into the three texts the tray, panel footers and Storage page show.
 * of() chooses by condition: open and moving give nothing, and each other condition fills
 * menuTitle, statusText and pageText. refusalText and openFailureText supply the page's reason,
 * and for refused and cannotOpen that reason is also wrapped into the status line. Every path is
 * shown through directory.displayPath.
 */
#include "system/StorageFolderNotice.h"

#include "l10n/L10n.h"
#include "system/SystemCauseText.h"

namespace quorvane {

using Condition = StorageFolderState::Condition;

std::string StorageFolderNotice::refusalText(const StoragePrivacyError& refusal,
                                             const DataDirectoryManager& directory) {
    const std::string path = directory.displayPath(refusal.path());
    // modeNotChanged breaks out to the general not-private text at the end, as would any value
    // outside the three cases.
    switch (refusal.problem()) {
        case StoragePrivacyError::Problem::foreignOwner:
            return L10n::text(L10nKey::storageRefusedForeignOwner, path);
        case StoragePrivacyError::Problem::writableByOthers:
            return L10n::text(L10nKey::storageRefusedWritableByOthers, path);
        case StoragePrivacyError::Problem::modeNotChanged:
            break;
    }
    return L10n::text(L10nKey::storageRefusedNotPrivate, path);
}

std::string StorageFolderNotice::openFailureText(const StorageFolderState::OpenFailure& failure,
                                                 const DataDirectoryManager& directory) {
    using Kind = StorageFolderState::OpenFailure::Kind;
    // The failure's own path, which may be a file inside the folder or an ancestor of it, not the
    // folder.
    const std::string path = directory.displayPath(failure.path);
    switch (failure.kind) {
        case Kind::readOnly:
            return L10n::text(L10nKey::storageCannotOpenReadOnly, path);
        case Kind::permissionDenied:
            return L10n::text(L10nKey::storageCannotOpenPermission, path);
        case Kind::link:
            return L10n::text(L10nKey::storageCannotOpenLink, path);
        case Kind::inUse:
            return L10n::text(L10nKey::storageCannotOpenInUse, path);
        case Kind::other:
            break;
    }
    // Only Kind::other carries the system's code and message, e.g. EISDIR from the access check.
    return L10n::text(L10nKey::storageCannotOpenOther, path,
                      SystemCauseText::of(failure.code, failure.cause));
}

std::optional<StorageFolderNotice> StorageFolderNotice::of(const StorageFolderState& state,
                                                           const DataDirectoryManager& directory) {
    const Condition condition = state.condition();
    // Used by the titles; the refused title names the refusal's path instead.
    const std::string folder = directory.displayPath(state.folder());
    StorageFolderNotice notice;
    notice.condition = condition;
    switch (condition) {
        case Condition::open:
        case Condition::moving:
            return std::nullopt;
        case Condition::reopening:
            notice.menuTitle = L10n::text(L10nKey::storageReopeningMenuTitle, folder);
            notice.pageText = L10n::text(L10nKey::storageReopening, folder);
            notice.statusText = notice.pageText;
            return notice;
        case Condition::refused:
            notice.menuTitle =
                L10n::text(L10nKey::storageRefusedMenuTitle, directory.displayPath(state.refusal()->path()));
            notice.pageText = refusalText(*state.refusal(), directory);
            // The status line wraps the page's reason; the cannotOpen case does the same.
            notice.statusText = L10n::text(L10nKey::storageRefusedNotSavedStatus, notice.pageText);
            return notice;
        case Condition::cannotOpen:
            notice.menuTitle = L10n::text(L10nKey::storageCannotOpenMenuTitle, folder);
            notice.pageText = openFailureText(*state.openFailure(), directory);
            notice.statusText = L10n::text(L10nKey::storageRefusedNotSavedStatus, notice.pageText);
            return notice;
        case Condition::damaged:
            // Damage texts name no path.
            notice.menuTitle = L10n::text(L10nKey::historyDamagedMenuTitle);
            notice.statusText = L10n::text(L10nKey::historyDamagedStatus);
            notice.pageText = notice.statusText;
            return notice;
        case Condition::full: {
            const std::string cause =
                L10n::text(state.saveFailure()->isDiskFull ? L10nKey::historySaveFailedDiskFull
                                                           : L10nKey::historySaveFailedOther);
            notice.menuTitle = L10n::text(L10nKey::historySaveFailedMenuTitle, cause);
            notice.statusText = L10n::text(L10nKey::historySaveFailedStatus, cause);
            notice.pageText = notice.statusText;
            return notice;
        }
    }
    // Reached only for a condition value outside the enum.
    return std::nullopt;
}

}  // namespace quorvane
