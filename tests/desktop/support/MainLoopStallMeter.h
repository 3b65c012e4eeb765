#pragma once

// The longest the main loop went without turning while the process could have run: a timer ticks every
// 20 ms on the main loop, and a thread of its own wakes every 5 ms to see when nothing of the process was
// given a processor (a machine loaded by other programs). A gap between two ticks counts less the time that
// thread was kept waiting too, so the figure is the program's own stall, not the machine's. A main loop
// blocked on a lock or busy with work of ours still counts whole: the watching thread runs meanwhile.
// start(), stop() and the figures are for the main thread.

#include <QElapsedTimer>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <mutex>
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
    void watch();

    QTimer ticks_;
    Clock::time_point lastTick_;
    // Gaps between ticks longer than a tick or two, kept to be set against the waits once measuring stops.
    std::vector<Span> gaps_;
    std::thread watcher_;
    std::atomic<bool> watching_{false};
    mutable std::mutex mutex_;
    // When the watching thread woke later than asked: times no thread of ours was given a processor.
    std::vector<Span> waits_;
};

}  // namespace quorvane::testing
