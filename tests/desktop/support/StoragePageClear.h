#pragma once

// The Storage page over a history, shown, and Clear All History clicked on it as a person clicks it and
// confirmed, with the main loop's longest stall measured from the click on: for the desktop tests of a clear
// that must never stop the program. Main thread only.

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTimer>

#include "desktop/support/StoragePageHistory.h"
#include "platform/memory/FakeAlertPresenter.h"
#include "settings/widgets/StorageSettingsView.h"

namespace quorvane::testing {

class StoragePageClear {
public:
    explicit StoragePageClear(StoragePageHistory& history);

    // Shows the page and waits until it offers the clear.
    ::testing::AssertionResult show();
    // Clicks Clear All History, confirms it, and waits until the user is told the history is cleared; the
    // stalls are measured from the click on.
    ::testing::AssertionResult clickClear();
    // Ends the measuring, so that what follows the clear does not count.
    void stopMeasuring() { ticks_.stop(); }
    qint64 longestStallMs() const { return longestStall_; }

    FakeAlertPresenter alerts;
    StorageSettingsView page;

private:
    qint64 longestStall_ = 0;
    QElapsedTimer sinceTick_;
    QTimer ticks_;
};

}  // namespace quorvane::testing
