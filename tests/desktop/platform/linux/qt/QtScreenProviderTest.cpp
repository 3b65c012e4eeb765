/*
 * Checks the Qt screen, pointer and text-width providers against the live display, skipping when
 * no desktop session runs. Screen frames must match QGuiApplication's list with the primary screen
 * first. The pointer position must follow an xdotool move, and measured widths must scale with
 * text length and point size.
 */
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>

#include "desktop/support/DesktopSession.h"
#include "platform/linux/qt/QtScreenProvider.h"
#include "platform/linux/qt/QtTextWidthMeasurer.h"

namespace quorvane {
namespace {

using testing::DesktopSession;

TEST(QtScreenProviderTest, ScreensComeFromTheDisplayWithThePrimaryFirst) {
    DESKTOP_SESSION_OR_SKIP();
    QtScreenProvider provider;
    const auto screens = provider.screens();
    // Qt gives a signed count, so it is cast to the provider's size type before comparing.
    ASSERT_EQ(screens.size(), static_cast<std::size_t>(QGuiApplication::screens().size()));
    ASSERT_FALSE(screens.empty());
    const QRect primary = QGuiApplication::primaryScreen()->geometry();
    EXPECT_EQ(screens.front().frame, (ScreenRect{double(primary.x()), double(primary.y()),
                                                 double(primary.width()), double(primary.height())}));
    EXPECT_EQ(provider.mainScreen(), screens.front());
    EXPECT_GT(screens.front().visibleFrame.width, 0);
    // None of this program's windows has focus.
    EXPECT_EQ(provider.keyWindowScreen(), std::nullopt);
}

TEST(QtScreenProviderTest, MouseLocationFollowsThePointer) {
    DESKTOP_SESSION_OR_SKIP();
    QtScreenProvider provider;
    ASSERT_EQ(DesktopSession::run("xdotool", {"mousemove", "123", "45"}).exitCode, 0);
    EXPECT_TRUE(DesktopSession::processEventsUntil(
        [&] {
            // The move arrives asynchronously, so this is polled while events run, for up to three
            // seconds.
            return provider.mouseLocation() == ScreenPoint{123, 45};
        },
        std::chrono::seconds(3)));
}

TEST(QtTextWidthMeasurerTest, WidthsGrowWithTheTextAndThePointSize) {
    DESKTOP_SESSION_OR_SKIP();
    QtTextWidthMeasurer measurer;
    EXPECT_EQ(measurer.width("", 13), 0);
    const double abc = measurer.width("abc", 13);
    EXPECT_GT(abc, 0);
    // Six letters measure about twice three; the one-unit slack absorbs rounding and spacing where
    // the runs join.
    EXPECT_NEAR(measurer.width("abcabc", 13), 2 * abc, 1.0);
    EXPECT_GT(measurer.width("abc", 26), abc * 1.5);
}

}  // namespace
}  // namespace quorvane
