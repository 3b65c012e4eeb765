/*
 * Turns a query's filters into chip texts, a single row of chip frames and background alphas, and
 * takes a chip's token out of the search text. chipFrames and intrinsicSize use the same widths,
 * spacing and height, so the row's size ends exactly where the last chip does.
 */
#include "panel/model/ClipboardFilterChipsPresentation.h"

#include "l10n/L10n.h"
#include "search/ClipboardSearchQueryParser.h"

namespace quorvane {

std::string ClipboardFilterChipsPresentation::chipTitle(const ClipboardSearchFilter& filter,
                                                        AppLanguage language) {
    // The built-in kinds are words of the interface; every other value reads as typed.
    ClipboardSearchFilter shown = filter;
    // Only the exact values "Image" and "Text" of a type filter are translated; any other type
    // value, and every other kind, keeps its value as typed.
    if (filter.kind == ClipboardSearchFilterKind::type) {
        if (filter.value == "Image") shown.value = L10n::textIn(language, L10nKey::rowKindImage, {});
        if (filter.value == "Text") shown.value = L10n::textIn(language, L10nKey::rowKindText, {});
    }
    // The filter's own title after its fixed English prefix, under the language's prefix.
    const std::string title = shown.chipTitle();
    // A title such as "App: Mail" leaves "Mail"; a title without ": " is used whole under the
    // language's prefix.
    const auto prefixEnd = title.find(": ");
    const std::string value = prefixEnd == std::string::npos ? title : title.substr(prefixEnd + 2);
    const auto titled = [&](L10nKey key) {
        const L10nArgument argument(value);
        return L10n::textIn(language, key, std::span<const L10nArgument>(&argument, 1));
    };
    switch (filter.kind) {
        case ClipboardSearchFilterKind::type:
            return titled(L10nKey::filterChipType);
        case ClipboardSearchFilterKind::app:
            return titled(L10nKey::filterChipApp);
        case ClipboardSearchFilterKind::after:
            return titled(L10nKey::filterChipAfter);
        case ClipboardSearchFilterKind::before:
            return titled(L10nKey::filterChipBefore);
    }
    // Reached only by a kind outside the four cases, which keeps the untranslated title.
    return title;
}

std::vector<ClipboardLayoutRect> ClipboardFilterChipsPresentation::chipFrames(
    const std::vector<double>& labelWidths) {
    std::vector<ClipboardLayoutRect> frames;
    // Each chip starts after the previous one plus the spacing. For example, label widths 40 and
    // 60 give frames at x 0 with width 64 and at x 70 with width 84.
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
    // Spacing is counted only between chips, so the same widths give 64 + 84 + 6 = 154, where the
    // last frame ends.
    width += chipSpacing * static_cast<double>(labelWidths.size() - 1);
    return {width, chipHeight};
}

// Implicit chips are more opaque than typed ones, and hovering adds 0.1 to an implicit chip and
// 0.08 to a typed one.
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
