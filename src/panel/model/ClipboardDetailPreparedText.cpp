/*
 * Turns UTF-8 text into the form the detail pane draws. It converts the text to UTF-16, finds the
 * query's highlights, and cuts lines longer than maximumLineLength by recording the source offsets
 * before which a newline goes. It then builds displayText with those newlines inserted and moves
 * every highlight and colour span into display offsets. plain and colored both go through make;
 * colored first turns the byte ranges of its ColoredText into UTF-16 runs. addedBreaks lets
 * originalText drop the inserted newlines again, and withoutColours keeps only displayText and
 * addedBreaks.
 */
#include "panel/model/ClipboardDetailPreparedText.h"

#include <unicode/unistr.h>
#include <unicode/utf16.h>

#include <algorithm>

#include "base/Utf8.h"

namespace quorvane {
namespace {

// UTF-16 offset of every byte offset that starts a range or ends one, by walking the UTF-8 text once.
std::vector<ClipboardDetailColorRun> utf16Runs(const ColoredText& text) {
    std::vector<ClipboardDetailColorRun> runs;
    runs.reserve(text.ranges.size());
    const std::string& bytes = text.text;
    std::size_t byte = 0;
    std::size_t unit = 0;
    // Walks forward only, so the ranges must come in ascending order. A lead byte of 0xF0 or more
    // is 4 bytes and a surrogate pair (2 units), 0xE0 or more is 3 bytes, 0xC0 or more is 2 bytes,
    // and anything else is one byte and one unit. Example: "éa" reaches byte 2 at unit 1.
    const auto advanceTo = [&](std::size_t target) {
        while (byte < target && byte < bytes.size()) {
            const auto lead = static_cast<unsigned char>(bytes[byte]);
            std::size_t length = 1;
            std::size_t units = 1;
            if (lead >= 0xF0) {
                length = 4;
                units = 2;
            } else if (lead >= 0xE0) {
                length = 3;
            } else if (lead >= 0xC0) {
                length = 2;
            }
            byte += length;
            unit += units;
        }
        return unit;
    };
    for (const ColoredRange& range : text.ranges) {
        const std::size_t start = advanceTo(range.start);
        const std::size_t end = advanceTo(range.start + range.length);
        // Ranges that end up empty in UTF-16 give no run.
        if (end > start) runs.push_back({{start, end - start}, range.colorIndex});
    }
    return runs;
}

// Where to cut a line piece that starts at `start` and would run to `limit`: after the last blank or comma of
// the piece's final stretch when there is one, never inside a surrogate pair.
std::size_t cutPosition(const std::u16string& text, std::size_t start, std::size_t limit) {
    constexpr std::size_t lookBack = 200;
    // Looks back at most 200 units (i stays above limit - 200) and never reaches start. The cut
    // goes just after the blank or comma, so that character stays on the earlier piece: with start
    // 0, limit 1000 and a comma at 950, the cut is 951.
    for (std::size_t i = limit; i > start && i + lookBack > limit; --i) {
        const char16_t c = text[i - 1];
        if (c == u' ' || c == u',') return i;
    }
    std::size_t cut = limit;
    // The cut is always above start, so each piece moves the scan forward. Stepping back one unit
    // keeps a surrogate pair on one side of the cut.
    if (cut > start + 1 && U16_IS_TRAIL(text[cut]) && U16_IS_LEAD(text[cut - 1])) --cut;
    return cut;
}

// Display offset of source offset `offset`; `inclusive` counts a break added exactly at `offset`.
std::size_t shifted(const std::vector<std::size_t>& sourceBreaks, std::size_t offset, bool inclusive) {
    // sourceBreaks is ascending, and each break counts once. With breaks {1000}, a span from 1000
    // to 1005 becomes 1001 to 1006: its start moves past the new newline. A span from 990 to 1000
    // stays as it is, because its end does not count the break. A span crossing a break grows by
    // one.
    const auto end = inclusive ? std::upper_bound(sourceBreaks.begin(), sourceBreaks.end(), offset)
                               : std::lower_bound(sourceBreaks.begin(), sourceBreaks.end(), offset);
    return offset + static_cast<std::size_t>(end - sourceBreaks.begin());
}

ClipboardTextSpan shiftedSpan(const std::vector<std::size_t>& sourceBreaks, ClipboardTextSpan span) {
    const std::size_t start = shifted(sourceBreaks, span.start, true);
    const std::size_t end = shifted(sourceBreaks, span.end(), false);
    return {start, end - start};
}

}  // namespace

std::u16string utf16FromUtf8(std::string_view text) {
    // Copies the ICU buffer into a std::u16string.
    const icu::UnicodeString unicode = toUnicodeString(text);
    return std::u16string(unicode.getBuffer(), static_cast<std::size_t>(unicode.length()));
}

std::string utf8FromUtf16(std::u16string_view text) {
    return toUtf8(icu::UnicodeString(text.data(), static_cast<int32_t>(text.size())));
}

ClipboardDetailPreparedText ClipboardDetailPreparedText::plain(std::string_view text,
                                                               std::u16string_view query) {
    return make(utf16FromUtf8(text), {}, {}, query);
}

ClipboardDetailPreparedText ClipboardDetailPreparedText::colored(const ColoredText& text,
                                                                 std::u16string_view query) {
    return make(utf16FromUtf8(text.text), utf16Runs(text), text.palette, query);
}

ClipboardDetailPreparedText ClipboardDetailPreparedText::make(std::u16string source,
                                                              std::vector<ClipboardDetailColorRun> runs,
                                                              std::vector<SyntaxColor> palette,
                                                              std::u16string_view query) {
    ClipboardDetailPreparedText prepared;
    prepared.palette = std::move(palette);
    std::vector<ClipboardTextSpan> highlights = ClipboardQueryHighlighter::ranges(source, query);

    // Source offsets before which a break is added.
    std::vector<std::size_t> sourceBreaks;
    std::size_t lineStart = 0;
    // At i - lineStart == maximumLineLength the piece [lineStart, i) is full. It is cut at or
    // before i, and the units between the cut and i start the next piece. A newline only resets
    // lineStart.
    for (std::size_t i = 0; i <= source.size(); ++i) {
        if (i < source.size() && source[i] != u'\n') {
            if (i - lineStart < maximumLineLength) continue;
            const std::size_t cut = cutPosition(source, lineStart, i);
            sourceBreaks.push_back(cut);
            lineStart = cut;
            continue;
        }
        lineStart = i + 1;
    }

    if (sourceBreaks.empty()) {
        // With no cuts, the source is moved, not copied.
        prepared.displayText = std::move(source);
    } else {
        prepared.displayText.reserve(source.size() + sourceBreaks.size());
        std::size_t from = 0;
        for (const std::size_t cut : sourceBreaks) {
            prepared.displayText.append(source, from, cut - from);
            // These are display offsets of the inserted newlines; they ascend because the cuts do.
            prepared.addedBreaks.push_back(prepared.displayText.size());
            prepared.displayText += u'\n';
            from = cut;
        }
        prepared.displayText.append(source, from, std::u16string::npos);
    }
    // Shifted where they are: a formatted megabyte has a quarter of a million runs.
    for (ClipboardTextSpan& span : highlights) span = shiftedSpan(sourceBreaks, span);
    for (ClipboardDetailColorRun& run : runs) run.span = shiftedSpan(sourceBreaks, run.span);
    prepared.highlights = std::move(highlights);
    prepared.colorRuns = std::move(runs);
    return prepared;
}

ClipboardDetailPreparedText ClipboardDetailPreparedText::withoutColours() && {
    ClipboardDetailPreparedText kept;
    // Highlights, palette and colour runs are left behind in the moved-from object.
    kept.displayText = std::move(displayText);
    kept.addedBreaks = std::move(addedBreaks);
    return kept;
}

std::u16string ClipboardDetailPreparedText::originalText(std::size_t displayStart,
                                                         std::size_t displayEnd) const {
    // lower_bound finds the first added break at or after displayStart. Each break before
    // displayEnd is skipped by copying up to it and going on after it. Example: "ab\ncd" with
    // addedBreaks {2} gives "abcd" for the range 0 to 5.
    displayEnd = std::min(displayEnd, displayText.size());
    std::u16string out;
    if (displayStart >= displayEnd) return out;
    auto next = std::lower_bound(addedBreaks.begin(), addedBreaks.end(), displayStart);
    std::size_t from = displayStart;
    for (; next != addedBreaks.end() && *next < displayEnd; ++next) {
        out.append(displayText, from, *next - from);
        from = *next + 1;
    }
    out.append(displayText, from, displayEnd - from);
    return out;
}

}  // namespace quorvane
