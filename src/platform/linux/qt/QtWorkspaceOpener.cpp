/*
 * Opens addresses and files, either at once through QDesktopServices or, for the calls with an
 * outcome, by running openProgram cut off from our pipes and answering later. The accessibility
 * settings address runs the desktop's settings command when that program is found on the path, and
 * counts as unopenable otherwise. Showing files prefers a FileManager1 ShowItems message and falls
 * back on opening the first path's folder.
 */
#include "platform/linux/qt/QtWorkspaceOpener.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QUrl>
#include <cstdlib>
#include <memory>
#include <optional>

#include "base/Logger.h"
#include "platform/DesktopSettingsCommand.h"

namespace quorvane {
namespace {

constexpr const char* kAccessibilitySettingsURL = "settings://accessibility";
constexpr const char* kFileManagerService = "org.freedesktop.FileManager1";
constexpr const char* kLogCategory = "WorkspaceOpener";

// The accessibility settings program of this desktop, when it is installed.
std::optional<DesktopSettingsCommand> accessibilitySettingsCommand() {
    // An unset XDG_CURRENT_DESKTOP is passed on as an empty name.
    const char* desktop = std::getenv("XDG_CURRENT_DESKTOP");
    auto command = DesktopSettingsCommand::accessibility(desktop ? desktop : "");
    if (!command || QStandardPaths::findExecutable(QString::fromStdString(command->program)).isEmpty()) {
        return std::nullopt;
    }
    return command;
}

}  // namespace

bool QtWorkspaceOpener::openURL(const std::string& url) {
    if (url == kAccessibilitySettingsURL) {
        const auto command = accessibilitySettingsCommand();
        if (!command) return false;
        QStringList arguments;
        for (const auto& argument : command->arguments) arguments << QString::fromStdString(argument);
        // Started detached, so the result only says that the program launched, not that it reached
        // the pane.
        return QProcess::startDetached(QString::fromStdString(command->program), arguments);
    }
    return QDesktopServices::openUrl(QUrl(QString::fromStdString(url)));
}

bool QtWorkspaceOpener::openFile(const std::filesystem::path& path) {
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(path.string())));
}

bool QtWorkspaceOpener::canOpenURL(const std::string& url) const {
    // Any other address is reported openable without asking the desktop.
    return url != kAccessibilitySettingsURL || accessibilitySettingsCommand().has_value();
}

void QtWorkspaceOpener::openURL(const std::string& url, Outcome outcome) {
    launch(QString::fromStdString(url), std::move(outcome));
}

void QtWorkspaceOpener::openFile(const std::filesystem::path& path, Outcome outcome) {
    launch(QString::fromStdString(path.string()), std::move(outcome));
}

void QtWorkspaceOpener::launch(const QString& target, Outcome outcome) {
    // Shared by the handlers below, so whichever fires first answers; later calls find it empty
    // and do nothing.
    auto answer = std::make_shared<Outcome>(std::move(outcome));
    // Always later, as the contract says, and exactly once.
    const auto reply = [answer](bool opened) {
        if (!*answer) return;
        const auto once = std::move(*answer);
        *answer = nullptr;
        // Posted to the loop, so even the not-installed case answers after launch returns.
        QTimer::singleShot(0, [once, opened] { once(opened); });
    };
    const QString program = QStandardPaths::findExecutable(openProgram);
    if (program.isEmpty()) {
        Logger::warning("Cannot open: " + openProgram.toStdString() + " is not installed", kLogCategory);
        reply(false);
        return;
    }
    auto* process = new QProcess;
    process->setProgram(program);
    process->setArguments({target});
    // The opener may run the application in its place: its output must never fill a pipe of ours.
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    QObject::connect(process, &QProcess::errorOccurred, process,
                     [process, reply](QProcess::ProcessError error) {
                         // A crash still ends in finished, which answers it; a failed start never
                         // does, so it answers here.
                         if (error != QProcess::FailedToStart) return;
                         reply(false);
                         process->deleteLater();
                     });
    QObject::connect(process, &QProcess::finished, process,
                     [process, reply](int exitCode, QProcess::ExitStatus status) {
                         // Example: xdg-open exiting 0 within the grace time answers true; any
                         // non-zero exit answers false.
                         reply(status == QProcess::NormalExit && exitCode == 0);
                         process->deleteLater();
                     });
    // Tied to the process, so it goes with it; a process still running after
    // launchGraceMilliseconds (3000 by default) counts as opened, and its later exit is ignored.
    QTimer::singleShot(launchGraceMilliseconds, process, [reply] { reply(true); });
    process->start();
}

void QtWorkspaceOpener::activateFileViewerSelecting(const std::vector<std::filesystem::path>& paths) {
    if (paths.empty()) return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    // A failed registration query reads as false and leads to the folder fallback.
    const bool hasFileManager = bus.isConnected() && bus.interface() &&
                                bus.interface()->isServiceRegistered(kFileManagerService).value();
    if (hasFileManager) {
        QStringList uris;
        for (const auto& path : paths)
            uris << QUrl::fromLocalFile(QString::fromStdString(path.string())).toString();
        QDBusMessage call = QDBusMessage::createMethodCall(
            kFileManagerService, "/org/freedesktop/FileManager1", kFileManagerService, "ShowItems");
        // The empty string is ShowItems' startup id argument.
        call << uris << QString();
        // Asynchronous: a slow file manager never holds up the panel.
        if (bus.send(call)) return;
    }
    // Also reached when the bus message could not be sent; only the first path's folder opens, so
    // paths in other folders are not shown.
    if (!openFile(paths.front().parent_path())) {
        Logger::warning("Failed to show the saved file in the file manager", kLogCategory);
    }
}

}  // namespace quorvane
