#include "app/widgets/MainLoopWaitLog.h"

#include <cstdlib>
#include <string>

#include "base/Logger.h"

namespace quorvane {

MainLoopWaitLog::MainLoopWaitLog() {
    const char* value = std::getenv(environmentVariable);
    if (value == nullptr || *value == '\0') return;
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setInterval(intervalMilliseconds);
    QObject::connect(&timer_, &QTimer::timeout, [this] { tick(); });
    timer_.start();
}

void MainLoopWaitLog::tick() {
    if (!sinceTick_.isValid()) {
        sinceTick_.start();
        return;
    }
    const qint64 waited = sinceTick_.restart() - intervalMilliseconds;
    if (waited >= loggedFromMilliseconds)
        Logger::info("Main loop waited " + std::to_string(waited) + " ms", "MainLoopWaitLog");
}

}  // namespace quorvane
