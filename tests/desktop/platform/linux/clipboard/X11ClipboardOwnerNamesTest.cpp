// How the clipboard's owner is named in log lines, from the windows and processes other programs leave.

#include <QProcess>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

#include "desktop/support/DesktopSession.h"
#include "desktop/support/FakeDesktop.h"
#include "platform/linux/clipboard/X11ClipboardOwnerNames.h"

namespace quorvane {
namespace {

using testing::DesktopSession;
using testing::FakeDesktop;

std::string windowPart(xcb_window_t window) {
    char hex[16];
    std::snprintf(hex, sizeof hex, "%x", window);
    return "window 0x" + std::string(hex) + ", program ";
}

// WM_CLASS: the instance name, then the class name, each ended by a NUL.
std::string windowClass(const std::string& instance, const std::string& className) {
    return instance + '\0' + className + '\0';
}

std::string ownProcessName() {
    std::ifstream comm("/proc/self/comm");
    std::string name;
    std::getline(comm, name);
    return name;
}

class X11ClipboardOwnerNamesTest : public ::testing::Test {
protected:
    void SetUp() override {
        DESKTOP_SESSION_OR_SKIP();
        connection_.reset(xcb_connect(DesktopSession::display().c_str(), nullptr));
        ASSERT_EQ(xcb_connection_has_error(connection_.get()), 0);
        names_ = std::make_unique<X11ClipboardOwnerNames>(connection_.get());
        desktop_ = std::make_unique<FakeDesktop>();
    }
    FakeDesktop& desktop() { return *desktop_; }

    std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> connection_{nullptr, &xcb_disconnect};
    std::unique_ptr<X11ClipboardOwnerNames> names_;
    std::unique_ptr<FakeDesktop> desktop_;
};

TEST_F(X11ClipboardOwnerNamesTest, AnInnerWindowIsNamedByTheNearestClassItsWindowsDeclare) {
    const auto frame = desktop().createWindow();
    desktop().setString(frame, "WM_CLASS", windowClass("outer", "Outer"), "STRING");
    const auto top = desktop().createWindow(frame);
    desktop().setString(top, "WM_CLASS", windowClass("文本编辑器", "Editor"), "STRING");
    // The class wins over a process id further down.
    desktop().setCardinal(top, "_NET_WM_PID", 1, "CARDINAL");
    const auto owner = desktop().createWindow(desktop().createWindow(top));
    desktop().sync();

    EXPECT_EQ(names_->describe(owner), windowPart(owner) + "文本编辑器");
    EXPECT_EQ(names_->describe(frame), windowPart(frame) + "outer");
}

TEST_F(X11ClipboardOwnerNamesTest, WithoutAClassTheProcessIdThenTheClientThatMadeTheWindowNamesIt) {
    QProcess sleeper;
    sleeper.start("sleep", {"30"});
    ASSERT_TRUE(sleeper.waitForStarted());
    const auto top = desktop().createWindow();
    desktop().setCardinal(top, "_NET_WM_PID", static_cast<std::uint32_t>(sleeper.processId()), "CARDINAL");
    const auto inner = desktop().createWindow(top);
    // A process id of no process (some programs write their parent's, long gone): the X server still knows
    // which client made the window, here this test program.
    const auto stale = desktop().createWindow();
    desktop().setCardinal(stale, "_NET_WM_PID", 0x7fffffff, "CARDINAL");
    desktop().setString(stale, "WM_NAME", "Qt Selection Owner for stale", "STRING");
    desktop().sync();

    EXPECT_EQ(names_->describe(inner), windowPart(inner) + "sleep");
    EXPECT_EQ(names_->describe(stale), windowPart(stale) + ownProcessName());
    sleeper.kill();
    sleeper.waitForFinished();
}

// The owner quit before its item was given up: nothing names it any more.
TEST_F(X11ClipboardOwnerNamesTest, AnOwnerThatHasQuitIsUnknown) {
    xcb_window_t window = XCB_WINDOW_NONE;
    {
        FakeDesktop quitting;
        window = quitting.createWindow();
        quitting.setString(window, "WM_NAME", "gone", "STRING");
        quitting.sync();
    }
    desktop().sync();
    EXPECT_EQ(names_->describe(window), windowPart(window) + "unknown");
}

}  // namespace
}  // namespace quorvane
