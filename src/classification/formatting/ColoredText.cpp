/*
 * Builds ColoredText values in two ways: append() adds ranges directly and in order, while
 * ColoredTextBuilder keeps one slot per byte (0 for no colour, otherwise palette index plus one),
 * lets later paint overwrite earlier paint, and build() folds runs of equal slots into ranges.
 * colorAt() binary-searches the sorted ranges, and the fragment form of colorOf() checks each byte
 * of the fragment through colorAt().
 */
#include "classification/formatting/ColoredText.h"

#include <algorithm>

namespace quorvane {

std::optional<SyntaxColor> ColoredText::colorAt(std::size_t offset) const {
    // The first range starting after `offset`; because ranges are sorted and never overlap, only
    // the range just before it can hold `offset`. With ranges {0,3} and {5,2}, offset 6 takes
    // {5,2} and 6 < 7 gives its colour, while offset 4 takes {0,3} and 4 >= 3 gives nothing.
    const auto after =
        std::upper_bound(ranges.begin(), ranges.end(), offset,
                         [](std::size_t value, const ColoredRange& range) { return value < range.start; });
    if (after == ranges.begin()) return std::nullopt;
    const ColoredRange& range = *std::prev(after);
    if (offset >= range.start + range.length) return std::nullopt;
    return colorOf(range);
}

void ColoredText::append(std::size_t start, std::size_t length, const SyntaxColor& color) {
    // Equals palette.size() when the colour is new; pushing it then makes that same index valid.
    const auto index =
        static_cast<std::size_t>(std::find(palette.begin(), palette.end(), color) - palette.begin());
    if (index == palette.size()) palette.push_back(color);
    ranges.push_back({start, length, static_cast<std::uint8_t>(index)});
}

std::optional<SyntaxColor> ColoredText::colorOf(std::string_view fragment, std::size_t from) const {
    const std::size_t start = text.find(fragment, from);
    // An empty fragment gives nothing even though find() reports it present.
    if (start == std::string::npos || fragment.empty()) return std::nullopt;
    const auto first = colorAt(start);
    for (std::size_t i = start + 1; i < start + fragment.size(); ++i) {
        // Compares optionals, so one uncoloured byte among coloured ones also gives nothing.
        if (colorAt(i) != first) return std::nullopt;
    }
    return first;
}

// One slot per text byte, all starting at 0, meaning no colour.
ColoredTextBuilder::ColoredTextBuilder(std::string text)
    : text_(std::move(text)), colours_(text_.size(), 0) {}

std::uint8_t ColoredTextBuilder::paletteIndex(const SyntaxColor& color) {
    for (std::size_t i = 0; i < palette_.size(); ++i) {
        // Slot values are shifted by one because 0 means no colour.
        if (palette_[i] == color) return static_cast<std::uint8_t>(i + 1);
    }
    palette_.push_back(color);
    return static_cast<std::uint8_t>(palette_.size());
}

void ColoredTextBuilder::paint(std::size_t start, std::size_t end, const SyntaxColor& color) {
    // Clamped to the text; a start at or past the end paints nothing.
    end = std::min(end, colours_.size());
    if (start >= end) return;
    std::fill(colours_.begin() + static_cast<std::ptrdiff_t>(start),
              colours_.begin() + static_cast<std::ptrdiff_t>(end), paletteIndex(color));
}

bool ColoredTextBuilder::hasColorIn(std::size_t start, std::size_t end, const SyntaxColor& color) const {
    // Looks the colour up without adding it; a colour never painted cannot be present.
    std::uint8_t index = 0;
    for (std::size_t i = 0; i < palette_.size(); ++i) {
        if (palette_[i] == color) index = static_cast<std::uint8_t>(i + 1);
    }
    if (index == 0) return false;
    end = std::min(end, colours_.size());
    // min(start, end) keeps the begin iterator from passing the end one.
    return std::find(colours_.begin() + static_cast<std::ptrdiff_t>(std::min(start, end)),
                     colours_.begin() + static_cast<std::ptrdiff_t>(end),
                     index) != colours_.begin() + static_cast<std::ptrdiff_t>(end);
}

ColoredText ColoredTextBuilder::build() && {
    ColoredText result;
    // A first pass counts the coloured runs so the ranges are reserved once at their exact size.
    std::size_t runs = 0;
    for (std::size_t i = 0; i < colours_.size(); ++i) {
        if (colours_[i] != 0 && (i == 0 || colours_[i - 1] != colours_[i])) ++runs;
    }
    result.ranges.reserve(runs);
    for (std::size_t i = 0; i < colours_.size();) {
        std::size_t end = i + 1;
        while (end < colours_.size() && colours_[end] == colours_[i]) ++end;
        if (colours_[i] != 0)
            result.ranges.push_back({i, end - i, static_cast<std::uint8_t>(colours_[i] - 1)});
        i = end;
    }
    result.text = std::move(text_);
    result.palette = std::move(palette_);
    return result;
}

}  // namespace quorvane
