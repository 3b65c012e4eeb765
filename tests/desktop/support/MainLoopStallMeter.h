#pragma once

// The longest the main loop went without turning while the process could have run: a timer ticks every
// 20 ms on the main loop, and a gap between two ticks counts less the time the main thread was runnable but
// given no processor (a machine loaded by other programs), as the kernel counts it for the thread. Where it
// does not, a thread of its own wakes every 5 ms to see when nothing of the process was given a processor,
// and the gap counts less the time that thread was kept waiting. So the figure is the program's own stall,
// not the machine's: a main loop blocked on a lock or busy with work of ours still counts whole.
// start(), stop() and the figures are for the main thread.

#include <QElapsedTimer>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace quorvane::testing {

class MainLoopStallMeter {
public:
    MainLoopStallMeter();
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
    using Clock = std::chrono::steady_clock;
    struct Span {
        Clock::time_point from, to;
    };
    struct Gap {
        Clock::time_point from, to;
        // How long the main thread waited for a processor in it; none where the kernel does not say.
        std::optional<Clock::duration> mainThreadWaited;
    };
    // Ends the gap since the last tick at this moment, kept when it was longer than a tick or two.
    void recordGap();
    void watch();

    QTimer ticks_;
    Clock::time_point lastTick_;
    // Gaps between ticks longer than a tick or two, kept to be set against the waits once measuring stops.
    std::vector<Gap> gaps_;
    std::optional<std::chrono::nanoseconds> runQueueDelayAtTick_;
    std::thread watcher_;
    std::atomic<bool> watching_{false};
    mutable std::mutex mutex_;
    // When the watching thread woke later than asked: times no thread of ours was given a processor.
    std::vector<Span> waits_;
};

}  // namespace quorvane::testing
