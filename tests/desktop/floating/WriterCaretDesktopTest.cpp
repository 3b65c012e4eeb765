// LibreOffice Writer on GTK 3 at GDK_SCALE=2, in a window that is not maximized, with a line typed by held
// keys: the real quorvane program's hot key opens the floating panel just below the caret as Writer draws it,
// found in the screen's pixels, with quorvane drawing at scale 1 or 2.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QStandardPaths>
#include <functional>
#include <memory>

#include "desktop/support/AccessibleDesktopTest.h"
#include "desktop/support/DesktopSession.h"
#include "desktop/support/RunningQuorvane.h"
#include "desktop/support/UserInput.h"
#include "support/TemporaryDirectory.h"

namespace quorvane {
namespace {

using testing::AccessibleDesktopTest;
using testing::DesktopSession;
using namespace std::chrono_literals;

constexpr int kWriterScale = 2;

// A profile of its own: no first-start dialogs, a window of 560 by 400 of its units that is not maximized,
// and room below the first line for a panel at quorvane's scale of 2 (no toolbars or ruler, half zoom).
constexpr const char* kProfile = R"(<?xml version="1.0" encoding="UTF-8"?>
<oor:items xmlns:oor="http://openoffice.org/2001/registry" xmlns:xs="http://www.w3.org/2001/XMLSchema" xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance">
<item oor:path="/org.openoffice.Office.Common/Misc"><prop oor:name="FirstRun" oor:op="fuse"><value>false</value></prop></item>
<item oor:path="/org.openoffice.Office.Common/Misc"><prop oor:name="ShowTipOfTheDay" oor:op="fuse"><value>false</value></prop></item>
<item oor:path="/org.openoffice.Setup/Office/Factories/org.openoffice.Setup:Factory['com.sun.star.text.TextDocument']"><prop oor:name="ooSetupFactoryWindowAttributes" oor:op="fuse"><value>20,10,560,400;1;0,0,0,0;</value></prop></item>
<item oor:path="/org.openoffice.Office.UI.WriterWindowState/UIElements/States/org.openoffice.Office.UI.WindowState:WindowStateType['private:resource/toolbar/standardbar']"><prop oor:name="Visible" oor:op="fuse"><value>false</value></prop></item>
<item oor:path="/org.openoffice.Office.UI.WriterWindowState/UIElements/States/org.openoffice.Office.UI.WindowState:WindowStateType['private:resource/toolbar/textobjectbar']"><prop oor:name="Visible" oor:op="fuse"><value>false</value></prop></item>
<item oor:path="/org.openoffice.Office.Writer/Layout/Window"><prop oor:name="HorizontalRuler" oor:op="fuse"><value>false</value></prop></item>
<item oor:path="/org.openoffice.Office.Writer/Layout/Zoom"><prop oor:name="Value" oor:op="fuse"><value>50</value></prop></item>
</oor:items>
)";

// The line typed, a held key each: accented and Chinese letters come as Unicode key names.
const QString kLine = QStringLiteral("Grüße 光标 caret");

QString keyName(QChar c) {
    if (c == ' ') return QStringLiteral("space");
    if (c.unicode() < 0x80) return QString(c);
    return QStringLiteral("U%1").arg(c.unicode(), 4, 16, QChar('0')).toUpper();
}

class WriterCaretDesktopTest : public AccessibleDesktopTest, public ::testing::WithParamInterface<int> {
protected:
    void TearDown() override {
        if (writer_.state() == QProcess::NotRunning) return;
        // The launcher waits on the office process it started: that one goes first, by its own id.
        const auto children = DesktopSession::run("pgrep", {"-P", QString::number(writer_.processId())});
        for (const QByteArray& child : children.output.split('\n')) {
            if (!child.trimmed().isEmpty()) DesktopSession::run("kill", {QString::fromUtf8(child.trimmed())});
        }
        writer_.terminate();
        if (!writer_.waitForFinished(10000)) {
            writer_.kill();
            writer_.waitForFinished(2000);
        }
    }

    // Writer's window id once it shows, with its frame on screen.
    std::optional<QString> startWriter() {
        QDir().mkpath(QString::fromStdString((profile_ / "user").string()));
        QFile settings(QString::fromStdString((profile_ / "user/registrymodifications.xcu").string()));
        if (!settings.open(QIODevice::WriteOnly) || settings.write(kProfile) < 0) return std::nullopt;
        settings.close();
        QProcessEnvironment environment = session_->programEnvironment();
        environment.insert("SAL_USE_VCLPLUGIN", "gtk3");
        environment.insert("GDK_SCALE", QString::number(kWriterScale));
        writer_.setProcessEnvironment(environment);
        writer_.setProcessChannelMode(QProcess::MergedChannels);
        writer_.start("soffice", {"--writer", "--norestore", "--nologo",
                                  "-env:UserInstallation=file://" + QString::fromStdString(profile_.path())});
        std::optional<QString> window;
        DesktopSession::processEventsUntil(
            [&] {
                const auto found =
                    DesktopSession::run("xdotool", {"search", "--name", "LibreOffice Writer$"});
                const QString id = QString::fromUtf8(found.output).trimmed();
                if (found.exitCode == 0 && !id.isEmpty()) window = id.section('\n', 0, 0);
                return window.has_value() || writer_.state() == QProcess::NotRunning;
            },
            // A first start on a fresh profile: two of them at once took a machine at load 64 over 40 s.
            120s);
        return window;
    }

    // Where Writer draws its caret, in the X server's pixels: the narrow upright bar that blinks inside
    // `area`, once it is `wanted`. Grabs are compared until one differs from the one before by such a bar
    // alone.
    std::optional<QRect> blinkingCaret(const QRect& area, const std::function<bool(const QRect&)>& wanted) {
        QScreen* screen = QGuiApplication::primaryScreen();
        auto grab = [&] {
            return screen->grabWindow(0, area.x(), area.y(), area.width(), area.height()).toImage();
        };
        QImage before = grab();
        std::optional<QRect> caret;
        DesktopSession::processEventsUntil(
            [&] {
                const QImage now = grab();
                QRect changed;
                for (int y = 0; y < now.height(); ++y) {
                    for (int x = 0; x < now.width(); ++x) {
                        if (now.pixel(x, y) != before.pixel(x, y)) changed |= QRect(x, y, 1, 1);
                    }
                }
                before = now;
                if (!changed.isEmpty() && changed.width() <= 4 && changed.height() >= 10 &&
                    wanted(changed.translated(area.topLeft())))
                    caret = changed.translated(area.topLeft());
                return caret.has_value();
            },
            // Writer draws its page late on a loaded machine: over 10 s at load 60.
            45s);
        return caret;
    }

    testing::TemporaryDirectory profile_;
    QProcess writer_;
    testing::RunningQuorvane quorvane_;
};

TEST_P(WriterCaretDesktopTest, ThePanelOpensJustBelowTheLineBeingTyped) {
    const int scale = GetParam();
    if (QStandardPaths::findExecutable("soffice").isEmpty())
        GTEST_SKIP() << "LibreOffice Writer is not installed (scripts/setup installs libreoffice-writer and "
                        "libreoffice-gtk3)";
    // Running before Writer takes the focus, as it does from the login on.
    ASSERT_TRUE(quorvane_.start(*session_, scale)) << quorvane_.log().toStdString();
    const auto window = startWriter();
    ASSERT_TRUE(window.has_value()) << "Writer showed no window:\n" << writer_.readAll().toStdString();
    const auto state = DesktopSession::run("xprop", {"-id", *window, "_NET_WM_STATE"});
    ASSERT_FALSE(state.output.contains("MAXIMIZED"))
        << "Writer's window is maximized: " << state.output.toStdString();
    const auto info = DesktopSession::run("xwininfo", {"-id", *window});
    static const QRegularExpression geometry(
        "Absolute upper-left X:\\s+(-?\\d+)\\s+Absolute upper-left "
        "Y:\\s+(-?\\d+).*Width:\\s+(\\d+)\\s+Height:\\s+(\\d+)",
        QRegularExpression::DotMatchesEverythingOption);
    const auto match = geometry.match(QString::fromUtf8(info.output));
    ASSERT_TRUE(match.hasMatch()) << info.output.toStdString();
    const QRect frame(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt(),
                      match.captured(4).toInt());

    ASSERT_EQ(DesktopSession::run("xdotool", {"windowactivate", "--sync", *window}).exitCode, 0);
    // Typed once the empty page's caret blinks: keys before then may go nowhere.
    const auto start = blinkingCaret(frame, [](const QRect&) { return true; });
    ASSERT_TRUE(start.has_value()) << "no blinking caret found in Writer's window";
    for (const QChar c : kLine) ASSERT_TRUE(testing::userinput::holdKey(keyName(c)));
    // Behind the whole line: at half zoom its letters are several pixels wide each.
    const auto caret =
        blinkingCaret(frame, [&](const QRect& at) { return at.x() >= start->x() + 3 * int(kLine.size()); });
    ASSERT_TRUE(caret.has_value()) << "the caret never blinked behind the typed line";

    // The pointer far from the caret, where a panel opened at the mouse would show.
    ASSERT_TRUE(session_->moveMouse(1200, 980));
    ASSERT_TRUE(testing::userinput::holdKey("super+shift+v"));
    const QSize size = testing::RunningQuorvane::panelSize(scale);
    auto panel = quorvane_.panelFrame(size);
    ASSERT_TRUE(panel.has_value()) << "no panel showed\n" << quorvane_.log().toStdString();
    // The window manager may take a moment to move a window just mapped.
    const auto below = [&](const QRect& p) { return p.top() - caret->bottom(); };
    DesktopSession::processEventsUntil(
        [&] {
            if (const auto now = quorvane_.panelFrame(size)) panel = now;
            return below(*panel) >= 4 && below(*panel) <= 40;
        },
        3s);
    RecordProperty("panelTopBelowTheCaret", below(*panel));
    RecordProperty("panelLeftOfTheCaret", caret->x() - panel->x());
    EXPECT_GE(below(*panel), 4) << "the panel's top at " << panel->y() << " covers the caret drawn from "
                                << caret->top() << " to " << caret->bottom() << "\n"
                                << quorvane_.log().toStdString();
    EXPECT_LE(below(*panel), 40) << "the panel's top at " << panel->y()
                                 << " is far below the caret drawn from " << caret->top() << " to "
                                 << caret->bottom() << "\n"
                                 << quorvane_.log().toStdString();
    EXPECT_LE(std::abs(panel->x() - caret->x()), 12 * scale)
        << panel->x() << " vs the caret at " << caret->x();

    // The typed line with the panel's top below it, to be looked at.
    QDir().mkpath(QUORVANE_SCREENSHOT_DIR);
    const QRect shown = QRect(caret->topLeft() - QPoint(300, 100), QSize(900, 400))
                            .intersected(QGuiApplication::primaryScreen()->geometry());
    EXPECT_TRUE(QGuiApplication::primaryScreen()
                    ->grabWindow(0, shown.x(), shown.y(), shown.width(), shown.height())
                    .save(QStringLiteral("%1/floating-panel-below-writer-caret-quorvane-%2.png")
                              .arg(QUORVANE_SCREENSHOT_DIR)
                              .arg(scale)));
}

INSTANTIATE_TEST_SUITE_P(QuorvaneScale, WriterCaretDesktopTest, ::testing::Values(1, 2),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return "QuorvaneAt" + std::to_string(info.param);
                         });

}  // namespace
}  // namespace quorvane
