#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "base/SerialQueue.h"
#include "base/ThreadRule.h"
#include "platform/memory/ManualJobQueue.h"

namespace quorvane {
namespace {

// The thread of the test plays the main thread; marked for one test at a time.
class ThreadRuleTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
    void SetUp() override { thread_rule::markMainThread(); }
    void TearDown() override { thread_rule::unmarkMainThread(); }
};

TEST_F(ThreadRuleTest, QueuesSayWhetherTheCallerRunsOnThem) {
    SerialQueue queue("Quorvane.Test");
    SerialQueue other("Quorvane.Test.Other");
    EXPECT_FALSE(queue.isCurrent());
    EXPECT_TRUE(queue.syncResult([&] { return queue.isCurrent(); }));
    EXPECT_FALSE(queue.syncResult([&] { return other.isCurrent(); }));
    // A job of one queue waiting for another is on the other one meanwhile, not on both.
    EXPECT_FALSE(queue.syncResult([&] { return other.syncResult([&] { return queue.isCurrent(); }); }));

    EXPECT_TRUE(thread_rule::onMainThread());
    EXPECT_FALSE(queue.syncResult([] { return thread_rule::onMainThread(); }));
    EXPECT_FALSE(queue.syncResult([] { return thread_rule::onMainThreadIfMarked(); }));
    thread_rule::unmarkMainThread();
    // With no main thread marked, a class without a main queue may be driven from any one thread.
    EXPECT_FALSE(thread_rule::onMainThread());
    EXPECT_TRUE(queue.syncResult([] { return thread_rule::onMainThreadIfMarked(); }));
}

TEST_F(ThreadRuleTest, TheTestsQueueIsCurrentWhileItsJobsRun) {
    ManualJobQueue queue;
    std::vector<bool> seen;
    queue.async([&] {
        seen.push_back(queue.isCurrent());
        // A job the test runs from inside a job leaves the outer one still on the queue.
        queue.async([&] { seen.push_back(queue.isCurrent()); });
        queue.runOne();
        seen.push_back(queue.isCurrent());
        std::thread([&] { seen.push_back(queue.isCurrent()); }).join();
    });
    EXPECT_FALSE(queue.isCurrent());
    queue.runUntilIdle();
    EXPECT_EQ(seen, (std::vector<bool>{true, true, true, false}));
    EXPECT_FALSE(queue.isCurrent());
}

TEST_F(ThreadRuleTest, UnmarkingFromAnotherThreadLeavesTheMainThreadMarked) {
    std::thread([] { thread_rule::unmarkMainThread(); }).join();
    EXPECT_TRUE(thread_rule::onMainThread());
}

TEST_F(ThreadRuleTest, WaitsThatSayWhyStillRun) {
    SerialQueue longWork("Quorvane.Test.Long", SerialQueue::MainThreadWaits::refused);
    SerialQueue shortWork("Quorvane.Test.Short");
    int ran = 0;
    longWork.syncEvenFromMainThread([&] { ++ran; });
    longWork.async([&] { ++ran; });
    longWork.drain();
    shortWork.sync([&] { ++ran; });
    // Inside its own job the queue runs nested waits inline; other threads wait as before.
    longWork.syncEvenFromMainThread([&] { longWork.sync([&] { ++ran; }); });
    std::thread([&] { longWork.sync([&] { ++ran; }); }).join();
    EXPECT_EQ(ran, 5);
}

TEST_F(ThreadRuleTest, BrokenRulesStopTheProgramAndSayWhere) {
    SerialQueue longWork("Quorvane.Test.Long", SerialQueue::MainThreadWaits::refused);
    SerialQueue queue("Quorvane.Test");
    EXPECT_DEATH(longWork.sync([] {}),
                 "Broke a thread rule \\(the main thread never waits for a queue of long "
                 "work\\) at .*SerialQueue.cpp");
    EXPECT_DEATH(QUORVANE_EXPECT_ON(queue),
                 "Broke a thread rule \\(called on queue only\\) at .*ThreadRuleTest");
    // The same check on the queue's own thread holds.
    queue.sync([&] { QUORVANE_EXPECT_ON(queue); });
}

}  // namespace
}  // namespace quorvane
