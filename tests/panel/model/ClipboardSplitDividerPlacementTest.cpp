/*
 * Tests how the split view chooses the list pane's width and how that width is kept in user
 * defaults. listWidth clamps a remembered width between the list's minimum and the space left
 * after the detail's minimum. It falls back to the default width only when no usable width is
 * remembered and the third argument is below 10. savedListWidth accepts only positive finite
 * numbers.
 */
#include <gtest/gtest.h>

#include <limits>

#include "panel/model/ClipboardSplitDividerPlacement.h"
#include "platform/memory/InMemoryUserDefaults.h"

namespace quorvane {
namespace {

using Placement = ClipboardSplitDividerPlacement;

TEST(ClipboardSplitDividerPlacementTest, ARememberedWidthIsKeptBetweenBothSidesMinimums) {
    // 764 points to share, as in the 780-point panel.
    EXPECT_EQ(Placement::listWidth(260.0, 764, 180), 260);
    // A remembered 40 is raised to the list minimum, and 700 is lowered so the detail keeps its
    // minimum within 764.
    EXPECT_EQ(Placement::listWidth(40.0, 764, 180), Placement::minimumListWidth);
    EXPECT_EQ(Placement::listWidth(700.0, 764, 180), 764 - Placement::minimumDetailWidth);
    // Too narrow for both minimums: the list keeps its own.
    EXPECT_EQ(Placement::listWidth(260.0, 300, 180), Placement::minimumListWidth);
    // With no space at all, the list minimum still wins over the detail's.
    EXPECT_EQ(Placement::listWidth(260.0, 0, 0), Placement::minimumListWidth);
}

TEST(ClipboardSplitDividerPlacementTest, WithoutARememberedWidthOnlyACollapsedListIsPlaced) {
    EXPECT_EQ(Placement::listWidth(std::nullopt, 764, 0), Placement::defaultListWidth);
    EXPECT_EQ(Placement::listWidth(std::nullopt, 764, 9), Placement::defaultListWidth);
    EXPECT_EQ(Placement::listWidth(std::nullopt, 764, 10), std::nullopt);
    // A remembered width of zero or less counts as none, so the result depends only on the third
    // argument: 320 gives nothing and 3 gives the default.
    EXPECT_EQ(Placement::listWidth(0.0, 764, 320), std::nullopt);
    EXPECT_EQ(Placement::listWidth(-5.0, 764, 3), Placement::defaultListWidth);
}

TEST(ClipboardSplitDividerPlacementTest, OnlyAPositiveFiniteNumberIsReadBack) {
    InMemoryUserDefaults defaults;
    EXPECT_EQ(Placement::savedListWidth(defaults), std::nullopt);
    Placement::saveListWidth(defaults, 233.5);
    EXPECT_EQ(Placement::savedListWidth(defaults), 233.5);
    defaults.set(Placement::defaultsKey, DefaultsValue(240));
    // An integer stored under the same key is read back as a double.
    EXPECT_EQ(Placement::savedListWidth(defaults), 240.0) << "a whole number is a width too";

    // Text, zero, negative, NaN, infinity and a boolean each read back as no width.
    for (const DefaultsValue& bad :
         {DefaultsValue("wide"), DefaultsValue(0.0), DefaultsValue(-120.0),
          DefaultsValue(std::numeric_limits<double>::quiet_NaN()),
          DefaultsValue(std::numeric_limits<double>::infinity()), DefaultsValue(true)}) {
        defaults.set(Placement::defaultsKey, bad);
        EXPECT_EQ(Placement::savedListWidth(defaults), std::nullopt);
    }
}

}  // namespace
}  // namespace quorvane
