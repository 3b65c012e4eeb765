// The real quorvane program with the floating presentation, started while a field of another program has the
// focus on a private accessible desktop: the first hot-key press after the start opens the panel by the
// field's caret, with quorvane and the field's program each drawing at scale 1 or 2.

#include <gtest/gtest.h>

#include <QDir>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <cstdlib>
#include <memory>

#include "desktop/support/AccessibilityBusSession.h"
#include "desktop/support/AccessibleDesktopTest.h"
#include "desktop/support/DesktopSession.h"
#include "desktop/support/RunningQuorvane.h"
#include "desktop/support/UserInput.h"
#include "floating/model/FloatingClipboardPositionCalculator.h"
#include "platform/memory/InMemoryScreenProvider.h"

namespace quorvane {
namespace {

using testing::AccessibilityBusSession;
using testing::AccessibleDesktopTest;
using testing::DesktopSession;
using namespace std::chrono_literals;

// A Qt search field: a line edit with an action's icon before its text and a clear button after it.
enum class FieldToolkit { gtk, qt, qtSearch };
enum class Press { held, lateUnderTheGrab };

class RunningFloatingPanelDesktopTest : public AccessibleDesktopTest {
protected:
    // The field's window, its program drawing at `scale`, with "abc" typed; false when it cannot be shown.
    ::testing::AssertionResult startField(FieldToolkit toolkit, int scale) {
        if (toolkit == FieldToolkit::gtk) {
            if (DesktopSession::run("/usr/bin/python3", {"-c", "import gi; gi.require_version('Gtk', '3.0')"})
                    .exitCode != 0) {
                return ::testing::AssertionFailure() << "GTK 3 for Python is not installed (scripts/setup)";
            }
            session_->setProgramEnvironment("GDK_SCALE", QString::number(scale));
            if (!session_->startWindow("/usr/bin/python3", {QUORVANE_GTK_CARET_TEST_WINDOW}, "focus ",
                                       "Caret test window")) {
                return ::testing::AssertionFailure() << session_->failure();
            }
        } else {
            session_->setProgramEnvironment("QT_SCALE_FACTOR", QString::number(scale));
            // "once": the window leaves the focus to the panel when it opens; "left": the panel has room
            // right of the caret at every scale, so no screen edge moves it.
            QStringList arguments{"once", "left"};
            if (toolkit == FieldToolkit::qtSearch) arguments << QStringList{"leading", "clear"};
            if (!session_->startTestWindow(QUORVANE_CARET_TEST_WINDOW, arguments))
                return ::testing::AssertionFailure() << session_->failure();
        }
        if (!session_->type("abc")) return ::testing::AssertionFailure() << session_->failure();
        return ::testing::AssertionSuccess();
    }

    void startQuorvane(int scale) {
        ASSERT_TRUE(quorvane_.start(*session_, scale)) << quorvane_.log().toStdString();
    }

    // The hot key held while quorvane cannot run, as on a busy machine: Qt's field drops its focus under the
    // key's grab before quorvane looks, and the bus tells no one. Quorvane looks while the key is still down.
    void pressWhileQuorvaneStalls() {
        const QString pid = QString::number(quorvane_.processId());
        ASSERT_EQ(DesktopSession::run("kill", {"-STOP", pid}).exitCode, 0);
        const bool down = DesktopSession::run("xdotool", {"keydown", "super+shift+v"}).exitCode == 0;
        // The field's program lets the focus go a moment after the grab takes it.
        const bool focusDropped = down && session_->nextWindowLine("blur", 10s).has_value();
        DesktopSession::run("kill", {"-CONT", pid});
        // Long enough for quorvane to look while the key is down, as a person's hold outlasts a stall.
        DesktopSession::run("xdotool", {"sleep", "0.3", "keyup", "super+shift+v"});
        ASSERT_TRUE(down);
        ASSERT_TRUE(focusDropped) << "the field kept its focus under the grab: the test shows nothing";
    }

    // Starts quorvane at `scale` beside the focused field and presses its hot key once, as a person holds
    // it: the panel opens where quorvane places it for the bus's caret, never at the pointer.
    void expectFirstPressOpensByTheCaret(FieldToolkit toolkit, int scale, int fieldScale,
                                         Press press = Press::held) {
        ASSERT_TRUE(startField(toolkit, fieldScale));
        // As the field draws it, in the X server's pixels.
        const auto drawn = session_->drawnCaret();
        ASSERT_TRUE(drawn.has_value()) << "the field drew no caret";
        const ScreenRect caret{double(drawn->x()), double(drawn->y()), double(drawn->width()),
                               double(drawn->height())};
        ASSERT_NO_FATAL_FAILURE(startQuorvane(scale));

        // Quorvane's screen in its own (device-independent) pixels, and the caret as it must see it there.
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        const ScreenRect dip{0, 0, double(screen.width() / scale), double(screen.height() / scale)};
        InMemoryScreenProvider scaled(dip);
        const ScreenRect scaledCaret{caret.x / scale, caret.y / scale, caret.width / scale,
                                     caret.height / scale};
        const auto place = [&](ScreenPoint origin) {
            return QPoint(int(origin.x) * scale, int(origin.y) * scale);
        };
        const QPoint byCaret = place(FloatingClipboardPositionCalculator::panelOrigin(
            scaled, scaledCaret, FloatingClipboardPositionCalculator::panelSize,
            FloatingClipboardPositionCalculator::gap));
        // The pointer where the panel would open far from the caret's place: the test tells the two apart.
        QPoint mouse, byMouse;
        for (const QPoint candidate : {QPoint(1000, 900), QPoint(40, 40), QPoint(1200, 40)}) {
            mouse = candidate;
            byMouse = place(FloatingClipboardPositionCalculator::panelOrigin(
                scaled, ScreenPoint{double(mouse.x() / scale), double(mouse.y() / scale)},
                FloatingClipboardPositionCalculator::panelSize, FloatingClipboardPositionCalculator::gap));
            if ((byCaret - byMouse).manhattanLength() > 100) break;
        }
        ASSERT_GT((byCaret - byMouse).manhattanLength(), 100) << "the test cannot tell the two apart";

        ASSERT_TRUE(session_->moveMouse(mouse.x(), mouse.y()));
        if (press == Press::lateUnderTheGrab) {
            ASSERT_NO_FATAL_FAILURE(pressWhileQuorvaneStalls());
        } else {
            ASSERT_TRUE(testing::userinput::holdKey("super+shift+v"));
        }
        const QSize size = testing::RunningQuorvane::panelSize(scale);
        const auto frame = quorvane_.panelFrame(size);
        ASSERT_TRUE(frame.has_value()) << "no panel showed\n" << quorvane_.log().toStdString();
        // The window manager may take a moment to move a window just mapped.
        QPoint origin = frame->topLeft();
        DesktopSession::processEventsUntil(
            [&] {
                if (const auto now = quorvane_.panelFrame(size)) origin = now->topLeft();
                return (origin - byCaret).manhattanLength() <= 4;
            },
            3s);
        // The bus's caret is the character's box, a few of the field's pixels off the drawn one; a wrong
        // scale puts the panel hundreds of pixels away.
        EXPECT_LE((origin - byCaret).manhattanLength(), 4 * scale + 5 * fieldScale)
            << "opened at " << origin.x() << "," << origin.y() << "; by the caret " << caret.x << ","
            << caret.y << " it belongs at " << byCaret.x() << "," << byCaret.y() << ", at the pointer at "
            << byMouse.x() << "," << byMouse.y() << "\n"
            << quorvane_.log().toStdString();
        // Qt's boxes stand at its field's top, above the line it draws: the panel's top edge goes a gap below
        // the drawn caret, not onto the text's baseline.
        if (toolkit != FieldToolkit::gtk) {
            // Its left edge at the drawn caret, as the placement puts it, to the X server's pixel.
            RecordProperty("leftOfTheCaret", byCaret.x() - origin.x());
            EXPECT_LE(std::abs(origin.x() - byCaret.x()), 2)
                << "opened with its left edge at " << origin.x() << "; at the drawn caret it belongs at "
                << byCaret.x();
            EXPECT_LE(std::abs(origin.y() - byCaret.y()), 2 * fieldScale + scale)
                << "opened at " << origin.y() << " high; below the drawn caret it belongs at " << byCaret.y();
            // The field's line with the panel's top below it, to be looked at.
            QDir().mkpath(QUORVANE_SCREENSHOT_DIR);
            const QString picture = QStringLiteral("%1/floating-panel-below-qt-%2-%3-quorvane-%4.png")
                                        .arg(QUORVANE_SCREENSHOT_DIR)
                                        .arg(toolkit == FieldToolkit::qt ? "field" : "search-field")
                                        .arg(fieldScale)
                                        .arg(scale);
            const QRect shown = QRect(drawn->topLeft() - QPoint(120 * fieldScale, 40 * fieldScale),
                                      QSize(480 * scale, 160 * scale))
                                    .intersected(screen);
            EXPECT_TRUE(QGuiApplication::primaryScreen()
                            ->grabWindow(0, shown.x(), shown.y(), shown.width(), shown.height())
                            .save(picture));
        }
    }

    testing::RunningQuorvane quorvane_;
};

TEST_F(RunningFloatingPanelDesktopTest, APressLookedAtOnlyAfterQtsFieldDroppedItsFocusStillOpensByTheCaret) {
    expectFirstPressOpensByTheCaret(FieldToolkit::qt, 1, 1, Press::lateUnderTheGrab);
}

// Quorvane at scale 1 or 2 (QT_SCALE_FACTOR) beside a Qt or GTK 3 field drawing at 1 or 2 (QT_SCALE_FACTOR,
// GDK_SCALE): the bus's caret comes in the field program's own pixels, the panel is placed in quorvane's. A
// Qt search field draws its text an icon's width right of where its boxes put it.
struct Scales {
    FieldToolkit toolkit;
    int quorvane;
    int field;
};

std::string toolkitName(FieldToolkit toolkit) {
    switch (toolkit) {
        case FieldToolkit::gtk:
            return "Gtk";
        case FieldToolkit::qt:
            return "Qt";
        case FieldToolkit::qtSearch:
            return "QtSearch";
    }
    return {};
}

class ScaledFloatingPanelDesktopTest : public RunningFloatingPanelDesktopTest,
                                       public ::testing::WithParamInterface<Scales> {};

TEST_P(ScaledFloatingPanelDesktopTest, FirstPressAfterTheStartOpensByTheFieldsCaret) {
    expectFirstPressOpensByTheCaret(GetParam().toolkit, GetParam().quorvane, GetParam().field);
}

INSTANTIATE_TEST_SUITE_P(EveryScale, ScaledFloatingPanelDesktopTest,
                         ::testing::Values(Scales{FieldToolkit::gtk, 1, 1}, Scales{FieldToolkit::qt, 1, 1},
                                           Scales{FieldToolkit::gtk, 2, 1}, Scales{FieldToolkit::qt, 2, 1},
                                           Scales{FieldToolkit::gtk, 1, 2}, Scales{FieldToolkit::qt, 1, 2},
                                           Scales{FieldToolkit::gtk, 2, 2}, Scales{FieldToolkit::qt, 2, 2},
                                           Scales{FieldToolkit::qtSearch, 1, 1},
                                           Scales{FieldToolkit::qtSearch, 2, 1},
                                           Scales{FieldToolkit::qtSearch, 1, 2},
                                           Scales{FieldToolkit::qtSearch, 2, 2}),
                         [](const ::testing::TestParamInfo<Scales>& info) {
                             return toolkitName(info.param.toolkit) + "FieldAt" +
                                    std::to_string(info.param.field) + "QuorvaneAt" +
                                    std::to_string(info.param.quorvane);
                         });

}  // namespace
}  // namespace quorvane
