// Resident memory of the quorvane program while it captures a huge copied picture and recognises its text:
// for each kind of 8000 x 8000 PNG with two lines of poster-sized text (greyscale, palette, RGB, RGBA), the
// real program is started on a private X server with an empty history, the picture is copied with xclip as
// another program would, and the program's /proc status is sampled every 10 ms until the recognised text is
// in the history file. Prints the resident memory at idle, the highest while the picture was captured and
// read (the samples and the high-water mark, reset at idle), and the difference ("peak_above_idle_MB"; the
// aim is under 150 for every kind), with the time it took and the words read. Not a timing: the figures are
// the result.

#include <sqlite3.h>

#include <QGuiApplication>
#include <QProcess>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

#include "ProcessStatus.h"
#include "ProgramSession.h"
#include "desktop/support/RenderedImages.h"
#include "support/XvfbServer.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

struct Kind {
    const char* name;
    QImage::Format format;  // the PNG writer picks the colour type from it
};

// The recognised text of the stored picture, once there is one.
std::optional<std::string> recognisedText(const std::filesystem::path& history) {
    sqlite3* db = nullptr;
    std::optional<std::string> text;
    if (sqlite3_open_v2(history.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_busy_timeout(db, 1000);
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db,
                               "SELECT ocrText FROM ClipboardHistoryContent "
                               "WHERE imageData IS NOT NULL AND ocrText IS NOT NULL;",
                               -1, &statement, nullptr) == SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW) {
            text = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
        }
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return text;
}

bool measure(const std::string& display, const Kind& kind) {
    const auto directory = bench::freshSessionFolder(std::string("quorvane-recognition-peak-") + kind.name);
    const auto picture = directory / "picture.png";
    {
        const quorvane::Data bytes = quorvane::testing::posterPicture(8000, kind.format);
        std::ofstream(picture, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    QProcess program;
    bench::startProgram(program, QUORVANE_EXECUTABLE, display, directory);
    const std::string pid = std::to_string(program.processId());
    QByteArray log;
    const auto readLog = [&] { bench::readLog(program, log); };
    bench::waitUntilStartedAndIdle(program, log, 3s);
    const double idle = bench::statusKilobytes("VmRSS", pid) / 1024;
    // The high-water mark from here on catches what the samples may fall between.
    std::ofstream("/proc/" + pid + "/clear_refs") << "5";

    QProcess copier;
    copier.setProcessEnvironment(bench::programEnvironment(display, directory));
    copier.start("xclip",
                 {"-selection", "clipboard", "-t", "image/png", "-i", QString::fromStdString(picture)});
    const auto start = Clock::now();
    double peak = idle;
    std::optional<std::string> text;
    auto nextLook = Clock::now();
    while (!text && Clock::now() < start + 300s && program.state() == QProcess::Running) {
        readLog();
        peak = std::max(peak, bench::statusKilobytes("VmRSS", pid) / 1024);
        if (Clock::now() >= nextLook) {
            text = recognisedText(directory / "storage/clipboard_history.sqlite");
            nextLook = Clock::now() + 200ms;
        }
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    peak = std::max(peak, bench::statusKilobytes("VmHWM", pid) / 1024);
    const double after = bench::statusKilobytes("VmRSS", pid) / 1024;
    copier.kill();
    copier.waitForFinished(5000);
    program.terminate();
    if (!program.waitForFinished(30000)) program.kill();
    log += program.readAll();
    if (!text) {
        std::fprintf(stderr, "%s: no recognised text within %.0f s; the log:\n%s\n", kind.name, seconds,
                     log.constData());
        return false;
    }
    std::string words = *text;
    std::replace(words.begin(), words.end(), '\n', ' ');
    std::printf(
        "%-8s idle_MB=%.1f peak_MB=%.1f peak_above_idle_MB=%.1f after_MB=%.1f seconds=%.1f read=\"%s\"\n",
        kind.name, idle, peak, peak - idle, after, seconds, words.substr(0, 60).c_str());
    std::fflush(stdout);
    std::filesystem::remove_all(directory);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    // The pictures are drawn with Qt's fonts; no window is shown here.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    quorvane::testing::XvfbServer server;
    if (!bench::displayIsRunning(server)) return 1;
    const Kind kinds[] = {{"grey", QImage::Format_Grayscale8},
                          {"palette", QImage::Format_Indexed8},
                          {"rgb", QImage::Format_RGB32},
                          {"rgba", QImage::Format_ARGB32}};
    bool all = true;
    for (const Kind& kind : kinds) all = measure(server.display(), kind) && all;
    return all ? 0 : 1;
}
