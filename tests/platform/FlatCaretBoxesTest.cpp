#include <gtest/gtest.h>

#include "platform/FlatCaretBoxes.h"

namespace quorvane {
namespace {

// KDE's editor as it reports a caret behind "abc" on the second line: its boxes 39 px right of the drawn
// characters, the width of the view's border (line numbers), which the view's frame already leaves out.
FlatCaretReadings besideLineNumbers() {
    FlatCaretReadings readings;
    readings.caret = {346, 217};
    readings.lineStartX = 323;
    readings.view = {284, 200, 691, 450};
    readings.viewParent = ScreenRect{245, 199, 730, 452};
    readings.lineAboveY = 200;
    readings.characterWidth = 8;
    return readings;
}

TEST(FlatCaretBoxesTest, TheBorderCountedTwiceIsTakenOffOnceAndTheLinesGiveTheHeight) {
    EXPECT_EQ(caretFromFlatBoxes(besideLineNumbers()), (ScreenRect{307, 217, 0, 17}));

    // On the first line only the line below tells the height.
    FlatCaretReadings first = besideLineNumbers();
    first.caret = {346, 200};
    first.lineAboveY.reset();
    first.lineBelowY = 217;
    EXPECT_EQ(caretFromFlatBoxes(first), (ScreenRect{307, 200, 0, 17}));

    // A text of one line: a height from its characters' width, within a line of the truth.
    FlatCaretReadings alone = first;
    alone.lineBelowY.reset();
    const auto guessed = caretFromFlatBoxes(alone);
    ASSERT_TRUE(guessed.has_value());
    EXPECT_NEAR(guessed->height, 17, 17 / 2.0);
}

TEST(FlatCaretBoxesTest, ALineThatStartsWhereTheViewDoesKeepsItsPlace) {
    // The same boxes from a view that reports them where it draws them, or scrolled sideways: the line's
    // start says nothing of a border there.
    for (const double lineStart : {284.0, 288.0, 150.0, 500.0}) {
        FlatCaretReadings readings = besideLineNumbers();
        readings.lineStartX = lineStart;
        const auto caret = caretFromFlatBoxes(readings);
        ASSERT_TRUE(caret.has_value());
        EXPECT_EQ(caret->x, 346) << "line starting at " << lineStart;
    }
    // Without its parent's frame the border cannot be told apart from the line's indentation.
    FlatCaretReadings orphan = besideLineNumbers();
    orphan.viewParent.reset();
    EXPECT_EQ(caretFromFlatBoxes(orphan)->x, 346);
}

TEST(FlatCaretBoxesTest, NoHeightToBeHadMeansNoCaretAndOnlyWideFlatBoxesCount) {
    FlatCaretReadings readings = besideLineNumbers();
    readings.lineAboveY = 217;  // the same line: no height
    readings.characterWidth = 0;
    EXPECT_FALSE(caretFromFlatBoxes(readings).has_value());
    readings.lineAboveY = 100;  // more than one line away
    EXPECT_FALSE(caretFromFlatBoxes(readings).has_value());

    EXPECT_TRUE(isFlatCharacterBox({338, 217, 8, 0}));
    EXPECT_FALSE(isFlatCharacterBox({346, 217, -63, -18}));
    EXPECT_FALSE(isFlatCharacterBox({338, 217, 8, 17}));
    EXPECT_FALSE(isFlatCharacterBox({338, 217, 0, 0}));
}

}  // namespace
}  // namespace quorvane
