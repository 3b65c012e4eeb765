#include <gtest/gtest.h>

#include <stdexcept>

#include "history/ClipboardHistoryDamage.h"
#include "history/store/HistoryStoreError.h"
#include "platform/memory/FakeClock.h"
#include "platform/memory/ManualRunLoop.h"
#include "support/LogCapture.h"

namespace quorvane {
namespace {

class ClipboardHistoryDamageTest : public ::testing::Test {
protected:
    // The notices delivered so far.
    int notices() {
        loop_.runUntilIdle();
        return notices_;
    }

    FakeClock clock_;
    ManualRunLoop loop_{clock_};
    NotificationCenter center_{loop_};
    int notices_ = 0;
    NotificationObservation observation_ =
        center_.addObserver(ClipboardHistoryDamage::notification, [this] { ++notices_; });
};

// Damage is said once, whoever finds it first: a write on the main thread or a read on a connection of its
// own, whose reporter may run after the repository that handed it out is gone.
TEST_F(ClipboardHistoryDamageTest, TheFirstDamageIsSaidOnceWhoeverFindsItAndAReporterOutlivesTheRepository) {
    const std::filesystem::path file = "/data/清单/clipboard_history.sqlite";
    testing::LogCapture log;
    std::function<void(std::string)> report;
    {
        ClipboardHistoryDamage damage(center_);
        // Failures that are no damage leave the file writable.
        damage.note(HistoryStoreError(HistoryStoreError::Kind::statement, "database is locked"), file);
        damage.note(std::runtime_error("damaged"), file);
        EXPECT_FALSE(damage.isDamaged());
        report = damage.reporter(file);
        damage.note(HistoryStoreError(HistoryStoreError::Kind::damaged, "database disk image is malformed"),
                    file);
        EXPECT_TRUE(damage.isDamaged());
        report("found again by a read");
    }
    report("found by a read that ended after the repository");
    EXPECT_EQ(notices(), 1);
    EXPECT_EQ(log.count("is damaged"), 1u);
    EXPECT_TRUE(log.contains("ERROR", "database disk image is malformed"));
    EXPECT_TRUE(log.contains("ERROR", "sqlite3 '" + file.string() + "' .recover"));
}

TEST_F(ClipboardHistoryDamageTest, AReadFindingDamageFirstKeepsWritesFromSayingItAgain) {
    ClipboardHistoryDamage damage(center_);
    testing::LogCapture log;
    damage.reporter("/h.sqlite")("a read found it");
    EXPECT_TRUE(damage.isDamaged());
    damage.note(HistoryStoreError(HistoryStoreError::Kind::damaged, "a write found it"), "/h.sqlite");
    EXPECT_EQ(notices(), 1);
    EXPECT_FALSE(log.contains("ERROR", "a write found it"));
}

}  // namespace
}  // namespace quorvane
