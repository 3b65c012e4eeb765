#pragma once

// A panel's notification area on the test display: trayer, speaking the XEmbed tray protocol, in the top
// left corner, for tests that click the program's tray icon or take the tray away. Main thread only.

#include <gtest/gtest.h>

#include <QProcess>

namespace quorvane::testing {

class TrayerTray {
public:
    TrayerTray() = default;
    TrayerTray(const TrayerTray&) = delete;
    TrayerTray& operator=(const TrayerTray&) = delete;
    ~TrayerTray();

    // Starts it and waits until it owns the screen's tray selection.
    ::testing::AssertionResult start();
    // Ends it and waits until the selection has no owner.
    ::testing::AssertionResult stop();

private:
    QProcess process_;
};

}  // namespace quorvane::testing
