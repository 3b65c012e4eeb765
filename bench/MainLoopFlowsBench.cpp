// The longest the quorvane program's main loop waits in each heavy flow a user starts, on histories of
// 100,000 and 1,000,000 entries. The real program runs on a private X server with a window manager and an
// accessibility bus, as a user's session has, and is driven as a user drives it: xclip copies as another
// program would, held keys open the panel and press its shortcuts, the settings window is opened by launching
// the program again and its buttons are clicked with the mouse where the accessibility bus says they are.
// Flows, each on a session of its own, restored from the same history:
// - upgrade-text, upgrade-picture: a text (a picture) copied 0.2 s after the first start of an earlier
//   release's history, whose lookup indexes the start builds behind it;
// - clear: Clear All History on the Storage page, and its confirmation; a text copied 1 s later must be kept;
// - move: Choose... on the Storage page, a new folder typed into the picker, the move confirmed; a text
//   copied 1 s later must be in the moved history; measured from the Return that closes the picker, whose
//   own longest wait the note gives apart;
// - move-during-fill: the same while the start fills the index (the history restored without it), three
//   texts copied a second apart, watched until the moved folder's index holds every entry;
// - copy-100mb, copy-300mb: a text of that size copied (the size limit raised to 500 MB);
// - pin-20mb: a copied 20 MB text pinned with Ctrl+P from the panel;
// - format-json: Ctrl+F on a copied 9.6 MB JSON shown in the panel's detail pane;
// - paste-100mb, paste-300mb: Return on a text of that size in the panel, which puts it on the clipboard;
// - serve-300mb: another program (xclip) pasting the 300 MB entry Return put on the clipboard;
// - serve-300mb-at-once: the same, the paste started the moment the program took the clipboard, while what
//   it serves of the entry may still be being prepared (measured from the Return).
// - quit-during-clear: SIGTERM 1 s after Clear All History was confirmed (the time to exit);
// - start-after-clear: the start after such a quit (the time to the tray, the resident memory's peak while it
//   finishes the clear, whether it logged an ERROR, whether a text copied 1 s after the start was kept and
//   every cleared entry went);
// - quit-after-start: SIGTERM 15 s after a start (the time to exit);
// - type-during-fill: words typed into the panel while the start fills the search index of the whole
//   history (the time from the last key to the first page and to the whole list, and whether the footer
//   said that the index is being built), then the panel hidden and the fill watched on;
// - first-search: the first word typed into the panel after a start on files the system no longer holds
//   in memory (the time to its first page);
// - memory-24-searches: the resident memory after 24 searches typed into the panel, with where it lies
//   (pages of the index's file and the history's, anonymous memory, other files).
// The paste flows also say whether the clipboard then offered the entry byte for byte, and what the resident
// memory then held: the program's own (anonymous) memory and the pages of files it maps (SQLite's).
// Two measures, from the flow's start until it is done and the program has been quiet for 4 s: the program's
// own main-loop wait log (QUORVANE_LOG_MAIN_LOOP_WAITS: turns of its loop 50 ms or more late) and an outside
// probe, an accessibility-bus call every 50 ms that the main loop answers (the longest gap between two
// answers, less the 50 ms). Also whether a flow's copy was stored, and the resident memory's peak during the
// flow above what the program held at its start. Histories are written straight into the history's SQLite
// file, then the program is run once on each to fill its search index; both files are kept in
// QUORVANE_BENCH_DIR (default /tmp/quorvane-bench-histories) for later runs.
//
// MainLoopFlowsBench [--program PATH] [--sizes 100000,1000000] [--flows upgrade-text,clear,...] [--runs N]
// With QUORVANE_BENCH_DEBUG set, a flow that cannot be driven prints the program's log with what it shows,
// and one whose copy was not kept prints the log, as does a start after a clear that logged an ERROR, did not
// finish the clear or whose main loop waited 100 ms or more. With QUORVANE_BENCH_LOG_DIR set, every session's
// log is kept there.

#include <sqlite3.h>
#include <sys/stat.h>
#include <xcb/xcb.h>

#include <QCoreApplication>
#include <QProcess>
#include <QRegularExpression>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "BenchHistory.h"
#include "FileCache.h"
#include "ProcessMemoryMap.h"
#include "ProcessStatus.h"
#include "ProgramAccessibility.h"
#include "ProgramSession.h"
#include "QuickHistoryFile.h"
#include "XclipCopies.h"
#include "desktop/support/AccessibilityBusSession.h"
#include "history/ClipboardHistoryClearRecord.h"
#include "l10n/L10n.h"
#include "platform/linux/xdg/JsonFileUserDefaults.h"
#include "preferences/SettingsAccessors.h"
#include "searchindex/ClipboardSearchIndexSchema.h"
#include "sqlite/SQLiteDatabase.h"
#include "support/XvfbServer.h"
#include "system/DataDirectoryManager.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using quorvane::DataDirectoryManager;

constexpr const char* kStarted = "App coordinator started";
constexpr const char* kIndexFilled = "Bootstrapped clipboard search index";
constexpr const char* kLookupIndexesBehind =
    "Adding lookup indexes to the clipboard history behind the start";
constexpr const char* kLookupIndexesAdded = "Added lookup indexes to the clipboard history";
constexpr const char* kSearchIndexFile = "clipboard_search.sqlite";
constexpr auto kQuiet = 4s;
// Copied while a clear or a move is under way, and looked for in the history once it is over.
constexpr const char* kCopyDuringFlow = "flows bench copy during the flow";
constexpr const char* kCopyDuringFlowCondition = "preview LIKE 'flows bench copy during%'";

const std::vector<std::string> kFlows = [] {
    std::vector<std::string> flows{
        "upgrade-text",      "upgrade-picture",   "clear",           "move",
        "copy-100mb",        "copy-300mb",        "pin-20mb",        "format-json",
        "paste-100mb",       "paste-300mb",       "serve-300mb",     "serve-300mb-at-once",
        "quit-during-clear", "start-after-clear", "quit-after-start"};
    for (const char* flow : {"type-during-fill", "first-search", "memory-24-searches", "move-during-fill"})
        flows.push_back(flow);
    return flows;
}();

struct Desktop {
    std::string display;
    QString sessionBus;
    const char* program;
    fs::path cache;
};

struct Row {
    std::string flow;
    int entries = 0;
    int logMs = -1;    // longest main-loop wait logged; 0 when none reached 50 ms
    int probeMs = -1;  // longest the probe's answer came late; -1 when the probe saw nothing
    std::string stored = "-";
    double peakMB = 0;  // the resident memory's peak above the flow's start
    double heldMB = 0;  // the resident memory above the flow's start once it is over
    bool indexFilled = false;
    std::string note;
};

// A flow that could not be measured, and why.
Row failed(const std::string& flow, int entries, const std::string& why, const std::string& stored = "-") {
    Row row;
    row.flow = flow;
    row.entries = entries;
    row.stored = stored;
    row.note = why;
    return row;
}

// A wait in ms as the table shows it: "<50" for none logged, "-" for none measured.
std::string figure(int ms) {
    if (ms < 0) return "-";
    if (ms == 0) return "<50";
    return std::to_string(ms);
}

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// One number from the history, by `sql`; -1 while it cannot be read.
long long historyNumber(const fs::path& file, const std::string& sql) {
    sqlite3* db = nullptr;
    long long value = -1;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_busy_timeout(db, 1000);
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW)
            value = sqlite3_column_int64(statement, 0);
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return value;
}

// Whether one of the three newest entries matches `condition`: read through the date index, so asking
// often costs the program's own writes nothing at a million entries.
bool newestHolds(const fs::path& file, const std::string& condition) {
    return historyNumber(file,
                         "SELECT count(*) FROM (SELECT preview, contentType FROM ClipboardHistoryIndex"
                         " ORDER BY createdAt DESC LIMIT 3) WHERE " +
                             condition) > 0;
}

void copyFiles(const fs::path& from, const fs::path& to) {
    for (const char* suffix : {"", "-wal", "-shm"}) {
        fs::remove(to.string() + suffix);
        if (fs::exists(from.string() + suffix)) fs::copy_file(from.string() + suffix, to.string() + suffix);
    }
}

void dropLookupIndexes(const fs::path& history) {
    sqlite3* db = nullptr;
    sqlite3_open(history.c_str(), &db);
    sqlite3_exec(db,
                 "DROP INDEX IF EXISTS ClipboardHistoryContent_contentWithoutFingerprint;"
                 "DROP INDEX IF EXISTS ClipboardHistoryIndex_recency;",
                 nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

void writeTextFile(const fs::path& file, const std::string& head, std::size_t bytes) {
    std::ofstream out(file, std::ios::binary);
    out << head << '\n';
    const std::string line = "the quick brown fox jumps over the lazy dog while copying 0123456789\n";
    for (std::size_t written = head.size() + 1; written + line.size() <= bytes; written += line.size())
        out << line;
}

// A compact JSON document of about `bytes`, whose first key names it.
void writeJsonFile(const fs::path& file, std::size_t bytes) {
    std::ofstream out(file, std::ios::binary);
    out << R"({"flows_bench_json":true,"items":[)";
    std::size_t written = 40;
    for (int i = 0; written < bytes; ++i) {
        const std::string item = (i ? "," : "") + std::string(R"({"id":)") + std::to_string(i) +
                                 R"(,"name":"item )" + std::to_string(i) +
                                 R"(","tags":["alpha","beta"],"value":)" + std::to_string(i % 977) + ".25}";
        out << item;
        written += item.size();
    }
    out << "]}";
}

// The quorvane program on a session folder of its own: its settings (past the first-run wizard, the size
// limit at 500 MB), its default storage folder under a home of its own (so a move is allowed), and the
// history restored into it.
class FlowSession {
public:
    FlowSession(const Desktop& desktop, const std::string& name)
        : desktop_(desktop),
          directory_(
              bench::freshSessionFolder("quorvane-flows-" + name + "-" + std::to_string(++sessions_))) {
        quorvane::JsonFileUserDefaults(directory_ / "config/Quorvane/settings.json")
            .set(quorvane::SettingsKey::maxItemSizeInMB, std::int64_t{500});
        fs::create_directories(storage());
        fs::create_directories(directory_ / "runtime");
        ::chmod((directory_ / "runtime").c_str(), 0700);
        environment_ = bench::programEnvironment(desktop.display, directory_);
        environment_.remove("QUORVANE_STORAGE_DIRECTORY");
        environment_.remove("AT_SPI_BUS_ADDRESS");
        environment_.insert("HOME", QString::fromStdString((directory_ / "home").string()));
        environment_.insert("DBUS_SESSION_BUS_ADDRESS", desktop.sessionBus);
        environment_.insert("GSETTINGS_BACKEND", "memory");
        environment_.insert("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
        environment_.insert("QUORVANE_LOG_MAIN_LOOP_WAITS", "1");
    }
    ~FlowSession() {
        stop();
        keepLog();
        for (auto& process : helpers_) {
            process->kill();
            process->waitForFinished(5000);
        }
        std::error_code ignored;
        fs::remove_all(directory_, ignored);
    }
    FlowSession(const FlowSession&) = delete;
    FlowSession& operator=(const FlowSession&) = delete;

    // Ends the program as the desktop ends it at logout.
    void stop() {
        probe_.reset();
        reader_.reset();
        if (program_.state() != QProcess::NotRunning) {
            program_.terminate();
            if (!program_.waitForFinished(20'000)) {
                std::printf("  (the program had not ended 20 s after SIGTERM; killed)\n");
                program_.kill();
            }
            program_.waitForFinished(5000);
        }
    }

    // Ends the program with SIGTERM; the milliseconds until it exited, or nothing when it had not after
    // `limit` (it is killed then).
    std::optional<double> terminateTimed(std::chrono::milliseconds limit = 60s) {
        probe_.reset();
        reader_.reset();
        const auto sent = Clock::now();
        program_.terminate();
        const bool exited = waitForExit(limit);
        const double ms = msSince(sent);
        if (!exited) {
            program_.kill();
            program_.waitForFinished(5000);
            return std::nullopt;
        }
        return ms;
    }
    // Reads the log until the program has exited (at most `limit`); whether it did.
    bool waitForExit(std::chrono::milliseconds limit) {
        const auto end = Clock::now() + limit;
        while (program_.state() != QProcess::NotRunning && Clock::now() < end) readLog();
        readLog();
        return program_.state() == QProcess::NotRunning;
    }
    // Forgets the log of the run that ended, for the next start.
    void forgetLog() {
        keepLog();
        log_.clear();
        markLog_ = 0;
    }

    const fs::path& directory() const { return directory_; }
    const std::string& display() const { return desktop_.display; }
    fs::path storage() const {
        return directory_ / "data" / DataDirectoryManager::defaultDirectoryName /
               DataDirectoryManager::dataSubdirectoryName;
    }
    fs::path history() const { return storage() / DataDirectoryManager::databaseFileName; }
    qint64 pid() const { return program_.processId(); }

    void restore(const fs::path& history, const fs::path& index) {
        copyFiles(history, this->history());
        copyFiles(index, storage() / kSearchIndexFile);
    }

    // Starts the program; false when it does not log its start within two minutes.
    bool start() {
        program_.setProcessEnvironment(environment_);
        program_.setProcessChannelMode(QProcess::MergedChannels);
        program_.start(desktop_.program, {});
        program_.waitForStarted(5000);
        if (!waitFor(120s, [&] { return logged(kStarted); })) {
            std::fprintf(stderr, "quorvane did not start:\n%s\n", log_.constData());
            return false;
        }
        startedAt_ = Clock::now();
        return true;
    }
    // When the program logged its start.
    Clock::time_point startedAt() const { return startedAt_; }

    // Reads the log until `done` holds or `duration` passes; whether it holds. `done` is asked every 100 ms:
    // its looks into the program's files and windows must not load the machine the program runs on.
    bool waitFor(std::chrono::milliseconds duration, const std::function<bool()>& done) {
        const auto end = Clock::now() + duration;
        auto nextLook = Clock::now();
        while (Clock::now() < end) {
            readLog();
            if (Clock::now() >= nextLook) {
                if (done()) return true;
                nextLook = Clock::now() + 100ms;
            }
            if (program_.state() != QProcess::Running) return false;
        }
        return done();
    }
    void idle(std::chrono::milliseconds duration) {
        waitFor(duration, [] { return false; });
    }
    void readLog() {
        program_.waitForReadyRead(10);
        const QByteArray read = program_.readAll();
        if (read.contains("Main loop waited")) lastWaitLine_ = Clock::now();
        log_ += read;
        if (program_.state() == QProcess::Running) {
            const double resident = bench::statusKilobytes(pid(), "VmRSS");
            if (std::abs(resident - steadyResidentKB_) > 2048) {
                steadyResidentKB_ = resident;
                lastMemoryChange_ = Clock::now();
            }
        }
    }
    bool logged(const char* fragment) const { return log_.contains(fragment); }
    const QByteArray& log() const { return log_; }

    // Starts the outside probe once the program has joined the accessibility bus; false when it does not
    // within `limit`.
    bool attachProbe(std::chrono::milliseconds limit = 60s) {
        reader_ = std::make_unique<bench::ProgramAccessibility>(desktop_.sessionBus, pid());
        const bool joined = waitFor(limit, [&] { return !reader_->service().isEmpty(); });
        if (joined)
            probe_ = std::make_unique<bench::AccessibilityProbe>(desktop_.sessionBus, reader_->service());
        return joined;
    }

    // The start of a flow: what the log, the probe and the memory say from here on.
    void mark() {
        markLog_ = log_.size();
        markTime_ = Clock::now();
        std::ofstream("/proc/" + std::to_string(pid()) + "/clear_refs") << "5";
        markResidentKB_ = bench::statusKilobytes(pid(), "VmRSS");
    }
    // Reads on until `done` holds (at most `limit`), then until the program has been quiet for a while: no
    // wait logged and the probe answered; whether `done` held.
    bool settle(std::chrono::seconds limit, const std::function<bool()>& done) {
        const bool finished = waitFor(limit, done);
        const auto doneAt = Clock::now();
        waitFor(
            std::max<std::chrono::milliseconds>(
                limit - std::chrono::duration_cast<std::chrono::seconds>(doneAt - markTime_), kQuiet + 1s),
            [&] {
                const auto now = Clock::now();
                return now - doneAt >= kQuiet && now - lastWaitLine_ >= kQuiet &&
                       now - lastMemoryChange_ >= kQuiet && (!probe_ || probe_->sinceLastAnswer() < 500ms);
            });
        return finished;
    }
    // The longest main-loop wait logged since the mark, less the time of it the machine gave the program no
    // processor.
    int longestNetWaitMs() const { return longestNetWaitMs(markLog_, log_.size()); }
    // The same between the log's bytes `from` and `to`.
    int longestNetWaitMs(qsizetype from, qsizetype to) const {
        static const QRegularExpression line(
            "Main loop waited (\\d+) ms(?: \\((\\d+) ms of it waiting for a processor\\))?");
        int longest = 0;
        for (auto match = line.globalMatch(QString::fromUtf8(log_.mid(from, to - from))); match.hasNext();) {
            const auto found = match.next();
            longest = std::max(longest, found.captured(1).toInt() - found.captured(2).toInt());
        }
        return longest;
    }
    Row result(const std::string& flow, int entries) const {
        static const QRegularExpression line("Main loop waited (\\d+) ms");
        Row row;
        row.flow = flow;
        row.entries = entries;
        row.logMs = 0;
        for (auto match = line.globalMatch(QString::fromUtf8(log_.mid(markLog_))); match.hasNext();)
            row.logMs = std::max(row.logMs, match.next().captured(1).toInt());
        if (probe_) row.probeMs = probe_->longestLateMillisecondsSince(markTime_);
        // The mark reads the resident memory just after the high-water mark was reset to it.
        row.peakMB = std::max(0.0, (bench::statusKilobytes(pid(), "VmHWM") - markResidentKB_) / 1024);
        row.heldMB = (bench::statusKilobytes(pid(), "VmRSS") - markResidentKB_) / 1024;
        row.indexFilled = logged(kIndexFilled);
        return row;
    }

    // xclip copies `input` (or the file `file`) as `type` and serves it until the session ends.
    void copy(const QString& type, const QByteArray& input, const fs::path& file = {}) {
        helpers_.push_back(bench::copyWithXclip(environment_, type, input, file));
    }

    // Runs xdotool with `arguments` on the display; whether it succeeded.
    bool xdotool(const QStringList& arguments) {
        QProcess tool;
        tool.setProcessEnvironment(environment_);
        tool.start("xdotool", arguments);
        while (tool.state() != QProcess::NotRunning) {
            tool.waitForFinished(20);
            readLog();
        }
        return tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
    }
    // Holds `key` ("super+shift+v", "ctrl+p") down for 120 ms.
    bool holdKey(const QString& key) { return xdotool({"keydown", key, "sleep", "0.12", "keyup", key}); }

    // Launches the program again, as a user asks the running one for its settings window.
    bool relaunch() {
        QProcess second;
        second.setProcessEnvironment(environment_);
        second.setProcessChannelMode(QProcess::MergedChannels);
        second.start(desktop_.program, {});
        while (second.state() != QProcess::NotRunning && second.waitForFinished(20) == false) readLog();
        return second.exitCode() == 0;
    }

    // Waits (at most `limit`) for a showing button or tab named `name` and clicks its middle with the mouse;
    // false when it never shows. Only while the program answers: the accessibility bus waits for it.
    bool click(const QString& name, std::chrono::milliseconds limit = 20s) {
        std::optional<bench::AccessibleNode> node;
        std::optional<QRect> place;
        std::optional<QRect> visible;
        const auto find = [&] {
            node = reader_->find(
                name, {"push button", "toggle button", "check box", "page tab", "radio button"}, true);
            place = node ? reader_->extents(*node) : std::nullopt;
            visible = node ? reader_->visibleExtents(*node) : std::nullopt;
            return place.has_value();
        };
        if (!waitFor(limit, find)) {
            printShowing("no button \"" + name + "\" showed enabled");
            return false;
        }
        // A button outside the visible part of a scrolled page is scrolled to with the wheel, as a person
        // does.
        const QRect window = activeWindow();
        for (int notch = 0; notch < 40 && place && !(visible && visible->contains(place->center()));
             ++notch) {
            const QPoint middle = window.center();
            xdotool({"mousemove", QString::number(middle.x()), QString::number(middle.y()), "click",
                     place->center().y() > middle.y() ? "5" : "4"});
            idle(50ms);
            find();
        }
        if (!visible || !place || !visible->contains(place->center())) {
            printShowing("\"" + name + "\" is not where it can be clicked");
            return false;
        }
        const QPoint middle = visible->center();
        return xdotool({"mousemove", QString::number(middle.x()), QString::number(middle.y()), "sleep",
                        "0.05", "mousedown", "1", "sleep", "0.08", "mouseup", "1"});
    }
    // The active window's place on the screen, as the X server has it.
    QRect activeWindow() {
        QProcess active;
        active.setProcessEnvironment(environment_);
        active.start("xdotool", {"getactivewindow"});
        active.waitForFinished(5000);
        QProcess info;
        info.setProcessEnvironment(environment_);
        info.start("xwininfo", {"-id", QString::fromUtf8(active.readAllStandardOutput().trimmed())});
        info.waitForFinished(5000);
        static const QRegularExpression geometry(
            "Absolute upper-left X:\\s+(-?\\d+)\\s+Absolute upper-left Y:\\s+(-?\\d+).*"
            "Width:\\s+(\\d+)\\s+Height:\\s+(\\d+)",
            QRegularExpression::DotMatchesEverythingOption);
        const auto match = geometry.match(QString::fromUtf8(info.readAllStandardOutput()));
        if (!match.hasMatch()) return {};
        return QRect(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt(),
                     match.captured(4).toInt());
    }
    // Waits (at most `limit`) for a showing node named `name`, of any role.
    bool shows(const QString& name, std::chrono::milliseconds limit = 20s, bool quiet = false) {
        if (waitFor(limit, [&] { return reader_->find(name).has_value(); })) return true;
        if (!quiet) printShowing("\"" + name + "\" did not show");
        return false;
    }
    // Clicks the button `name` until `next` shows (a click given while the window was still settling is
    // lost); whether it did.
    bool clickFor(const QString& name, const QString& next) {
        for (int attempt = 0; attempt < 3; ++attempt) {
            if (!click(name)) return false;
            if (shows(next, 5s, true)) return true;
        }
        printShowing("\"" + next + "\" did not show after \"" + name + "\"");
        return false;
    }
    // Says `what` went wrong, with what the program shows on the accessibility bus.
    void printShowing(const QString& what) {
        std::fprintf(stderr, "%s; the program shows:\n", what.toUtf8().constData());
        for (const auto& node : reader_->tree()) {
            if (node.showing)
                std::fprintf(stderr, "  %s '%s'%s\n", node.role.toUtf8().constData(),
                             node.name.toUtf8().constData(), node.enabled ? "" : " (disabled)");
        }
        printLogWhenDebugging();
    }
    // With QUORVANE_BENCH_LOG_DIR set, appends the log so far to a file there named after the session, so
    // the lines around a long wait can be read after the run.
    void keepLog() {
        const char* folder = std::getenv("QUORVANE_BENCH_LOG_DIR");
        if (folder == nullptr) return;
        log_ += program_.readAll();
        std::ofstream(fs::path(folder) / (directory_.filename().string() + ".log"), std::ios::app)
            .write(log_.constData(), log_.size());
    }
    void printLogWhenDebugging() const {
        if (std::getenv("QUORVANE_BENCH_DEBUG")) std::fprintf(stderr, "the log:\n%s\n", log_.constData());
    }
    // The most characters a showing text of the program holds (the detail pane's, a pin window's).
    int longestShownText() {
        int longest = -1;
        for (const auto& node : reader_->tree()) {
            if (node.showing &&
                (node.role == "text" || node.role == "document text" || node.role == "paragraph"))
                longest = std::max(longest, reader_->characterCount(node));
        }
        return longest;
    }
    // The program's mapped windows.
    std::set<QByteArray> visibleWindows() {
        QProcess tool;
        tool.setProcessEnvironment(environment_);
        tool.start("xdotool", {"search", "--onlyvisible", "--pid", QString::number(pid())});
        tool.waitForFinished(5000);
        std::set<QByteArray> windows;
        for (const QByteArray& id : tool.readAllStandardOutput().split('\n'))
            if (!id.trimmed().isEmpty()) windows.insert(id.trimmed());
        return windows;
    }
    // Whether a window not in `before` is mapped now.
    bool newWindowShows(const std::set<QByteArray>& before) {
        const auto now = visibleWindows();
        return std::any_of(now.begin(), now.end(), [&](const QByteArray& id) { return !before.count(id); });
    }

private:
    // Sessions started by this bench, so that every one has a folder of its own.
    static inline int sessions_ = 0;
    Desktop desktop_;
    fs::path directory_;
    QProcessEnvironment environment_;
    QProcess program_;
    QByteArray log_;
    Clock::time_point lastWaitLine_{};
    // The resident memory when it last moved by more than 2 MB, and when.
    double steadyResidentKB_ = 0;
    Clock::time_point lastMemoryChange_{};
    Clock::time_point startedAt_{};
    std::vector<std::unique_ptr<QProcess>> helpers_;
    std::unique_ptr<bench::ProgramAccessibility> reader_;
    std::unique_ptr<bench::AccessibilityProbe> probe_;
    qsizetype markLog_ = 0;
    Clock::time_point markTime_{};
    double markResidentKB_ = 0;
};

struct Prepared {
    fs::path history;
    fs::path index;
};

bool indexHoldsCurrentTexts(const fs::path& index) {
    try {
        quorvane::SQLiteDatabase db(index, SQLITE_OPEN_READONLY);
        return quorvane::ClipboardSearchIndexSchema::holdsCurrentTexts(db);
    } catch (const std::exception&) {
        return false;
    }
}

// The kept history of `entries` entries with a full search index, made first when it is not there yet (or its
// index is of an older form): the rows written straight into the file, then the program run once to fill
// the index.
std::optional<Prepared> prepared(const Desktop& desktop, int entries) {
    const Prepared kept{desktop.cache / ("flows-history-" + std::to_string(entries) + ".sqlite"),
                        desktop.cache / ("flows-index-" + std::to_string(entries) + ".sqlite")};
    if (fs::exists(kept.history) && fs::exists(kept.index) && indexHoldsCurrentTexts(kept.index)) return kept;
    FlowSession session(desktop, "prepare");
    const auto writing = Clock::now();
    bench::writeQuickHistory(session.history(), entries);
    std::printf("history of %d entries written in %.1f s\n", entries, msSince(writing) / 1000);
    const auto filling = Clock::now();
    if (!session.start() || !session.waitFor(3600s, [&] { return session.logged(kIndexFilled); })) {
        std::fprintf(stderr, "the search index was not filled:\n%s\n", session.log().constData());
        return std::nullopt;
    }
    std::printf("search index of %d entries filled by the program in %.1f s\n", entries,
                msSince(filling) / 1000);
    session.idle(3s);
    session.stop();
    copyFiles(session.history(), kept.history);
    copyFiles(session.storage() / kSearchIndexFile, kept.index);
    return kept;
}

// A session on the kept history (as an earlier release left it, without the lookup indexes, with
// `previousRelease`), started and past its start's own work, with the probe on.
std::unique_ptr<FlowSession> startedSession(const Desktop& desktop, const Prepared& files,
                                            const std::string& flow, bool previousRelease = false) {
    auto session = std::make_unique<FlowSession>(desktop, flow);
    session->restore(files.history, files.index);
    if (previousRelease) dropLookupIndexes(session->history());
    if (!session->start()) return nullptr;
    if (!session->attachProbe()) {
        std::fprintf(stderr, "quorvane did not join the accessibility bus within a minute\n");
        session->printLogWhenDebugging();
        return nullptr;
    }
    if (!previousRelease) session->idle(5s);
    return session;
}

// A copy made 0.2 s after the first start of an earlier release's history: the start builds the lookup
// indexes behind it, and the copy must be stored meanwhile.
Row copyDuringUpgrade(const Desktop& desktop, const Prepared& files, int entries, bool picture) {
    const std::string flow = picture ? "upgrade-picture" : "upgrade-text";
    const QByteArray png = picture ? bench::picturePng() : QByteArray();
    auto session = startedSession(desktop, files, flow, true);
    if (!session) return failed(flow, entries, "did not start");
    const double probeFrom = msSince(session->startedAt());
    const auto copyAt = session->startedAt() + 200ms;
    session->waitFor(std::chrono::duration_cast<std::chrono::milliseconds>(copyAt - Clock::now()),
                     [] { return false; });
    const bool building = session->logged(kLookupIndexesBehind) && !session->logged(kLookupIndexesAdded);
    session->mark();
    if (picture) {
        session->copy("image/png", png);
    } else {
        session->copy("UTF8_STRING", "flows bench text copied during the upgrade");
    }
    const auto copied = Clock::now();
    std::optional<double> storedAfter;
    const bool stored = session->settle(30s, [&] {
        if (!storedAfter &&
            newestHolds(session->history(),
                        picture ? "contentType = 'image'" : "preview LIKE 'flows bench text copied%'"))
            storedAfter = msSince(copied);
        return storedAfter.has_value();
    });
    Row row = session->result(flow, entries);
    row.stored = stored ? "yes" : "no";
    char note[200];
    std::snprintf(
        note, sizeof note,
        "indexes building at the copy: %s; stored after %.0f ms; probe from %.0f ms after the start",
        building ? "yes" : "no", storedAfter.value_or(-1), probeFrom);
    row.note = note;
    if (!building && !session->logged(kLookupIndexesBehind)) row.note += " (the start built no index behind)";
    return row;
}

// Opens the settings window by launching the program again and goes to its Storage page.
bool openStoragePage(FlowSession& session) {
    using quorvane::L10n;
    using quorvane::L10nKey;
    if (!session.relaunch()) return false;
    return session.clickFor(QString::fromStdString(L10n::text(L10nKey::settingsTabStorage)),
                            QString::fromStdString(L10n::text(L10nKey::storageClearAllHistoryNow)));
}

Row clearAllHistory(const Desktop& desktop, const Prepared& files, int entries) {
    auto session = startedSession(desktop, files, "clear");
    if (!session) return failed("clear", entries, "did not start");
    using quorvane::L10n;
    using quorvane::L10nKey;
    if (!openStoragePage(*session) ||
        !session->clickFor(QString::fromStdString(L10n::text(L10nKey::storageClearAllHistoryNow)),
                           QString::fromStdString(L10n::text(L10nKey::storageClearHistoryButton))))
        return failed("clear", entries, "could not reach the confirmation");
    session->mark();
    session->click(QString::fromStdString(L10n::text(L10nKey::storageClearHistoryButton)));
    // A copy made while the clear is under way is the user's next entry, not one of those cleared.
    session->idle(1s);
    session->copy("UTF8_STRING", kCopyDuringFlow);
    const bool cleared = session->settle(300s, [&] {
        return historyNumber(session->history(),
                             "SELECT count(*) FROM (SELECT preview FROM ClipboardHistoryIndex LIMIT 2)"
                             " WHERE preview NOT LIKE 'flows bench%'") == 0;
    });
    Row row = session->result("clear", entries);
    row.stored = newestHolds(session->history(), kCopyDuringFlowCondition) ? "yes" : "no";
    if (row.stored == "no") session->printLogWhenDebugging();
    row.note = cleared ? "a text copied 1 s after the confirmation" : "old entries were left after 300 s";
    return row;
}

// Whether the database `file` (with its log) exists and has not been written for `quiet`: its fill is over
// whatever the program logged of it.
bool untouchedFor(const fs::path& file, std::chrono::seconds quiet) {
    std::error_code error;
    auto newest = fs::last_write_time(file, error);
    if (error) return false;
    const auto log = fs::last_write_time(file.string() + "-wal", error);
    if (!error) newest = std::max(newest, log);
    return fs::file_time_type::clock::now() - newest >= quiet;
}

// With `duringFill`, the history is restored without its index, the move confirmed while the start fills
// it, three texts are copied a second apart during the move, and the flow is watched until the moved
// folder's index is filled.
Row moveStorage(const Desktop& desktop, const Prepared& files, int entries, bool duringFill = false) {
    const std::string flow = duringFill ? "move-during-fill" : "move";
    std::unique_ptr<FlowSession> session;
    if (duringFill) {
        session = std::make_unique<FlowSession>(desktop, flow);
        copyFiles(files.history, session->history());
        if (!session->start() || !session->attachProbe()) session.reset();
    } else {
        session = startedSession(desktop, files, flow);
    }
    if (!session) return failed(flow, entries, "did not start");
    using quorvane::L10n;
    using quorvane::L10nKey;
    const fs::path chosen = session->directory() / "moved";
    fs::create_directories(chosen);
    const auto text = [](L10nKey key) { return QString::fromStdString(L10n::text(key)); };
    if (!openStoragePage(*session) ||
        !session->clickFor(text(L10nKey::storageChooseLocation),
                           text(L10nKey::storageChooseDirectoryButton)) ||
        !session->clickFor(text(L10nKey::storageChooseDirectoryButton), text(L10nKey::storagePickerTitle)))
        return failed(flow, entries, "could not reach the folder picker");
    // The picker opens with its path field focused.
    session->idle(500ms);
    if (!session->xdotool({"type", "--delay", "40", QString::fromStdString(chosen.string())}))
        return failed(flow, entries, "could not type into the folder picker");
    // From the picker's close on: closing it is part of the move a user sees.
    session->mark();
    const qsizetype pickedAt = session->log().size();
    if (!session->holdKey("Return") || !session->shows(text(L10nKey::storageConfirmMigrationButton)))
        return failed(flow, entries, "could not reach the confirmation");
    // What is logged up to here is the picker's close, net of processor waits.
    session->idle(1s);
    const qsizetype confirmedAt = session->log().size();
    const int pickerCloseMs = session->longestNetWaitMs(pickedAt, confirmedAt);
    session->click(text(L10nKey::storageConfirmMigrationButton));
    const int copies = duringFill ? 3 : 1;
    for (int copy = 0; copy < copies; ++copy) {
        session->idle(1s);
        session->copy("UTF8_STRING", copy == 0
                                         ? QByteArray(kCopyDuringFlow)
                                         : kCopyDuringFlow + QByteArray(" ") + QByteArray::number(copy));
    }
    const fs::path movedHistory =
        chosen / DataDirectoryManager::dataSubdirectoryName / DataDirectoryManager::databaseFileName;
    const fs::path movedIndex = movedHistory.parent_path() / kSearchIndexFile;
    const fs::path settings = session->directory() / "config/Quorvane/settings.json";
    // The fill pauses while the moved history is reconciled: the index is done once it holds every entry.
    const auto indexCovers = [&] {
        return historyNumber(movedIndex, "SELECT count(*) FROM documents") ==
               historyNumber(movedHistory, "SELECT count(*) FROM ClipboardHistoryIndex");
    };
    const bool moved = session->settle(600s, [&] {
        std::ifstream file(settings);
        const std::string written((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        return written.find(DataDirectoryManager::customDataDirectoryKey) != std::string::npos &&
               fs::exists(movedHistory) && (!duringFill || (untouchedFor(movedIndex, 5s) && indexCovers()));
    });
    Row row = session->result(flow, entries);
    // The waits with their times, to be set beside a profile of the program.
    if (std::getenv("QUORVANE_BENCH_DEBUG")) {
        for (const QByteArray& line : session->log().mid(confirmedAt).split('\n'))
            if (line.contains("Main loop waited") || line.contains("storage move"))
                std::fprintf(stderr, "  %s\n", line.constData());
    }
    const long long kept = historyNumber(movedHistory, "SELECT count(*) FROM ClipboardHistoryIndex WHERE " +
                                                           std::string(kCopyDuringFlowCondition));
    row.stored = kept == copies ? "yes" : "no";
    if (row.stored == "no" && std::getenv("QUORVANE_BENCH_DEBUG")) {
        const std::string count =
            "SELECT count(*) FROM ClipboardHistoryIndex WHERE " + std::string(kCopyDuringFlowCondition);
        std::fprintf(stderr, "the copy: %lld in the old history, %lld in the moved one\n",
                     historyNumber(session->history(), count), historyNumber(movedHistory, count));
        session->printLogWhenDebugging();
    }
    const std::string pickerNote = "; the picker's close " + figure(pickerCloseMs) + " ms net";
    if (!moved) {
        row.note = "the move was not done after 600 s";
    } else if (duringFill) {
        row.note = "three texts copied from 1 s after the confirmation, during the index's fill; net " +
                   std::to_string(session->longestNetWaitMs()) + " ms; the moved index holds " +
                   std::to_string(historyNumber(movedIndex, "SELECT count(*) FROM documents")) + " of " +
                   std::to_string(historyNumber(movedHistory, "SELECT count(*) FROM ClipboardHistoryIndex")) +
                   " entries";
    } else {
        row.note = "a text copied 1 s after the confirmation; net " +
                   std::to_string(session->longestNetWaitMs()) + " ms";
    }
    row.note += pickerNote;
    row.indexFilled = row.indexFilled && !duringFill;
    return row;
}

// Copies a text file of `megabytes` whose first line is `head`; whether it was stored within `limit`.
bool copyBigText(FlowSession& session, const std::string& head, double megabytes, std::chrono::seconds limit,
                 bool measured) {
    const fs::path file = session.directory() / (head.substr(0, 16) + ".txt");
    writeTextFile(file, head, std::size_t(megabytes * 1024 * 1024));
    if (measured) session.mark();
    session.copy("UTF8_STRING", {}, file);
    const auto stored = [&] { return newestHolds(session.history(), "preview LIKE '" + head + "%'"); };
    return measured ? session.settle(limit, stored) : session.waitFor(limit, stored);
}

Row bigCopy(const Desktop& desktop, const Prepared& files, int entries, int megabytes) {
    const std::string flow = "copy-" + std::to_string(megabytes) + "mb";
    auto session = startedSession(desktop, files, flow);
    if (!session) return failed(flow, entries, "did not start");
    const bool stored =
        copyBigText(*session, "flows bench " + std::to_string(megabytes) + " MB text", megabytes, 600s, true);
    Row row = session->result(flow, entries);
    row.stored = stored ? "yes" : "no";
    return row;
}

// Opens the panel with its hot key; the newest entry is selected and shown in the detail pane.
bool openPanel(FlowSession& session) {
    const auto before = session.visibleWindows();
    if (!session.holdKey("super+shift+v")) return false;
    if (!session.waitFor(20s, [&] { return session.newWindowShows(before); })) return false;
    // The detail pane loads the entry behind the panel: at a million entries that takes seconds. It shows a
    // megabyte of a big entry at the least.
    constexpr int kBigEntryShown = 1'000'000;
    if (!session.waitFor(120s, [&] { return session.longestShownText() >= kBigEntryShown; })) return false;
    session.idle(2s);
    return true;
}

Row pinBigText(const Desktop& desktop, const Prepared& files, int entries) {
    auto session = startedSession(desktop, files, "pin-20mb");
    if (!session) return failed("pin-20mb", entries, "did not start");
    if (!copyBigText(*session, "flows bench 20 MB text to pin", 20, 300s, false))
        return failed("pin-20mb", entries, "the text to pin was not stored", "no");
    session->idle(3s);
    if (!openPanel(*session)) return failed("pin-20mb", entries, "the panel did not show the entry");
    const auto before = session->visibleWindows();
    session->mark();
    session->holdKey("ctrl+p");
    const bool pinned = session->settle(300s, [&] { return session->newWindowShows(before); });
    Row row = session->result("pin-20mb", entries);
    row.note = pinned ? "longest text shown: " + std::to_string(session->longestShownText()) + " characters"
                      : "no pin window showed";
    return row;
}

Row formatJson(const Desktop& desktop, const Prepared& files, int entries) {
    auto session = startedSession(desktop, files, "format-json");
    if (!session) return failed("format-json", entries, "did not start");
    const fs::path json = session->directory() / "big.json";
    writeJsonFile(json, std::size_t(9.6 * 1024 * 1024));
    session->copy("UTF8_STRING", {}, json);
    if (!session->waitFor(
            300s, [&] { return newestHolds(session->history(), "preview LIKE '{\"flows_bench_json%'"); }))
        return failed("format-json", entries, "the JSON was not stored", "no");
    session->idle(3s);
    if (!openPanel(*session)) return failed("format-json", entries, "the panel did not show the entry");
    const int shownBefore = session->longestShownText();
    session->mark();
    session->holdKey("ctrl+f");
    // Nothing outside the program tells that the pane is formatted: the flow is over once it is quiet.
    session->settle(300s, [] { return true; });
    Row row = session->result("format-json", entries);
    row.note = "longest text shown: " + std::to_string(shownBefore) + " characters before, " +
               std::to_string(session->longestShownText()) + " after";
    return row;
}

// Whether the file `got` holds the same bytes as `expected`.
bool sameBytes(const fs::path& expected, const fs::path& got) {
    std::error_code error;
    if (fs::file_size(expected, error) != fs::file_size(got, error) || error) return false;
    std::ifstream a(expected, std::ios::binary);
    std::ifstream b(got, std::ios::binary);
    std::vector<char> left(1 << 20), right(1 << 20);
    while (a && b) {
        a.read(left.data(), std::streamsize(left.size()));
        b.read(right.data(), std::streamsize(right.size()));
        if (a.gcount() != b.gcount() || !std::equal(left.begin(), left.begin() + a.gcount(), right.begin()))
            return false;
    }
    return true;
}

// Another program starts pasting what the clipboard holds: xclip writes it into `into`.
void startXclipPaste(FlowSession& session, const fs::path& into, QProcess& xclip) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("DISPLAY", QString::fromStdString(session.display()));
    xclip.setProcessEnvironment(environment);
    xclip.setStandardOutputFile(QString::fromStdString(into.string()));
    xclip.start("xclip", {"-selection", "clipboard", "-o", "-t", "UTF8_STRING"});
    xclip.waitForStarted(5000);
}

// Whether xclip ended having read it all.
bool xclipPasted(FlowSession& session, QProcess& xclip) {
    while (xclip.state() != QProcess::NotRunning) {
        xclip.waitForFinished(20);
        session.readLog();
    }
    return xclip.exitStatus() == QProcess::NormalExit && xclip.exitCode() == 0;
}

// Another program pastes what the clipboard holds: xclip writes it into `into`. Whether it read it all.
bool pasteWithXclip(FlowSession& session, const fs::path& into) {
    QProcess xclip;
    startXclipPaste(session, into, xclip);
    return xclipPasted(session, xclip);
}

// Watches the clipboard's owner on a connection of its own.
class ClipboardOwner {
public:
    explicit ClipboardOwner(const std::string& display) : connection_(xcb_connect(display.c_str(), nullptr)) {
        const char name[] = "CLIPBOARD";
        auto* reply = xcb_intern_atom_reply(connection_,
                                            xcb_intern_atom(connection_, 0, sizeof name - 1, name), nullptr);
        if (reply) atom_ = reply->atom;
        std::free(reply);
    }
    ~ClipboardOwner() { xcb_disconnect(connection_); }
    ClipboardOwner(const ClipboardOwner&) = delete;
    ClipboardOwner& operator=(const ClipboardOwner&) = delete;

    xcb_window_t now() {
        auto* reply =
            xcb_get_selection_owner_reply(connection_, xcb_get_selection_owner(connection_, atom_), nullptr);
        const xcb_window_t owner = reply ? reply->owner : XCB_NONE;
        std::free(reply);
        return owner;
    }

private:
    xcb_connection_t* connection_;
    xcb_atom_t atom_ = XCB_ATOM_NONE;
};

// A text of `megabytes` copied, stored, then shown in the panel; the file it was copied from.
std::optional<fs::path> textInThePanel(FlowSession& session, int megabytes) {
    const std::string head = "flows bench " + std::to_string(megabytes) + " MB text to paste";
    if (!copyBigText(session, head, megabytes, 600s, false)) return std::nullopt;
    session.idle(3s);
    if (!openPanel(session)) return std::nullopt;
    return session.directory() / (head.substr(0, 16) + ".txt");
}

// Return on a big text entry; with `serve`, then another program pasting it is the flow measured.
Row pasteBigText(const Desktop& desktop, const Prepared& files, int entries, int megabytes, bool serve) {
    const std::string flow = (serve ? "serve-" : "paste-") + std::to_string(megabytes) + "mb";
    auto session = startedSession(desktop, files, flow);
    if (!session) return failed(flow, entries, "did not start");
    const auto file = textInThePanel(*session, megabytes);
    if (!file) return failed(flow, entries, "the text was not shown in the panel");
    const auto panel = session->visibleWindows();
    if (!serve) session->mark();
    session->holdKey("Return");
    const bool hidden =
        session->settle(120s, [&] { return session->visibleWindows().size() < panel.size(); });
    if (!hidden) return failed(flow, entries, "the panel did not hide after Return");
    // The Return's measure ends before the check's own paste.
    Row row = session->result(flow, entries);
    int netMs = session->longestNetWaitMs();
    const auto residentParts = [&] {
        char parts[120];
        std::snprintf(parts, sizeof parts,
                      "; resident then %.0f MB of its own memory, %.0f MB of mapped files",
                      bench::statusKilobytes(session->pid(), "RssAnon") / 1024,
                      bench::statusKilobytes(session->pid(), "RssFile") / 1024);
        return std::string(parts);
    };
    std::string held = residentParts();
    const fs::path pasted = session->directory() / "pasted.txt";
    if (serve) session->mark();
    const bool read = pasteWithXclip(*session, pasted);
    if (serve) {
        session->settle(120s, [] { return true; });
        row = session->result(flow, entries);
        netMs = session->longestNetWaitMs();
        held = residentParts();
    }
    row.note = "longest logged wait net of processor waits: " + std::to_string(netMs) +
               " ms; the clipboard offered the entry byte for byte: " +
               (read && sameBytes(*file, pasted) ? "yes" : "no") + held;
    return row;
}

// Return on the 300 MB entry, and xclip pasting it as soon as the program owns the clipboard: the Return
// pressed, the owner watched for the change, xclip started, then the Return let go.
Row serveAtOnce(const Desktop& desktop, const Prepared& files, int entries) {
    const std::string flow = "serve-300mb-at-once";
    auto session = startedSession(desktop, files, flow);
    if (!session) return failed(flow, entries, "did not start");
    const auto file = textInThePanel(*session, 300);
    if (!file) return failed(flow, entries, "the text was not shown in the panel");
    ClipboardOwner owner(session->display());
    const xcb_window_t before = owner.now();
    session->mark();
    if (!session->xdotool({"keydown", "Return"})) return failed(flow, entries, "Return was not pressed");
    // Looked at every millisecond: the window is a few hundred at most.
    const auto end = Clock::now() + 60s;
    bool taken = false;
    while (!(taken = owner.now() != before) && Clock::now() < end) std::this_thread::sleep_for(1ms);
    const fs::path pasted = session->directory() / "pasted.txt";
    QProcess xclip;
    if (taken) startXclipPaste(*session, pasted, xclip);
    session->xdotool({"keyup", "Return"});
    if (!taken) return failed(flow, entries, "the program did not take the clipboard after Return");
    const bool read = xclipPasted(*session, xclip);
    session->settle(120s, [] { return true; });
    Row row = session->result(flow, entries);
    row.note = "longest logged wait net of processor waits: " + std::to_string(session->longestNetWaitMs()) +
               " ms; the clipboard offered the entry byte for byte: " +
               (read && sameBytes(*file, pasted) ? "yes" : "no");
    return row;
}

// Confirms Clear All History on the Storage page and sends SIGTERM a second later; the milliseconds to the
// exit (nothing when the program had not ended a minute later), or why the flow could not be driven.
std::variant<std::optional<double>, std::string> quitOneSecondIntoAClear(FlowSession& session) {
    using quorvane::L10n;
    using quorvane::L10nKey;
    if (!openStoragePage(session) ||
        !session.clickFor(QString::fromStdString(L10n::text(L10nKey::storageClearAllHistoryNow)),
                          QString::fromStdString(L10n::text(L10nKey::storageClearHistoryButton))))
        return std::string("could not reach the confirmation");
    session.click(QString::fromStdString(L10n::text(L10nKey::storageClearHistoryButton)));
    session.idle(1s);
    return session.terminateTimed();
}

// The row of a quit: how long after SIGTERM the program exited.
Row quitRow(const std::string& flow, int entries, const std::optional<double>& ms) {
    Row row;
    row.flow = flow;
    row.entries = entries;
    char note[80];
    if (ms)
        std::snprintf(note, sizeof note, "exited %.0f ms after SIGTERM", *ms);
    else
        std::snprintf(note, sizeof note, "had not exited 60 s after SIGTERM (killed)");
    row.note = note;
    return row;
}

Row quitDuringClear(const Desktop& desktop, const Prepared& files, int entries) {
    auto session = startedSession(desktop, files, "quit-during-clear");
    if (!session) return failed("quit-during-clear", entries, "did not start");
    const auto quit = quitOneSecondIntoAClear(*session);
    if (const auto* why = std::get_if<std::string>(&quit)) return failed("quit-during-clear", entries, *why);
    return quitRow("quit-during-clear", entries, std::get<0>(quit));
}

// The start after a clear that a quit cut short: how long until the tray is up (the program logs its start
// just before it shows the tray), the resident memory's peak until the clear is finished, whether the start
// logged an ERROR, and whether a text copied 1 s after the start was kept while every cleared entry went.
Row startAfterInterruptedClear(const Desktop& desktop, const Prepared& files, int entries) {
    const std::string flow = "start-after-clear";
    auto session = startedSession(desktop, files, flow);
    if (!session) return failed(flow, entries, "did not start");
    const auto quit = quitOneSecondIntoAClear(*session);
    if (const auto* why = std::get_if<std::string>(&quit)) return failed(flow, entries, *why);
    if (!quorvane::ClipboardHistoryClearRecord::isPending(session->storage()))
        return failed(flow, entries, "the quit left no clear to finish");
    session->forgetLog();
    const auto launched = Clock::now();
    if (!session->start()) return failed(flow, entries, "did not start after the quit");
    const double trayMs = std::chrono::duration<double, std::milli>(session->startedAt() - launched).count();
    session->idle(1s);
    session->copy("UTF8_STRING", kCopyDuringFlow);
    const auto finishedAt = Clock::now();
    const bool finished = session->waitFor(
        600s, [&] { return !quorvane::ClipboardHistoryClearRecord::isPending(session->storage()); });
    const double finishMs = msSince(finishedAt);
    session->idle(2s);
    Row row;
    row.flow = flow;
    row.entries = entries;
    row.logMs = bench::longestMainLoopWait(session->log(), 0);
    row.peakMB = bench::statusKilobytes(session->pid(), "VmHWM") / 1024;
    row.heldMB = bench::statusKilobytes(session->pid(), "VmRSS") / 1024;
    row.stored = newestHolds(session->history(), kCopyDuringFlowCondition) ? "yes" : "no";
    const long long left = historyNumber(
        session->history(), std::string("SELECT count(*) FROM ClipboardHistoryIndex WHERE NOT (") +
                                kCopyDuringFlowCondition + ")");
    const bool error = session->log().contains("[ERROR]");
    char note[240];
    std::snprintf(note, sizeof note,
                  "tray after %.0f ms; clear finished %s%.0f ms after the copy; %lld cleared entries left; "
                  "%s; peak and held are the process's own",
                  trayMs, finished ? "" : "NOT, ", finishMs, left, error ? "ERROR logged" : "no ERROR");
    row.note = note;
    if (error || !finished || row.logMs >= 100) session->printLogWhenDebugging();
    return row;
}

Row quitAfterStart(const Desktop& desktop, const Prepared& files, int entries) {
    auto session = startedSession(desktop, files, "quit-after-start");
    if (!session) return failed("quit-after-start", entries, "did not start");
    // Counted from the program's start.
    session->idle(
        std::chrono::duration_cast<std::chrono::milliseconds>(session->startedAt() + 15s - Clock::now()));
    return quitRow("quit-after-start", entries, session->terminateTimed());
}

// ---- Searches typed into the panel

// The panel's result list on the accessibility bus, whose rows are named by their entries' titles.
struct PanelList {
    std::unique_ptr<bench::ProgramAccessibility> reader;
    bench::AccessibleNode list;

    // The title of the list's first row; empty while it shows none.
    QString firstRow() {
        const auto names = reader->childNames(list, 1);
        return names.empty() ? QString() : names.front();
    }
};

// Opens the panel with its hot key and finds its result list once it shows a row; none when it does not.
std::optional<PanelList> openPanelList(FlowSession& session, const Desktop& desktop) {
    const auto before = session.visibleWindows();
    if (!session.holdKey("super+shift+v") ||
        !session.waitFor(20s, [&] { return session.newWindowShows(before); }))
        return std::nullopt;
    PanelList panel{std::make_unique<bench::ProgramAccessibility>(desktop.sessionBus, session.pid()), {}};
    const QString name =
        QString::fromStdString(quorvane::L10n::text(quorvane::L10nKey::panelClipboardHistoryTab));
    std::optional<bench::AccessibleNode> list;
    const bool shown = session.waitFor(120s, [&] {
        if (!list) list = panel.reader->find(name, {"list"});
        return list && !panel.reader->childNames(*list, 1).empty();
    });
    if (!shown) {
        session.printLogWhenDebugging();
        return std::nullopt;
    }
    panel.list = std::move(*list);
    return panel;
}

bool holdsEveryWord(const QString& row, const std::string& query) {
    const QStringList words = QString::fromStdString(query).split(' ', Qt::SkipEmptyParts);
    return !row.isEmpty() && std::all_of(words.begin(), words.end(), [&](const QString& word) {
        return row.contains(word, Qt::CaseInsensitive);
    });
}

// Queries of the made history's words: a word, two words, the start of a word; the first of `pool` from
// `next` on that the list's first row `showing` does not already answer (else its page could not be told
// from the one before). Moves `next` past it.
std::string nextQuery(const std::vector<std::string>& pool, std::size_t& next, const QString& showing) {
    for (std::size_t tried = 0; tried < pool.size(); ++tried) {
        const std::string& query = pool[next++ % pool.size()];
        if (!holdsEveryWord(showing, query)) return query;
    }
    return pool[next++ % pool.size()];
}

std::vector<std::string> queryPool() {
    std::vector<std::string> pool;
    const std::size_t words = std::size(bench::quick::kWords);
    for (std::size_t i = 0; i < words; ++i) {
        const std::string word = bench::quick::kWords[i];
        pool.push_back(word);
        pool.push_back(word + " " + bench::quick::kWords[(i + 7) % words]);
        pool.push_back(word.substr(0, 3));
    }
    return pool;
}

struct TypedSearch {
    Clock::time_point lastKey;          // when the query's last key went down
    std::optional<double> firstPageMs;  // from then to the first row answering the query
    bool indexBeingFilled = false;      // the program had not logged the fill's end at the last key
};

// Replaces the search text by `query` as a person types it (Ctrl+A, then its keys 30 ms apart: one search,
// the panel waits 60 ms for the typing to pause) and reads the list until its first row holds every word
// of the query, at most `limit`. The query ends in a letter.
TypedSearch typeQuery(FlowSession& session, PanelList& panel, const std::string& query,
                      std::chrono::milliseconds limit) {
    TypedSearch search;
    const QString last = QString::fromStdString(query.substr(query.size() - 1));
    if (!session.holdKey("ctrl+a") ||
        !session.xdotool(
            {"type", "--delay", "30", QString::fromStdString(query.substr(0, query.size() - 1))}))
        return search;
    session.idle(15ms);
    search.lastKey = Clock::now();
    if (!session.xdotool({"keydown", last, "sleep", "0.015", "keyup", last})) return search;
    search.indexBeingFilled = !session.logged(kIndexFilled);
    while (Clock::now() - search.lastKey < limit) {
        // Reading the log waits up to 10 ms: the list is looked at about every 15 ms.
        session.readLog();
        if (holdsEveryWord(panel.firstRow(), query)) {
            search.firstPageMs = msSince(search.lastKey);
            break;
        }
    }
    return search;
}

std::string milliseconds(const std::optional<double>& ms) {
    return ms ? std::to_string(std::lround(*ms)) : std::string("none");
}

constexpr const char* kFallbackAnswered = "Search service failed, falling back to repository query";

// Words typed into the panel while the start fills the search index of the whole history (the index file
// is not there): how long until the first page shows (and the whole list, which the history's search
// logs), whether the footer says the index is being built; then the panel hidden with Escape and the fill
// watched on, with the longest wait after the hide of its own.
Row typeDuringFill(const Desktop& desktop, const Prepared& files, int entries) {
    const std::string flow = "type-during-fill";
    auto session = std::make_unique<FlowSession>(desktop, flow);
    copyFiles(files.history, session->history());
    if (!session->start()) return failed(flow, entries, "did not start");
    if (!session->attachProbe()) return failed(flow, entries, "did not join the accessibility bus");
    auto panel = openPanelList(*session, desktop);
    if (!panel) return failed(flow, entries, "the panel did not show its list");
    session->mark();
    const auto pool = queryPool();
    std::size_t next = 0;
    std::string notes;
    std::optional<bool> saidBuilding;
    double longestFirstPage = 0;
    for (int word = 0; word < 3 && !session->logged(kIndexFilled); ++word) {
        const std::string query = nextQuery(pool, next, panel->firstRow());
        const qsizetype answered = session->log().count(kFallbackAnswered);
        const TypedSearch search = typeQuery(*session, *panel, query, 120s);
        longestFirstPage = std::max(longestFirstPage, search.firstPageMs.value_or(120'000));
        std::optional<double> wholeMs;
        if (session->waitFor(120s, [&] { return session->log().count(kFallbackAnswered) > answered; }))
            wholeMs = msSince(search.lastKey);
        if (!saidBuilding) {
            saidBuilding = panel->reader
                               ->find(QString::fromStdString(
                                   quorvane::L10n::text(quorvane::L10nKey::panelSearchIndexBeingBuilt)))
                               .has_value();
        }
        notes += "'" + query + "' " + milliseconds(search.firstPageMs) + " ms (list " +
                 milliseconds(wholeMs) + (search.indexBeingFilled ? " ms, filling); " : " ms, filled); ");
    }
    const qsizetype hiddenAt = session->log().size();
    session->holdKey("Escape");
    // Long waits were seen in a fill's minutes after a hide: watched for a while or to the fill's end.
    session->waitFor(entries >= 1'000'000 ? 60s : 10s, [&] { return session->logged(kIndexFilled); });
    session->settle(30s, [] { return true; });
    Row row = session->result(flow, entries);
    const auto afterHide = bench::longestMainLoopWaitIn(session->log(), hiddenAt);
    row.note = "first page " + notes + "longest first page " + std::to_string(std::lround(longestFirstPage)) +
               " ms; footer said building: " + (saidBuilding.value_or(false) ? "yes" : "no") +
               "; longest wait after the hide " + std::to_string(afterHide.ms) + " ms (" +
               std::to_string(afterHide.waitingForProcessorMs) + " of it waiting for a processor); net " +
               std::to_string(session->longestNetWaitMs()) + " ms";
    row.indexFilled = false;
    return row;
}

// Megabytes the process had read from the disk itself (not from the system's cache); -1 when unknown.
double diskReadMB(qint64 pid) {
    std::ifstream io("/proc/" + std::to_string(pid) + "/io");
    for (std::string line; std::getline(io, line);) {
        if (line.starts_with("read_bytes:")) return std::stod(line.substr(11)) / (1024 * 1024);
    }
    return -1;
}

// The first search of a start whose files the system no longer holds in memory (as after a reboot): the
// history and its index restored, dropped from the system's cache, the program started and its panel
// opened 5 s later; the time from the last key of a word to its first page.
Row firstSearchOfAStart(const Desktop& desktop, const Prepared& files, int entries) {
    const std::string flow = "first-search";
    auto session = std::make_unique<FlowSession>(desktop, flow);
    session->restore(files.history, files.index);
    const fs::path index = session->storage() / kSearchIndexFile;
    for (const fs::path& file : {session->history(), index}) bench::dropFromCache(file);
    const double cachedAtStart = bench::cachedShare(index);
    if (!session->start()) return failed(flow, entries, "did not start");
    if (!session->attachProbe()) return failed(flow, entries, "did not join the accessibility bus");
    session->idle(5s);
    auto panel = openPanelList(*session, desktop);
    if (!panel) return failed(flow, entries, "the panel did not show its list");
    const auto pool = queryPool();
    std::size_t next = 0;
    const std::string query = nextQuery(pool, next, panel->firstRow());
    const double cachedAtSearch = bench::cachedShare(index);
    const double readBeforeSearch = diskReadMB(session->pid());
    session->mark();
    const TypedSearch search = typeQuery(*session, *panel, query, 60s);
    session->settle(30s, [] { return true; });
    Row row = session->result(flow, entries);
    char note[320];
    std::snprintf(note, sizeof note,
                  "'%s' first page %s ms; index file in the system's cache %.0f %% at the start, %.0f %% at "
                  "the search; %.0f MB read from the disk before the search, %.0f MB by it; net %d ms",
                  query.c_str(), milliseconds(search.firstPageMs).c_str(), cachedAtStart * 100,
                  cachedAtSearch * 100, readBeforeSearch, diskReadMB(session->pid()) - readBeforeSearch,
                  session->longestNetWaitMs());
    row.note = note;
    return row;
}

std::string residentText(FlowSession& session) {
    const auto parts =
        bench::residentParts(pid_t(session.pid()), kSearchIndexFile, DataDirectoryManager::databaseFileName);
    char text[200];
    std::snprintf(text, sizeof text,
                  "%.1f MB (index file %.1f, history file %.1f, anonymous %.1f, other files %.1f)",
                  bench::statusKilobytes(session.pid(), "VmRSS") / 1024, parts.indexFileKB / 1024,
                  parts.historyFileKB / 1024, parts.anonymousKB / 1024, parts.otherFilesKB / 1024);
    return text;
}

// The resident memory after 24 searches typed into the panel (words, word pairs, starts of words), with
// where it lies, once with the panel showing and once it has been hidden and the program was quiet.
Row memoryAfterSearches(const Desktop& desktop, const Prepared& files, int entries) {
    const std::string flow = "memory-24-searches";
    auto session = startedSession(desktop, files, flow);
    if (!session) return failed(flow, entries, "did not start");
    auto panel = openPanelList(*session, desktop);
    if (!panel) return failed(flow, entries, "the panel did not show its list");
    session->idle(2s);
    const std::string before = residentText(*session);
    session->mark();
    const auto pool = queryPool();
    std::size_t next = 0;
    std::vector<double> pages;
    int unanswered = 0;
    for (int search = 0; search < 24; ++search) {
        const auto typed = typeQuery(*session, *panel, nextQuery(pool, next, panel->firstRow()), 60s);
        if (typed.firstPageMs) {
            pages.push_back(*typed.firstPageMs);
        } else {
            ++unanswered;
        }
    }
    session->settle(30s, [] { return true; });
    const std::string shown = residentText(*session);
    session->holdKey("Escape");
    session->settle(30s, [] { return true; });
    Row row = session->result(flow, entries);
    std::sort(pages.begin(), pages.end());
    const auto at = [&](double share) {
        return pages.empty()
                   ? std::string("-")
                   : std::to_string(std::lround(pages[std::size_t(share * double(pages.size() - 1))]));
    };
    row.note = "resident before " + before + "; after the searches " + shown + "; hidden " +
               residentText(*session) + "; first page p50 " + at(0.5) + " ms, max " + at(1.0) + " ms" +
               (unanswered ? ", " + std::to_string(unanswered) + " unanswered" : std::string());
    return row;
}

Row runOneFlow(const Desktop& desktop, const Prepared& files, int entries, const std::string& flow);

Row runFlow(const Desktop& desktop, const Prepared& files, int entries, const std::string& flow) {
    Row row = runOneFlow(desktop, files, entries, flow);
    if (row.indexFilled)
        row.note += " [the program filled its search index in this run: the kept one was stale]";
    return row;
}

Row runOneFlow(const Desktop& desktop, const Prepared& files, int entries, const std::string& flow) {
    if (flow == "upgrade-text") return copyDuringUpgrade(desktop, files, entries, false);
    if (flow == "upgrade-picture") return copyDuringUpgrade(desktop, files, entries, true);
    if (flow == "clear") return clearAllHistory(desktop, files, entries);
    if (flow == "move") return moveStorage(desktop, files, entries);
    if (flow == "move-during-fill") return moveStorage(desktop, files, entries, true);
    if (flow == "copy-100mb") return bigCopy(desktop, files, entries, 100);
    if (flow == "copy-300mb") return bigCopy(desktop, files, entries, 300);
    if (flow == "pin-20mb") return pinBigText(desktop, files, entries);
    if (flow == "paste-100mb") return pasteBigText(desktop, files, entries, 100, false);
    if (flow == "paste-300mb") return pasteBigText(desktop, files, entries, 300, false);
    if (flow == "serve-300mb") return pasteBigText(desktop, files, entries, 300, true);
    if (flow == "serve-300mb-at-once") return serveAtOnce(desktop, files, entries);
    if (flow == "quit-during-clear") return quitDuringClear(desktop, files, entries);
    if (flow == "start-after-clear") return startAfterInterruptedClear(desktop, files, entries);
    if (flow == "quit-after-start") return quitAfterStart(desktop, files, entries);
    if (flow == "type-during-fill") return typeDuringFill(desktop, files, entries);
    if (flow == "first-search") return firstSearchOfAStart(desktop, files, entries);
    if (flow == "memory-24-searches") return memoryAfterSearches(desktop, files, entries);
    return formatJson(desktop, files, entries);
}

void printRow(const Row& row) {
    std::printf("%-16s %9d %9s %9s %7s %8.0f %8.0f  %s\n", row.flow.c_str(), row.entries,
                figure(row.logMs).c_str(), figure(row.probeMs).c_str(), row.stored.c_str(), row.peakMB,
                row.heldMB, row.note.c_str());
}

void printHeader() {
    std::printf("%-16s %9s %9s %9s %7s %8s %8s  %s\n", "flow", "entries", "log_ms", "probe_ms", "stored",
                "peak_MB", "held_MB", "note");
}

std::vector<std::string> splitList(const std::string& list) {
    std::vector<std::string> items;
    std::stringstream stream(list);
    for (std::string item; std::getline(stream, item, ',');)
        if (!item.empty()) items.push_back(item);
    return items;
}

}  // namespace

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    QCoreApplication application(argc, argv);
    const char* program = QUORVANE_EXECUTABLE;
    std::vector<int> sizes{100'000, 1'000'000};
    std::vector<std::string> flows = kFlows;
    int runs = 1;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--program") {
            program = argv[i + 1];
        } else if (option == "--sizes") {
            sizes.clear();
            for (const auto& size : splitList(argv[i + 1])) sizes.push_back(std::stoi(size));
        } else if (option == "--runs") {
            runs = std::max(1, std::stoi(argv[i + 1]));
        } else if (option == "--flows") {
            flows = splitList(argv[i + 1]);
            for (const auto& flow : flows) {
                if (std::find(kFlows.begin(), kFlows.end(), flow) == kFlows.end()) {
                    std::fprintf(stderr, "no flow %s\n", flow.c_str());
                    return 2;
                }
            }
        } else {
            std::fprintf(
                stderr,
                "usage: MainLoopFlowsBench [--program PATH] [--sizes N,...] [--flows NAME,...] [--runs N]\n");
            return 2;
        }
    }
    quorvane::testing::XvfbServer server;
    if (!bench::displayIsRunning(server)) return 1;
    quorvane::testing::AccessibilityBusSession session(server.display());
    if (!session.start() || !session.setAccessibilityEnabled(true)) {
        std::fprintf(stderr, "the accessible desktop did not start: %s\n", session.failure().c_str());
        return 1;
    }
    const Desktop desktop{server.display(), session.sessionBusAddress(), program,
                          bench::historyCache("/tmp/quorvane-bench-histories")};
    std::printf("program %s\n", program);
    std::vector<Row> rows;
    for (const int entries : sizes) {
        const auto files = prepared(desktop, entries);
        if (!files) return 1;
        for (const auto& flow : flows) {
            for (int run = 0; run < runs; ++run) {
                rows.push_back(runFlow(desktop, *files, entries, flow));
                printRow(rows.back());
            }
        }
    }
    std::printf("\nlongest main-loop wait by the program's log and by the probe (late beyond its 50 ms)\n");
    printHeader();
    for (const Row& row : rows) printRow(row);
    return 0;
}
