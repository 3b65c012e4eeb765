#include "desktop/support/ProcessorWaitWatcher.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <system_error>

namespace quorvane::testing {

using namespace std::chrono_literals;

namespace {

constexpr auto kWatch = 5ms;
// Later than this, the watching thread was kept off the processors; less is ordinary timer slack.
constexpr auto kLate = 3ms;

// The second field of a thread's schedstat, its time runnable but off the processors; none when the kernel
// does not keep it or the thread is gone.
std::optional<std::chrono::nanoseconds> waitingOf(const std::filesystem::path& schedstat) {
    std::ifstream file(schedstat);
    long long onProcessor = 0;
    long long waiting = 0;
    if (!(file >> onProcessor >> waiting)) return std::nullopt;
    return std::chrono::nanoseconds(waiting);
}

// The schedstat files of every thread of the processes `pids` but the threads `leftOut`.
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

}  // namespace

ProcessorWaitWatcher::ProcessorWaitWatcher(std::vector<pid_t> processes, std::vector<pid_t> leftOut)
    : watcher_([this, processes = std::move(processes), leftOut = std::move(leftOut)]() mutable {
          watch(std::move(processes), std::move(leftOut));
      }) {}

ProcessorWaitWatcher::~ProcessorWaitWatcher() {
    stop();
}

void ProcessorWaitWatcher::stop() {
    watching_ = false;
    if (watcher_.joinable()) watcher_.join();
}

pid_t ProcessorWaitWatcher::threadId() {
    return static_cast<pid_t>(::syscall(SYS_gettid));
}

void ProcessorWaitWatcher::watch(std::vector<pid_t> processes, std::vector<pid_t> leftOut) {
    leftOut.push_back(threadId());
    std::map<std::filesystem::path, std::chrono::nanoseconds> before;
    Clock::time_point lastLook = Clock::now();
    for (const auto& file : threadStats(processes, leftOut)) {
        if (const auto waiting = waitingOf(file)) before[file] = *waiting;
    }
    while (watching_) {
        const Clock::time_point asked = Clock::now() + kWatch;
        std::this_thread::sleep_until(asked);
        const Clock::time_point woke = Clock::now();
        std::lock_guard lock(mutex_);
        if (woke - asked > kLate) lateWakes_.push_back({asked, woke});
        for (const auto& file : threadStats(processes, leftOut)) {
            const auto waiting = waitingOf(file);
            if (!waiting) continue;
            const auto known = before.find(file);
            // The kernel adds a wait once the thread gets its processor, at some time since the last look
            // (long, when this thread was itself kept waiting): the wait is taken to end halfway.
            if (known != before.end() && *waiting > known->second) {
                const Clock::time_point ended = lastLook + (woke - lastLook) / 2;
                waits_.push_back({ended - (*waiting - known->second), ended});
            }
            before[file] = *waiting;
        }
        lastLook = woke;
    }
}

ProcessorWaitWatcher::Clock::duration ProcessorWaitWatcher::waitedBetween(Clock::time_point from,
                                                                          Clock::time_point to) const {
    std::lock_guard lock(mutex_);
    return coveredBetween(waits_, from, to);
}

ProcessorWaitWatcher::Clock::duration ProcessorWaitWatcher::wokeLateBetween(Clock::time_point from,
                                                                            Clock::time_point to) const {
    std::lock_guard lock(mutex_);
    return coveredBetween(lateWakes_, from, to);
}

ProcessorWaitWatcher::Clock::duration ProcessorWaitWatcher::coveredBetween(std::vector<Span> spans,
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

}  // namespace quorvane::testing
