#include "panel/model/ClipboardFilterChipsPresentation.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include "base/Utf8.h"
#include "l10n/L10n.h"
#include "search/ClipboardSearchQueryParser.h"

namespace quorvane {

std::string ClipboardFilterChipsPresentation::chipTitle(const ClipboardSearchFilter& filter,
                                                        AppLanguage language) {
    const auto titled = [&](L10nKey key, std::string_view value) {
        const L10nArgument argument(value);
        return L10n::textIn(language, key, std::span<const L10nArgument>(&argument, 1));
    };
    switch (filter.kind) {
        case ClipboardSearchFilterKind::type: {
            std::string value = filter.value;
            if (value == "Image") value = L10n::textIn(language, L10nKey::rowKindImage, {});
            if (value == "Text") value = L10n::textIn(language, L10nKey::rowKindText, {});
            // Root locale: a Turkish user still sees "Type: JSON", not a dotted capital I.
            auto upper = toUnicodeString(value);
            upper.toUpper(icu::Locale::getRoot());
            return titled(L10nKey::filterChipType, toUtf8(upper));
        }
        case ClipboardSearchFilterKind::app:
            return titled(L10nKey::filterChipApp, filter.value);
        case ClipboardSearchFilterKind::after:
            return titled(L10nKey::filterChipAfter, filter.value);
        case ClipboardSearchFilterKind::before:
            return titled(L10nKey::filterChipBefore, filter.value);
    }
    return filter.value;
}

std::vector<ClipboardLayoutRect> ClipboardFilterChipsPresentation::chipFrames(
    const std::vector<double>& labelWidths) {
    std::vector<ClipboardLayoutRect> frames;
    double x = 0;
    for (const double labelWidth : labelWidths) {
        const double width = labelWidth + chipExtraWidth;
        frames.push_back({x, 0, width, chipHeight});
        x += width + chipSpacing;
    }
    return frames;
}

ClipboardFilterChipsPresentation::Size ClipboardFilterChipsPresentation::intrinsicSize(
    const std::vector<double>& labelWidths) {
    if (labelWidths.empty()) return {};
    double width = 0;
    for (const double labelWidth : labelWidths) width += labelWidth + chipExtraWidth;
    width += chipSpacing * static_cast<double>(labelWidths.size() - 1);
    return {width, chipHeight};
}

double ClipboardFilterChipsPresentation::backgroundAlpha(bool isImplicit, bool isHovered) {
    if (isImplicit) return isHovered ? 0.25 : 0.15;
    return isHovered ? 0.2 : 0.12;
}

std::string ClipboardFilterChipsPresentation::searchTextRemoving(const ClipboardSearchFilter& filter,
                                                                 std::string_view searchText,
                                                                 const UserDefaults& defaults) {
    return ClipboardSearchQueryParser::removingFilterToken(filter.sourceToken, searchText, defaults);
}

}  // namespace quorvane
