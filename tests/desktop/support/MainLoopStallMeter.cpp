#include "desktop/support/MainLoopStallMeter.h"

#include <algorithm>
#include <fstream>

namespace quorvane::testing {

using namespace std::chrono_literals;

namespace {
constexpr auto kTick = 20ms;
constexpr auto kWatch = 5ms;
// Later than this, the watching thread was kept off the processors; less is ordinary timer slack.
constexpr auto kLate = 3ms;

qint64 milliseconds(std::chrono::steady_clock::duration duration) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(duration).count();
}

// The calling thread's time spent runnable but not running (the second field of its schedstat); none when
// the kernel does not keep it.
std::optional<std::chrono::nanoseconds> runQueueDelay() {
    std::ifstream file("/proc/thread-self/schedstat");
    long long onProcessor = 0;
    long long waiting = 0;
    if (!(file >> onProcessor >> waiting)) return std::nullopt;
    return std::chrono::nanoseconds(waiting);
}
}  // namespace

MainLoopStallMeter::MainLoopStallMeter() {
    QObject::connect(&ticks_, &QTimer::timeout, [this] { recordGap(); });
}

MainLoopStallMeter::~MainLoopStallMeter() {
    stop();
}

void MainLoopStallMeter::start() {
    stop();
    gaps_.clear();
    {
        std::lock_guard lock(mutex_);
        waits_.clear();
    }
    watching_ = true;
    watcher_ = std::thread([this] { watch(); });
    lastTick_ = Clock::now();
    runQueueDelayAtTick_ = runQueueDelay();
    ticks_.start(static_cast<int>(kTick.count()));
}

void MainLoopStallMeter::stop() {
    if (!ticks_.isActive() && !watcher_.joinable()) return;
    ticks_.stop();
    // The gap running now ends here.
    recordGap();
    watching_ = false;
    if (watcher_.joinable()) watcher_.join();
}

void MainLoopStallMeter::recordGap() {
    const Clock::time_point now = Clock::now();
    const auto delay = runQueueDelay();
    if (now - lastTick_ > 2 * kTick) {
        std::optional<Clock::duration> waited;
        if (delay && runQueueDelayAtTick_)
            waited = std::chrono::duration_cast<Clock::duration>(*delay - *runQueueDelayAtTick_);
        gaps_.push_back({lastTick_, now, waited});
    }
    lastTick_ = now;
    runQueueDelayAtTick_ = delay;
}

void MainLoopStallMeter::watch() {
    while (watching_) {
        const Clock::time_point asked = Clock::now() + kWatch;
        std::this_thread::sleep_until(asked);
        const Clock::time_point woke = Clock::now();
        if (woke - asked <= kLate) continue;
        std::lock_guard lock(mutex_);
        waits_.push_back({asked, woke});
    }
}

qint64 MainLoopStallMeter::longestRawStallMs() const {
    Clock::duration longest{};
    for (const Gap& gap : gaps_) longest = std::max(longest, gap.to - gap.from);
    return milliseconds(longest);
}

qint64 MainLoopStallMeter::longestStallMs() const {
    std::lock_guard lock(mutex_);
    Clock::duration longest{};
    for (const Gap& gap : gaps_) {
        // The main thread's own wait for a processor where the kernel counts it, else the watching thread's.
        if (gap.mainThreadWaited) {
            longest = std::max(longest, gap.to - gap.from - *gap.mainThreadWaited);
            continue;
        }
        Clock::duration waited{};
        // The waits never overlap one another: the watching thread records one after the other.
        for (const Span& wait : waits_) {
            const Clock::time_point from = std::max(gap.from, wait.from);
            const Clock::time_point to = std::min(gap.to, wait.to);
            if (to > from) waited += to - from;
        }
        longest = std::max(longest, gap.to - gap.from - waited);
    }
    return milliseconds(longest);
}

}  // namespace quorvane::testing
