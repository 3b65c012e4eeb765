#include "base/ThreadRule.h"

#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>

#include "base/Logger.h"

namespace quorvane::thread_rule {
namespace {

std::atomic<std::thread::id>& mainThread() {
    static std::atomic<std::thread::id> id{};
    return id;
}

}  // namespace

void broken(std::string_view rule, const char* file, int line) {
    Logger::error("Broke a thread rule (" + std::string(rule) + ") at " + file + ":" + std::to_string(line),
                  "ThreadRule");
    std::abort();
}

void markMainThread() {
    mainThread().store(std::this_thread::get_id());
}

void unmarkMainThread() {
    auto expected = std::this_thread::get_id();
    mainThread().compare_exchange_strong(expected, std::thread::id{});
}

bool onMainThread() {
    const auto marked = mainThread().load();
    return marked != std::thread::id{} && marked == std::this_thread::get_id();
}

bool onMainThreadIfMarked() {
    const auto marked = mainThread().load();
    return marked == std::thread::id{} || marked == std::this_thread::get_id();
}

}  // namespace quorvane::thread_rule
