#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "base/SerialQueue.h"
#include "base/ThreadRule.h"
#include "platform/memory/ManualJobQueue.h"
#include "support/LogCapture.h"

namespace quorvane {
namespace {

// The thread of the test plays the main thread; marked for one test at a time.
class ThreadRuleTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
    void SetUp() override { thread_rule::markMainThread(); }
    void TearDown() override {
        thread_rule::unmarkMainThread();
        thread_rule::setWhenBroken(thread_rule::WhenBroken::stop);
    }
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
    // The test programs stop at a broken rule even in a build that ships logging it.
    ASSERT_EQ(thread_rule::whenBroken(), thread_rule::WhenBroken::stop);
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

// The shipped program's way: each place that breaks a rule is named once, and the call goes on.
TEST_F(ThreadRuleTest, BrokenRulesOnlyLoggedAreLoggedOncePerPlaceAndTheCallGoesOn) {
    SerialQueue longWork("Quorvane.Test.Long", SerialQueue::MainThreadWaits::refused);
    SerialQueue queue("Quorvane.Test");
    int ran = 0;
    const auto breakTwoRules = [&] {
        longWork.sync([&] { ++ran; });
        QUORVANE_EXPECT_ON(queue);
        ++ran;
    };
    thread_rule::setWhenBroken(thread_rule::WhenBroken::log);
    {
        testing::LogCapture log;
        for (int i = 0; i < 3; ++i) breakTwoRules();
        EXPECT_EQ(ran, 6);
        EXPECT_EQ(log.count("Broke a thread rule"), 2u) << ::testing::PrintToString(log.lines());
        EXPECT_TRUE(log.contains("ERROR", "(the main thread never waits for a queue of long work) at"));
        EXPECT_TRUE(log.contains("ERROR", "(called on queue only) at"));

        // A place that breaks a rule later is named too, and kept rules say nothing.
        queue.sync([&] { QUORVANE_EXPECT_ON(queue); });
        QUORVANE_EXPECT_THREAD(false, "a later rule");
        EXPECT_EQ(log.count("Broke a thread rule"), 3u);
        EXPECT_TRUE(log.contains("ERROR", "(a later rule) at"));
    }

    // Switched back, a place already logged stops the program.
    thread_rule::setWhenBroken(thread_rule::WhenBroken::stop);
    EXPECT_DEATH(breakTwoRules(), "Broke a thread rule \\(the main thread never waits");
}

}  // namespace
}  // namespace quorvane
