/*
 * Starts the quorvane executable with a settings file that skips onboarding and selects the
 * floating presentation, in an environment that points it at the test display, the given session
 * bus, in-memory GSettings and folders of its own under a temporary directory. start() polls the
 * merged output until the line logged once the hot key is grabbed shows up, and log() keeps adding
 * that output up across calls. panelFrame() asks xdotool for the process's visible windows and
 * xwininfo for each one's geometry until a window of the expected panel size appears.
 */
#include "desktop/support/RunningQuorvane.h"

#include <QProcessEnvironment>
#include <QRegularExpression>
#include <chrono>

#include "desktop/support/DesktopSession.h"
#include "floating/model/FloatingClipboardPositionCalculator.h"
#include "platform/linux/xdg/JsonFileUserDefaults.h"
#include "preferences/SettingsAccessors.h"

namespace quorvane::testing {

namespace {

using namespace std::chrono_literals;

// Logged once the panel's coordinator, which grabs the hot key, has started: a press before it reaches the
// program beneath instead.
constexpr const char* kHotkeyReady = "Settings coordinator started";

}  // namespace

RunningQuorvane::~RunningQuorvane() {
    if (process_.state() == QProcess::NotRunning) return;
    // Asked to terminate first so it can exit on its own; it is killed only when it has not
    // finished after five seconds.
    process_.terminate();
    if (!process_.waitForFinished(5000)) {
        process_.kill();
        process_.waitForFinished(2000);
    }
}

const QByteArray& RunningQuorvane::log() {
    // readAll returns only what arrived since the last read, so the output is appended to log_ to
    // keep all of it.
    log_ += process_.readAll();
    return log_;
}

bool RunningQuorvane::start(const AccessibilityBusSession& session, int scale) {
    // Written into the config folder that XDG_CONFIG_HOME points the program to below, before the
    // process starts.
    JsonFileUserDefaults settings(directory_ / "config/Quorvane/settings.json");
    settings.set("DidCompleteOnboarding", true);
    settings.set(SettingsKey::directClipboardPresentationMode, std::string("floating"));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("DISPLAY", QString::fromStdString(DesktopSession::display()));
    environment.insert("QT_QPA_PLATFORM", "xcb");
    environment.insert("DBUS_SESSION_BUS_ADDRESS", session.sessionBusAddress());
    // Removed so that no accessibility bus address from the test's own environment reaches the
    // program.
    environment.remove("AT_SPI_BUS_ADDRESS");
    environment.insert("GSETTINGS_BACKEND", "memory");
    environment.insert("QT_SCALE_FACTOR", QString::number(scale));
    environment.insert("XDG_CONFIG_HOME", QString::fromStdString((directory_ / "config").string()));
    environment.insert("XDG_DATA_HOME", QString::fromStdString((directory_ / "data").string()));
    environment.insert("XDG_RUNTIME_DIR", QString::fromStdString((directory_ / "runtime").string()));
    environment.insert("QUORVANE_STORAGE_DIRECTORY",
                       QString::fromStdString((directory_ / "storage").string()));
    process_.setProcessEnvironment(environment);
    // Merged so that log() holds what the program writes to both stdout and stderr.
    process_.setProcessChannelMode(QProcess::MergedChannels);
    process_.start(QUORVANE_EXECUTABLE, {});
    if (!process_.waitForStarted(5000)) return false;
    // The wait also ends when the program exits, so a crash at start-up fails at once instead of
    // after the full 30 seconds.
    DesktopSession::processEventsUntil(
        [&] { return log().contains(kHotkeyReady) || process_.state() == QProcess::NotRunning; }, 30s);
    return log().contains(kHotkeyReady);
}

QSize RunningQuorvane::panelSize(int scale) {
    // Width and height are truncated to int before scaling: a width w and height h at scale 2 give
    // 2w by 2h.
    return QSize(int(FloatingClipboardPositionCalculator::panelSize.width) * scale,
                 int(FloatingClipboardPositionCalculator::panelSize.height) * scale);
}

std::optional<QRect> RunningQuorvane::panelFrame(QSize size) {
    std::optional<QRect> frame;
    DesktopSession::processEventsUntil(
        [&] {
            // Polled until a frame is found or 15 seconds pass; each pass lists the process's
            // visible windows, one id per line.
            const auto found = DesktopSession::run(
                "xdotool", {"search", "--onlyvisible", "--pid", QString::number(processId())});
            for (const QByteArray& id : found.output.split('\n')) {
                if (id.trimmed().isEmpty()) continue;
                const auto info = DesktopSession::run("xwininfo", {"-id", QString::fromUtf8(id.trimmed())});
                // Static, so the pattern is compiled once for all passes; DotMatchesEverything
                // lets the .* cross the lines between xwininfo's position and size entries.
                static const QRegularExpression geometry(
                    "Absolute upper-left X:\\s+(-?\\d+)\\s+Absolute upper-left Y:\\s+(-?\\d+).*"
                    "Width:\\s+(\\d+)\\s+Height:\\s+(\\d+)",
                    QRegularExpression::DotMatchesEverythingOption);
                const auto match = geometry.match(QString::fromUtf8(info.output));
                if (!match.hasMatch()) continue;
                const QRect rect(match.captured(1).toInt(), match.captured(2).toInt(),
                                 match.captured(3).toInt(), match.captured(4).toInt());
                // Only a window of exactly the expected size counts; when several match, the last
                // one listed wins.
                if (rect.size() == size) frame = rect;
            }
            return frame.has_value();
        },
        15s);
    return frame;
}

}  // namespace quorvane::testing
