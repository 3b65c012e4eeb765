// Resident memory of the quorvane program while it captures one big copied text, and the wait for the copy
// after it: for each size (QUORVANE_BENCH_SIZES_MB, default "10,100,500"), the real program is started on a
// private X server with an empty history and the item size limit at 500 MB, the text (ASCII words, or
// QUORVANE_BENCH_TEXT=chinese for lines that begin in Chinese) is copied with xclip as another program would,
// and the program's /proc status is sampled every 10 ms. As soon as the program has taken the text from its
// owner (or stored it), a short text is copied, and the time until both are in the history file is the next
// copy's delay; five seconds later the resident memory is read again. Then the panel is opened with the hot
// key and the big item selected with the arrow key, as a user looking at it would, and sampled until its
// memory has not grown for three seconds; the panel is closed again. Prints, in MB: idle, the peak above idle
// (samples and the high-water mark), the seconds until the next copy was made, the next copy's delay, the
// resident memory above idle afterwards, the peak above idle while the panel shows the big item and the
// resident memory above idle once it is closed. QUORVANE_BENCH_PROGRAM names another build of the program to
// measure (an earlier one, for comparison). Not a timing of the code: the figures are the result.

#include <QCoreApplication>
#include <QProcess>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "ProcessStatus.h"
#include "ProgramHistoryFile.h"
#include "ProgramSession.h"
#include "platform/linux/xdg/JsonFileUserDefaults.h"
#include "support/XvfbServer.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

std::vector<int> sizesInMegabytes() {
    const char* text = std::getenv("QUORVANE_BENCH_SIZES_MB");
    std::stringstream list(text != nullptr ? text : "10,100,500");
    std::vector<int> sizes;
    for (std::string item; std::getline(list, item, ',');) sizes.push_back(std::stoi(item));
    return sizes;
}

void writeText(const std::filesystem::path& file, std::size_t bytes) {
    // QUORVANE_BENCH_TEXT=chinese begins every line with Chinese, so the text's head gets its pinyin.
    const char* kind = std::getenv("QUORVANE_BENCH_TEXT");
    const std::string line =
        kind != nullptr && std::string(kind) == "chinese"
            ? "\u526a\u8d34\u677f\u5386\u53f2 the quick brown fox jumps over the lazy dog 0123456789\n"
            : "the quick brown fox jumps over the lazy dog while copying 0123456789\n";
    bench::writeRepeatedLines(file, bytes, line);
}

bool measure(const std::string& display, int megabytes) {
    const auto directory = bench::freshSessionFolder("quorvane-big-copy-" + std::to_string(megabytes));
    quorvane::JsonFileUserDefaults(directory / "config/Quorvane/settings.json")
        .set("ClipboardMonitorMaxItemSizeInMB", std::int64_t{500});
    const auto textFile = directory / "text.txt";
    writeText(textFile, static_cast<std::size_t>(megabytes) * 1024 * 1024);
    const auto history = directory / "storage/clipboard_history.sqlite";
    const auto nextFile = directory / "next.txt";
    std::ofstream(nextFile) << "the next copy\n";

    QProcess program;
    const char* other = std::getenv("QUORVANE_BENCH_PROGRAM");
    bench::startProgram(program, other != nullptr ? other : QUORVANE_EXECUTABLE, display, directory);
    const std::string pid = std::to_string(program.processId());
    QByteArray log;
    const auto readLog = [&] { bench::readLog(program, log); };
    bench::waitUntilStartedAndIdle(program, log, 5s);
    const double idle = bench::statusKilobytes("VmRSS", pid) / 1024;
    std::ofstream("/proc/" + pid + "/clear_refs") << "5";

    // Waits until `count` texts are stored, sampling the resident memory; the seconds it took, or -1.
    double peak = idle;
    const auto waitForTexts = [&](int count, std::chrono::seconds limit) {
        const auto start = Clock::now();
        auto nextLook = start;
        while (Clock::now() < start + limit && program.state() == QProcess::Running) {
            readLog();
            peak = std::max(peak, bench::statusKilobytes("VmRSS", pid) / 1024);
            if (Clock::now() < nextLook) continue;
            if (bench::storedTexts(history) >= count)
                return std::chrono::duration<double>(Clock::now() - start).count();
            nextLook = Clock::now() + 20ms;
        }
        return -1.0;
    };
    const auto copy = [&](QProcess& copier, const QStringList& arguments) {
        copier.setProcessEnvironment(bench::programEnvironment(display, directory));
        copier.start("xclip", arguments);
    };

    QProcess bigCopier;
    const auto bigStart = Clock::now();
    copy(bigCopier, {"-selection", "clipboard", "-t", "UTF8_STRING", "-i", QString::fromStdString(textFile)});
    // The next copy is made as soon as the big text has been taken from its owner (the program holds one and
    // a half times its size), or once it is stored: a user copying on meets the big copy's save.
    const double takenMegabytes = idle + 1.5 * megabytes;
    while (Clock::now() < bigStart + 600s && program.state() == QProcess::Running) {
        readLog();
        const double resident = bench::statusKilobytes("VmRSS", pid) / 1024;
        peak = std::max(peak, resident);
        if (resident >= takenMegabytes || bench::storedTexts(history) >= 1) break;
    }
    const double madeAfter = std::chrono::duration<double>(Clock::now() - bigStart).count();
    QProcess nextCopier;
    copy(nextCopier,
         {"-selection", "clipboard", "-t", "UTF8_STRING", "-i", QString::fromStdString(nextFile)});
    const double nextSeconds = waitForTexts(2, 600s);
    peak = std::max(peak, bench::statusKilobytes("VmHWM", pid) / 1024);
    const auto settle = Clock::now() + 5s;
    while (Clock::now() < settle) readLog();
    const double after = bench::statusKilobytes("VmRSS", pid) / 1024;

    // The panel phase: its own high-water mark, from what the program holds now. QUORVANE_BENCH_PANEL=0
    // leaves it out (a profiler's run of the capture alone).
    std::ofstream("/proc/" + pid + "/clear_refs") << "5";
    const bool withPanel = std::getenv("QUORVANE_BENCH_PANEL") == nullptr ||
                           std::string(std::getenv("QUORVANE_BENCH_PANEL")) != "0";
    const auto press = [&](const QStringList& keys) {
        QProcess xdotool;
        xdotool.setProcessEnvironment(bench::programEnvironment(display, directory));
        QStringList arguments;
        for (const QString& key : keys)
            arguments << "keydown" << key << "sleep"
                      << "0.12"
                      << "keyup" << key;
        xdotool.start("xdotool", arguments);
        xdotool.waitForFinished(10000);
    };
    double panelPeak = after;
    const auto sampleUntilSteady = [&](std::chrono::seconds most) {
        const auto end = Clock::now() + most;
        auto lastRise = Clock::now();
        double high = 0;
        while (Clock::now() < end && Clock::now() < lastRise + 3s && program.state() == QProcess::Running) {
            readLog();
            const double resident = bench::statusKilobytes("VmRSS", pid) / 1024;
            panelPeak = std::max(panelPeak, resident);
            if (resident > high + 1) {
                high = resident;
                lastRise = Clock::now();
            }
        }
    };
    if (withPanel) {
        press({"super+shift+v"});
        sampleUntilSteady(5s);
        // The next copy is listed first; the big one below it.
        press({"Down"});
        sampleUntilSteady(300s);
        panelPeak = std::max(panelPeak, bench::statusKilobytes("VmHWM", pid) / 1024);
        press({"Escape"});
        const auto closed = Clock::now() + 5s;
        while (Clock::now() < closed) readLog();
    }
    const double afterPanel = bench::statusKilobytes("VmRSS", pid) / 1024;

    for (QProcess* copier : {&bigCopier, &nextCopier}) {
        copier->kill();
        copier->waitForFinished(5000);
    }
    program.terminate();
    if (!program.waitForFinished(30000)) program.kill();
    log += program.readAll();
    std::printf(
        "text_MB=%d idle_MB=%.1f peak_above_idle_MB=%.1f next_copy_made_after_s=%.2f next_copy_delay_s=%.2f "
        "after_above_idle_MB=%.1f panel_peak_above_idle_MB=%.1f after_panel_above_idle_MB=%.1f\n",
        megabytes, idle, peak - idle, madeAfter, nextSeconds, after - idle, panelPeak - idle,
        afterPanel - idle);
    std::fflush(stdout);
    if (nextSeconds < 0) {
        std::fprintf(stderr, "%d MB: a copy was not stored; the log:\n%s\n", megabytes, log.constData());
        return false;
    }
    std::filesystem::remove_all(directory);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    quorvane::testing::XvfbServer server;
    if (!bench::displayIsRunning(server)) return 1;
    bool all = true;
    for (const int megabytes : sizesInMegabytes()) all = measure(server.display(), megabytes) && all;
    return all ? 0 : 1;
}
