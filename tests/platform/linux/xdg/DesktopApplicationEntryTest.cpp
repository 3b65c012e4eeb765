// One .desktop file read as an application, as both the catalog's scan and a file the user picks read it.

#include <gtest/gtest.h>

#include <fstream>

#include "platform/linux/xdg/DesktopApplicationEntry.h"
#include "platform/linux/xdg/DesktopApplicationFileReader.h"
#include "support/LogCapture.h"
#include "support/TemporaryDirectory.h"

namespace quorvane {
namespace {

namespace fs = std::filesystem;
using Outcome = DesktopApplicationEntry::Outcome;

// Gives each test a fresh temporary folder for the .desktop files it writes.
class DesktopApplicationEntryTest : public ::testing::Test {
protected:
    // Writes in binary mode so the bytes, including invalid UTF-8 or padding, reach the file
    // unchanged; returns the path for the readers.
    fs::path write(const std::string& name, const std::string& contents) {
        const auto path = folder.path() / name;
        std::ofstream(path, std::ios::binary) << contents;
        return path;
    }

    testing::TemporaryDirectory folder;
};

// Exec=editor\s%U checks that \s turns into a space, giving "editor %U", and the zh_CN line checks
// that a translation lands in localizedNames under its locale key.
TEST_F(DesktopApplicationEntryTest, AnApplicationCarriesEveryFieldAndBothReadersAgree) {
    const auto path =
        write("org.example.Editor.desktop",
              "[Desktop Entry]\nType=Application\nName=Editor\nName[zh_CN]=\xe7\xbc\x96\xe8\xbe\x91\n"
              "Icon=editor\nStartupWMClass=EditorWin\nExec=editor\\s%U\nNoDisplay=true\n");
    // The second argument becomes the identifier of the application read.
    const auto read = DesktopApplicationEntry::read(path, "org.example.Editor");
    ASSERT_EQ(read.outcome, Outcome::application);
    ASSERT_TRUE(read.application);
    const auto& application = *read.application;
    EXPECT_EQ(application.identifier, "org.example.Editor");
    EXPECT_EQ(application.name, "Editor");
    EXPECT_EQ(application.localizedNames.at("zh_CN"), "\xe7\xbc\x96\xe8\xbe\x91");
    EXPECT_EQ(application.icon, "editor");
    EXPECT_EQ(application.startupWMClass, "EditorWin");
    EXPECT_EQ(application.exec, "editor %U");
    EXPECT_EQ(application.desktopFilePath, path.string());
    // NoDisplay=true does not stop read from returning an application; the entry only carries the
    // flag.
    EXPECT_TRUE(application.noDisplay);

    // The picker names the application after its file, and reads it the same way.
    EXPECT_EQ(DesktopApplicationFileReader().applicationAt(path), read.application);
}

// Hidden entries and other types take their id in the scan; broken ones leave it to a later folder. The
// reasons reach the log of both readers.
TEST_F(DesktopApplicationEntryTest, WhatIsNoApplicationSaysWhyAndWhetherItMasks) {
    // Each case pairs a file with the outcome it must get and a fragment that must appear in the
    // reason.
    struct Case {
        std::string contents;
        Outcome outcome;
        std::string reason;
    };
    // Hidden=true masks even without a Type, a Link entry masks, and the other cases are
    // malformed; the last case is one byte over maximumFileSize.
    const std::vector<Case> cases = {
        {"[Desktop Entry]\nType=Application\nName=Gone\nHidden=true\n", Outcome::masked,
         "the entry is hidden"},
        {"[Desktop Entry]\nHidden=true\n", Outcome::masked, "the entry is hidden"},
        {"[Desktop Entry]\nType=Link\nName=Site\nURL=https://example.com\n", Outcome::masked,
         "not an application entry"},
        {"[Desktop Entry]\nName=Typeless\n", Outcome::malformed, "no Type"},
        {"[Desktop Entry]\nType=Application\nName=\n", Outcome::malformed, "no Name"},
        {"[Desktop Entry]\nType=Application\nName=Bad\xff\n", Outcome::malformed, "UTF-8"},
        {"no group at all\n", Outcome::malformed, "line 1"},
        {std::string(DesktopApplicationEntry::maximumFileSize + 1, '#'), Outcome::malformed,
         "file too large"},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        const auto path = write("case" + std::to_string(i) + ".desktop", cases[i].contents);
        const auto read = DesktopApplicationEntry::read(path, "case");
        EXPECT_EQ(read.outcome, cases[i].outcome);
        EXPECT_FALSE(read.application);
        EXPECT_NE(read.reason.find(cases[i].reason), std::string::npos) << read.reason;

        // Made inside the loop after read(), so the warning checked comes from the picker's read
        // of the same file.
        testing::LogCapture log;
        EXPECT_FALSE(DesktopApplicationFileReader().applicationAt(path));
        EXPECT_TRUE(log.contains("WARNING", cases[i].reason)) << ::testing::PrintToString(log.lines());
    }
}

// A directory named like a .desktop file and a path that does not exist both come back malformed
// rather than throwing; the directory gives the reason "not a regular file".
TEST_F(DesktopApplicationEntryTest, WhatIsNoReadableFileIsMalformed) {
    fs::create_directory(folder.path() / "folder.desktop");
    const auto read = DesktopApplicationEntry::read(folder.path() / "folder.desktop", "folder");
    EXPECT_EQ(read.outcome, Outcome::malformed);
    EXPECT_EQ(read.reason, "not a regular file");
    EXPECT_EQ(DesktopApplicationEntry::read(folder.path() / "missing.desktop", "missing").outcome,
              Outcome::malformed);

    // A picked file must be a .desktop file at all.
    testing::LogCapture log;
    // The contents are a valid application, so only the .txt extension can make the picker refuse
    // it.
    const auto other = write("notes.txt", "[Desktop Entry]\nType=Application\nName=Notes\n");
    EXPECT_FALSE(DesktopApplicationFileReader().applicationAt(other));
    EXPECT_TRUE(log.contains("WARNING", "not a .desktop file"));
}

}  // namespace
}  // namespace quorvane
