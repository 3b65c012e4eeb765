// The program ended a second into Clear All History of 100,000 entries, as SIGTERM ends it: the end does not
// wait for the clear, and the next start finishes it behind its first turns, with no ERROR, while a copy
// made then is kept and found.

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "app/AppAssembler.h"
#include "desktop/support/LargeHistoryFile.h"
#include "history/ClipboardHistoryClearRecord.h"
#include "support/FilesHolding.h"
#include "support/LogCapture.h"
#include "support/ProgramFixture.h"

namespace quorvane {
namespace {

using namespace std::chrono_literals;
using SteadyClock = std::chrono::steady_clock;

constexpr std::string_view kSecret = "clearmesecret";
constexpr int kEntries = 100'000;

class QuitDuringClearDesktopTest : public ::testing::Test, public testing::ProgramFixture {
protected:
    QuitDuringClearDesktopTest() : ProgramFixture(std::nullopt) {}

    // Turns the program's loop for `duration` of real time, as its event loop does while work runs behind.
    void turnLoopFor(std::chrono::milliseconds duration) {
        const auto end = SteadyClock::now() + duration;
        while (SteadyClock::now() < end) {
            loop_->runUntilIdle();
            std::this_thread::sleep_for(5ms);
        }
    }
};

TEST_F(QuitDuringClearDesktopTest, AQuitDuringAClearEndsAtOnceAndTheNextStartErasesWhatWasCleared) {
    testing::writeLargeHistory(historyFile(), kEntries, kSecret);
    std::chrono::duration<double> quitTook{};
    {
        auto assembler = makeAssembler();
        // The index holds every entry, as a program that ran for a while left it.
        assembler->waitForSearchIndexJobs();
        ASSERT_EQ(indexRows(), kEntries);
        ASSERT_EQ(assembler->clipboardHistoryRepository()->tryClearHistory(), std::nullopt);
        turnLoopFor(1s);
        ASSERT_TRUE(ClipboardHistoryClearRecord::isPending(storage()))
            << "the clear ended before the quit; more entries needed";
        // What the program's end does once its event loop has returned; then the process ends, also when
        // the index was left emptying itself (its store waits for that when let go of, as here).
        const auto quitStarted = SteadyClock::now();
        assembler->shutdown();
        quitTook = SteadyClock::now() - quitStarted;
        assembler.reset();
    }
    EXPECT_LT(quitTook.count(), 2.0) << "the end waited for the clear";
    EXPECT_TRUE(ClipboardHistoryClearRecord::isPending(storage()));

    testing::LogCapture log;
    fakeClock_.advance(5);
    auto assembler = makeAssembler();
    // Nothing cleared is listed from the start on, and a copy made now is the user's next entry.
    const std::string kept = "kept after the quit, 保留 сохранено";
    copyTextAndPoll(kept);
    const auto giveUp = SteadyClock::now() + 300s;
    while ((ClipboardHistoryClearRecord::isPending(storage()) ||
            assembler->clipboardHistoryRepository()->isFinishingClear()) &&
           SteadyClock::now() < giveUp) {
        runQueuedWork(*assembler);
        std::this_thread::sleep_for(5ms);
    }
    ASSERT_FALSE(ClipboardHistoryClearRecord::isPending(storage())) << "the clear was not finished";
    EXPECT_EQ(log.count("[ERROR]"), 0u) << ::testing::PrintToString(log.lines());
    EXPECT_EQ(historyRows(), 1);
    EXPECT_EQ(search(*assembler, "保留"), std::vector<std::string>{kept});
    EXPECT_EQ(search(*assembler, std::string(kSecret)), std::vector<std::string>{});
    assembler.reset();
    EXPECT_EQ(testing::filesHolding(storage(), kSecret), std::vector<std::string>{});
}

}  // namespace
}  // namespace quorvane
