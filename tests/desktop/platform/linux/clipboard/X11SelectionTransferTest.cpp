// The read of one clipboard item on its own, without the watcher's thread: another program owns the
// clipboard on the test display and the transfer asks it directly.

#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "desktop/support/DesktopSession.h"
#include "desktop/support/SelectionOwnerThread.h"
#include "platform/linux/clipboard/X11SelectionTransfer.h"
#include "support/LogCapture.h"

namespace quorvane {
namespace {

using testing::OwnerThread;
using Outcome = X11SelectionEvents::Outcome;
using namespace std::chrono_literals;

class X11SelectionTransferTest : public ::testing::Test {
protected:
    void SetUp() override {
        DESKTOP_SESSION_OR_SKIP();
        std::string failure;
        events_ = X11SelectionEvents::open("", failure);
        ASSERT_TRUE(events_) << failure;
    }

    // The owner change another program makes next, as the X server reports it.
    X11SelectionEvents::OwnerChange nextChange() {
        const auto until = X11SelectionEvents::Clock::now() + 20s;
        while (!events_->hasPendingChange()) {
            if (events_->awaitEvent(until).outcome == Outcome::timedOut) break;
        }
        const auto change = events_->takePendingChange();
        EXPECT_TRUE(change) << "no program took the clipboard";
        return change.value_or(X11SelectionEvents::OwnerChange{});
    }

    std::unique_ptr<X11SelectionEvents> events_;
};

// The text forms of an item count together against the limit, which is asked anew for every item.
TEST_F(X11SelectionTransferTest, TextFormsShareOneAllowanceAndTheLimitIsAskedForEachRead) {
    std::atomic<std::uint64_t> limit = 1000;
    X11SelectionTransfer transfer(*events_, [&] { return limit.load(); });
    const std::string text = "Grüße 你好 " + std::string(580, 't');
    const std::string html = "<p>" + std::string(600, 'h') + "</p>";
    OwnerThread owner({}, text, html, 30s);
    const auto change = nextChange();
    ASSERT_NE(change.owner, XCB_NONE);

    testing::LogCapture log;
    X11ClipboardItem shared;
    ASSERT_EQ(transfer.read(change, shared), Outcome::read);
    // Each fits alone; the HTML does not fit beside the text, and a text whose other forms are missing is
    // not kept half.
    EXPECT_EQ(shared.text, std::nullopt);
    EXPECT_TRUE(shared.representations.empty());
    ASSERT_TRUE(shared.oversized.contains(PasteboardType::html));
    EXPECT_EQ(shared.oversized.at(PasteboardType::html).byteCount, html.size());
    EXPECT_EQ(shared.oversized.at(PasteboardType::html).head, Data(html.begin(), html.begin() + 64));
    EXPECT_TRUE(log.contains("WARNING", "program quorvane-test-owner) offered at least " +
                                            std::to_string(html.size()) + " bytes of text/html"))
        << ::testing::PrintToString(log.lines());

    limit = text.size() + html.size();
    X11ClipboardItem whole;
    ASSERT_EQ(transfer.read(change, whole), Outcome::read);
    EXPECT_EQ(whole.text, text);
    ASSERT_TRUE(whole.representations.contains(PasteboardType::html));
    EXPECT_EQ(whole.representations.at(PasteboardType::html), Data(html.begin(), html.end()));
    EXPECT_TRUE(whole.oversized.empty());
    EXPECT_EQ(whole.types, (std::vector<std::string>{PasteboardType::itemText, PasteboardType::html}));
}

// A read waiting on a hung owner ends when it is told to stop, not at the owner's deadline.
TEST_F(X11SelectionTransferTest, AReadWaitingOnAHungOwnerEndsWhenStopped) {
    const int wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    ASSERT_GE(wake, 0);
    std::atomic<bool> stopping{false};
    events_->attach(wake, stopping);
    X11SelectionTransfer transfer(*events_, {});
    OwnerThread owner([](testing::TestSelectionOwner& hung) { hung.answers = false; }, "never sent");
    const auto change = nextChange();

    std::thread stopper([&] {
        std::this_thread::sleep_for(200ms);
        stopping = true;
        const std::uint64_t one = 1;
        [[maybe_unused]] const auto written = ::write(wake, &one, sizeof one);
    });
    testing::LogCapture log;
    X11ClipboardItem item;
    EXPECT_EQ(transfer.read(change, item), Outcome::stopped);
    stopper.join();
    ::close(wake);
    EXPECT_EQ(item.text, std::nullopt);
    // Stopping is no fault of the owner's.
    EXPECT_EQ(log.count("Failed to read the clipboard"), 0u) << ::testing::PrintToString(log.lines());
}

}  // namespace
}  // namespace quorvane
