// The longest the quorvane program's main loop waits when a picture, then a text, is copied while it fills a
// missing search index: the real program on a private X server, started on a kept history of N entries (see
// BenchHistory.h) without an index file. 3 s after the launch another program (xclip) copies a 1200x900 PNG;
// once it is stored, a text. The program logs every main-loop turn that comes 50 ms or more late
// (QUORVANE_LOG_MAIN_LOOP_WAITS); the figure is the longest of those from the picture's copy until 3 s after
// the text is stored, with the time each copy took to be stored. Sizes come from QUORVANE_BENCH_SIZES
// (default "100000,1000000"); histories are kept in QUORVANE_BENCH_DIR (default
// /tmp/quorvane-bench-histories).
//
// CopyDuringRefillBench [--program PATH]

#include <sqlite3.h>

#include <QCoreApplication>
#include <QProcess>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "BenchHistory.h"
#include "ProgramSession.h"
#include "XclipCopies.h"
#include "desktop/support/AccessibilityBusSession.h"
#include "support/XvfbServer.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr auto kCopyLimit = std::chrono::milliseconds(900s);

// How many entries of the history match `condition`; -1 when it cannot be read.
int storedCount(const std::filesystem::path& file, const std::string& condition) {
    sqlite3* db = nullptr;
    int count = -1;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_busy_timeout(db, 1000);
        sqlite3_stmt* statement = nullptr;
        const std::string sql = "SELECT count(*) FROM ClipboardHistoryIndex WHERE " + condition;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW)
            count = sqlite3_column_int(statement, 0);
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return count;
}

class Session {
public:
    Session(const std::string& display, const std::filesystem::path& directory, const char* program,
            const QString& sessionBus)
        : environment_(bench::programEnvironment(display, directory)), directory_(directory) {
        environment_.insert("QUORVANE_LOG_MAIN_LOOP_WAITS", "1");
        // A user's session: capture runs once the program is trusted on the accessibility bus.
        environment_.insert("DBUS_SESSION_BUS_ADDRESS", sessionBus);
        program_.setProcessEnvironment(environment_);
        program_.setProcessChannelMode(QProcess::MergedChannels);
        program_.start(program, {});
        program_.waitForStarted(5000);
    }
    ~Session() {
        program_.terminate();
        if (!program_.waitForFinished(60000)) program_.kill();
        program_.waitForFinished(5000);
        for (auto& owner : owners_) {
            owner->kill();
            owner->waitForFinished(5000);
        }
    }
    // Reads the log for `duration`, or until `done` holds; returns whether it does.
    template <class Done>
    bool waitFor(std::chrono::milliseconds duration, Done done) {
        const auto end = Clock::now() + duration;
        while (Clock::now() < end) {
            program_.waitForReadyRead(10);
            log_ += program_.readAll();
            if (done()) return true;
            if (program_.state() != QProcess::Running) return false;
        }
        return done();
    }
    bool logged(const char* fragment) const { return log_.contains(fragment); }
    // xclip copies `input` as `type` and serves it until the next copy.
    void copy(const QString& type, const QByteArray& input) {
        owners_.push_back(bench::copyWithXclip(environment_, type, input));
    }
    int longestWaitSince(qsizetype from) const { return bench::longestMainLoopWait(log_, from); }
    qsizetype logSize() const { return log_.size(); }
    const QByteArray& log() const { return log_; }

private:
    QProcessEnvironment environment_;
    std::filesystem::path directory_;
    QProcess program_;
    QByteArray log_;
    std::vector<std::unique_ptr<QProcess>> owners_;
};

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

bool measure(const std::string& display, int count, const std::filesystem::path& base, const char* program,
             const QString& sessionBus) {
    const auto history = bench::keptHistory(base, count);
    const auto directory = bench::freshSessionFolder("quorvane-copy-during-refill");
    std::filesystem::create_directories(directory / "storage");
    const auto file = directory / "storage/clipboard_history.sqlite";
    std::filesystem::copy_file(history, file);
    const QByteArray png = bench::picturePng();
    bool finished = false;
    {
        Session session(display, directory, program, sessionBus);
        const auto launched = Clock::now();
        if (!session.waitFor(120s, [&] { return session.logged("App coordinator started"); })) {
            std::fprintf(stderr, "quorvane did not start:\n%s\n", session.log().constData());
            return false;
        }
        session.waitFor(std::chrono::duration_cast<std::chrono::milliseconds>(launched + 3s - Clock::now()),
                        [] { return false; });
        const bool fillRunning = !session.logged("Bootstrapped clipboard search index");
        const qsizetype mark = session.logSize();
        const auto pictureCopied = Clock::now();
        session.copy("image/png", png);
        // A build whose copies wait for the fill holds them for minutes at 1,000,000 entries.
        const bool pictureStored =
            session.waitFor(kCopyLimit, [&] { return storedCount(file, "contentType = 'image'") == 1; });
        const double pictureMs = msSince(pictureCopied);
        const auto textCopied = Clock::now();
        session.copy("UTF8_STRING", "copied after the picture");
        const bool textStored = session.waitFor(
            kCopyLimit, [&] { return storedCount(file, "preview LIKE 'copied after%'") == 1; });
        const double textMs = msSince(textCopied);
        session.waitFor(3s, [] { return false; });
        finished = pictureStored && textStored;
        if (!finished) std::fprintf(stderr, "a copy was not stored:\n%s\n", session.log().constData());
        std::printf(
            "entries=%d longest_main_loop_wait_ms=%d picture_stored_ms=%.0f text_stored_ms=%.0f "
            "fill_running_at_copy=%s%s\n",
            count, session.longestWaitSince(mark), pictureMs, textMs, fillRunning ? "yes" : "no",
            finished ? "" : " [a copy was not stored]");
        std::fflush(stdout);
    }
    std::filesystem::remove_all(directory);
    return finished;
}

}  // namespace

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    QCoreApplication application(argc, argv);
    const char* program = QUORVANE_EXECUTABLE;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::string(argv[i]) == "--program") program = argv[i + 1];
    }
    quorvane::testing::XvfbServer server;
    if (!bench::displayIsRunning(server)) return 1;
    quorvane::testing::AccessibilityBusSession desktop(server.display());
    if (!desktop.start() || !desktop.setAccessibilityEnabled(true)) {
        std::fprintf(stderr, "the accessible desktop did not start: %s\n", desktop.failure().c_str());
        return 1;
    }
    const auto base = bench::historyCache("/tmp/quorvane-bench-histories");
    std::printf("program %s\n", program);
    bool finished = true;
    for (const int count : bench::sizes("100000,1000000"))
        finished = measure(server.display(), count, base, program, desktop.sessionBusAddress()) && finished;
    return finished ? 0 : 1;
}
