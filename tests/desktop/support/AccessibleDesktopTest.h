#pragma once

// The base of the tests that meet programs over the accessibility bus: each test gets a private accessible
// desktop (AccessibilityBusSession) with the bus switched on. A derived SetUp calls this one first and goes
// on only when desktopReady().

#include <gtest/gtest.h>

#include <memory>

#include "desktop/support/AccessibilityBusSession.h"
#include "desktop/support/DesktopSession.h"

namespace quorvane::testing {

// Starts a private accessible desktop on the test display into `session` and switches its bus on.
inline ::testing::AssertionResult startAccessibleDesktop(std::unique_ptr<AccessibilityBusSession>& session) {
    session = std::make_unique<AccessibilityBusSession>(DesktopSession::display());
    if (!session->start()) return ::testing::AssertionFailure() << session->failure();
    if (!session->setAccessibilityEnabled(true))
        return ::testing::AssertionFailure() << "the accessibility bus did not switch on";
    return ::testing::AssertionSuccess();
}

class AccessibleDesktopTest : public ::testing::Test {
protected:
    void SetUp() override {
        DESKTOP_SESSION_OR_SKIP();
        ASSERT_TRUE(startAccessibleDesktop(session_));
    }

    // False when SetUp skipped the test or failed it: there is no desktop to go on with.
    bool desktopReady() const { return !IsSkipped() && !HasFailure(); }

    std::unique_ptr<AccessibilityBusSession> session_;
};

}  // namespace quorvane::testing
