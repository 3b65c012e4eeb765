// Other programs pasting our big texts are served apart from the main thread: each paste below completes
// while the main thread is held and runs no event loop.

#include <QClipboard>
#include <QGuiApplication>
#include <memory>
#include <string>
#include <vector>

#include "desktop/support/DesktopSession.h"
#include "desktop/support/TestSelectionRequestor.h"
#include "platform/linux/clipboard/QtClipboardPasteboard.h"
#include "support/LogCapture.h"

namespace quorvane {
namespace {

using testing::DesktopSession;
using testing::TestSelectionRequestor;
using namespace std::chrono_literals;

// About `bytes` of text in many scripts, lines numbered so that a piece out of place shows.
std::string hostileText(std::size_t bytes, const std::string& tag) {
    std::string text;
    text.reserve(bytes + 64);
    for (int line = 0; text.size() < bytes; ++line)
        text += tag + std::to_string(line) + " grüße 大きい 🙂 \u202eעברית\r\n\t";
    return text;
}

class QtClipboardPasteboardServingTest : public ::testing::Test {
protected:
    // Only a failing paste waits this long.
    static constexpr std::chrono::seconds generousLimit{60};
    void SetUp() override { DESKTOP_SESSION_OR_SKIP(); }

    QtClipboardPasteboard& pasteboard() {
        if (!pasteboard_) {
            pasteboard_ = std::make_unique<QtClipboardPasteboard>();
            EXPECT_TRUE(DesktopSession::processEventsUntil([&] { return pasteboard_->hasReadStartItem(); },
                                                           generousLimit));
        }
        return *pasteboard_;
    }

    // Starts each requestor, runs the event loop until each has heard its answer (the main thread must see
    // the requests), then holds the main thread until every paste has ended.
    static std::vector<TestSelectionRequestor::Result> pasteWhileTheMainThreadIsHeld(
        const std::vector<TestSelectionRequestor*>& requestors) {
        for (TestSelectionRequestor* requestor : requestors) requestor->start();
        EXPECT_TRUE(DesktopSession::processEventsUntil(
            [&] {
                for (TestSelectionRequestor* requestor : requestors)
                    if (!requestor->heardAnswer()) return false;
                return true;
            },
            generousLimit));
        std::vector<TestSelectionRequestor::Result> results;
        for (TestSelectionRequestor* requestor : requestors) {
            auto result = requestor->waitFor(generousLimit);
            results.push_back(result ? *result : TestSelectionRequestor::Result{false, false, {}, "hung"});
        }
        return results;
    }

private:
    std::unique_ptr<QtClipboardPasteboard> pasteboard_;
};

TEST_F(QtClipboardPasteboardServingTest, ABigTextIsPastedWholeByTwoProgramsAtOnceWhileTheMainThreadIsHeld) {
    const std::string text = hostileText(48u << 20, "eins ");
    ASSERT_TRUE(pasteboard().writeText(text, std::nullopt, std::nullopt));
    ASSERT_TRUE(pasteboard().writeTextToPrimarySelection());
    // Asked at once, while Qt's form is still being built, and by a terminal from the primary selection.
    TestSelectionRequestor editor({});
    TestSelectionRequestor terminal({.selection = "PRIMARY", .target = "text/plain;charset=utf-8"});
    const auto results = pasteWhileTheMainThreadIsHeld({&editor, &terminal});
    for (const auto& result : results) {
        EXPECT_TRUE(result.answered) << result.failure;
        EXPECT_TRUE(result.inPieces);
        EXPECT_EQ(result.bytes.size(), text.size());
        EXPECT_TRUE(result.bytes == text);
    }

    // Once built, the text is still served apart, from what was built, for the plain "text/plain" too.
    ASSERT_TRUE(
        DesktopSession::processEventsUntil([&] { return pasteboard().isWriteBuilt(); }, generousLimit));
    TestSelectionRequestor later({.target = "text/plain"});
    const auto again = pasteWhileTheMainThreadIsHeld({&later});
    EXPECT_TRUE(again[0].answered) << again[0].failure;
    EXPECT_TRUE(again[0].bytes == text);
}

TEST_F(QtClipboardPasteboardServingTest, ARequestorVanishingMidTransferIsDroppedAndLaterPastesStillWork) {
    testing::LogCapture log;
    const std::string text = hostileText(40u << 20, "zwei ");
    ASSERT_TRUE(pasteboard().writeText(text, std::nullopt, std::nullopt));
    TestSelectionRequestor vanishing({.vanishAfterBytes = 1});
    const auto gone = pasteWhileTheMainThreadIsHeld({&vanishing});
    EXPECT_FALSE(gone[0].answered);
    EXPECT_EQ(gone[0].failure, "vanished");
    ASSERT_TRUE(DesktopSession::processEventsUntil(
        [&] { return log.contains("WARNING", "Stopped sending our copy to window"); }, generousLimit));
    EXPECT_TRUE(log.contains("WARNING", "its window is gone"));

    TestSelectionRequestor next({});
    const auto results = pasteWhileTheMainThreadIsHeld({&next});
    EXPECT_TRUE(results[0].answered) << results[0].failure;
    EXPECT_TRUE(results[0].bytes == text);
}

TEST_F(QtClipboardPasteboardServingTest,
       ANewWriteDuringATransferLeavesItTheOldTextAndTheNextPasteGetsTheNew) {
    const std::string first = hostileText(40u << 20, "alt ");
    const std::string second = hostileText(20u << 20, "neu ");
    ASSERT_TRUE(pasteboard().writeText(first, std::nullopt, std::nullopt));
    TestSelectionRequestor slow({.holdAfterBytes = 1});
    slow.start();
    ASSERT_TRUE(DesktopSession::processEventsUntil([&] { return slow.isHeld(); }, generousLimit));

    ASSERT_TRUE(pasteboard().writeText(second, std::nullopt, std::nullopt));
    ASSERT_TRUE(
        DesktopSession::processEventsUntil([&] { return pasteboard().isWriteBuilt(); }, generousLimit));
    TestSelectionRequestor next({});
    const auto results = pasteWhileTheMainThreadIsHeld({&next});
    EXPECT_TRUE(results[0].answered) << results[0].failure;
    EXPECT_TRUE(results[0].bytes == second);

    slow.resume();
    const auto old = slow.waitFor(generousLimit);
    ASSERT_TRUE(old);
    EXPECT_TRUE(old->answered) << old->failure;
    EXPECT_EQ(old->bytes.size(), first.size());
    EXPECT_TRUE(old->bytes == first);
}

TEST_F(QtClipboardPasteboardServingTest, ARequestStampedBeforeOurOwnershipIsRefusedAndOtherTargetsStayQts) {
    const std::string text = hostileText(24u << 20, "drei ");
    ASSERT_TRUE(pasteboard().writeText(text, std::nullopt, std::nullopt));
    // The server's first millisecond: long before any ownership of ours.
    TestSelectionRequestor early({.time = 1});
    early.start();
    ASSERT_TRUE(DesktopSession::processEventsUntil([&] { return early.heardAnswer(); }, generousLimit));
    const auto refused = early.waitFor(generousLimit);
    ASSERT_TRUE(refused);
    EXPECT_FALSE(refused->answered);
    EXPECT_EQ(refused->failure, "the owner refused");

    // STRING is Latin-1, converted and sent by Qt on the main thread, which must run for it.
    TestSelectionRequestor latin1({.target = "STRING"});
    latin1.start();
    std::optional<TestSelectionRequestor::Result> converted;
    ASSERT_TRUE(DesktopSession::processEventsUntil(
        [&] { return (converted = latin1.waitFor(0s)).has_value(); }, generousLimit));
    EXPECT_TRUE(converted->answered) << converted->failure;
    EXPECT_EQ(converted->bytes, QString::fromStdString(text).toLatin1().toStdString());
}

}  // namespace
}  // namespace quorvane
