/*
 * Builds a private desktop on a given X display for accessibility tests: its own session bus from
 * dbus-daemon, the AT-SPI bus launcher on that bus, openbox if asked, and then a test program
 * driven with xdotool. start() has to run first, because it records the bus address that
 * programEnvironment() hands to every later child and opens the named connection that
 * setAccessibilityEnabled() uses. Each started child is owned in processes_ and stopped in reverse
 * order on destruction; a failing step leaves its reason in failure_. The test window reports its
 * state as lines on standard output, which waitForWindowLine() consumes from one buffer shared by
 * type() and drawnCaret().
 */
#include "desktop/support/AccessibilityBusSession.h"

#include <signal.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QElapsedTimer>
#include <QProcessEnvironment>
#include <atomic>
#include <cstdlib>

#include "desktop/support/WindowManagerProbe.h"
#include "support/XvfbServer.h"

namespace quorvane::testing {

namespace {

constexpr auto kStartTimeout = kDesktopStartTimeout;

}  // namespace

AccessibilityBusSession::AccessibilityBusSession(std::string display) : display_(std::move(display)) {
    // Qt connection names are process-wide, and connecting under a name already in use hands back
    // the existing connection. The counter gives every session its own name.
    static std::atomic<int> counter{0};
    busConnectionName_ = QStringLiteral("accessibility-bus-session-%1").arg(++counter);
}

AccessibilityBusSession::~AccessibilityBusSession() {
    // A stopped process leaves SIGTERM pending until it is continued, so a paused window is
    // resumed before the shutdown below.
    setTestWindowPaused(false);
    // Drops the connection before its bus daemon is killed.
    QDBusConnection::disconnectFromBus(busConnectionName_);
    // Last started, first stopped: the window before its buses.
    for (auto process = processes_.rbegin(); process != processes_.rend(); ++process) {
        // Tools run by runTool() stay in processes_ after they exit and are skipped here.
        if ((*process)->state() == QProcess::NotRunning) continue;
        (*process)->terminate();
        // Allows 3 s for a clean exit, then kills the process and waits up to 1 s more.
        if (!(*process)->waitForFinished(3000)) {
            (*process)->kill();
            (*process)->waitForFinished(1000);
        }
    }
}

// Checks the condition first, so one that already holds returns true without running any events.
// Otherwise it runs Qt events for up to 20 ms per round and returns false once the timeout has
// passed; the last round can run past it by up to 20 ms.
bool AccessibilityBusSession::processEventsUntil(const std::function<bool()>& condition,
                                                 std::chrono::milliseconds timeout) {
    QElapsedTimer elapsed;
    elapsed.start();
    while (!condition()) {
        if (elapsed.elapsed() > timeout.count()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

QProcessEnvironment AccessibilityBusSession::programEnvironment() const {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("DISPLAY", QString::fromStdString(display_));
    // The address is empty until start() reads it, so dbus-daemon itself starts with the inherited
    // session bus and every later child uses the private one.
    if (!sessionBusAddress_.isEmpty()) environment.insert("DBUS_SESSION_BUS_ADDRESS", sessionBusAddress_);
    // With no inherited AT-SPI address, children look up the accessibility bus through
    // org.a11y.Bus on the private session bus.
    environment.remove("AT_SPI_BUS_ADDRESS");
    // The launcher keeps the accessibility switch in GSettings: never in the user's own settings.
    environment.insert("GSETTINGS_BACKEND", "memory");
    environment.insert("QT_QPA_PLATFORM", "xcb");
    environment.insert("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
    // Extra variables go in last, so they override anything set above.
    for (const auto& [name, value] : extraEnvironment_) environment.insert(name, value);
    return environment;
}

// When the process cannot start within 5 s it is destroyed and nullptr is returned. A returned
// pointer stays valid for the session's lifetime, because the vector owns the process through a
// unique_ptr.
QProcess* AccessibilityBusSession::launch(const QString& program, const QStringList& arguments,
                                          bool readOutput) {
    auto process = std::make_unique<QProcess>();
    process->setProcessEnvironment(programEnvironment());
    if (!readOutput) process->setStandardOutputFile(QProcess::nullDevice());
    if (!readOutput) process->setStandardErrorFile(QProcess::nullDevice());
    process->start(program, arguments);
    if (!process->waitForStarted(5000)) {
        failure_ = "cannot start " + program.toStdString();
        return nullptr;
    }
    processes_.push_back(std::move(process));
    return processes_.back().get();
}

bool AccessibilityBusSession::start(bool withWindowManager) {
    QProcess* bus =
        launch("dbus-daemon", {"--session", "--nofork", "--nopidfile", "--print-address=1"}, true);
    if (!bus) return false;
    QByteArray address;
    processEventsUntil(
        [&] {
            bus->waitForReadyRead(20);
            address += bus->readAllStandardOutput();
            // Reading stops at the first newline, or when the daemon has exited and so can print
            // nothing more.
            return address.contains('\n') || bus->state() == QProcess::NotRunning;
        },
        kStartTimeout);
    // trimmed() drops the newline that ends the printed address.
    sessionBusAddress_ = QString::fromUtf8(address).trimmed();
    if (sessionBusAddress_.isEmpty()) {
        failure_ = "dbus-daemon printed no address";
        return false;
    }

    if (!launch("/usr/libexec/at-spi-bus-launcher", {"--launch-immediately"})) return false;
    QDBusConnection connection = QDBusConnection::connectToBus(sessionBusAddress_, busConnectionName_);
    if (!connection.isConnected()) {
        failure_ = "cannot connect to the private session bus";
        return false;
    }
    // The launcher takes org.a11y.Bus asynchronously, so the test polls for it on the private bus.
    if (!processEventsUntil(
            [&] { return connection.interface()->isServiceRegistered("org.a11y.Bus").value(); },
            kStartTimeout)) {
        failure_ = "at-spi-bus-launcher did not take org.a11y.Bus";
        return false;
    }

    if (!withWindowManager) return true;
    if (!launch("openbox", {"--sm-disable"})) return false;
    // Only a window manager that manages windows counts as started; a running openbox process is
    // not enough.
    if (!windowManagerManagesWindows(display_, kStartTimeout)) {
        failure_ = "openbox did not start";
        return false;
    }
    return true;
}

bool AccessibilityBusSession::setAccessibilityEnabled(bool enabled) {
    QDBusConnection connection(busConnectionName_);
    QDBusMessage call = QDBusMessage::createMethodCall("org.a11y.Bus", "/org/a11y/bus",
                                                       "org.freedesktop.DBus.Properties", "Set");
    // The value is wrapped in QDBusVariant so that it travels as the variant Properties.Set
    // expects. The result is true only for a reply; an error message or a timeout after 2 s gives
    // false.
    call << QString("org.a11y.Status") << QString("IsEnabled") << QVariant::fromValue(QDBusVariant(enabled));
    return connection.call(call, QDBus::Block, 2000).type() == QDBusMessage::ReplyMessage;
}

bool AccessibilityBusSession::startTestWindow(const QString& program, const QStringList& arguments) {
    // The test window signals it is ready by printing a line that starts with "focus ".
    return startWindow(program, arguments, "focus ", "Caret test window");
}

bool AccessibilityBusSession::startWindow(const QString& program, const QStringList& arguments,
                                          const QString& readyPrefix, const QString& title) {
    window_ = launch(program, arguments, true);
    if (!window_) return false;
    // On a loaded machine the window manager may pass over the window's own request to be activated; a
    // pager's request (what xdotool sends) it always grants. A large window may take that machine most of a
    // minute to build: the activation is asked for again each second until the start's time-out.
    bool ready = false;
    QElapsedTimer elapsed;
    elapsed.start();
    while (!ready && window_->state() != QProcess::NotRunning &&
           elapsed.elapsed() < std::chrono::milliseconds(kStartTimeout).count()) {
        ready = waitForWindowLine(readyPrefix, std::chrono::seconds(1)).has_value();
        // The ^ and $ anchors match only a window whose title is exactly the given one.
        if (!ready) runTool("xdotool", {"search", "--name", "^" + title + "$", "windowactivate"});
    }
    if (!ready) {
        // Only the last 2000 bytes of the window's error output are kept in the message.
        failure_ = std::string("the test window never became ready (") +
                   (window_->state() == QProcess::NotRunning ? "exited" : "running") +
                   "): " + window_->readAllStandardError().right(2000).toStdString();
        return false;
    }
    return true;
}

std::int64_t AccessibilityBusSession::testWindowProcessId() const {
    // Returns 0 when no window was started.
    return window_ ? window_->processId() : 0;
}

std::optional<QString> AccessibilityBusSession::waitForWindowLine(const QString& prefix,
                                                                  std::chrono::milliseconds timeout) {
    std::optional<QString> found;
    processEventsUntil(
        [&] {
            window_->waitForReadyRead(10);
            windowOutput_ += window_->readAllStandardOutput();
            // Lines that do not match are dropped, but lines after the match stay buffered for the
            // next call. With "caret 1 2 3 4\nfocus x\n" and the prefix "focus ", the caret line
            // is discarded and "focus x" is returned.
            for (qsizetype end; !found && (end = windowOutput_.indexOf('\n')) >= 0;) {
                const QString line = QString::fromUtf8(windowOutput_.left(end));
                windowOutput_.remove(0, end + 1);
                if (line.startsWith(prefix)) found = line;
            }
            return found.has_value() || window_->state() == QProcess::NotRunning;
        },
        timeout);
    return found;
}

int AccessibilityBusSession::runTool(const QString& program, const QStringList& arguments) {
    QProcess* tool = launch(program, arguments);
    if (!tool) return -1;
    processEventsUntil([&] { return tool->state() == QProcess::NotRunning; }, kStartTimeout);
    // Returns the exit code, or -1 if the tool could not start or was still running at the
    // timeout.
    return tool->state() == QProcess::NotRunning ? tool->exitCode() : -1;
}

std::optional<QRect> AccessibilityBusSession::type(const QString& text) {
    if (!window_) return std::nullopt;
    // xdotool types no newline: each is a Return key press.
    const QStringList lines = text.split('\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (i > 0 && runTool("xdotool", {"key", "Return"}) != 0) return std::nullopt;
        if (!lines[i].isEmpty() && runTool("xdotool", {"type", "--delay", "20", lines[i]}) != 0) {
            return std::nullopt;
        }
    }
    QString reported = text;
    reported.replace('\n', "\\n");
    // The window echoes the text with its newlines escaped as \n, followed by a space; the
    // trailing space keeps a longer text from matching.
    const auto line = waitForWindowLine("text " + reported + ' ', kStartTimeout);
    if (!line) {
        failure_ = "the field never showed the typed text";
        return std::nullopt;
    }
    const QStringList fields = line->split(' ');
    if (fields.size() < 4) return std::nullopt;
    const auto number = [&](qsizetype fromEnd) { return fields[fields.size() - fromEnd].toInt(); };
    // The last four fields are read as x, y, width and height. Any fields that do not parse become
    // 0.
    return QRect(number(4), number(3), number(2), number(1));
}

std::optional<QRect> AccessibilityBusSession::drawnCaret() {
    std::optional<QString> last;
    // The window reports the caret 100 ms after each change.
    while (const auto line = waitForWindowLine("caret ", std::chrono::milliseconds(400))) last = line;
    if (!last) return std::nullopt;
    const QStringList fields = last->split(' ');
    // Only a line of exactly five fields, "caret x y w h", counts.
    if (fields.size() != 5) return std::nullopt;
    return QRect(fields[1].toInt(), fields[2].toInt(), fields[3].toInt(), fields[4].toInt());
}

bool AccessibilityBusSession::setTestWindowPaused(bool paused) {
    if (!window_ || window_->state() == QProcess::NotRunning) return false;
    // SIGSTOP freezes the window and SIGCONT resumes it. The result is false when no window is
    // running or when the signal fails.
    return ::kill(static_cast<pid_t>(window_->processId()), paused ? SIGSTOP : SIGCONT) == 0;
}

bool AccessibilityBusSession::moveMouse(int x, int y) {
    return runTool("xdotool", {"mousemove", QString::number(x), QString::number(y)}) == 0;
}

}  // namespace quorvane::testing
