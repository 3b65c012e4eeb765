#pragma once

// When threads of some processes were runnable but kept off the processors (a loaded machine), as the
// kernel counts it per thread: a thread of its own looks at their schedstat every 5 ms and keeps each new
// wait as a span. Threads that start later are looked at from then on. Also when that thread itself woke
// later than asked, which tells the same where the kernel keeps no count. Made, stopped and read on any one
// thread; the spans may be read while it watches.

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

namespace quorvane::testing {

class ProcessorWaitWatcher {
public:
    using Clock = std::chrono::steady_clock;
    struct Span {
        Clock::time_point from, to;
    };

    // Watches every thread of `processes` but the threads `leftOut` (and its own) from now until it is gone.
    ProcessorWaitWatcher(std::vector<pid_t> processes, std::vector<pid_t> leftOut);
    ~ProcessorWaitWatcher();
    ProcessorWaitWatcher(const ProcessorWaitWatcher&) = delete;
    ProcessorWaitWatcher& operator=(const ProcessorWaitWatcher&) = delete;

    // Ends the watching; the spans seen so far stay.
    void stop();

    // The time in [from, to) that some watched thread waited for a processor.
    Clock::duration waitedBetween(Clock::time_point from, Clock::time_point to) const;
    // The time in [from, to) that the watching thread woke late: no thread of ours got a processor.
    Clock::duration wokeLateBetween(Clock::time_point from, Clock::time_point to) const;

    // The time in [from, to) that one span of `spans` at least covers.
    static Clock::duration coveredBetween(std::vector<Span> spans, Clock::time_point from,
                                          Clock::time_point to);
    // The calling thread's id.
    static pid_t threadId();

private:
    void watch(std::vector<pid_t> processes, std::vector<pid_t> leftOut);

    std::atomic<bool> watching_{true};
    mutable std::mutex mutex_;
    std::vector<Span> lateWakes_;
    std::vector<Span> waits_;
    std::thread watcher_;
};

}  // namespace quorvane::testing
