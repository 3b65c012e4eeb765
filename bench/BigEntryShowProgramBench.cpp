// How long the quorvane program's main loop stops, and how much memory it takes, when a big entry is shown:
// pinning a 20 MB text (Ctrl+P in the centred panel), formatting a 9.6 MB JSON text (Ctrl+F) and pinning a
// 1 MB JSON text of one line ("pin-line", not run by default). For each
// flow the real program is started on a private X server with an empty history (the item size limit at 500 MB
// for the pin), the entry is copied with xclip as another program would, and once it is stored the panel is
// opened with the hot key and left until its memory has not grown for three seconds. Then the flow's key is
// held, and the program's /proc status is sampled every 10 ms until its memory has not grown for three
// seconds (QUORVANE_BENCH_LOG=1 prints the program's log after each flow). The program logs every main-loop
// turn that comes 50 ms or more late (QUORVANE_LOG_MAIN_LOOP_WAITS); the figure is the longest of those from
// the key on, with the part of it the main thread waited for a processor (the machine's load, not the
// program's doing). Prints, in MB: the resident memory before the key, the peak above it (samples and the
// high-water mark) and the resident memory above it once the program is steady again. QUORVANE_BENCH_FLOWS
// picks flows ("pin,format" by default); QUORVANE_BENCH_PROGRAM names another build of the program to measure
// (an earlier one, for comparison). Not a timing of the code: the figures are the result.

#include <QCoreApplication>
#include <QProcess>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "ProcessStatus.h"
#include "ProgramHistoryFile.h"
#include "ProgramSession.h"
#include "platform/linux/xdg/JsonFileUserDefaults.h"
#include "support/XvfbServer.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// One compact JSON array of records, as an API answer copied from a browser is.
void writeJson(const std::filesystem::path& file, std::size_t bytes) {
    std::ofstream out(file, std::ios::binary);
    out << '[';
    std::size_t written = 1;
    for (int id = 0;; ++id) {
        const std::string n = std::to_string(id);
        const std::string record =
            R"({"id":)" + n + R"(,"name":"user )" + n + R"(","email":"user)" + n +
            R"(@example.com","active":true,"score":)" + std::to_string(id % 100) +
            R"(.5,"tags":["alpha","beta","gamma"],"address":{"city":"Berlin","zip":"10115","street":null}})";
        if (written + record.size() + 2 > bytes) break;
        if (id > 0) {
            out << ',';
            ++written;
        }
        out << record;
        written += record.size();
    }
    out << ']';
}

struct Flow {
    std::string name;
    // Writes the entry's text to the file.
    std::function<void(const std::filesystem::path&)> writeEntry;
    const char* key;
};

class Session {
public:
    Session(const std::string& display, const std::filesystem::path& directory, const char* executable)
        : display_(display), directory_(directory) {
        QProcessEnvironment environment = bench::programEnvironment(display, directory);
        environment.insert("QUORVANE_LOG_MAIN_LOOP_WAITS", "1");
        program_.setProcessEnvironment(environment);
        program_.setProcessChannelMode(QProcess::MergedChannels);
        program_.start(executable, {});
        program_.waitForStarted(5000);
        pid_ = std::to_string(program_.processId());
    }
    ~Session() {
        program_.terminate();
        if (!program_.waitForFinished(30000)) program_.kill();
        for (auto& owner : owners_) {
            owner->kill();
            owner->waitForFinished(5000);
        }
    }

    bool running() const { return program_.state() == QProcess::Running; }
    void readLog() { bench::readLog(program_, log_); }
    const QByteArray& log() const { return log_; }
    double resident() const { return bench::statusKilobytes("VmRSS", pid_) / 1024; }
    double highWater() const { return bench::statusKilobytes("VmHWM", pid_) / 1024; }
    void resetHighWater() const { std::ofstream("/proc/" + pid_ + "/clear_refs") << "5"; }

    void waitUntilStarted() { bench::waitUntilStartedAndIdle(program_, log_, 3s); }
    void copyFile(const std::filesystem::path& file) {
        auto xclip = std::make_unique<QProcess>();
        xclip->setProcessEnvironment(bench::programEnvironment(display_, directory_));
        xclip->start("xclip",
                     {"-selection", "clipboard", "-t", "UTF8_STRING", "-i", QString::fromStdString(file)});
        owners_.push_back(std::move(xclip));
    }
    // Holds each key 120 ms, as a person does.
    void press(const QString& key) {
        QProcess xdotool;
        xdotool.setProcessEnvironment(bench::programEnvironment(display_, directory_));
        xdotool.start("xdotool", {"keydown", key, "sleep", "0.12", "keyup", key});
        xdotool.waitForFinished(10000);
    }
    // Reads the log until `done` holds, at most `limit`; whether it holds.
    bool waitFor(std::chrono::seconds limit, const std::function<bool()>& done) {
        const auto end = Clock::now() + limit;
        while (Clock::now() < end && running()) {
            readLog();
            if (done()) return true;
        }
        return done();
    }
    // Samples the resident memory until it has not grown by a MB for three seconds; the highest sample.
    double sampleUntilSteady(std::chrono::seconds most) {
        const auto end = Clock::now() + most;
        auto lastRise = Clock::now();
        double high = 0;
        double lastLevel = 0;
        while (Clock::now() < end && Clock::now() < lastRise + 3s && running()) {
            readLog();
            const double now = resident();
            high = std::max(high, now);
            if (now > lastLevel + 1) {
                lastLevel = now;
                lastRise = Clock::now();
            }
        }
        return high;
    }
    bench::MainLoopWait longestWaitSince(qsizetype from) const {
        return bench::longestMainLoopWaitIn(log_, from);
    }

private:
    std::string display_;
    std::filesystem::path directory_;
    QProcess program_;
    std::string pid_;
    QByteArray log_;
    std::vector<std::unique_ptr<QProcess>> owners_;
};

bool measure(const std::string& display, const Flow& flow, const char* executable) {
    const auto directory = bench::freshSessionFolder("quorvane-big-entry-" + flow.name);
    quorvane::JsonFileUserDefaults(directory / "config/Quorvane/settings.json")
        .set("ClipboardMonitorMaxItemSizeInMB", std::int64_t{500});
    const auto entryFile = directory / "entry.txt";
    flow.writeEntry(entryFile);
    const auto history = directory / "storage/clipboard_history.sqlite";
    bool stored = false;
    {
        Session session(display, directory, executable);
        session.waitUntilStarted();
        session.copyFile(entryFile);
        stored = session.waitFor(300s, [&] { return bench::storedTexts(history) >= 1; });
        if (stored) {
            session.press("super+shift+v");
            session.sampleUntilSteady(60s);
            const double before = session.resident();
            session.resetHighWater();
            const qsizetype mark = session.log().size();
            session.press(flow.key);
            double peak = session.sampleUntilSteady(300s);
            peak = std::max(peak, session.highWater());
            const double after = session.resident();
            const bench::MainLoopWait wait = session.longestWaitSince(mark);
            if (std::getenv("QUORVANE_BENCH_LOG") != nullptr)
                std::fprintf(stderr, "%s\n", session.log().constData());
            if (!session.running()) {
                std::fprintf(stderr, "%s: the program ended; the log:\n%s\n", flow.name.c_str(),
                             session.log().constData());
                stored = false;
            }
            std::printf(
                "flow=%s entry_MB=%.1f longest_main_loop_wait_ms=%d of_it_waiting_for_a_processor_ms=%d "
                "before_MB=%.1f peak_above_MB=%.1f after_above_MB=%.1f\n",
                flow.name.c_str(), std::filesystem::file_size(entryFile) / 1048576.0, wait.ms,
                wait.waitingForProcessorMs, before, peak - before, after - before);
            std::fflush(stdout);
        } else {
            std::fprintf(stderr, "%s: the entry was not stored; the log:\n%s\n", flow.name.c_str(),
                         session.log().constData());
        }
    }
    std::filesystem::remove_all(directory);
    return stored;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    quorvane::testing::XvfbServer server;
    if (!bench::displayIsRunning(server)) return 1;
    const char* other = std::getenv("QUORVANE_BENCH_PROGRAM");
    const char* executable = other != nullptr ? other : QUORVANE_EXECUTABLE;
    const std::vector<Flow> flows{
        {"pin",
         [](const auto& file) {
             bench::writeRepeatedLines(
                 file, 20u << 20, "the quick brown fox jumps over the lazy dog while copying 0123456789\n");
         },
         "ctrl+p"},
        {"format", [](const auto& file) { writeJson(file, static_cast<std::size_t>(9.6 * 1048576)); },
         "ctrl+f"},
        // A pin shows what the detail pane shows: this one line whole.
        {"pin-line", [](const auto& file) { writeJson(file, 1'000'000); }, "ctrl+p"},
    };
    const char* chosen = std::getenv("QUORVANE_BENCH_FLOWS");
    const std::string wanted = chosen != nullptr ? chosen : "pin,format";
    std::printf("program %s\n", executable);
    bool all = true;
    for (const Flow& flow : flows) {
        if (("," + wanted + ",").find("," + flow.name + ",") == std::string::npos) continue;
        all = measure(server.display(), flow, executable) && all;
    }
    return all ? 0 : 1;
}
