/*
 * Runs openbox on the test session's display and reports through a gtest assertion whether it came
 * up and manages windows; the destructor kills it if it is still running.
 */
#include "desktop/support/OpenboxWindowManager.h"

#include <QProcessEnvironment>

#include "desktop/support/DesktopSession.h"
#include "desktop/support/WindowManagerProbe.h"
#include "support/XvfbServer.h"

namespace quorvane::testing {

OpenboxWindowManager::~OpenboxWindowManager() {
    if (process_.state() == QProcess::NotRunning) return;
    // Killed outright, then given at most five seconds to exit, so teardown cannot wait on it
    // forever.
    process_.kill();
    process_.waitForFinished(5000);
}

::testing::AssertionResult OpenboxWindowManager::start() {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("DISPLAY", QString::fromStdString(DesktopSession::display()));
    process_.setProcessEnvironment(environment);
    process_.start("openbox", {"--sm-disable"});
    // Failing to start within five seconds is reported as openbox missing; a started process is
    // then polled until it manages windows, up to kDesktopStartTimeout.
    if (!process_.waitForStarted(5000)) return ::testing::AssertionFailure() << "openbox is missing";
    if (!windowManagerManagesWindows(DesktopSession::display(), kDesktopStartTimeout))
        return ::testing::AssertionFailure() << "openbox did not start";
    return ::testing::AssertionSuccess();
}

}  // namespace quorvane::testing
