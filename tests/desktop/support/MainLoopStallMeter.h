#pragma once

// The longest the main loop went without turning while the process could have run: a timer ticks every
// 20 ms on the main loop, and a gap between two ticks counts less the time the main thread was runnable but
// given no processor (a machine loaded by other programs), as the kernel counts it for the thread. The main
// thread also waits for our other threads (Qt's display reader, a worker holding a lock) and for the programs
// it talks to, above all the display server: a thread of its own looks every 5 ms at how long those were
// runnable but kept off the processors, and a gap counts less their waits in it, up to the time the main
// thread slept in it. Where the kernel does not count, that thread sees when it woke later than asked
// (nothing of ours was given a processor), and the gap counts less that. So the figure is the program's own
// stall, not the machine's: a main loop blocked on a lock or busy with work of ours still counts whole, and
// so does one waiting for a thread or a display server busy with what we asked of it. start(), stop() and
// the figures are for the main thread.

#include <sys/types.h>

#include <QElapsedTimer>
#include <QTimer>
#include <chrono>
#include <memory>
#include <optional>
#include <vector>

#include "desktop/support/ProcessorWaitWatcher.h"

namespace quorvane::testing {

class MainLoopStallMeter {
public:
    // `servers`: the processes the main thread waits for (the display server's pid), or none.
    explicit MainLoopStallMeter(std::vector<pid_t> servers = {});
    ~MainLoopStallMeter();
    MainLoopStallMeter(const MainLoopStallMeter&) = delete;
    MainLoopStallMeter& operator=(const MainLoopStallMeter&) = delete;

    void start();
    void stop();
    // The longest gap between two turns, less the time the process could not run in it.
    qint64 longestStallMs() const;
    // The longest gap as the clock saw it.
    qint64 longestRawStallMs() const;

private:
    using Clock = ProcessorWaitWatcher::Clock;
    struct Gap {
        Clock::time_point from, to;
        // How long the main thread waited for a processor in it, and how long it slept; none where the
        // kernel does not say.
        std::optional<Clock::duration> mainThreadWaited, mainThreadSlept;
    };
    // Ends the gap since the last tick at this moment, kept when it was longer than a tick or two.
    void recordGap();

    std::vector<pid_t> servers_;
    QTimer ticks_;
    Clock::time_point lastTick_;
    // Gaps between ticks longer than a tick or two, kept to be set against the waits once measuring stops.
    std::vector<Gap> gaps_;
    // A thread's time on a processor and its time runnable but kept off one, as its schedstat says.
    struct ThreadTimes {
        std::chrono::nanoseconds running, waiting;
    };
    // The main thread's at the last tick; none where the kernel does not keep them.
    std::optional<ThreadTimes> timesAtTick_;
    // The servers' threads and our other threads, from start() on; kept after stop() for the figures.
    std::unique_ptr<ProcessorWaitWatcher> waits_;
};

}  // namespace quorvane::testing
