#include "app/widgets/MainLoopWaitLog.h"

#include <cstdlib>
#include <fstream>
#include <string>
#include <utility>

#include "base/Logger.h"

namespace quorvane {
namespace {

// The calling thread's time spent runnable but not running, in nanoseconds (the second field of its
// schedstat); -1 when the kernel does not keep it.
long long runQueueDelayNanoseconds() {
    std::ifstream file("/proc/thread-self/schedstat");
    long long onProcessor = 0;
    long long waiting = -1;
    if (!(file >> onProcessor >> waiting)) return -1;
    return waiting;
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
    const long long runQueueDelay = runQueueDelayNanoseconds();
    const long long runQueueDelayBefore = std::exchange(runQueueDelayAtTick_, runQueueDelay);
    if (!sinceTick_.isValid()) {
        sinceTick_.start();
        return;
    }
    const qint64 waited = sinceTick_.restart() - intervalMilliseconds;
    if (waited < loggedFromMilliseconds) return;
    std::string line = "Main loop waited " + std::to_string(waited) + " ms";
    if (runQueueDelay >= 0 && runQueueDelayBefore >= 0)
        line += " (" + std::to_string((runQueueDelay - runQueueDelayBefore) / 1'000'000) +
                " ms of it waiting for a processor)";
    Logger::info(line, "MainLoopWaitLog");
}

}  // namespace quorvane
