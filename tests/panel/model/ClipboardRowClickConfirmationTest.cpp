/*
 * Checks that a row click is confirmed only once no further click comes within the given interval,
 * so a double or triple click confirms once, after its last click. A newer click, on the same row
 * or another, replaces the waiting one and restarts the wait. cancel() and destroying the object
 * both drop a waiting click. A fake clock driven by a manual run loop lets each test step time
 * exactly.
 */
#include <gtest/gtest.h>

#include "panel/model/ClipboardRowClickConfirmation.h"
#include "panel/support/PanelTestEntries.h"
#include "platform/memory/FakeClock.h"
#include "platform/memory/ManualRunLoop.h"

namespace quorvane {
namespace {

using testing::textEntry;

class ClipboardRowClickConfirmationTest : public ::testing::Test {
protected:
    // Passed to every clicked() call as the wait, in seconds, before a click counts as confirmed.
    static constexpr double interval = 0.4;

    FakeClock clock{Date(1'700'000'000.0)};
    ManualRunLoop loop{clock};
    std::vector<std::string> confirmed;
    // Each confirmation appends the entry's id; the object sits in a unique_ptr so a test can
    // destroy it while a click still waits.
    std::unique_ptr<ClipboardRowClickConfirmation> clicks = std::make_unique<ClipboardRowClickConfirmation>(
        loop, [this](const ClipboardHistoryIndexSnapshot& entry) { confirmed.push_back(entry.id); });
};

TEST_F(ClipboardRowClickConfirmationTest, AClickConfirmsOnlyOnceNoDoubleClickCanFollow) {
    clicks->clicked(textEntry("a"), interval);
    // 0.39 s is just short of the 0.4 s wait, and the next 0.02 s crosses it.
    loop.advance(interval - 0.01);
    EXPECT_TRUE(confirmed.empty()) << "a second click may still come";
    EXPECT_TRUE(clicks->isPending());
    loop.advance(0.02);
    EXPECT_EQ(confirmed, std::vector<std::string>{"a"});
    EXPECT_FALSE(clicks->isPending());
    // A confirmed click is not re-armed, however much later the loop runs.
    loop.advance(5);
    EXPECT_EQ(confirmed.size(), 1u);
}

TEST_F(ClipboardRowClickConfirmationTest, ADoubleOrTripleClickConfirmsOnceAfterItsLastClick) {
    // Each click of the burst comes within the double-click time of the one before it.
    clicks->clicked(textEntry("a"), interval);
    loop.advance(0.18);
    clicks->clicked(textEntry("a"), interval);
    loop.advance(interval - 0.01);
    EXPECT_TRUE(confirmed.empty()) << "a third click may still come, and must find the panel";
    // This third click comes at 0.57 s, before the wait restarted at 0.18 s ends at 0.58 s, so it
    // starts a new wait ending at 0.97 s.
    clicks->clicked(textEntry("a"), interval);
    loop.advance(interval - 0.01);
    EXPECT_TRUE(confirmed.empty());
    loop.advance(0.02);
    EXPECT_EQ(confirmed, std::vector<std::string>{"a"});
    loop.advance(5);
    EXPECT_EQ(confirmed, std::vector<std::string>{"a"}) << "one triple click, one confirmation";

    // Quick clicks on two rows: the row clicked last is what the user meant.
    confirmed.clear();
    clicks->clicked(textEntry("a"), interval);
    // The second click replaces the first at once, so only "b" is confirmed.
    clicks->clicked(textEntry("b"), interval);
    loop.advance(5);
    EXPECT_EQ(confirmed, std::vector<std::string>{"b"});
}

TEST_F(ClipboardRowClickConfirmationTest, ANewerClickReplacesAWaitingOneAndHidingForgetsIt) {
    clicks->clicked(textEntry("a"), interval);
    loop.advance(0.3);
    // "a" would have fired at 0.4 s; "b" at 0.3 s restarts the wait, so nothing fires until 0.7 s.
    clicks->clicked(textEntry("b"), interval);
    loop.advance(0.3);
    EXPECT_TRUE(confirmed.empty()) << "the newer click waits its own time";
    loop.advance(0.2);
    EXPECT_EQ(confirmed, std::vector<std::string>{"b"});

    confirmed.clear();
    clicks->clicked(textEntry("c"), interval);
    // cancel() drops the waiting "c" before its time is up.
    clicks->cancel();
    loop.advance(5);
    EXPECT_TRUE(confirmed.empty());

    // Gone before its time: the waiting click does nothing.
    clicks->clicked(textEntry("d"), interval);
    clicks.reset();
    loop.advance(5);
    EXPECT_TRUE(confirmed.empty());
}

}  // namespace
}  // namespace quorvane
