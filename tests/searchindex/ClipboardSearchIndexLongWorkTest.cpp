#include <gtest/gtest.h>

#include <future>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "searchindex/ClipboardSearchIndexLongWork.h"
#include "searchindex/SQLiteClipboardSearchIndexStoreError.h"

namespace quorvane {
namespace {

class ClipboardSearchIndexLongWorkTest : public ::testing::Test {
protected:
    ~ClipboardSearchIndexLongWorkTest() override {
        longWork.stopForEnd();
        longWork.waitUntilIdle();
    }

    void note(const std::string& line) {
        std::lock_guard lock(mutex);
        log.push_back(line);
    }
    std::vector<std::string> logged() {
        std::lock_guard lock(mutex);
        return log;
    }
    // Work of `steps` steps, each noted as "<name><n>", and its end as "<name> ended" with how.
    ClipboardSearchIndexLongWork::Work work(
        const std::string& name, int steps,
        ClipboardSearchIndexLongWork::Kind kind = ClipboardSearchIndexLongWork::Kind::other) {
        auto done = std::make_shared<int>(0);
        return {kind,
                [this, name, steps, done] {
                    note(name + std::to_string(++*done));
                    return *done >= steps;
                },
                [this, name](std::exception_ptr error) {
                    std::string how = "ok";
                    try {
                        if (error) std::rethrow_exception(error);
                    } catch (const ClipboardSearchIndexWorkAbandoned&) {
                        how = "stopped";
                    } catch (const std::exception& failure) {
                        how = failure.what();
                    }
                    note(name + " ended " + how);
                }};
    }
    // Holds the queue until the returned promise is set, so that what is added meanwhile starts together.
    std::promise<void> holdQueue() {
        std::promise<void> release;
        queue.async([held = release.get_future().share()] { held.wait(); });
        return release;
    }

    SerialQueue queue{"Quorvane.Test.LongWork"};
    ClipboardSearchIndexLongWork longWork{queue};
    std::mutex mutex;
    std::vector<std::string> log;
};

// One step a job, each next one behind the jobs queued meanwhile; a fill goes before the other work, which
// runs in the order it came.
TEST_F(ClipboardSearchIndexLongWorkTest, StepsTakeTurnsWithOtherJobsAndFillsGoFirst) {
    auto release = holdQueue();
    longWork.add(work("a", 2));
    longWork.add(work("b", 1));
    longWork.add(work("f", 2, ClipboardSearchIndexLongWork::Kind::fill));
    queue.async([this] { note("copy"); });
    EXPECT_TRUE(longWork.isBusy());
    release.set_value();
    longWork.waitUntilIdle();
    EXPECT_FALSE(longWork.isBusy());
    EXPECT_EQ(logged(), (std::vector<std::string>{"f1", "copy", "f2", "f ended ok", "a1", "a2", "a ended ok",
                                                  "b1", "b ended ok"}));
    EXPECT_EQ(longWork.fillsBegun(), 1u);
}

// A fill added while other work is under way goes in between two of its steps; work added from an end with
// `next` runs before everything pending.
TEST_F(ClipboardSearchIndexLongWorkTest, AFillOvertakesWorkUnderWayAndNextWorkRunsFirst) {
    auto release = holdQueue();
    auto other = work("a", 3);
    other.step = [this, step = other.step] {
        const bool ended = step();
        if (logged().size() == 1) longWork.add(work("f", 1, ClipboardSearchIndexLongWork::Kind::fill));
        return ended;
    };
    other.end = [this, end = other.end](std::exception_ptr error) {
        end(error);
        longWork.add(work("n", 1), true);
    };
    longWork.add(std::move(other));
    longWork.add(work("b", 1));
    release.set_value();
    longWork.waitUntilIdle();
    EXPECT_EQ(logged(), (std::vector<std::string>{"a1", "f1", "f ended ok", "a2", "a3", "a ended ok", "n1",
                                                  "n ended ok", "b1", "b ended ok"}));
}

// A clear stops the work that came before it without another step; the work that came after waits until the
// clear's job ran.
TEST_F(ClipboardSearchIndexLongWorkTest, AClearStopsEarlierWorkAndLaterWorkWaitsForIt) {
    auto release = holdQueue();
    longWork.add(work("a", 100));
    longWork.clearQueued();
    EXPECT_TRUE(longWork.clearIsPending());
    longWork.add(work("b", 1));
    // The queue ran a job of the long work: `a` stopped, and `b` did not begin before the clear.
    release.set_value();
    queue.drain();
    EXPECT_EQ(logged(), (std::vector<std::string>{"a ended stopped"}));
    EXPECT_TRUE(longWork.clearIsUnfinished());
    // While the clear's job runs it is no longer pending, but not finished either: the end must not wait
    // for it.
    bool pendingWhileRunning = true;
    bool unfinishedWhileRunning = false;
    queue.async([&] {
        note("clear");
        longWork.clearRan();
        pendingWhileRunning = longWork.clearIsPending();
        unfinishedWhileRunning = longWork.clearIsUnfinished();
        longWork.clearEnded();
    });
    longWork.waitUntilIdle();
    EXPECT_FALSE(pendingWhileRunning);
    EXPECT_TRUE(unfinishedWhileRunning);
    EXPECT_FALSE(longWork.clearIsPending());
    EXPECT_FALSE(longWork.clearIsUnfinished());
    EXPECT_EQ(logged(), (std::vector<std::string>{"a ended stopped", "clear", "b1", "b ended ok"}));
}

// A wait for the owner to be idle must not end while the end of the last piece of work still adds more: the
// work counts as pending until its end has run.
TEST_F(ClipboardSearchIndexLongWorkTest, WorkIsPendingUntilItsEndHasRun) {
    bool busyInEnd = false;
    auto first = work("a", 1);
    first.end = [this, &busyInEnd, end = first.end](std::exception_ptr error) {
        busyInEnd = longWork.isBusy();
        end(error);
        longWork.add(work("b", 1));
    };
    longWork.add(std::move(first));
    longWork.waitUntilIdle();
    EXPECT_TRUE(busyInEnd);
    EXPECT_EQ(logged(), (std::vector<std::string>{"a1", "a ended ok", "b1", "b ended ok"}));
}

// Readers hear of the end of each fill and each other piece of work, but not of upkeep's, which gives them
// nothing new to read; upkeep takes its turn as other work does.
TEST_F(ClipboardSearchIndexLongWorkTest, UpkeepRunsInTurnAndItsEndIsNotToldToReaders) {
    longWork.setWorkEndedHandler([this] { note("told"); });
    auto release = holdQueue();
    longWork.add(work("m", 2, ClipboardSearchIndexLongWork::Kind::upkeep));
    longWork.add(work("a", 1));
    longWork.add(work("f", 1, ClipboardSearchIndexLongWork::Kind::fill));
    release.set_value();
    longWork.waitUntilIdle();
    longWork.setWorkEndedHandler(nullptr);
    EXPECT_EQ(logged(), (std::vector<std::string>{"f1", "f ended ok", "told", "m1", "m2", "m ended ok", "a1",
                                                  "a ended ok", "told"}));
}

// At the program's end every piece of work ends once without another step, also one that waited for a clear
// and one added afterwards; a failing step ends its own work only.
TEST_F(ClipboardSearchIndexLongWorkTest, TheEndStopsEverythingAndAFailureEndsOnlyItsWork) {
    auto failing = work("x", 5);
    failing.step = []() -> bool { throw std::runtime_error("disk full"); };
    longWork.add(std::move(failing));
    longWork.add(work("a", 1));
    longWork.waitUntilIdle();
    EXPECT_EQ(logged(), (std::vector<std::string>{"x ended disk full", "a1", "a ended ok"}));

    auto release = holdQueue();
    longWork.add(work("b", 3));
    longWork.clearQueued();
    longWork.add(work("c", 3));
    longWork.stopForEnd();
    longWork.add(work("d", 3));
    EXPECT_TRUE(longWork.isEnding());
    release.set_value();
    longWork.waitUntilIdle();
    EXPECT_EQ(logged(), (std::vector<std::string>{"x ended disk full", "a1", "a ended ok", "b ended stopped",
                                                  "c ended stopped", "d ended stopped"}));
}

}  // namespace
}  // namespace quorvane
