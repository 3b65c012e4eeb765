/*
 * Drives a run loop by hand on a fake clock. Posted jobs wait until runUntilIdle, and timers wait
 * until advance moves the clock to their due time. The fixture shares one clock, one loop and one
 * order list that the jobs append to, so each test reads which jobs ran and when. A Timer is a
 * handle: cancelling it, destroying it or assigning over it drops its job.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/memory/ManualRunLoop.h"

namespace quorvane {
namespace {

// The loop reads time only from clock, which starts at 1000 seconds; order records what each job
// did, in sequence.
class ManualRunLoopTest : public ::testing::Test {
protected:
    FakeClock clock{Date(1000)};
    ManualRunLoop loop{clock};
    std::vector<std::string> order;
};

TEST_F(ManualRunLoopTest, PostedJobsRunOnALaterTurnInOrder) {
    // A job posted from inside a job queues behind b, so the run gives a, b, c, and runUntilIdle
    // counts all three.
    loop.post([&] {
        order.push_back("a");
        loop.post([&] { order.push_back("c"); });
    });
    loop.post([&] { order.push_back("b"); });
    EXPECT_TRUE(order.empty());
    EXPECT_EQ(loop.runUntilIdle(), 3u);
    EXPECT_EQ(order, (std::vector<std::string>{"a", "b", "c"}));
}

TEST_F(ManualRunLoopTest, TimersFireInDueOrderOnceAtTheirTime) {
    auto late = loop.postAfter(
        0.5, [&] { order.push_back("late@" + std::to_string(clock.now().timeIntervalSince1970)); });
    auto early = loop.postAfter(
        0.25, [&] { order.push_back("early@" + std::to_string(clock.now().timeIntervalSince1970)); });
    // Due at the same 0.25 as early; posted later, it fires after it.
    auto tie = loop.postAfter(0.25, [&] { order.push_back("tie"); });

    loop.advance(0.2);
    EXPECT_TRUE(order.empty());
    // This one advance fires all three timers, and each sees the clock at its own due time, not at
    // the end of the advance. The clock then stands at 1000 + 0.2 + 1.0.
    loop.advance(1.0);
    ASSERT_EQ(order.size(), 3u);
    EXPECT_EQ(order[0], "early@" + std::to_string(1000.25));
    EXPECT_EQ(order[1], "tie");
    EXPECT_EQ(order[2], "late@" + std::to_string(1000.5));
    EXPECT_EQ(clock.now(), Date(1001.2));

    loop.advance(10);
    EXPECT_EQ(order.size(), 3u);  // one-shot
}

TEST_F(ManualRunLoopTest, CancelledOrDestroyedTimersNeverFire) {
    auto cancelled = loop.postAfter(0.1, [&] { order.push_back("cancelled"); });
    {
        // The handle dies at the end of this block, which drops its timer just as cancel does.
        auto dropped = loop.postAfter(0.1, [&] { order.push_back("dropped"); });
    }
    auto kept = loop.postAfter(0.1, [&] { order.push_back("kept"); });
    cancelled.cancel();
    // Only kept is still waiting, so pendingCount counts live timers, not every one ever posted.
    EXPECT_EQ(loop.pendingCount(), 1u);
    loop.advance(1);
    EXPECT_EQ(order, (std::vector<std::string>{"kept"}));
}

TEST_F(ManualRunLoopTest, ReassigningATimerCancelsTheOldOne) {
    Timer timer = loop.postAfter(0.1, [&] { order.push_back("first"); });
    // Assigning the new handle drops the first timer before it is due.
    timer = loop.postAfter(0.2, [&] { order.push_back("second"); });
    loop.advance(1);
    EXPECT_EQ(order, (std::vector<std::string>{"second"}));
}

// tick2 falls due at 0.25 + 0.25 = 0.5, exactly the end of this advance, so it runs in the same
// call. next is declared outside the lambda so its handle outlives the job that arms it.
TEST_F(ManualRunLoopTest, TimerArmedByATimerFiresWithinTheSameAdvance) {
    Timer next;
    Timer first = loop.postAfter(0.25, [&] {
        order.push_back("tick1");
        next = loop.postAfter(0.25, [&] { order.push_back("tick2"); });
    });
    loop.advance(0.5);
    EXPECT_EQ(order, (std::vector<std::string>{"tick1", "tick2"}));
}

}  // namespace
}  // namespace quorvane
