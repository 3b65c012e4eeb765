/*
 * Drives the X11 frontmost-application provider with windows made on the session display through
 * FakeDesktop. Each test creates windows, writes their properties, activates one, syncs and then
 * asks the provider. The identifier comes from the active window's properties, with the WM_CLASS
 * class name as the last fallback. An injected resolver gets first say, and windows of this
 * process map to the identifier given at construction. Placement subtracts the GTK frame extents
 * from the window's rectangle.
 */
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "desktop/support/DesktopSession.h"
#include "desktop/support/FakeDesktop.h"
#include "platform/linux/x11/X11FrontmostApplicationProvider.h"

namespace quorvane {
namespace {

using testing::FakeDesktop;

class X11FrontmostApplicationProviderTest : public ::testing::Test {
protected:
    // The fake desktop is made only after the session check, so a skipped test never connects to a
    // display.
    void SetUp() override {
        DESKTOP_SESSION_OR_SKIP();
        desktop_ = std::make_unique<FakeDesktop>();
    }
    FakeDesktop& desktop() { return *desktop_; }

private:
    std::unique_ptr<FakeDesktop> desktop_;
};

TEST_F(X11FrontmostApplicationProviderTest, ReadsTheActiveWindowsIdentityProcessAndTitle) {
    X11FrontmostApplicationProvider provider;
    ASSERT_TRUE(provider.isConnected());
    const auto editor = desktop().createWindow();
    desktop().setString(editor, "_GTK_APPLICATION_ID", "org.gnome.TextEditor", "UTF8_STRING");
    // WM_CLASS holds instance and class as two null-terminated strings; the explicit length of 36
    // (17 + 1 + 17 + 1) keeps the embedded nulls, which a plain literal would cut at.
    desktop().setString(editor, "WM_CLASS", std::string("gnome-text-editor\0Gnome-text-editor\0", 36),
                        "STRING");
    desktop().setString(editor, "_NET_WM_NAME", "Notes — Editor", "UTF8_STRING");
    desktop().setCardinal(editor, "_NET_WM_PID", 4242, "CARDINAL");
    const auto terminal = desktop().createWindow();
    desktop().setString(terminal, "WM_CLASS", std::string("xterm\0XTerm\0", 12), "STRING");
    desktop().setString(terminal, "WM_NAME", "bash", "STRING");

    desktop().activate(editor);
    desktop().sync();
    auto application = provider.frontmostApplication();
    ASSERT_TRUE(application.has_value());
    EXPECT_EQ(application->bundleIdentifier, std::optional<std::string>("org.gnome.TextEditor"));
    // The name is the WM_CLASS class part, while the identifier comes from _GTK_APPLICATION_ID.
    EXPECT_EQ(application->name, "Gnome-text-editor");
    EXPECT_EQ(application->processIdentifier, std::optional<std::int64_t>(4242));
    EXPECT_EQ(application->window.wmClassInstance, std::optional<std::string>("gnome-text-editor"));
    EXPECT_EQ(application->window.title, std::optional<std::string>("Notes — Editor"));

    desktop().activate(terminal);
    desktop().sync();
    application = provider.frontmostApplication();
    ASSERT_TRUE(application.has_value());
    // Without _GTK_APPLICATION_ID or _NET_WM_PID, the identifier falls back to the WM_CLASS class
    // and no process is given; the title falls back to WM_NAME.
    EXPECT_EQ(application->bundleIdentifier, std::optional<std::string>("XTerm"));
    EXPECT_EQ(application->processIdentifier, std::nullopt);
    EXPECT_EQ(application->window.title, std::optional<std::string>("bash"));
}

TEST_F(X11FrontmostApplicationProviderTest, TheShadowGtkNamesIsLeftOutOfTheActiveWindowsPlace) {
    X11FrontmostApplicationProvider provider;
    const auto window = desktop().createWindow(XCB_WINDOW_NONE, 400, 300);
    desktop().setCardinals(window, "_GTK_FRAME_EXTENTS", {20, 20, 14, 26});
    desktop().activate(window);
    desktop().sync();
    auto placement = provider.activeWindowPlacement();
    ASSERT_TRUE(placement.has_value());
    EXPECT_EQ(placement->client, (ScreenRect{0, 0, 400, 300}));
    // With extents left 20, right 20, top 14, bottom 26 on a 400 by 300 window, content starts at
    // (20, 14) and is 400 − 40 = 360 wide and 300 − 40 = 260 high.
    EXPECT_EQ(placement->content, (ScreenRect{20, 14, 360, 260}));

    // Margins that leave nothing, or too few of them, are no window.
    for (const auto& sides :
         {std::vector<std::uint32_t>{200, 200, 0, 0}, std::vector<std::uint32_t>{0, 0, 4000000000u, 1},
          std::vector<std::uint32_t>{1}}) {
        // Left and right of 200 each leave zero width, a top of four billion exceeds the 300-pixel
        // height, and a single value is not four sides; each still yields a client rectangle but
        // no content.
        desktop().setCardinals(window, "_GTK_FRAME_EXTENTS", sides);
        desktop().sync();
        placement = provider.activeWindowPlacement();
        ASSERT_TRUE(placement.has_value());
        EXPECT_EQ(placement->content, std::nullopt) << sides.size() << " sides from " << sides[0];
    }
}

TEST_F(X11FrontmostApplicationProviderTest, WindowsOfThisProcessAreOurs) {
    X11FrontmostApplicationProvider provider({}, nullptr, "tech.zanto.QuorvaneApp");
    const auto panel = desktop().createWindow();
    desktop().setString(panel, "WM_CLASS", std::string("quorvane\0Quorvane\0", 18), "STRING");
    // Only the process id separates the two windows: one matching getpid() reports the identifier
    // passed to the constructor, and one off by one falls back to its WM_CLASS class.
    desktop().setCardinal(panel, "_NET_WM_PID", static_cast<std::uint32_t>(getpid()), "CARDINAL");
    const auto other = desktop().createWindow();
    desktop().setString(other, "WM_CLASS", std::string("quorvane\0Quorvane\0", 18), "STRING");
    desktop().setCardinal(other, "_NET_WM_PID", static_cast<std::uint32_t>(getpid()) + 1, "CARDINAL");

    desktop().activate(panel);
    desktop().sync();
    EXPECT_EQ(provider.frontmostBundleIdentifier(), std::optional<std::string>("tech.zanto.QuorvaneApp"));
    desktop().activate(other);
    desktop().sync();
    EXPECT_EQ(provider.frontmostBundleIdentifier(), std::optional<std::string>("Quorvane"));
}

TEST_F(X11FrontmostApplicationProviderTest, ResolverDecidesAndWindowIdentityIsTheFallback) {
    std::vector<WindowIdentity> asked;
    X11FrontmostApplicationProvider provider(
        [&](const WindowIdentity& window) -> std::optional<ApplicationIdentity> {
            asked.push_back(window);
            // The resolver sees each queried window identity and decides alone when it answers;
            // returning nullopt hands over to the window's own properties.
            if (window.kdeDesktopFile == "org.kde.kate") return ApplicationIdentity{"org.kde.kate", "Kate"};
            return std::nullopt;
        });
    const auto kate = desktop().createWindow();
    desktop().setString(kate, "_KDE_NET_WM_DESKTOP_FILE", "org.kde.kate", "UTF8_STRING");
    desktop().setString(kate, "WM_CLASS", std::string("kate\0kate\0", 10), "STRING");
    desktop().activate(kate);
    desktop().sync();
    EXPECT_EQ(provider.frontmostApplication()->name, "Kate");

    const auto unknown = desktop().createWindow();
    desktop().setString(unknown, "WM_CLASS", std::string("tool\0Tool\0", 10), "STRING");
    desktop().activate(unknown);
    desktop().sync();
    EXPECT_EQ(provider.frontmostBundleIdentifier(), std::optional<std::string>("Tool"));
    ASSERT_EQ(asked.size(), 2u);
    // One call per query so far, the second carrying the unknown window's class.
    EXPECT_EQ(asked[1].wmClassName, std::optional<std::string>("Tool"));
}

TEST_F(X11FrontmostApplicationProviderTest, NoActiveAVanishedOrAHiddenWindowGivesNothing) {
    X11FrontmostApplicationProvider provider;
    desktop().clearActive();
    desktop().sync();
    EXPECT_EQ(provider.frontmostApplication(), std::nullopt);

    const auto window = desktop().createWindow();
    desktop().setString(window, "WM_CLASS", std::string("gone\0Gone\0", 10), "STRING");
    desktop().activate(window);
    // Activated and then destroyed, so the active-window id points at nothing.
    desktop().destroyWindow(window);
    desktop().sync();
    EXPECT_EQ(provider.frontmostApplication(), std::nullopt);

    // A hidden window the window manager still names active is no window in front, until shown again.
    const auto panel = desktop().createWindow();
    desktop().setString(panel, "WM_CLASS", std::string("panel\0Panel\0", 12), "STRING");
    desktop().activate(panel);
    desktop().unmapWindow(panel);
    desktop().sync();
    EXPECT_EQ(provider.frontmostApplication(), std::nullopt);
    desktop().mapWindow(panel);
    desktop().sync();
    EXPECT_EQ(provider.frontmostBundleIdentifier(), std::optional<std::string>("Panel"));

    // A window without any property is active but names no program.
    const auto bare = desktop().createWindow();
    desktop().activate(bare);
    desktop().sync();
    EXPECT_EQ(provider.frontmostBundleIdentifier(), std::nullopt);
}

TEST(X11FrontmostApplicationProviderWithoutDisplayTest, AnswersNothing) {
    // Display :65001 is one where the test expects no server, so the provider stays disconnected
    // and queries give nullopt.
    X11FrontmostApplicationProvider provider({}, ":65001");
    EXPECT_FALSE(provider.isConnected());
    EXPECT_EQ(provider.frontmostApplication(), std::nullopt);
}

}  // namespace
}  // namespace quorvane
