#include "desktop/support/MainLoopStallMeter.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <system_error>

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

// The first two fields of a thread's schedstat; none when the kernel does not keep them or the thread is
// gone.
template <class Times>
std::optional<Times> threadTimes(const std::filesystem::path& schedstat) {
    std::ifstream file(schedstat);
    long long onProcessor = 0;
    long long waiting = 0;
    if (!(file >> onProcessor >> waiting)) return std::nullopt;
    return Times{std::chrono::nanoseconds(onProcessor), std::chrono::nanoseconds(waiting)};
}

// The schedstat files of every thread of the processes `pids` but the threads `left out`.
std::vector<std::filesystem::path> threadStats(const std::vector<pid_t>& pids,
                                               const std::vector<pid_t>& leftOut) {
    std::vector<std::filesystem::path> files;
    for (const pid_t pid : pids) {
        std::error_code error;
        for (const auto& task :
             std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
            const std::string tid = task.path().filename().string();
            if (std::any_of(leftOut.begin(), leftOut.end(),
                            [&](pid_t thread) { return std::to_string(thread) == tid; }))
                continue;
            files.push_back(task.path() / "schedstat");
        }
    }
    return files;
}

pid_t threadID() {
    return static_cast<pid_t>(::syscall(SYS_gettid));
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
    {
        std::lock_guard lock(mutex_);
        lateWakes_.clear();
        serverWaits_.clear();
    }
    mainThread_ = threadID();
    watching_ = true;
    watcher_ = std::thread([this] { watch(); });
    lastTick_ = Clock::now();
    timesAtTick_ = threadTimes<ThreadTimes>("/proc/thread-self/schedstat");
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

void MainLoopStallMeter::watch() {
    // The main thread may wait for any other thread of ours (Qt's display reader, a worker holding a lock),
    // and for the servers; threads that start later are looked at from then on.
    std::vector<pid_t> processes = servers_;
    processes.push_back(::getpid());
    const std::vector<pid_t> leftOut{mainThread_, threadID()};
    std::map<std::filesystem::path, ThreadTimes> before;
    Clock::time_point lastLook = Clock::now();
    for (const auto& file : threadStats(processes, leftOut)) {
        if (const auto times = threadTimes<ThreadTimes>(file)) before[file] = *times;
    }
    while (watching_) {
        const Clock::time_point asked = Clock::now() + kWatch;
        std::this_thread::sleep_until(asked);
        const Clock::time_point woke = Clock::now();
        std::lock_guard lock(mutex_);
        if (woke - asked > kLate) lateWakes_.push_back({asked, woke});
        for (const auto& file : threadStats(processes, leftOut)) {
            const std::optional<ThreadTimes> times = threadTimes<ThreadTimes>(file);
            if (!times) continue;
            const auto known = before.find(file);
            // The kernel adds a wait once the thread gets its processor, at some time since the last look
            // (long, when this thread was itself kept waiting): the wait is taken to end halfway.
            if (known != before.end() && times->waiting > known->second.waiting) {
                const Clock::time_point ended = lastLook + (woke - lastLook) / 2;
                serverWaits_.push_back({ended - (times->waiting - known->second.waiting), ended});
            }
            before[file] = *times;
        }
        lastLook = woke;
    }
}

MainLoopStallMeter::Clock::duration MainLoopStallMeter::coveredBetween(std::vector<Span> spans,
                                                                       Clock::time_point from,
                                                                       Clock::time_point to) {
    std::sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) { return a.from < b.from; });
    Clock::duration covered{};
    Clock::time_point reached = from;
    for (const Span& span : spans) {
        const Clock::time_point begin = std::max(reached, span.from);
        const Clock::time_point end = std::min(to, span.to);
        if (end > begin) {
            covered += end - begin;
            reached = end;
        }
    }
    return covered;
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
        Clock::duration withheld{};
        if (gap.mainThreadWaited) {
            // Its own wait for a processor, and the servers' as far as it slept, maybe waiting for them: a
            // server's wait while the main thread ran is not what stopped it.
            withheld = *gap.mainThreadWaited +
                       std::min(*gap.mainThreadSlept, coveredBetween(serverWaits_, gap.from, gap.to));
        } else {
            withheld = coveredBetween(lateWakes_, gap.from, gap.to);
        }
        longest = std::max(longest, gap.to - gap.from - withheld);
    }
    return milliseconds(longest);
}

}  // namespace quorvane::testing
