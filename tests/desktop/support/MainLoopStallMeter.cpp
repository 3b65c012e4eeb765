#include "desktop/support/MainLoopStallMeter.h"

#include <unistd.h>

#include <algorithm>
#include <fstream>

namespace quorvane::testing {

using namespace std::chrono_literals;

namespace {
constexpr auto kTick = 20ms;

qint64 milliseconds(std::chrono::steady_clock::duration duration) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(duration).count();
}

// The first two fields of a thread's schedstat; none when the kernel does not keep them.
template <class Times>
std::optional<Times> threadTimes(const char* schedstat) {
    std::ifstream file(schedstat);
    long long onProcessor = 0;
    long long waiting = 0;
    if (!(file >> onProcessor >> waiting)) return std::nullopt;
    return Times{std::chrono::nanoseconds(onProcessor), std::chrono::nanoseconds(waiting)};
}
}  // namespace

MainLoopStallMeter::MainLoopStallMeter(std::vector<pid_t> servers) : servers_(std::move(servers)) {
    QObject::connect(&ticks_, &QTimer::timeout, [this] { recordGap(); });
}

MainLoopStallMeter::~MainLoopStallMeter() {
    stop();
}

void MainLoopStallMeter::start() {
    stop();
    gaps_.clear();
    // The main thread may wait for any other thread of ours (Qt's display reader, a worker holding a lock),
    // and for the servers.
    std::vector<pid_t> processes = servers_;
    processes.push_back(::getpid());
    waits_ = std::make_unique<ProcessorWaitWatcher>(processes,
                                                    std::vector<pid_t>{ProcessorWaitWatcher::threadId()});
    lastTick_ = Clock::now();
    timesAtTick_ = threadTimes<ThreadTimes>("/proc/thread-self/schedstat");
    ticks_.start(static_cast<int>(kTick.count()));
}

void MainLoopStallMeter::stop() {
    if (!ticks_.isActive()) return;
    ticks_.stop();
    // The gap running now ends here.
    recordGap();
    waits_->stop();
}

void MainLoopStallMeter::recordGap() {
    const Clock::time_point now = Clock::now();
    const auto times = threadTimes<ThreadTimes>("/proc/thread-self/schedstat");
    if (now - lastTick_ > 2 * kTick) {
        Gap gap{lastTick_, now, std::nullopt, std::nullopt};
        if (times && timesAtTick_) {
            const auto waited = times->waiting - timesAtTick_->waiting;
            const auto ran = times->running - timesAtTick_->running;
            gap.mainThreadWaited = waited;
            gap.mainThreadSlept =
                std::max<Clock::duration>(Clock::duration::zero(), now - lastTick_ - ran - waited);
        }
        gaps_.push_back(gap);
    }
    lastTick_ = now;
    timesAtTick_ = times;
}

qint64 MainLoopStallMeter::longestRawStallMs() const {
    Clock::duration longest{};
    for (const Gap& gap : gaps_) longest = std::max(longest, gap.to - gap.from);
    return milliseconds(longest);
}

qint64 MainLoopStallMeter::longestStallMs() const {
    Clock::duration longest{};
    for (const Gap& gap : gaps_) {
        Clock::duration withheld{};
        // Gaps are only recorded once start() made the watcher.
        if (gap.mainThreadWaited) {
            // Its own wait for a processor, and the servers' as far as it slept, maybe waiting for them: a
            // server's wait while the main thread ran is not what stopped it.
            withheld = *gap.mainThreadWaited +
                       std::min(*gap.mainThreadSlept, waits_->waitedBetween(gap.from, gap.to));
        } else {
            withheld = waits_->wokeLateBetween(gap.from, gap.to);
        }
        longest = std::max(longest, gap.to - gap.from - withheld);
    }
    return milliseconds(longest);
}

}  // namespace quorvane::testing
