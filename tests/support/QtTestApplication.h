#pragma once

// One QApplication for a widget test program, on the offscreen platform unless the caller chose another,
// with the Fusion style so pictures look alike everywhere. Header-only: only programs that link Qt include
// it.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QPalette>
#include <QString>
#include <QStringList>
#include <QStyle>
#include <QStyleFactory>
#include <QThreadPool>
#include <cstdlib>
#include <iterator>
#include <utility>
#include <vector>

namespace quorvane::testing {

// The test applications are never destroyed, so nothing waits for the shared thread pool, and a worker
// still decoding at exit meets Qt's statics already gone. Each test therefore ends once its pooled work has:
// none of it leaks into the next test or past the program's end either.
class PooledWorkWaiter final : public ::testing::EmptyTestEventListener {
    void OnTestEnd(const ::testing::TestInfo&) override { QThreadPool::globalInstance()->waitForDone(); }
};

inline void waitForPooledWorkAfterEachTest() {
    ::testing::UnitTest::GetInstance()->listeners().Append(new PooledWorkWaiter);
}

inline QApplication& qtTestApplication() {
    static int argc = 1;
    static char name[] = "widget_tests";
    static char* argv[] = {name, nullptr};
    // Never destroyed: widgets of static lifetime in a test must not outlive it.
    static QApplication* application = [] {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        auto* made = new QApplication(argc, argv);
        QApplication::setStyle(QStyleFactory::create("Fusion"));
        waitForPooledWorkAfterEachTest();
        return made;
    }();
    return *application;
}

// Light and dark palettes for screenshots of each window state.
inline QPalette lightTestPalette() {
    return QApplication::style()->standardPalette();
}

inline QPalette qt6ctDarkerPalette();

// QUORVANE_TEST_DARK_PALETTE=qt6ctDarker swaps qt6ct's "darker" scheme in for ours, so every dark screenshot
// can be looked at in the palette users run too.
inline QPalette darkTestPalette() {
    if (qgetenv("QUORVANE_TEST_DARK_PALETTE") == "qt6ctDarker") return qt6ctDarkerPalette();
    QPalette palette;
    palette.setColor(QPalette::Window, QColor(0x2b, 0x2b, 0x2e));
    palette.setColor(QPalette::WindowText, QColor(0xe8, 0xe8, 0xea));
    palette.setColor(QPalette::Base, QColor(0x1e, 0x1e, 0x20));
    palette.setColor(QPalette::AlternateBase, QColor(0x33, 0x33, 0x36));
    palette.setColor(QPalette::Text, QColor(0xe8, 0xe8, 0xea));
    palette.setColor(QPalette::Button, QColor(0x3a, 0x3a, 0x3d));
    palette.setColor(QPalette::ButtonText, QColor(0xe8, 0xe8, 0xea));
    palette.setColor(QPalette::Mid, QColor(0x55, 0x55, 0x58));
    palette.setColor(QPalette::Highlight, QColor(0x3d, 0x8e, 0xf0));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::PlaceholderText, QColor(0x96, 0x96, 0x9b));
    // Disabled controls must look disabled in the dark pictures too.
    const QColor disabledText(0x80, 0x80, 0x84);
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, role, disabledText);
    palette.setColor(QPalette::Disabled, QPalette::Button, QColor(0x33, 0x33, 0x36));
    return palette;
}

// A colour scheme as qt6ct stores it: the active colours in QPalette's role order, WindowText first.
inline QPalette qt6ctPalette(const QString& activeColours) {
    static constexpr QPalette::ColorRole roles[] = {QPalette::WindowText,     QPalette::Button,
                                                    QPalette::Light,          QPalette::Midlight,
                                                    QPalette::Dark,           QPalette::Mid,
                                                    QPalette::Text,           QPalette::BrightText,
                                                    QPalette::ButtonText,     QPalette::Base,
                                                    QPalette::Window,         QPalette::Shadow,
                                                    QPalette::Highlight,      QPalette::HighlightedText,
                                                    QPalette::Link,           QPalette::LinkVisited,
                                                    QPalette::AlternateBase,  QPalette::NoRole,
                                                    QPalette::ToolTipBase,    QPalette::ToolTipText,
                                                    QPalette::PlaceholderText};
    QPalette palette;
    const QStringList colours = activeColours.split(',', Qt::SkipEmptyParts);
    for (int i = 0; i < colours.size() && i < int(std::size(roles)); ++i) {
        if (roles[i] == QPalette::NoRole) continue;
        palette.setColor(roles[i], QColor(colours[i].trimmed()));
    }
    return palette;
}

// qt6ct's "darker" scheme: a near-black window, grey buttons and fields, a dim blue highlight.
inline QPalette qt6ctDarkerPalette() {
    return qt6ctPalette(
        "#ffffffff, #ff424245, #ff979797, #ff5e5c5b, #ff302f2e, #ff4a4947, #ffffffff, #ffffffff, #ffffffff, "
        "#ff3d3d3d, #ff222020, #ffe7e4e0, #ff12608a, #fff9f9f9, #ff0986d3, #ffa70b06, #ff5c5b5a, #ffffffff, "
        "#ff3f3f36, #ffffffff, #80ffffff");
}

// qt6ct's "airy" scheme: a white window, light grey buttons, a bright blue highlight.
inline QPalette qt6ctAiryPalette() {
    return qt6ctPalette(
        "#ff000000, #ffdcdcdc, #ffdcdcdc, #ff5e5c5b, #ff646464, #ffe1e1e1, #ff000000, #ff0a0a0a, #ff0a0a0a, "
        "#ffc8c8c8, #ffffffff, #ffe7e4e0, #ff0986d3, #ff0a0a0a, #ff0986d3, #ffa70b06, #ff5c5b5a, #ffffffff, "
        "#ff646464, #ff050505, #80000000");
}

// Every palette a look is checked in: ours and the ones users run.
inline std::vector<std::pair<const char*, QPalette>> checkedPalettes() {
    return {{"light", lightTestPalette()},
            {"dark", darkTestPalette()},  // ours unless swapped
            {"qt6ctDarker", qt6ctDarkerPalette()},
            {"qt6ctAiry", qt6ctAiryPalette()}};
}

// The folder under the build tree where a test saves the pictures reviewers look at; made on first use.
inline QString screenshotFolder(const QString& subfolder) {
    const QString path = QApplication::applicationDirPath() + "/screenshots/" + subfolder;
    QDir().mkpath(path);
    return path;
}

}  // namespace quorvane::testing
