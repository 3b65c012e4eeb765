#pragma once

// Starting the built quorvane program for a benchmark: a user session of its own under one folder (settings,
// data, runtime and storage folders) on a given X display.

#include <unistd.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/linux/xdg/JsonFileUserDefaults.h"
#include "support/XvfbServer.h"

namespace bench {

// The environment of a session under `directory`, on `display`.
inline QProcessEnvironment programEnvironment(const std::string& display,
                                              const std::filesystem::path& directory) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("DISPLAY", QString::fromStdString(display));
    environment.insert("QT_QPA_PLATFORM", "xcb");
    environment.insert("XDG_CONFIG_HOME", QString::fromStdString((directory / "config").string()));
    environment.insert("XDG_DATA_HOME", QString::fromStdString((directory / "data").string()));
    environment.insert("XDG_RUNTIME_DIR", QString::fromStdString((directory / "runtime").string()));
    environment.insert("QUORVANE_STORAGE_DIRECTORY",
                       QString::fromStdString((directory / "storage").string()));
    return environment;
}

// Starts `executable` in that session with its output and errors merged into one log.
inline void startProgram(QProcess& process, const char* executable, const std::string& display,
                         const std::filesystem::path& directory) {
    process.setProcessEnvironment(programEnvironment(display, directory));
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(executable, {});
    process.waitForStarted(5000);
}

// Reads what the program has logged within 10 ms onto `log`.
inline void readLog(QProcess& process, QByteArray& log) {
    process.waitForReadyRead(10);
    log += process.readAll();
}

// Reads the log until the program has started (at most a minute), then for `idle` longer: the start's own
// work is done and its memory given back.
inline void waitUntilStartedAndIdle(QProcess& process, QByteArray& log, std::chrono::seconds idle) {
    using Clock = std::chrono::steady_clock;
    const auto startLimit = Clock::now() + std::chrono::seconds(60);
    while (!log.contains("App coordinator started") && Clock::now() < startLimit) readLog(process, log);
    const auto idleEnd = Clock::now() + idle;
    while (Clock::now() < idleEnd) readLog(process, log);
}

// A fresh session folder in the temporary directory, named after `name` and this process, whose settings are
// past the first-run wizard: copies made while a window of ours is in front are not recorded.
inline std::filesystem::path freshSessionFolder(const std::string& name) {
    const auto directory = std::filesystem::temp_directory_path() / (name + "-" + std::to_string(::getpid()));
    std::filesystem::remove_all(directory);
    std::filesystem::create_directories(directory / "config/Quorvane");
    quorvane::JsonFileUserDefaults(directory / "config/Quorvane/settings.json")
        .set("DidCompleteOnboarding", true);
    return directory;
}

// A main-loop wait the program logged (with QUORVANE_LOG_MAIN_LOOP_WAITS), in ms, and how much of it the
// thread was ready but given no processor (the machine's load).
struct MainLoopWait {
    int ms = 0;
    int waitingForProcessorMs = 0;
};

// The longest main-loop wait logged in `log` from byte `from` on; zero when none was (every wait under 50
// ms).
inline MainLoopWait longestMainLoopWaitIn(const QByteArray& log, qsizetype from) {
    static const QRegularExpression line("Main loop waited (\\d+) ms(?: \\((\\d+) ms of it waiting)?");
    MainLoopWait longest;
    for (auto match = line.globalMatch(QString::fromUtf8(log.mid(from))); match.hasNext();) {
        const auto found = match.next();
        if (found.captured(1).toInt() <= longest.ms) continue;
        longest = {found.captured(1).toInt(), found.captured(2).toInt()};
    }
    return longest;
}

inline int longestMainLoopWait(const QByteArray& log, qsizetype from) {
    return longestMainLoopWaitIn(log, from).ms;
}

// Whether the private X server runs; says why not when it does not.
inline bool displayIsRunning(const quorvane::testing::XvfbServer& server) {
    if (server.isRunning()) return true;
    std::fprintf(stderr, "Xvfb did not start: %s\n", server.failure().c_str());
    return false;
}

}  // namespace bench
