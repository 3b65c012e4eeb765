/*
 * Turns an error code into the cause the user reads: a few error numbers map to fixed translated
 * texts, and anything else falls back to the system's own words.
 */
#include "system/SystemCauseText.h"

#include <cerrno>

#include "l10n/L10n.h"

namespace quorvane {
namespace {

// The error number of a code from the system or the standard library; 0 for any other kind.
int errorNumberOf(const std::error_code& code) {
    // Only these two categories carry errno values; a number from another category could equal
    // ENOSPC by chance, so it counts as 0.
    if (code.category() == std::generic_category() || code.category() == std::system_category())
        return code.value();
    return 0;
}

}  // namespace

bool SystemCauseText::isNoSpace(const std::error_code& code) {
    const int number = errorNumberOf(code);
    return number == ENOSPC || number == EDQUOT;
}

std::string SystemCauseText::of(const std::error_code& code, const std::string& systemWords) {
    switch (errorNumberOf(code)) {
        case EACCES:
        case EPERM:
            return L10n::text(L10nKey::systemCausePermissionDenied);
        case EROFS:
            return L10n::text(L10nKey::systemCauseReadOnly);
        case ENOSPC:
        case EDQUOT:
            return L10n::text(L10nKey::systemCauseNoSpace);
        case ENOENT:
            return L10n::text(L10nKey::systemCauseNotFound);
        default:
            return systemWords;
    }
}

}  // namespace quorvane
