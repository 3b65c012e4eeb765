#pragma once

// The base of the tests that meet programs over the accessibility bus: each test gets a private accessible
// desktop (AccessibilityBusSession) with the bus switched on. A derived SetUp calls this one first and goes
// on only when desktopReady().

#include <gtest/gtest.h>

#include <memory>

#include "desktop/AccessibilityBusSession.h"
#include "desktop/DesktopSession.h"

namespace quorvane::testing {

class AccessibleDesktopTest : public ::testing::Test {
protected:
    void SetUp() override {
        DESKTOP_SESSION_OR_SKIP();
        session_ = std::make_unique<AccessibilityBusSession>(DesktopSession::display());
        ASSERT_TRUE(session_->start()) << session_->failure();
        ASSERT_TRUE(session_->setAccessibilityEnabled(true));
    }

    // False when SetUp skipped the test or failed it: there is no desktop to go on with.
    bool desktopReady() const { return !IsSkipped() && !HasFailure(); }

    std::unique_ptr<AccessibilityBusSession> session_;
};

}  // namespace quorvane::testing
