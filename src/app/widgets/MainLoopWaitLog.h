#pragma once

// With QUORVANE_LOG_MAIN_LOOP_WAITS set, logs every turn of the main loop that came 50 ms or more late: a
// timer every 10 ms, each tick compared with the last. For measuring how long the program stops answering
// (the desktop tests and the benches read the lines); without the variable it does nothing. Main thread.
// A line also says how much of the wait the thread was ready but given no processor (the kernel's run-queue
// delay), which is the machine's load, not the program's doing, and how much it slept.

#include <QElapsedTimer>
#include <QTimer>

namespace quorvane {

class MainLoopWaitLog {
public:
    static constexpr const char* environmentVariable = "QUORVANE_LOG_MAIN_LOOP_WAITS";
    static constexpr int intervalMilliseconds = 10;
    static constexpr int loggedFromMilliseconds = 50;

    // Starts with the main loop's first turn when the variable is set.
    MainLoopWaitLog();
    MainLoopWaitLog(const MainLoopWaitLog&) = delete;
    MainLoopWaitLog& operator=(const MainLoopWaitLog&) = delete;

    // Nanoseconds the thread ran, and waited for a processor; -1 where the kernel keeps no count.
    struct ThreadTimes {
        long long running = -1;
        long long waiting = -1;
    };

private:
    void tick();

    QTimer timer_;
    QElapsedTimer sinceTick_;
    // This thread's, at the last tick.
    ThreadTimes timesAtTick_;
};

}  // namespace quorvane
