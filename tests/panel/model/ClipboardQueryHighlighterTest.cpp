/*
 * Checks how a search query becomes highlight terms and where those terms match in UTF-16 text.
 * Matching ignores case and accents, and overlapping or touching hits merge into one span. It also
 * checks that ClipboardDetailPreparedText breaks over-long lines for display yet still gives back
 * the original text. Highlights shift past the added breaks, and colour runs given in UTF-8 byte
 * offsets become UTF-16 unit spans.
 */
#include <gtest/gtest.h>

#include "panel/model/ClipboardDetailPreparedText.h"
#include "panel/model/ClipboardQueryHighlighter.h"

namespace quorvane {
namespace {

using Spans = std::vector<ClipboardTextSpan>;

// Converts both sides to UTF-16 so the tests can use UTF-8 literals; each returned span is {start,
// length} in UTF-16 units of the text.
Spans ranges(std::string_view text, std::string_view query) {
    return ClipboardQueryHighlighter::ranges(utf16FromUtf8(text), utf16FromUtf8(query));
}

TEST(ClipboardQueryHighlighterTest, TermsAreTheQueryThenItsNewWords) {
    // The whole query comes first, then each word not seen before, so the repeated "word" is
    // listed once.
    EXPECT_EQ(ClipboardQueryHighlighter::terms(u"word word"),
              (std::vector<std::u16string>{u"word word", u"word"}));
    // The second word folds like the first one.
    EXPECT_EQ(ClipboardQueryHighlighter::terms(u"Café cafe"),
              (std::vector<std::u16string>{u"Café cafe", u"Café"}));
    EXPECT_EQ(ClipboardQueryHighlighter::terms(u"solo"), std::vector<std::u16string>{u"solo"});
    // An empty query gives no terms at all, not one empty term.
    EXPECT_TRUE(ClipboardQueryHighlighter::terms(u"").empty());
}

TEST(ClipboardQueryHighlighterTest, MatchesIgnoreCaseAndAccentsInUtf16Units) {
    // "Un " is 3 units, so CAFÉ starts at 3; "Un CAFÉ au " is 11 units, so café starts at 11, and
    // both are 4 long.
    EXPECT_EQ(ranges("Un CAFÉ au café", "cafe"), (Spans{{3, 4}, {11, 4}}));
    // A decomposed accent belongs to the letter before it.
    EXPECT_EQ(ranges("cafe\xCC\x81!", "café"), (Spans{{0, 5}}));
    // Offsets count UTF-16 units: the emoji takes two.
    EXPECT_EQ(ranges("😀 你好世界 你好", "你好"), (Spans{{3, 2}, {8, 2}}));
    // ß folds to ss, so the 7-unit query matches all 6 units of the text; the span length is
    // measured in the text.
    EXPECT_EQ(ranges("Straße", "STRASSE"), (Spans{{0, 6}}));
}

TEST(ClipboardQueryHighlighterTest, OverlappingAndTouchingMatchesFormOneRun) {
    // "abc" covers 0–3 and "cd" covers 2–4; the overlap merges them into {0, 4}.
    EXPECT_EQ(ranges("abcdef", "abc cd"), (Spans{{0, 4}}));
    // "abc" ends at 3 where "def" begins, so touching hits also merge, into {0, 6}.
    EXPECT_EQ(ranges("abcdef", "abc def"), (Spans{{0, 6}}));
    EXPECT_EQ(ranges("aaaa", "aa"), (Spans{{0, 4}}));
}

TEST(ClipboardQueryHighlighterTest, TermsThatFoldToNothingAreDropped) {
    // A lone combining accent folds to nothing; searching for it must end and find nothing.
    EXPECT_TRUE(ranges("résumé", "\xCC\x81").empty());
    // "résumé " is 7 precomposed units, so x is at 7; the accent term is dropped and the other
    // term still matches.
    EXPECT_EQ(ranges("résumé x", "x \xCC\x81"), (Spans{{7, 1}}));
    // An empty text or an empty query gives no spans.
    EXPECT_TRUE(ranges("", "x").empty());
    EXPECT_TRUE(ranges("text", "").empty());
}

TEST(ClipboardDetailPreparedTextTest, LongLinesAreCutAndGivenBackWhole) {
    std::string line;
    for (int i = 0; i < 900; ++i) line += "abcd ";  // 4500 units on one line
    const std::string text = "head\n" + line + "\ntail";
    const auto prepared = ClipboardDetailPreparedText::plain(text, u"tail");
    // The single 4500-unit line must be split at least four times; the remaining lines are short
    // and need no break.
    ASSERT_GE(prepared.addedBreaks.size(), 4u);
    std::size_t lineStart = 0;
    // The loop runs to size inclusive so the last line, which has no trailing newline, is checked
    // too.
    for (std::size_t i = 0; i <= prepared.displayText.size(); ++i) {
        if (i == prepared.displayText.size() || prepared.displayText[i] == u'\n') {
            EXPECT_LE(i - lineStart, ClipboardDetailPreparedText::maximumLineLength);
            lineStart = i + 1;
        }
    }
    // Mapping the whole display range back drops the added breaks and yields the input byte for
    // byte.
    EXPECT_EQ(utf8FromUtf16(prepared.originalText(0, prepared.displayText.size())), text);
    // The highlight moved with the two added breaks.
    ASSERT_EQ(prepared.highlights.size(), 1u);
    // The highlight start is an index into displayText, so it must land on "tail" there.
    EXPECT_EQ(prepared.displayText.substr(prepared.highlights[0].start, 4), u"tail");
}

TEST(ClipboardDetailPreparedTextTest, ColourRunsAreConvertedFromBytesToUnits) {
    ColoredText colored;
    // In UTF-8, 名 takes 3 bytes and 😀 takes 4; in UTF-16 they take 1 and 2 units.
    colored.text = "{\"名\" : \"😀\"}";
    const SyntaxColor key{{1, 0, 0}, {1, 0, 0}};
    const SyntaxColor string{{0, 1, 0}, {0, 1, 0}};
    // Bytes 1–5 are "名" with its quotes, which become 3 units starting at unit 1.
    colored.append(1, 5, key);
    // Bytes 9–14 are "😀" with its quotes; the 7 units before them give start 7, and the quotes
    // plus the 2-unit emoji give length 4.
    colored.append(9, 6, string);
    const auto prepared = ClipboardDetailPreparedText::colored(colored, u"");
    ASSERT_EQ(prepared.colorRuns.size(), 2u);
    EXPECT_EQ(prepared.colorRuns[0].span, (ClipboardTextSpan{1, 3}));
    EXPECT_EQ(prepared.colorRuns[1].span, (ClipboardTextSpan{7, 4}));
    EXPECT_EQ(prepared.colorOf(prepared.colorRuns[0]), key);
    EXPECT_EQ(prepared.colorOf(prepared.colorRuns[1]), string);
    EXPECT_EQ(prepared.displayText.substr(7, 4), u"\"😀\"");
}

}  // namespace
}  // namespace quorvane
