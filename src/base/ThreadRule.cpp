/*
 * Holds the process-wide state behind the thread checks: the id of the marked main thread and
 * whether a broken rule stops the program. Both are atomics in function-local statics, made on
 * first use from any thread. The mode starts from the environment variable, falls back to the
 * build's choice, and setWhenBroken() may replace it later. broken() reads the mode on each call,
 * and in log mode reports each file and line only once.
 */
#include "base/ThreadRule.h"

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>

#include "base/Logger.h"

namespace quorvane::thread_rule {
namespace {

std::atomic<std::thread::id>& mainThread() {
    // A default-constructed id means no thread is marked.
    static std::atomic<std::thread::id> id{};
    return id;
}

constexpr const char* kLogCategory = "ThreadRule";

#ifdef QUORVANE_THREAD_RULES_STOP
constexpr WhenBroken kBuiltWhenBroken = WhenBroken::stop;
#else
constexpr WhenBroken kBuiltWhenBroken = WhenBroken::log;
#endif

WhenBroken initialWhenBroken() {
    const char* value = std::getenv(whenBrokenEnvironmentVariable);
    // An unset or empty variable leaves the choice to the build.
    if (value == nullptr || *value == '\0') return kBuiltWhenBroken;
    const std::string_view chosen(value);
    if (chosen == "stop") return WhenBroken::stop;
    if (chosen == "log") return WhenBroken::log;
    // Any other value, such as "yes", is reported and ignored.
    Logger::error(std::string(whenBrokenEnvironmentVariable) + " is \"" + value +
                      "\", neither \"stop\" nor \"log\"; keeping the build's choice",
                  kLogCategory);
    return kBuiltWhenBroken;
}

std::atomic<WhenBroken>& mode() {
    // The environment is read once, at the first call from any function here.
    static std::atomic<WhenBroken> value{initialWhenBroken()};
    return value;
}

// True the first time a place is named. __FILE__ may point into different copies of one name, so the text
// is kept, not the pointer.
bool firstFrom(const char* file, int line) {
    static std::mutex mutex;
    // Each (file, line) pair counts as a single place however many times it breaks.
    static std::set<std::pair<std::string, int>> places;
    std::lock_guard lock(mutex);
    return places.emplace(file, line).second;
}

}  // namespace

WhenBroken whenBroken() {
    return mode().load();
}

void setWhenBroken(WhenBroken value) {
    mode().store(value);
}

void broken(std::string_view rule, const char* file, int line) {
    const bool stop = whenBroken() == WhenBroken::stop;
    // In stop mode every break is logged, since the program ends right after. In log mode a repeat
    // from the same place returns silently.
    if (!stop && !firstFrom(file, line)) return;
    Logger::error("Broke a thread rule (" + std::string(rule) + ") at " + file + ":" + std::to_string(line),
                  kLogCategory);
    // The program aborts only after the message is logged, so the place is on record.
    if (stop) std::abort();
}

void markMainThread() {
    mainThread().store(std::this_thread::get_id());
}

void unmarkMainThread() {
    auto expected = std::this_thread::get_id();
    // The mark is cleared only if the calling thread holds it, so a mark that another thread set
    // since then stays.
    mainThread().compare_exchange_strong(expected, std::thread::id{});
}

bool onMainThread() {
    const auto marked = mainThread().load();
    // When no thread is marked this is always false.
    return marked != std::thread::id{} && marked == std::this_thread::get_id();
}

bool onMainThreadIfMarked() {
    const auto marked = mainThread().load();
    // When no thread is marked this is always true.
    return marked == std::thread::id{} || marked == std::this_thread::get_id();
}

}  // namespace quorvane::thread_rule
