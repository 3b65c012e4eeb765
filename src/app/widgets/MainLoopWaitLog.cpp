#include "app/widgets/MainLoopWaitLog.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>
#include <utility>

#include "base/Logger.h"

namespace quorvane {
namespace {

// The calling thread's time on a processor and its time runnable but not running, in nanoseconds (the first
// two fields of its schedstat); -1 each when the kernel does not keep them.
MainLoopWaitLog::ThreadTimes threadTimes() {
    std::ifstream file("/proc/thread-self/schedstat");
    long long onProcessor = 0;
    long long waiting = 0;
    if (!(file >> onProcessor >> waiting)) return {};
    return {onProcessor, waiting};
}

}  // namespace

MainLoopWaitLog::MainLoopWaitLog() {
    const char* value = std::getenv(environmentVariable);
    if (value == nullptr || *value == '\0') return;
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setInterval(intervalMilliseconds);
    QObject::connect(&timer_, &QTimer::timeout, [this] { tick(); });
    timer_.start();
}

void MainLoopWaitLog::tick() {
    const ThreadTimes times = threadTimes();
    const ThreadTimes before = std::exchange(timesAtTick_, times);
    if (!sinceTick_.isValid()) {
        sinceTick_.start();
        return;
    }
    const qint64 waited = sinceTick_.restart() - intervalMilliseconds;
    if (waited < loggedFromMilliseconds) return;
    std::string line = "Main loop waited " + std::to_string(waited) + " ms";
    if (times.waiting >= 0 && before.waiting >= 0) {
        const long long forProcessor = (times.waiting - before.waiting) / 1'000'000;
        const long long ran = (times.running - before.running) / 1'000'000;
        line += " (" + std::to_string(forProcessor) + " ms of it waiting for a processor)";
        // Blocked rather than late or busy: on a lock, another thread or another program, whose own waits
        // for a processor a reader may set against it.
        line += " (" + std::to_string(std::max(0LL, waited - ran - forProcessor)) + " ms of it asleep)";
    }
    Logger::info(line, "MainLoopWaitLog");
}

}  // namespace quorvane
