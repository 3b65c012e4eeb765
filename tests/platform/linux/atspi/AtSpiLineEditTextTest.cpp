#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

#include "platform/linux/atspi/AtSpiLineEditText.h"

namespace quorvane {
namespace {

// A line edit as Qt answers for it: boxes from the field's left edge, unscrolled; offsets at points from the
// text as drawn, `drawnShift` units further right (frame, margin, icon, less what has scrolled).
struct LineEdit {
    LineEdit(double drawnShift, std::vector<int> widths, bool rightToLeft = false)
        : drawnShift(drawnShift), widths(std::move(widths)), rightToLeft(rightToLeft) {}

    int fieldLeft = 232;
    int fieldWidth = 398;
    double drawnShift;
    std::vector<int> widths;
    bool rightToLeft;
    int calls = 0;

    double boxLeft(std::int64_t character) const {
        double x = fieldLeft;
        for (std::int64_t i = 0; i < character; ++i) x += widths[std::size_t(i)];
        return x;
    }
    ScreenRect box(std::int64_t character) const {
        return {boxLeft(character), 267, double(widths[std::size_t(character)]), 14};
    }
    // A point past a character's middle belongs after it, as Qt places a click.
    std::optional<std::int64_t> offsetAt(int x) {
        ++calls;
        std::int64_t offset = 0;
        for (std::size_t i = 0; i < widths.size(); ++i) {
            if (x > boxLeft(std::int64_t(i)) + drawnShift + widths[i] / 2.0) offset = std::int64_t(i) + 1;
        }
        return rightToLeft ? std::int64_t(widths.size()) - offset : offset;
    }
    std::optional<double> shift(std::int64_t character, std::optional<double> expected = {}) {
        return AtSpiLineEditText::shift(
            box(character), character, fieldLeft, fieldLeft + fieldWidth - 1,
            [this](int x) { return offsetAt(x); }, expected);
    }
};

TEST(AtSpiLineEditTextTest, FindsHowFarTheDrawnTextIsOffItsBoxes) {
    // Seen in Qt 6.4: a plain field 3 units right, a search field's icon 26 more; widths odd and even.
    for (const double drawnShift : {3.0, 29.0, 0.0, -101.0, 57.0}) {
        SCOPED_TRACE(drawnShift);
        std::vector<int> widths;
        for (int i = 0; i < 80; ++i) widths.push_back(i % 3 == 1 ? 8 : 7);
        LineEdit field(drawnShift, widths);
        // Characters inside the field as drawn; scrolled by 101 the first dozen or so are out of sight.
        for (const std::int64_t character : {std::int64_t(20), std::int64_t(21), std::int64_t(40)}) {
            field.calls = 0;
            EXPECT_EQ(field.shift(character), drawnShift) << "character " << character;
            // Asked point by point over the bus: a halving search, not a walk along the field.
            EXPECT_LE(field.calls, 2 + int(std::ceil(std::log2(field.fieldWidth))));
        }
    }
}

TEST(AtSpiLineEditTextTest, AShiftFoundBeforeIsConfirmedByTwoPointsAndCorrectedWhenStale) {
    std::vector<int> widths;
    for (int i = 0; i < 80; ++i) widths.push_back(i % 3 == 1 ? 8 : 7);
    for (const double drawnShift : {3.0, 29.0, -101.0}) {
        SCOPED_TRACE(drawnShift);
        LineEdit field(drawnShift, widths);
        for (const std::int64_t character : {std::int64_t(20), std::int64_t(21), std::int64_t(40)}) {
            SCOPED_TRACE(character);
            field.calls = 0;
            EXPECT_EQ(field.shift(character, drawnShift), drawnShift);
            EXPECT_EQ(field.calls, 2);
            // Scrolled or moved since: found again, never the stale shift, whichever side it lies on and
            // however far (past the field's ends too).
            for (const double stale : {drawnShift - 1, drawnShift + 1, drawnShift + 13, drawnShift - 40,
                                       drawnShift + 900, drawnShift - 900}) {
                field.calls = 0;
                EXPECT_EQ(field.shift(character, stale), drawnShift) << "expected " << stale;
                EXPECT_LE(field.calls, 4 + int(std::ceil(std::log2(field.fieldWidth))))
                    << "expected " << stale;
            }
        }
    }
}

TEST(AtSpiLineEditTextTest, GivesNothingWhereTheOffsetsCannotTellIt) {
    LineEdit field(-101, std::vector<int>(80, 7));
    // Scrolled out of sight at the left, and past the field's right edge.
    EXPECT_FALSE(field.shift(3));
    EXPECT_FALSE(field.shift(79));
    // Nor does the shift the field had before make one up.
    EXPECT_FALSE(field.shift(3, -101));
    EXPECT_FALSE(field.shift(79, -101));
    // Right to left the offsets fall along the line.
    LineEdit rightToLeft(3, std::vector<int>(5, 7), true);
    EXPECT_FALSE(rightToLeft.shift(2));
    for (const double expected : {3.0, 2.0, 4.0})
        EXPECT_FALSE(rightToLeft.shift(2, expected)) << "expected " << expected;
    // No answer, a box of no width, a field of no width.
    LineEdit plain(3, std::vector<int>(5, 7));
    const auto silent = [](int) -> std::optional<std::int64_t> { return std::nullopt; };
    EXPECT_FALSE(AtSpiLineEditText::shift(plain.box(2), 2, 232, 629, silent));
    EXPECT_FALSE(
        AtSpiLineEditText::shift({246, 267, 0, 14}, 2, 232, 629, [&](int x) { return plain.offsetAt(x); }));
    EXPECT_FALSE(
        AtSpiLineEditText::shift(plain.box(2), 2, 232, 232, [&](int x) { return plain.offsetAt(x); }));
    // An answer that stops halfway gives nothing rather than a guess, the expected shift's points included.
    for (const int answered : {3, 0, 1}) {
        int answers = 0;
        EXPECT_FALSE(AtSpiLineEditText::shift(
            plain.box(2), 2, 232, 629,
            [&](int x) -> std::optional<std::int64_t> {
                if (++answers > answered) return std::nullopt;
                return plain.offsetAt(x);
            },
            answered == 3 ? std::nullopt : std::optional<double>(3)))
            << answered << " answers";
    }
}

}  // namespace
}  // namespace quorvane
