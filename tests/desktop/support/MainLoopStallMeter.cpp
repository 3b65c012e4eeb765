#include "desktop/support/MainLoopStallMeter.h"

#include <algorithm>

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
}  // namespace

MainLoopStallMeter::MainLoopStallMeter() {
    QObject::connect(&ticks_, &QTimer::timeout, [this] {
        const Clock::time_point now = Clock::now();
        if (now - lastTick_ > 2 * kTick) gaps_.push_back({lastTick_, now});
        lastTick_ = now;
    });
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
    ticks_.start(static_cast<int>(kTick.count()));
}

void MainLoopStallMeter::stop() {
    if (!ticks_.isActive() && !watcher_.joinable()) return;
    ticks_.stop();
    // The gap running now ends here.
    const Clock::time_point now = Clock::now();
    if (now - lastTick_ > 2 * kTick) gaps_.push_back({lastTick_, now});
    watching_ = false;
    if (watcher_.joinable()) watcher_.join();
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
    for (const Span& gap : gaps_) longest = std::max(longest, gap.to - gap.from);
    return milliseconds(longest);
}

qint64 MainLoopStallMeter::longestStallMs() const {
    std::lock_guard lock(mutex_);
    Clock::duration longest{};
    for (const Span& gap : gaps_) {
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
