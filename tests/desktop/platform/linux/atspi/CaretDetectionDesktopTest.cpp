#include <gtest/gtest.h>
#include <signal.h>

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QRect>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScreen>
#include <algorithm>
#include <memory>

#include "base/Logger.h"
#include "desktop/support/AccessibilityBusSession.h"
#include "desktop/support/AccessibleDesktopTest.h"
#include "desktop/support/DesktopSession.h"
#include "desktop/support/UserInput.h"
#include "floating/model/ClipboardFloatingAnchorResolver.h"
#include "floating/model/TextCaretPositionDetector.h"
#include "platform/linux/atspi/AtSpiAccessibleElementPort.h"
#include "platform/linux/qt/QtScreenProvider.h"
#include "platform/linux/qt/QtTextWidthMeasurer.h"
#include "platform/linux/x11/X11FrontmostApplicationProvider.h"
#include "platform/memory/InMemoryScreenProvider.h"
#include "support/GrantedAccessibilityPermission.h"
#include "support/LogCapture.h"

namespace quorvane {
namespace {

using testing::AccessibilityBusSession;
using testing::AccessibleDesktopTest;
using testing::DesktopSession;

using GrantedPermission = testing::GrantedAccessibilityPermission;

// Whether the accessibility registry of the session bus at `address` has a listener for focus changes:
// programs send those events only once it has, so a window started before misses reporting its focus.
bool focusEventsRegistered(const QString& address) {
    QDBusConnection session = QDBusConnection::connectToBus(address, "registered-events-session");
    const QDBusMessage bus = session.call(
        QDBusMessage::createMethodCall("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress"));
    QDBusConnection::disconnectFromBus("registered-events-session");
    if (bus.type() != QDBusMessage::ReplyMessage || bus.arguments().isEmpty()) return false;
    bool registered = false;
    {
        QDBusConnection accessibility =
            QDBusConnection::connectToBus(bus.arguments().first().toString(), "registered-events");
        const QDBusMessage events = accessibility.call(
            QDBusMessage::createMethodCall("org.a11y.atspi.Registry", "/org/a11y/atspi/registry",
                                           "org.a11y.atspi.Registry", "GetRegisteredEvents"));
        if (events.type() == QDBusMessage::ReplyMessage && !events.arguments().isEmpty()) {
            const auto list = events.arguments().first().value<QDBusArgument>();
            list.beginArray();
            while (!list.atEnd()) {
                QString listener;
                QString event;
                list.beginStructure();
                list >> listener >> event;
                list.endStructure();
                // The registry keeps the event in its bus form ("Object:StateChanged:Focused").
                registered = registered || event.startsWith("Object:StateChanged:Focused") ||
                             event.startsWith("object:state-changed:focused");
            }
            list.endArray();
        }
    }
    QDBusConnection::disconnectFromBus("registered-events");
    return registered;
}

// The caret test window on a private accessible desktop, and the real caret lookup pointed at it.
class CaretDetectionDesktopTest : public AccessibleDesktopTest {
protected:
    void SetUp() override {
        AccessibleDesktopTest::SetUp();
        if (!desktopReady()) return;
        ASSERT_TRUE(session_->startTestWindow(QUORVANE_CARET_TEST_WINDOW, windowArguments()))
            << session_->failure();
        // Made once the display is up: it connects at once.
        frontmost_ = std::make_unique<X11FrontmostApplicationProvider>();
        port_ = std::make_unique<AtSpiAccessibleElementPort>(frontmost_.get(), session_->sessionBusAddress());
        detector_ = std::make_unique<TextCaretPositionDetector>(
            TextCaretPositionDetector::Services{*port_, *frontmost_, screens_, measurer_});
    }

    virtual QStringList windowArguments() const { return {}; }

    // The caret, asked again while the window registers itself on the accessibility bus.
    std::optional<ScreenRect> caretOnceRegistered() {
        std::optional<ScreenRect> caret;
        AccessibilityBusSession::processEventsUntil(
            [&] {
                caret = detector_->getCaretPosition();
                return caret.has_value();
            },
            std::chrono::seconds(10));
        return caret;
    }

    std::unique_ptr<X11FrontmostApplicationProvider> frontmost_;
    QtScreenProvider screens_;
    QtTextWidthMeasurer measurer_;
    std::unique_ptr<AtSpiAccessibleElementPort> port_;
    std::unique_ptr<TextCaretPositionDetector> detector_;
};

TEST_F(CaretDetectionDesktopTest, CaretAfterTypingLiesInsideTheField) {
    const auto field = session_->type("abc");
    ASSERT_TRUE(field.has_value()) << session_->failure();
    ASSERT_TRUE(frontmost_->frontmostApplication().has_value());
    EXPECT_EQ(frontmost_->frontmostApplication()->processIdentifier, session_->testWindowProcessId());

    const auto caret = caretOnceRegistered();
    ASSERT_TRUE(caret.has_value());
    const QRect f = *field;
    EXPECT_GE(caret->x, f.left()) << "field " << f.x() << "," << f.y() << " " << f.width() << "x"
                                  << f.height();
    EXPECT_LE(caret->x + caret->width, f.left() + f.width());
    EXPECT_GE(caret->y, f.top());
    EXPECT_LE(caret->y + caret->height, f.top() + f.height());
    // Behind the three letters, not at the field's start.
    EXPECT_GT(caret->x, f.left() + 8);

    // What the lookup read on its way.
    const auto focused = port_->focusedElement();
    ASSERT_TRUE(focused.value.has_value());
    EXPECT_EQ(port_->role(*focused.value).value, std::optional<std::string>("AXTextField"));
    EXPECT_EQ(port_->value(*focused.value).value, std::optional<std::string>("abc"));
    EXPECT_EQ(port_->selectedTextRange(*focused.value).value, (AccessibleTextRange{3, 0}));
    const auto window = port_->window(*focused.value);
    ASSERT_TRUE(window.value.has_value());
    const auto windowFrame = port_->frame(*window.value);
    ASSERT_TRUE(windowFrame.value.has_value());
    EXPECT_TRUE(windowFrame.value->contains({caret->x, caret->y}));
}

TEST_F(CaretDetectionDesktopTest, WithTheBusSwitchedOffTheMousePointerIsTheAnchor) {
    ASSERT_TRUE(session_->type("abc").has_value()) << session_->failure();
    ASSERT_TRUE(caretOnceRegistered().has_value());

    GrantedPermission permission;
    ClipboardFloatingAnchorResolver resolver(permission, *detector_,
                                             [this] { return screens_.mouseLocation(); });
    ASSERT_TRUE(session_->moveMouse(321, 234));
    ASSERT_TRUE(session_->setAccessibilityEnabled(false));
    testing::LogCapture log;
    EXPECT_EQ(resolver.resolveAnchor(), FloatingPanelAnchor::mouse({321, 234}));
    EXPECT_TRUE(log.contains("WARNING", "Failed to reach the accessibility bus: it is switched off"));
    if (Logger::debugLinesEnabled) {
        EXPECT_TRUE(
            log.contains("DEBUG", "[FloatingAnchor] Caret detection failed, fallback to mouse x=321 y=234"));
    }

    // Switched on again, the caret is back.
    ASSERT_TRUE(session_->setAccessibilityEnabled(true));
    EXPECT_EQ(resolver.resolveAnchor().kind, FloatingPanelAnchor::Kind::caret);
}

TEST_F(CaretDetectionDesktopTest, AProgramThatStopsAnsweringCostsAShortTimeOutNotTheBusDefault) {
    ASSERT_TRUE(session_->type("abc").has_value()) << session_->failure();
    ASSERT_TRUE(caretOnceRegistered().has_value());
    GrantedPermission permission;
    ClipboardFloatingAnchorResolver resolver(permission, *detector_,
                                             [this] { return screens_.mouseLocation(); });

    // The control: the same lookup while the program answers, before it stops and after it goes on, on a
    // machine as busy as it is for the lookup between.
    const auto timed = [&](FloatingPanelAnchor::Kind expected) {
        QElapsedTimer elapsed;
        elapsed.start();
        EXPECT_EQ(resolver.resolveAnchor().kind, expected);
        return elapsed.elapsed();
    };
    const qint64 answeringBefore = timed(FloatingPanelAnchor::Kind::caret);
    ASSERT_TRUE(session_->setTestWindowPaused(true));
    const qint64 stopped = timed(FloatingPanelAnchor::Kind::mouse);
    ASSERT_TRUE(session_->setTestWindowPaused(false));
    const qint64 answering = std::max(answeringBefore, timed(FloatingPanelAnchor::Kind::caret));
    RecordProperty("answering_milliseconds", int(answering));
    RecordProperty("stopped_milliseconds", int(stopped));
    // One call left to D-Bus's own time-out would cost its 25 s on top of the answering lookup's work; the
    // short time-outs together cost a small part of that.
    constexpr qint64 busDefaultMilliseconds = 25'000;
    EXPECT_LT(stopped - answering, busDefaultMilliseconds / 2)
        << "stopped " << stopped << " ms, answering " << answering << " ms";
}

class MultiLineCaretDetectionDesktopTest : public CaretDetectionDesktopTest {
protected:
    QStringList windowArguments() const override { return {"multiline"}; }
};

TEST_F(MultiLineCaretDetectionDesktopTest, CaretOnTheSecondLineLiesInsideTheEditorBelowTheFirstLine) {
    const auto field = session_->type("ab\ncd");
    ASSERT_TRUE(field.has_value());
    const auto caret = caretOnceRegistered();
    ASSERT_TRUE(caret.has_value());
    const QRect f = *field;
    EXPECT_TRUE(f.contains(QPoint(int(caret->x), int(caret->y)))) << caret->x << "," << caret->y;
    EXPECT_LE(caret->y + caret->height, f.top() + f.height());
    EXPECT_GT(caret->y - f.top(), caret->height);

    const auto focused = port_->focusedElement();
    ASSERT_TRUE(focused.value.has_value());
    EXPECT_EQ(port_->role(*focused.value).value, std::optional<std::string>("AXTextArea"));
    EXPECT_EQ(port_->selectedTextRange(*focused.value).value, (AccessibleTextRange{5, 0}));
}

// KDE's editor view: the view round the text is marked focused too, and the text's character boxes have no
// height and stand right of the drawn characters by the margin of line numbers beside it.
class KdeEditorCaretDetectionDesktopTest : public CaretDetectionDesktopTest {
protected:
    QStringList windowArguments() const override { return {"multiline", "kde"}; }
};

TEST_F(KdeEditorCaretDetectionDesktopTest, TheCaretIsWhereTheEditorDrawsIt) {
    const auto field = session_->type("abc\nde");
    ASSERT_TRUE(field.has_value()) << session_->failure();
    const auto drawn = session_->drawnCaret();
    ASSERT_TRUE(drawn.has_value());
    const auto caret = caretOnceRegistered();
    ASSERT_TRUE(caret.has_value()) << "no caret found";
    EXPECT_NEAR(caret->x, drawn->x(), 3) << caret->y << " vs " << drawn->y();
    EXPECT_NEAR(caret->y, drawn->y(), 3) << caret->x << " vs " << drawn->x();
    // Within a line of the truth, whatever the height is told by.
    EXPECT_NEAR(caret->height, drawn->height(), drawn->height() / 2.0);

    // At the start of the first line, where no line above tells the height; the text has no margin.
    ASSERT_TRUE(testing::userinput::holdKey("ctrl+Home"));
    std::optional<ScreenRect> atStart;
    AccessibilityBusSession::processEventsUntil(
        [&] {
            atStart = detector_->getCaretPosition();
            return atStart && atStart->y < caret->y;
        },
        std::chrono::seconds(10));
    ASSERT_TRUE(atStart.has_value());
    EXPECT_NEAR(atStart->x, field->x(), 3);
    EXPECT_NEAR(atStart->y, field->y(), 3);
    EXPECT_NEAR(atStart->height, drawn->height(), drawn->height() / 2.0);
}

// A GTK 3 caret test window started once the real caret lookup follows the programs' focus reports.
class ReportedFocusCaretDetectionDesktopTest : public ::testing::Test {
protected:
    // The field on screen once "abc" is typed in the window started with `arguments`.
    std::optional<QRect> startWindowAndType(const QStringList& arguments) {
        if (DesktopSession::run("/usr/bin/python3", {"-c", "import gi; gi.require_version('Gtk', '3.0')"})
                .exitCode != 0) {
            ADD_FAILURE() << "GTK 3 for Python is not installed (scripts/setup installs it)";
            return std::nullopt;
        }
        session_ = std::make_unique<AccessibilityBusSession>(DesktopSession::display());
        if (!session_->start() || !session_->setAccessibilityEnabled(true)) {
            ADD_FAILURE() << session_->failure();
            return std::nullopt;
        }
        // Made once the display is up: it connects at once.
        frontmost_ = std::make_unique<X11FrontmostApplicationProvider>();
        port_ = std::make_unique<AtSpiAccessibleElementPort>(frontmost_.get(), session_->sessionBusAddress());
        detector_ = std::make_unique<TextCaretPositionDetector>(
            TextCaretPositionDetector::Services{*port_, *frontmost_, screens_, measurer_});
        // The field's focus is reported once, as the window comes up: the port has to be listening by then,
        // which takes a loaded machine longer than its first turn.
        if (!DesktopSession::processEventsUntil(
                [&] {
                    return port_->isAccessibilityBusAvailable() &&
                           focusEventsRegistered(session_->sessionBusAddress());
                },
                std::chrono::seconds(20))) {
            ADD_FAILURE() << "the port never registered for focus events";
            return std::nullopt;
        }
        QElapsedTimer starting;
        starting.start();
        if (!session_->startWindow("/usr/bin/python3",
                                   QStringList{QUORVANE_GTK_CARET_TEST_WINDOW} + arguments, "focus ",
                                   "Caret test window")) {
            ADD_FAILURE() << session_->failure();
            return std::nullopt;
        }
        // Recorded, not judged: a window of thousands of labels takes a loaded machine many seconds.
        RecordProperty("window start milliseconds", int(starting.elapsed()));
        const auto field = session_->type("abc");
        if (!field) ADD_FAILURE() << session_->failure();
        return field;
    }

    // The caret, asked again with the reports taken in between until a lookup answers: on a loaded machine
    // the report may come in after the typing.
    std::optional<ScreenRect> caretOnceReported() {
        std::optional<ScreenRect> caret;
        int lookups = 0;
        DesktopSession::processEventsUntil(
            [&] {
                ++lookups;
                caret = detector_->getCaretPosition();
                return caret.has_value();
            },
            std::chrono::seconds(20));
        RecordProperty("lookups", lookups);
        if (!caret) ADD_FAILURE() << "no lookup found the caret in " << lookups << " tries";
        return caret;
    }

    static void expectBehindTheLetters(const std::optional<ScreenRect>& caret, const QRect& field) {
        ASSERT_TRUE(caret.has_value());
        EXPECT_TRUE(field.contains(QPoint(int(caret->x), int(caret->y))))
            << caret->x << "," << caret->y << " vs field " << field.x() << "," << field.y();
        EXPECT_GT(caret->x, field.left() + 8) << "behind the three letters";
    }

    // The process that owns `name` on the bus at `address`; 0 when none does.
    static pid_t ownerOf(const QString& address, const QString& name) {
        pid_t pid = 0;
        {
            QDBusConnection bus = QDBusConnection::connectToBus(address, "owner-of");
            QDBusMessage call =
                QDBusMessage::createMethodCall("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                               "org.freedesktop.DBus", "GetConnectionUnixProcessID");
            call << name;
            const QDBusMessage reply = bus.call(call);
            if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty())
                pid = pid_t(reply.arguments().first().toUInt());
        }
        QDBusConnection::disconnectFromBus("owner-of");
        return pid;
    }

    QtScreenProvider screens_;
    QtTextWidthMeasurer measurer_;
    std::unique_ptr<AccessibilityBusSession> session_;
    std::unique_ptr<X11FrontmostApplicationProvider> frontmost_;
    std::unique_ptr<AtSpiAccessibleElementPort> port_;
    std::unique_ptr<TextCaretPositionDetector> detector_;
};

// A program whose accessible tree holds more elements than a search for the focused one may visit, all ahead
// of its field, as an office document's does: the field its program reported focused answers first. The
// walk never reaches the field, whatever the machine's load: only the focus the program reported can answer.
TEST_F(ReportedFocusCaretDetectionDesktopTest, TheFieldReportedFocusedAnswersWhereAWalkRunsOut) {
    DESKTOP_SESSION_OR_SKIP();
    const auto field = startWindowAndType({"large"});
    ASSERT_TRUE(field.has_value());
    expectBehindTheLetters(caretOnceReported(), *field);
}

// The accessibility bus's launcher and its registry kept off the processors (a loaded machine, stopped here
// outright): neither is needed to answer from a focus the program reported, so the caret is still found.
TEST_F(ReportedFocusCaretDetectionDesktopTest,
       AReportedFocusAnswersWhileTheLauncherAndTheRegistryAreStopped) {
    DESKTOP_SESSION_OR_SKIP();
    const auto field = startWindowAndType({});
    ASSERT_TRUE(field.has_value());
    expectBehindTheLetters(caretOnceReported(), *field);

    const QString address = session_->sessionBusAddress();
    const pid_t launcher = ownerOf(address, "org.a11y.Bus");
    QDBusConnection sessionBus = QDBusConnection::connectToBus(address, "launcher-address");
    const QDBusMessage accessibilityAddress = sessionBus.call(
        QDBusMessage::createMethodCall("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress"));
    QDBusConnection::disconnectFromBus("launcher-address");
    ASSERT_FALSE(accessibilityAddress.arguments().isEmpty());
    const pid_t registry =
        ownerOf(accessibilityAddress.arguments().first().toString(), "org.a11y.atspi.Registry");
    ASSERT_GT(launcher, 0);
    ASSERT_GT(registry, 0);
    const auto goOn = qScopeGuard([&] {
        ::kill(registry, SIGCONT);
        ::kill(launcher, SIGCONT);
    });
    ASSERT_EQ(::kill(registry, SIGSTOP), 0);
    expectBehindTheLetters(detector_->getCaretPosition(), *field);
    ASSERT_EQ(::kill(launcher, SIGSTOP), 0);
    expectBehindTheLetters(detector_->getCaretPosition(), *field);
}

// A start while the bus's launcher is too busy to answer (stopped here): the port keeps trying in the
// background, so programs report their focus to it before the first lookup, and no lookup has to connect it.
TEST_F(ReportedFocusCaretDetectionDesktopTest, AStartWhileTheLauncherDoesNotAnswerFollowsFocusOnceItDoes) {
    DESKTOP_SESSION_OR_SKIP();
    session_ = std::make_unique<AccessibilityBusSession>(DesktopSession::display());
    ASSERT_TRUE(session_->start() && session_->setAccessibilityEnabled(true)) << session_->failure();
    const QString address = session_->sessionBusAddress();
    const pid_t launcher = ownerOf(address, "org.a11y.Bus");
    ASSERT_GT(launcher, 0);
    const auto goOn = qScopeGuard([&] { ::kill(launcher, SIGCONT); });
    ASSERT_EQ(::kill(launcher, SIGSTOP), 0);

    frontmost_ = std::make_unique<X11FrontmostApplicationProvider>();
    port_ = std::make_unique<AtSpiAccessibleElementPort>(frontmost_.get(), address);
    // The port's first question goes out on its first turn; one of ours with a longer time-out, sent after
    // it, times out after it.
    QCoreApplication::processEvents();
    QDBusConnection sessionBus = QDBusConnection::connectToBus(address, "stopped-launcher");
    QDBusMessage status = QDBusMessage::createMethodCall("org.a11y.Bus", "/org/a11y/bus",
                                                         "org.freedesktop.DBus.Properties", "GetAll");
    status << QStringLiteral("org.a11y.Status");
    QDBusPendingCallWatcher ours(sessionBus.asyncCall(status, AtSpiBus::callTimeoutMilliseconds + 100));
    ASSERT_TRUE(
        DesktopSession::processEventsUntil([&] { return ours.isFinished(); }, std::chrono::seconds(20)));
    EXPECT_TRUE(ours.isError()) << "the launcher answered while stopped";
    QDBusConnection::disconnectFromBus("stopped-launcher");

    ASSERT_EQ(::kill(launcher, SIGCONT), 0);
    EXPECT_TRUE(DesktopSession::processEventsUntil([&] { return focusEventsRegistered(address); },
                                                   std::chrono::seconds(20)))
        << "the port never connected by itself once the launcher answered";
}

// GTK 4 answers its text view's caret only in its window's coordinates, gives its entry no character extents
// and reports frames relative to its window: the caret is found on screen all the same, by the text view's
// own caret and within the entry, never in the screen's top-left corner.
class Gtk4CaretDetectionDesktopTest : public AccessibleDesktopTest {
protected:
    // The field's window, with "abc" typed (one line each in `lines`); the field on screen.
    std::optional<QRect> startField(bool multiLine, const QStringList& lines, int scale = 1) {
        if (DesktopSession::run("/usr/bin/python3", {"-c", "import gi; gi.require_version('Gtk', '4.0')"})
                .exitCode != 0) {
            ADD_FAILURE() << "GTK 4 for Python is not installed (scripts/setup installs it)";
            return std::nullopt;
        }
        QStringList arguments{QUORVANE_GTK4_CARET_TEST_WINDOW};
        if (multiLine) arguments << "multiline";
        session_->setProgramEnvironment("GDK_SCALE", QString::number(scale));
        if (!session_->startWindow("/usr/bin/python3", arguments, "focus ", "Caret test window")) {
            ADD_FAILURE() << session_->failure();
            return std::nullopt;
        }
        const auto field = session_->type(lines.join("\n"));
        if (!field) {
            ADD_FAILURE() << session_->failure();
            return std::nullopt;
        }
        // The window prints its rectangles relative to its X window.
        const QString active =
            QString::fromUtf8(DesktopSession::run("xdotool", {"getactivewindow"}).output).trimmed();
        const QString info = QString::fromUtf8(DesktopSession::run("xwininfo", {"-id", active}).output);
        static const QRegularExpression corner(
            "Absolute upper-left X:\\s+(-?\\d+)\\s+Absolute upper-left Y:\\s+(-?\\d+)");
        const auto match = corner.match(info);
        if (!match.hasMatch()) {
            ADD_FAILURE() << "no geometry for the active window: " << info.toStdString();
            return std::nullopt;
        }
        origin_ = QPoint(match.captured(1).toInt(), match.captured(2).toInt());
        return field->translated(origin_);
    }

    std::optional<ScreenRect> caret() {
        X11FrontmostApplicationProvider frontmost;
        AtSpiAccessibleElementPort port(&frontmost, session_->sessionBusAddress());
        TextCaretPositionDetector detector({port, frontmost, screens_, measurer_});
        std::optional<ScreenRect> found;
        DesktopSession::processEventsUntil(
            [&] {
                found = detector.getCaretPosition();
                return found.has_value();
            },
            std::chrono::seconds(10));
        return found;
    }

    QPoint origin_;
    QtScreenProvider screens_;
    QtTextWidthMeasurer measurer_;
};

// At twice the scale the margin GTK keeps round its own title bar stays in the X server's pixels, so its
// window's size on the bus is no exact half of the X window's.
class Gtk4TextViewCaretDesktopTest : public Gtk4CaretDetectionDesktopTest,
                                     public ::testing::WithParamInterface<int> {};

TEST_P(Gtk4TextViewCaretDesktopTest, ATextViewsCaretIsWhereItDrawsIt) {
    const auto field = startField(true, {"abc", "de"}, GetParam());
    ASSERT_TRUE(field.has_value());
    const auto drawn = session_->drawnCaret();
    ASSERT_TRUE(drawn.has_value());
    const QRect expected = drawn->translated(origin_);
    const auto found = caret();
    ASSERT_TRUE(found.has_value()) << "no caret found";
    EXPECT_NEAR(found->x, expected.x(), 3) << found->y << " vs " << expected.y();
    EXPECT_NEAR(found->y, expected.y(), 3) << found->x << " vs " << expected.x();
    EXPECT_NEAR(found->height, expected.height(), 3);
}

INSTANTIATE_TEST_SUITE_P(AtScale, Gtk4TextViewCaretDesktopTest, ::testing::Values(1, 2),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return "GdkScale" + std::to_string(info.param);
                         });

TEST_F(Gtk4CaretDetectionDesktopTest, AnEntrysCaretIsEstimatedWithinTheEntry) {
    const auto field = startField(false, {"abc"});
    ASSERT_TRUE(field.has_value());
    const auto found = caret();
    ASSERT_TRUE(found.has_value()) << "no caret found";
    const QRect f = *field;
    EXPECT_GE(found->x, f.left()) << found->x << "," << found->y << " vs field " << f.x() << "," << f.y()
                                  << " " << f.width() << "x" << f.height();
    EXPECT_LE(found->x, f.right());
    EXPECT_GE(found->y, f.top() - 4) << found->y << " vs field " << f.y();
    EXPECT_LE(found->y, f.bottom());
}

// A Qt line edit in a window that answers the bus with no parent, as a LibreOffice window may. A focus found
// by a walk down the program's windows knows its window; one the program reported is asked for it afresh,
// and the chain up from it ends at the window all the same, whose size on the bus against the X window's
// gives the program's scale. The program and quorvane each draw at 1 or 2.
struct OrphanScales {
    int program;
    int quorvane;
};

class OrphanWindowCaretDesktopTest : public AccessibleDesktopTest,
                                     public ::testing::WithParamInterface<OrphanScales> {};

TEST_P(OrphanWindowCaretDesktopTest, TheTopOfTheChainIsTheWindowAndTheCaretIsLevelWithTheDrawnOne) {
    const auto [program, quorvane] = GetParam();
    session_->setProgramEnvironment("QT_SCALE_FACTOR", QString::number(program));
    ASSERT_TRUE(session_->startTestWindow(QUORVANE_CARET_TEST_WINDOW, {"orphan"})) << session_->failure();
    const auto field = session_->type("abc");
    ASSERT_TRUE(field.has_value()) << session_->failure();
    const auto drawn = session_->drawnCaret();
    ASSERT_TRUE(drawn.has_value()) << "the field drew no caret";

    X11FrontmostApplicationProvider frontmost;
    AtSpiAccessibleElementPort finder(&frontmost, session_->sessionBusAddress());
    std::optional<AccessibleElement> focused;
    AccessibilityBusSession::processEventsUntil(
        [&] {
            focused = finder.focusedElement().value;
            return focused.has_value();
        },
        std::chrono::seconds(10));
    ASSERT_TRUE(focused.has_value()) << "no focus found";
    const auto window = finder.window(*focused).value;
    ASSERT_TRUE(window.has_value());

    // Quorvane's screen in its own pixels.
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const ScreenRect ours{0, 0, double(screen.width()) / quorvane, double(screen.height()) / quorvane};
    InMemoryScreenProvider screens;
    screens.addScreen(ours, ours, quorvane);
    AtSpiAccessibleElementPort asked(&frontmost, session_->sessionBusAddress(), &screens);
    ASSERT_TRUE(asked.isAccessibilityBusAvailable());
    EXPECT_EQ(asked.window(*focused).value, window);
    const auto caret = asked.boundsForRange(*focused, {3, 0}).value;
    ASSERT_TRUE(caret.has_value());
    // Unscaled, the caret would stand at half its place. Qt reports the box at the field's top edge, above
    // the line it draws in the field's middle: the caret is level with the drawn one.
    const auto where = [&] {
        return std::to_string(caret->x) + "," + std::to_string(caret->y) + " " +
               std::to_string(caret->height) + " high vs drawn " + std::to_string(drawn->x()) + "," +
               std::to_string(drawn->y()) + " " + std::to_string(drawn->height()) + " high in field at " +
               std::to_string(field->y());
    };
    EXPECT_NEAR(caret->x * quorvane, drawn->x(), 3 * program) << where();
    EXPECT_NEAR(caret->y * quorvane, drawn->y(), 2 * program) << where();
    EXPECT_NEAR(caret->maxY() * quorvane, drawn->y() + drawn->height(), 2 * program) << where();
}

INSTANTIATE_TEST_SUITE_P(AtScale, OrphanWindowCaretDesktopTest,
                         ::testing::Values(OrphanScales{1, 1}, OrphanScales{2, 1}, OrphanScales{1, 2},
                                           OrphanScales{2, 2}),
                         [](const ::testing::TestParamInfo<OrphanScales>& info) {
                             return "ProgramAt" + std::to_string(info.param.program) + "QuorvaneAt" +
                                    std::to_string(info.param.quorvane);
                         });

TEST(CaretDetectionWithoutBusTest, NoSessionBusMeansTheBusIsUnavailable) {
    DESKTOP_SESSION_OR_SKIP();
    AtSpiAccessibleElementPort port(nullptr, "unix:path=/nonexistent/quorvane-test-bus");
    EXPECT_FALSE(port.isAccessibilityBusAvailable());
    EXPECT_EQ(port.focusedElement().error, AccessibilityError::unavailable);
}

}  // namespace
}  // namespace quorvane
