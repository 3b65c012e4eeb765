#pragma once

// The Storage page over a history, shown, and Clear All History clicked on it as a person clicks it and
// confirmed, with the main loop's longest stall measured from the click on: for the desktop tests of a clear
// that must never stop the program. Main thread only.

#include <gtest/gtest.h>

#include "desktop/support/MainLoopStallMeter.h"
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
    void stopMeasuring() { stalls_.stop(); }
    // The main loop's own longest stall, the time the machine gave the process no processor left out.
    qint64 longestStallMs() const { return stalls_.longestStallMs(); }
    qint64 longestRawStallMs() const { return stalls_.longestRawStallMs(); }

    FakeAlertPresenter alerts;
    StorageSettingsView page;

private:
    MainLoopStallMeter stalls_;
};

}  // namespace quorvane::testing
