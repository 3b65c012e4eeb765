// Resident memory of the quorvane program in the first 15 s of a start on a large history whose search index
// was just refilled, and how long the program takes to end when it is stopped during that start. The real
// program on a private X server, started on a kept history of N entries (see BenchHistory.h) and on the index
// the program filled from it (kept beside the history; made first when missing, which takes minutes at
// 1,000,000 entries). The program's /proc status is sampled every 10 ms: the highest VmRSS (pages of the
// index file that SQLite maps included) and the highest RssFile. Then it is started again and sent SIGTERM
// after `--stop-after` seconds (default 1), and the seconds until it exited are printed. Sizes come from
// QUORVANE_BENCH_SIZES (default "1000000"); histories are kept in QUORVANE_BENCH_DIR (default
// /tmp/quorvane-bench-histories). Not a timing of the code: the figures are the result.
//
// StartMemoryProgramBench [--program PATH] [--stop-after SECONDS]

#include <QCoreApplication>
#include <QProcess>
#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "BenchHistory.h"
#include "ProcessStatus.h"
#include "ProgramSession.h"
#include "support/XvfbServer.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

class Program {
public:
    Program(const char* executable, const std::string& display, const std::filesystem::path& directory) {
        bench::startProgram(process_, executable, display, directory);
    }
    ~Program() { stop(60s); }
    // Sends SIGTERM and returns the seconds until the program exited (killed past `limit`).
    double stop(std::chrono::milliseconds limit) {
        if (process_.state() == QProcess::NotRunning) return 0;
        const auto start = Clock::now();
        process_.terminate();
        if (!process_.waitForFinished(static_cast<int>(limit.count()))) {
            process_.kill();
            process_.waitForFinished(5000);
        }
        return std::chrono::duration<double>(Clock::now() - start).count();
    }
    std::string pid() const { return std::to_string(process_.processId()); }
    // Reads the log for `duration`, or until it holds `fragment`; returns whether it does. Samples the
    // memory meanwhile into the peaks.
    bool sample(std::chrono::milliseconds duration, const char* fragment) {
        const auto end = Clock::now() + duration;
        while (Clock::now() < end) {
            process_.waitForReadyRead(10);
            log_ += process_.readAll();
            peakRss = std::max(peakRss, bench::statusKilobytes("VmRSS", pid()) / 1024);
            peakFile = std::max(peakFile, bench::statusKilobytes("RssFile", pid()) / 1024);
            if (fragment != nullptr && log_.contains(fragment)) return true;
            if (process_.state() != QProcess::Running) return false;
        }
        return fragment == nullptr;
    }
    const QByteArray& log() const { return log_; }
    // The files whose pages are resident now, largest first, "name=MB" each.
    std::string residentFiles() const {
        std::ifstream smaps("/proc/" + pid() + "/smaps");
        std::map<std::string, double> kilobytes;
        std::string current;
        for (std::string line; std::getline(smaps, line);) {
            if (line.empty()) continue;
            if (std::isxdigit(static_cast<unsigned char>(line[0])) && line.find('-') < line.find(' ')) {
                const auto slash = line.find('/');
                current = slash == std::string::npos ? "" : line.substr(slash);
            } else if (line.starts_with("Rss:") && !current.empty()) {
                kilobytes[std::filesystem::path(current).filename().string()] += std::stod(line.substr(4));
            }
        }
        std::vector<std::pair<double, std::string>> sorted;
        for (const auto& [name, size] : kilobytes) sorted.emplace_back(size, name);
        std::sort(sorted.rbegin(), sorted.rend());
        std::string text;
        for (std::size_t i = 0; i < std::min<std::size_t>(sorted.size(), 3); ++i)
            text += (i ? " " : "") + sorted[i].second + "=" + std::to_string(int(sorted[i].first / 1024));
        return text;
    }

    double peakRss = 0;
    double peakFile = 0;

private:
    QProcess process_;
    QByteArray log_;
};

std::filesystem::path session(const std::filesystem::path& history, const std::filesystem::path& index) {
    const auto directory = bench::freshSessionFolder("quorvane-start-memory");
    std::filesystem::create_directories(directory / "storage");
    std::filesystem::copy_file(history, directory / "storage/clipboard_history.sqlite");
    if (!index.empty()) std::filesystem::copy_file(index, directory / "storage/clipboard_search.sqlite");
    return directory;
}

// The index the program filled from `history`, made once.
std::filesystem::path keptIndex(const char* executable, const std::string& display,
                                const std::filesystem::path& history, const std::filesystem::path& base,
                                int count) {
    const auto index = base / ("refilled-index-uuid-" + std::to_string(count) + ".sqlite");
    if (std::filesystem::exists(index)) return index;
    const auto directory = session(history, {});
    {
        Program program(executable, display, directory);
        const auto start = Clock::now();
        if (!program.sample(3600s, "Bootstrapped clipboard search index") ||
            !program.sample(600s, "Reconciled clipboard search index")) {
            std::fprintf(stderr, "the fill did not end:\n%s\n", program.log().constData());
            return {};
        }
        std::printf("index of %d entries filled in %.0f s\n", count,
                    std::chrono::duration<double>(Clock::now() - start).count());
    }
    std::filesystem::copy_file(directory / "storage/clipboard_search.sqlite", index);
    std::filesystem::remove_all(directory);
    return index;
}

bool measure(const char* executable, const std::string& display, int count, const std::filesystem::path& base,
             double stopAfter) {
    const auto history = bench::keptHistory(base, count);
    const auto index = keptIndex(executable, display, history, base, count);
    if (index.empty()) return false;
    double firstHalfSecond = 0;
    double peakRss = 0;
    double peakFile = 0;
    {
        const auto directory = session(history, index);
        Program program(executable, display, directory);
        program.sample(500ms, nullptr);
        firstHalfSecond = program.peakRss;
        program.sample(14500ms, nullptr);
        std::printf("resident files at 15 s (MB): %s\n", program.residentFiles().c_str());
        peakRss = program.peakRss;
        peakFile = program.peakFile;
        std::filesystem::remove_all(directory);
    }
    double stopSeconds = 0;
    {
        const auto directory = session(history, index);
        Program program(executable, display, directory);
        program.sample(std::chrono::milliseconds(static_cast<int>(stopAfter * 1000)), nullptr);
        stopSeconds = program.stop(60s);
        std::filesystem::remove_all(directory);
    }
    std::printf(
        "entries=%d rss_first_0.5s_MB=%.1f rss_peak_15s_MB=%.1f rss_file_peak_15s_MB=%.1f "
        "exit_after_sigterm_at_%.1fs_s=%.2f\n",
        count, firstHalfSecond, peakRss, peakFile, stopAfter, stopSeconds);
    std::fflush(stdout);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    QCoreApplication application(argc, argv);
    const char* program = QUORVANE_EXECUTABLE;
    double stopAfter = 1;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::string(argv[i]) == "--program") program = argv[i + 1];
        if (std::string(argv[i]) == "--stop-after") stopAfter = std::stod(argv[i + 1]);
    }
    quorvane::testing::XvfbServer server;
    if (!bench::displayIsRunning(server)) return 1;
    const auto base = bench::historyCache("/tmp/quorvane-bench-histories");
    std::printf("program %s\n", program);
    bool finished = true;
    for (const int count : bench::sizes("1000000"))
        finished = measure(program, server.display(), count, base, stopAfter) && finished;
    return finished ? 0 : 1;
}
