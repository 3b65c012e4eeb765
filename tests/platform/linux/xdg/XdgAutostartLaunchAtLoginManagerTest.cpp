/*
 * Tests XdgAutostartLaunchAtLoginManager, which keeps one autostart .desktop entry for a given
 * program. status reads the entry and reports enabled only when the desktop would actually start
 * it, and setEnabled writes or removes the entry. programOf finds the running program's path from
 * a process link. Each test gets its own temporary folder holding the autostart folder and a
 * program whose folder name needs quoting in Exec.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/linux/xdg/DesktopEntry.h"
#include "platform/linux/xdg/XdgAutostartLaunchAtLoginManager.h"
#include "support/TemporaryDirectory.h"

namespace quorvane {
namespace {

class XdgAutostartLaunchAtLoginManagerTest : public ::testing::Test {
protected:
    // The entry path handed to the manager; the tests also read and write it directly.
    std::filesystem::path entry() const {
        return directory_ / "autostart" / "tech.zanto.QuorvaneApp.desktop";
    }
    // A program of its own, in a folder whose name needs quoting.
    std::filesystem::path program() const { return directory_ / "My \"Apps\" $HOME" / "quorvane"; }
    // Creates the program as an executable script before building the manager, so entries naming
    // it point at a real executable.
    XdgAutostartLaunchAtLoginManager manager() const {
        std::filesystem::create_directories(program().parent_path());
        std::ofstream(program()) << "#!/bin/sh\n";
        std::filesystem::permissions(program(), std::filesystem::perms::owner_all);
        return XdgAutostartLaunchAtLoginManager(entry(), program());
    }
    void write(const std::string& contents) const {
        std::filesystem::create_directories(entry().parent_path());
        std::ofstream(entry()) << contents;
    }
    std::string read() const {
        std::stringstream contents;
        contents << std::ifstream(entry()).rdbuf();
        return contents.str();
    }

    testing::TemporaryDirectory directory_;
};

TEST_F(XdgAutostartLaunchAtLoginManagerTest, TurningOnWritesAnEntryThatStartsThisProgramOnce) {
    XdgAutostartLaunchAtLoginManager launch = manager();
    EXPECT_EQ(launch.status(), LaunchAtLoginStatus::notRegistered);
    launch.setEnabled(true);
    EXPECT_EQ(launch.status(), LaunchAtLoginStatus::enabled);
    const std::string written = read();
    const DesktopEntry parsed = DesktopEntry::parse(written);
    // The quotes and the dollar in the folder name survive both escaping layers.
    EXPECT_EQ(parsed.value("Exec"), "\"" + directory_.path().string() + R"(/My \"Apps\" \$HOME/quorvane")");
    EXPECT_EQ(parsed.value("Type"), "Application");

    // The user's edit replaces the written entry, and setEnabled(true) while status already
    // answers enabled leaves it as it is.
    write("[Desktop Entry]\nType=Application\nName=Edited by the user\nExec=sh\n");
    launch.setEnabled(true);  // already on: left as the user has it
    EXPECT_NE(read().find("Edited by the user"), std::string::npos);
}

// Entries the desktop would not start at sign-in show as off, and turning on replaces them.
TEST_F(XdgAutostartLaunchAtLoginManagerTest,
       EntriesTheDesktopWouldNotStartCountAsOffAndTurningOnReplacesThem) {
    XdgAutostartLaunchAtLoginManager launch = manager();
    const std::filesystem::path notExecutable = directory_ / "notes.txt";
    std::ofstream(notExecutable) << "text";
    const std::string head = "[Desktop Entry]\nType=Application\nName=Quorvane\n";
    // Each makes status answer notRegistered: hidden, or disabled under the GNOME key, an Exec
    // program that is missing, not on PATH, not executable or badly quoted, a TryExec that does
    // not exist, no Exec, or text that does not parse.
    const std::vector<std::string> dead = {
        head + "Exec=sh\nHidden=true\n",
        head + "Exec=sh\nX-GNOME-Autostart-enabled=false\n",
        head + "Exec=/opt/gone/quorvane --minimized\n",
        head + "Exec=\"/opt/gone/My Apps/quorvane\" %U\n",
        head + "Exec=quorvane-installed-nowhere\n",
        head + "Exec=" + notExecutable.string() + "\n",
        head + "Exec=\"/bin/sh\n",  // unbalanced quote
        head + "Exec=sh\nTryExec=/opt/gone/quorvane\n",
        head,  // no program at all
        "not a desktop entry\n",
    };
    // Turning off leaves such a file in place, and turning on overwrites it with an entry carrying
    // X-GNOME-Autostart-enabled=true.
    for (const std::string& contents : dead) {
        write(contents);
        EXPECT_EQ(launch.status(), LaunchAtLoginStatus::notRegistered) << contents;
        launch.setEnabled(false);  // already off: nothing to do
        EXPECT_TRUE(std::filesystem::exists(entry()));
        launch.setEnabled(true);
        EXPECT_EQ(launch.status(), LaunchAtLoginStatus::enabled) << contents;
        EXPECT_EQ(DesktopEntry::parse(read()).value("X-GNOME-Autostart-enabled"), "true");
    }

    // Entries the desktop does start, as a user or another tool may have written them.
    const std::vector<std::string> alive = {
        head + "Exec=sh -c true\n",
        head + "Exec=  \"/bin/sh\" %U\nX-GNOME-Autostart-enabled=true\nHidden=false\n",
        head + "Exec=/bin/sh\nTryExec=sh\n",
        head + "Exec=/bin/sh\nTryExec=" + program().string() + "\n",  // taken as it is, blanks and all
    };
    // Arguments, field codes, leading blanks and true-valued keys do not stop an entry counting as
    // enabled, nor does a TryExec found on PATH or naming an existing path with blanks.
    for (const std::string& contents : alive) {
        write(contents);
        EXPECT_EQ(launch.status(), LaunchAtLoginStatus::enabled) << contents;
    }
}

// programOf reads the link's target; /proc/self/exe must lead to this test binary itself.
TEST_F(XdgAutostartLaunchAtLoginManagerTest, TheProgramToStartIsThisProcessesEvenAfterAnUpgradeReplacedIt) {
    const auto self = XdgAutostartLaunchAtLoginManager::programOf("/proc/self/exe");
    ASSERT_TRUE(self);
    EXPECT_TRUE(std::filesystem::equivalent(*self, "/proc/self/exe"));

    // What the process link reads once the running file was replaced: the successor at the same path.
    const std::filesystem::path link = directory_ / "exe";
    // Linux appends " (deleted)" to the target of a process's exe link once its file is removed;
    // programOf drops it and gives the path, and a missing link gives nullopt.
    std::filesystem::create_symlink(program().string() + " (deleted)", link);
    EXPECT_EQ(XdgAutostartLaunchAtLoginManager::programOf(link), program());
    EXPECT_EQ(XdgAutostartLaunchAtLoginManager::programOf(directory_ / "no-link"), std::nullopt);
}

TEST_F(XdgAutostartLaunchAtLoginManagerTest, TurningOffRemovesTheEntryAndUnknownStatusRefusesBoth) {
    XdgAutostartLaunchAtLoginManager launch = manager();
    launch.setEnabled(true);
    launch.setEnabled(false);
    EXPECT_FALSE(std::filesystem::exists(entry()));
    EXPECT_EQ(launch.status(), LaunchAtLoginStatus::notRegistered);

    // Without an entry path status is unknown, and setEnabled throws LaunchAtLoginManagerError in
    // both directions with a fixed message.
    XdgAutostartLaunchAtLoginManager homeless(std::nullopt, std::filesystem::path("/usr/bin/quorvane"));
    EXPECT_EQ(homeless.status(), LaunchAtLoginStatus::unknown);
    EXPECT_THROW(homeless.setEnabled(true), LaunchAtLoginManagerError);
    EXPECT_THROW(homeless.setEnabled(false), LaunchAtLoginManagerError);
    try {
        homeless.setEnabled(true);
    } catch (const LaunchAtLoginManagerError& error) {
        EXPECT_STREQ(error.what(), "Launch at login is unavailable for this app.");
    }
}

// Creating the autostart folder fails because a file has its name; the failure reaches the caller
// as std::system_error and status still answers notRegistered.
TEST_F(XdgAutostartLaunchAtLoginManagerTest, AFailedWriteReachesTheCallerAndChangesNothing) {
    // A regular file where the autostart folder should be.
    std::ofstream(directory_ / "autostart") << "in the way";
    XdgAutostartLaunchAtLoginManager launch = manager();
    EXPECT_THROW(launch.setEnabled(true), std::system_error);
    EXPECT_EQ(launch.status(), LaunchAtLoginStatus::notRegistered);
}

}  // namespace
}  // namespace quorvane
