/*
 * Checks which window property fallbackApplicationIdentity takes as an application's identity: a
 * GTK application id first, then a KDE desktop file stripped of its folder and .desktop suffix,
 * then the WM class name, then the class instance, with blank values skipped and a title alone
 * giving nothing.
 */
#include <gtest/gtest.h>

#include "platform/WindowIdentity.h"

namespace quorvane {
namespace {

TEST(WindowIdentityTest, GtkApplicationIdWinsOverDesktopFileAndClass) {
    WindowIdentity window{"org.gnome.TextEditor", "/usr/share/applications/other.desktop",
                          "gnome-text-editor", "Gnome-text-editor", "Untitled"};
    EXPECT_EQ(fallbackApplicationIdentity(window),
              (ApplicationIdentity{"org.gnome.TextEditor", "Gnome-text-editor"}));
}

TEST(WindowIdentityTest, KdeDesktopFileLosesItsFolderAndSuffix) {
    WindowIdentity window;
    window.kdeDesktopFile = "/usr/share/applications/org.kde.kate.desktop";
    // With no class name set, the second field repeats the stripped desktop file name; once
    // wmClassName is set below, it takes the class name instead.
    EXPECT_EQ(fallbackApplicationIdentity(window), (ApplicationIdentity{"org.kde.kate", "org.kde.kate"}));
    window.kdeDesktopFile = "org.kde.dolphin";
    window.wmClassName = "dolphin";
    EXPECT_EQ(fallbackApplicationIdentity(window), (ApplicationIdentity{"org.kde.dolphin", "dolphin"}));
}

TEST(WindowIdentityTest, ClassThenInstanceWhenNothingBetterAndBlankValuesCountAsMissing) {
    WindowIdentity window;
    window.gtkApplicationId = "  ";
    window.kdeDesktopFile = ".desktop";
    window.wmClassInstance = "xterm";
    window.wmClassName = "XTerm";
    EXPECT_EQ(fallbackApplicationIdentity(window), (ApplicationIdentity{"XTerm", "XTerm"}));
    window.wmClassName.reset();
    EXPECT_EQ(fallbackApplicationIdentity(window), (ApplicationIdentity{"xterm", "xterm"}));
    window.wmClassInstance = "";
    window.title = "a window with only a title";
    EXPECT_EQ(fallbackApplicationIdentity(window), std::nullopt);
}

}  // namespace
}  // namespace quorvane
