// The meter the stall tests trust: a main loop kept from turning by work of its own counts whole, however
// busy the rest of the machine is, and so does one waiting for a server busy with what it asked; only a
// server's wait for a processor is taken off.

#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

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

// Processor time of the calling thread.
std::chrono::nanoseconds processorTime() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

// A process that, asked through a pipe, works `work` of processor time and answers; with `starved`, it runs
// on one processor beside a process that spins there, at the lowest priority, so it waits for that processor
// far longer than it works.
class Server {
public:
    Server(std::chrono::nanoseconds work, bool starved) {
        if (pipe(ask_) != 0 || pipe(answer_) != 0) return;
        cpu_set_t processors;
        CPU_ZERO(&processors);
        if (starved) {
            cpu_set_t allowed;
            if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) return;
            for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
                if (!CPU_ISSET(cpu, &allowed)) continue;
                CPU_SET(cpu, &processors);
                break;
            }
            spinner_ = fork();
            if (spinner_ == 0) {
                sched_setaffinity(0, sizeof processors, &processors);
                for (;;) {
                }
            }
        }
        pid_ = fork();
        if (pid_ == 0) {
            if (starved) {
                sched_setaffinity(0, sizeof processors, &processors);
                setpriority(PRIO_PROCESS, 0, 19);
            }
            char byte = 0;
            while (read(ask_[0], &byte, 1) == 1) {
                const auto until = processorTime() + work;
                while (processorTime() < until) {
                }
                if (write(answer_[1], &byte, 1) != 1) break;
            }
            _exit(0);
        }
    }
    ~Server() {
        for (const pid_t pid : {pid_, spinner_}) {
            if (pid <= 0) continue;
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        for (const int end : {ask_[0], ask_[1], answer_[0], answer_[1]})
            if (end >= 0) close(end);
    }
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    pid_t pid() const { return pid_; }
    // Asks and waits for the answer, asleep as on a round trip to a display server.
    bool roundTrip() {
        char byte = 1;
        return write(ask_[1], &byte, 1) == 1 && read(answer_[0], &byte, 1) == 1;
    }

private:
    int ask_[2] = {-1, -1};
    int answer_[2] = {-1, -1};
    pid_t pid_ = -1;
    pid_t spinner_ = -1;
};

// The longest stall, raw and net, over one round trip to `server`.
std::pair<qint64, qint64> stallOverRoundTrip(Server& server) {
    testing::MainLoopStallMeter meter({server.pid()});
    meter.start();
    testing::DesktopSession::processEventsFor(100ms);
    EXPECT_TRUE(server.roundTrip());
    testing::DesktopSession::processEventsFor(100ms);
    meter.stop();
    return {meter.longestRawStallMs(), meter.longestStallMs()};
}

TEST(MainLoopStallMeterTest, AWaitForAServerCountsItsWorkButNotItsWaitForAProcessor) {
    testing::qtTestApplication();
    {
        // Whatever else the machine runs, the server's 300 ms of work stays in the figure.
        Server busy(300ms, false);
        ASSERT_GT(busy.pid(), 0);
        const auto [raw, net] = stallOverRoundTrip(busy);
        EXPECT_GE(raw, 300);
        EXPECT_GE(net, 270) << "raw " << raw << " ms";
    }
    {
        // 10 ms of work at the back of a processor's queue: it waits a good part of a second for it.
        Server starved(10ms, true);
        ASSERT_GT(starved.pid(), 0);
        const auto [raw, net] = stallOverRoundTrip(starved);
        // Under a niced test run the spinner's lead over the server is too small to starve it.
        if (raw < 200) GTEST_SKIP() << "the server waited only " << raw << " ms: nothing to deduct";
        EXPECT_LT(net, 100) << "raw " << raw << " ms";
    }
}

}  // namespace
}  // namespace quorvane
