#include <gtest/gtest.h>

#include "platform/DevicePixels.h"

namespace quorvane {
namespace {

ScreenDescription screen(ScreenRect frame, double ratio) {
    return {frame, frame, ratio};
}

TEST(DevicePixelsTest, AtTwiceTheScaleARectangleHalvesAboutThePrimaryScreensCorner) {
    const std::vector<ScreenDescription> screens{screen({0, 0, 640, 512}, 2)};
    EXPECT_EQ(deviceIndependentRect({417, 301, 2, 19}, screens), (ScreenRect{208.5, 150.5, 1, 9.5}));
    EXPECT_EQ(devicePixelFrame(screens[0]), (ScreenRect{0, 0, 1280, 1024}));
    // Past the scaled frame but inside the server's pixels: still that screen's, not left as it came.
    EXPECT_EQ(deviceIndependentRect({1200, 1000, 2, 16}, screens), (ScreenRect{600, 500, 1, 8}));
}

TEST(DevicePixelsTest, EachScreenScalesAboutItsOwnCorner) {
    // A scaled primary screen, and an unscaled one to its right, whose corner Qt keeps at the server's 1280.
    const std::vector<ScreenDescription> screens{screen({0, 0, 640, 512}, 2),
                                                 screen({1280, 0, 1920, 1080}, 1)};
    EXPECT_EQ(deviceIndependentRect({417, 301, 2, 19}, screens), (ScreenRect{208.5, 150.5, 1, 9.5}));
    EXPECT_EQ(deviceIndependentRect({2000, 100, 2, 16}, screens), (ScreenRect{2000, 100, 2, 16}));
    // A scaled screen to the right of an unscaled primary one.
    const std::vector<ScreenDescription> mixed{screen({0, 0, 1280, 1024}, 1), screen({1280, 0, 960, 540}, 2)};
    EXPECT_EQ(deviceIndependentRect({2000, 100, 4, 32}, mixed), (ScreenRect{1640, 50, 2, 16}));
    // On no screen: the primary one's scale.
    EXPECT_EQ(deviceIndependentRect({-500, -500, 2, 16}, screens), (ScreenRect{-250, -250, 1, 8}));
}

TEST(DevicePixelsTest, WithoutScreensOrWithANonsenseRatioNothingChanges) {
    EXPECT_EQ(deviceIndependentRect({417, 301, 2, 19}, {}), (ScreenRect{417, 301, 2, 19}));
    const std::vector<ScreenDescription> broken{screen({0, 0, 1280, 1024}, 0)};
    EXPECT_EQ(deviceIndependentRect({417, 301, 2, 19}, broken), (ScreenRect{417, 301, 2, 19}));
}

// A window the window manager framed: a title bar of 20 and borders of 4, in the X server's pixels.
ProgramWindowPlacement framedAt(ScreenRect client) {
    return {std::nullopt,
            client,
            {client.x - 4, client.y - 20, client.width + 8, client.height + 24},
            std::nullopt};
}

TEST(ProgramUnitsTest, AScaledProgramsRectanglesLandWhereItsWindowIsOnTheServer) {
    const ProgramWindowPlacement placement = framedAt({440, 320, 840, 240});
    // Qt at QT_SCALE_FACTOR=2 reports its client area in half the server's pixels.
    const auto qt = programUnits({220, 160, 420, 120}, placement);
    ASSERT_TRUE(qt.has_value());
    EXPECT_EQ(qt->scale, 2);
    EXPECT_EQ(qt->devicePixels({300, 200, 0, 20}), (ScreenRect{600, 400, 0, 40}));
    // GTK 3 at GDK_SCALE=2 reports the frame, rounded down.
    const auto gtk = programUnits({218, 150, 424, 132}, placement);
    ASSERT_TRUE(gtk.has_value());
    EXPECT_EQ(gtk->scale, 2);
    EXPECT_EQ(gtk->devicePixels({300, 200, 1, 20}), (ScreenRect{600, 400, 2, 40}));
    // Unscaled, reporting the client area or the frame: as reported.
    for (const ScreenRect& reported : {placement.client, placement.frame}) {
        const auto plain = programUnits(reported, placement);
        ASSERT_TRUE(plain.has_value());
        EXPECT_EQ(plain->devicePixels({600, 400, 0, 17}), (ScreenRect{600, 400, 0, 17}));
    }
    // A scale that is no whole number, its window's size rounded by the program.
    const auto fractional = programUnits({293, 213, 561, 161}, framedAt({440, 320, 841, 241}));
    ASSERT_TRUE(fractional.has_value());
    EXPECT_EQ(fractional->scale, 1.5);
}

TEST(ProgramUnitsTest, RectanglesRelativeToTheWindowGetItsPlaceOnScreen) {
    // GTK 4 answers in its window's coordinates: its window at 0,0.
    const auto units = programUnits({0, 0, 420, 120}, framedAt({440, 320, 840, 240}));
    ASSERT_TRUE(units.has_value());
    EXPECT_EQ(units->devicePixels({50, 40, 0, 18}), (ScreenRect{540, 400, 0, 36}));
    const auto unscaled = programUnits({0, 0, 840, 240}, framedAt({440, 320, 840, 240}));
    ASSERT_TRUE(unscaled.has_value());
    EXPECT_EQ(unscaled->devicePixels({50, 40, 0, 18}), (ScreenRect{490, 360, 0, 18}));
    // Its own frame drawn with a margin all round inside the X window.
    const auto margin = programUnits(
        {0, 0, 690, 510},
        ProgramWindowPlacement{std::nullopt, {580, 504, 700, 520}, {576, 484, 708, 544}, std::nullopt});
    ASSERT_TRUE(margin.has_value());
    EXPECT_EQ(margin->devicePixels({111, 61, 0, 17}), (ScreenRect{696, 570, 0, 17}));
    // At twice the scale the margin stays in the server's pixels: the sizes' ratio is no scale at all.
    const auto scaledMargin = programUnits(
        {0, 0, 630, 390}, ProgramWindowPlacement{std::nullopt, {100, 50, 1280, 800}, {}, std::nullopt});
    ASSERT_TRUE(scaledMargin.has_value());
    EXPECT_EQ(scaledMargin->scale, 2);
    EXPECT_EQ(scaledMargin->devicePixels({39, 148, 0, 17}), (ScreenRect{188, 356, 0, 34}));
    EXPECT_EQ(scaledMargin->devicePixels({600, 380, 0, 17}), (ScreenRect{1310, 820, 0, 34}));
    // In a small window the margin alone makes the shapes differ.
    const auto small = programUnits(
        {0, 0, 410, 110}, ProgramWindowPlacement{std::nullopt, {200, 100, 420, 120}, {}, std::nullopt});
    ASSERT_TRUE(small.has_value());
    EXPECT_EQ(small->devicePixels({20, 60, 0, 17}), (ScreenRect{225, 165, 0, 17}));
}

TEST(ProgramUnitsTest, AShadowTheProgramNamesPlacesItsWindowWhereTheMarginIsUneven) {
    // GTK's shadow falls lower than it reaches up: its window is not in the middle of the X window.
    const ProgramWindowPlacement placement{
        std::nullopt, {100, 100, 700, 540}, {100, 100, 700, 540}, ScreenRect{120, 114, 660, 500}};
    const auto units = programUnits({0, 0, 660, 500}, placement);
    ASSERT_TRUE(units.has_value());
    EXPECT_EQ(units->devicePixels({30, 60, 0, 17}), (ScreenRect{150, 174, 0, 17}));

    const ProgramWindowPlacement scaled{
        std::nullopt, {0, 0, 1400, 1080}, {0, 0, 1400, 1080}, ScreenRect{40, 28, 1320, 1000}};
    const auto twice = programUnits({0, 0, 660, 500}, scaled);
    ASSERT_TRUE(twice.has_value());
    EXPECT_EQ(twice->devicePixels({30, 60, 0, 17}), (ScreenRect{100, 148, 0, 34}));
}

TEST(ProgramUnitsTest, AWindowOfAnotherShapeOrNoneGivesNoUnits) {
    const ProgramWindowPlacement placement = framedAt({440, 320, 840, 240});
    // A popup or a dialog of the program, not the active window.
    EXPECT_FALSE(programUnits({500, 400, 200, 300}, placement).has_value());
    EXPECT_FALSE(programUnits({220, 160, 0, 120}, placement).has_value());
    EXPECT_FALSE(programUnits({220, 160, -420, -120}, placement).has_value());
    EXPECT_FALSE(programUnits({220, 160, 420, 120}, ProgramWindowPlacement{}).has_value());
}

}  // namespace
}  // namespace quorvane
