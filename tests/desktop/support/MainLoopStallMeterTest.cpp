// The meter the clear tests trust: a main loop kept from turning by work of its own counts whole, however
// busy the rest of the machine is.

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "desktop/support/DesktopSession.h"
#include "desktop/support/MainLoopStallMeter.h"
#include "support/QtTestApplication.h"

namespace quorvane {
namespace {

using namespace std::chrono_literals;

TEST(MainLoopStallMeterTest, AMainLoopBlockedByItsOwnWorkCountsWhole) {
    testing::qtTestApplication();
    testing::MainLoopStallMeter meter;
    meter.start();
    testing::DesktopSession::processEventsFor(100ms);
    // What a synchronous wait on a busy queue does to the main thread.
    std::this_thread::sleep_for(400ms);
    testing::DesktopSession::processEventsFor(100ms);
    meter.stop();
    EXPECT_GE(meter.longestRawStallMs(), 400);
    // The watching thread ran meanwhile: none of the block is taken for the machine's.
    EXPECT_GE(meter.longestStallMs(), 380);

    // Measured again from the start: a loop that turns has no stall.
    meter.start();
    testing::DesktopSession::processEventsFor(200ms);
    meter.stop();
    EXPECT_LT(meter.longestStallMs(), 300);
}

}  // namespace
}  // namespace quorvane
