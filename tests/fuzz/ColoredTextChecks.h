#pragma once

// What every highlighter promises of its coloured ranges, checked on each fuzz input.

#include "FuzzSupport.h"
#include "base/Utf8.h"
#include "classification/formatting/ColoredText.h"

namespace quorvane::fuzz {

inline bool continuationByte(const std::string& text, std::size_t at) {
    return at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80;
}

// Ranges sorted, apart, inside the text and, in a valid UTF-8 text, cut at code point boundaries.
inline void requireSoundRanges(const ColoredText& colored) {
    const bool valid = isValidUtf8(colored.text);
    std::size_t end = 0;
    for (const auto& range : colored.ranges) {
        require(range.length > 0, "an empty coloured range");
        require(range.start >= end, "coloured ranges overlap or are out of order");
        require(range.start <= colored.text.size() && range.length <= colored.text.size() - range.start,
                "a coloured range beyond the text");
        require(!valid || (!continuationByte(colored.text, range.start) &&
                           !continuationByte(colored.text, range.start + range.length)),
                "a coloured range splits a character");
        end = range.start + range.length;
    }
}

}  // namespace quorvane::fuzz
