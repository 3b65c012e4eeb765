#include <gtest/gtest.h>
#include <sqlite3.h>

#include <stdexcept>

#include "history/ClipboardHistorySaveState.h"
#include "history/store/HistoryStoreError.h"
#include "platform/memory/FakeClock.h"
#include "platform/memory/ManualRunLoop.h"
#include "support/LogCapture.h"

namespace quorvane {
namespace {

HistoryStoreError sqlFailure(const std::string& words, int resultCode) {
    return HistoryStoreError(HistoryStoreError::Kind::statement, "History store SQL failed: " + words,
                             resultCode);
}

class ClipboardHistorySaveStateTest : public ::testing::Test {
protected:
    // The changes posted since the last call.
    int takeChanges() {
        loop_.runUntilIdle();
        return std::exchange(changes_, 0);
    }

    FakeClock clock_;
    ManualRunLoop loop_{clock_};
    NotificationCenter center_{loop_};
    int changes_ = 0;
    NotificationObservation observation_ =
        center_.addObserver(ClipboardHistorySaveState::didChangeNotification, [this] { ++changes_; });
    ClipboardHistorySaveState state_{center_};
};

// The cause shown to the user follows SQLite's code, not the words: they differ between SQLite builds, and a
// trigger or another program can say anything.
TEST_F(ClipboardHistorySaveStateTest, AFullDiskIsKnownByItsCodeWhateverTheWordsSay) {
    state_.saveFailed(sqlFailure("磁盘 unrelated words", SQLITE_FULL));
    ASSERT_TRUE(state_.failure());
    EXPECT_TRUE(state_.failure()->isDiskFull());
    EXPECT_EQ(state_.failure()->description, "History store SQL failed: 磁盘 unrelated words");

    state_.saveFailed(sqlFailure("database or disk is full", SQLITE_CONSTRAINT_TRIGGER));
    EXPECT_FALSE(state_.failure()->isDiskFull());
    state_.saveFailed(sqlFailure("database or disk is full", SQLITE_IOERR_WRITE));
    EXPECT_FALSE(state_.failure()->isDiskFull());
    // Not from SQLite at all.
    state_.saveFailed(std::runtime_error("database or disk is full"));
    EXPECT_EQ(state_.failure()->resultCode, 0);
    EXPECT_FALSE(state_.failure()->isDiskFull());
    EXPECT_EQ(takeChanges(), 4);
}

TEST_F(ClipboardHistorySaveStateTest, OnlyAChangeOfCauseIsAnnouncedAndOneRunOfFailuresIsLoggedOnce) {
    testing::LogCapture log;
    state_.saveWorked();
    EXPECT_EQ(takeChanges(), 0);
    for (int i = 0; i < 3; ++i) state_.saveFailed(sqlFailure("database or disk is full", SQLITE_FULL));
    EXPECT_EQ(takeChanges(), 1);
    // The same words with another code is another cause: a full disk turned into a failing one.
    state_.saveFailed(sqlFailure("database or disk is full", SQLITE_IOERR));
    EXPECT_EQ(takeChanges(), 1);
    EXPECT_EQ(log.count("Failed to save clipboard history context"), 1u);

    state_.saveWorked();
    state_.saveWorked();
    EXPECT_FALSE(state_.failure());
    EXPECT_EQ(takeChanges(), 1);
    EXPECT_TRUE(log.contains("INFO", "Saving clipboard history works again after 4 failed saves"));
    EXPECT_EQ(log.count("Saving clipboard history works again"), 1u);
}

}  // namespace
}  // namespace quorvane
