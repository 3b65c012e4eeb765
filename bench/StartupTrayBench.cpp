// How long the quorvane program takes from its launch until its tray icon is shown: embedded in a real tray
// (trayer, a panel's notification area speaking the XEmbed tray protocol) and painted, on a private X server
// with a window manager (openbox) and a session bus, as a user's session has; with --tray bare, until the
// dock request reaches a bare tray host of our own, which never embeds the icon. Over a history of many
// entries and its search index in one of three states:
//   rest     the index as the last start left it (an ordinary start);
//   upgrade  the same index with an older layout mark, so the program reindexes it;
//   missing  no index file, so the program fills one from the history.
// With --history previous, the history is as the previous release left it, without the lookup indexes this
// release adds (dropped again before every run), so every run is a first start after the upgrade.
// Each run restores that state, starts the program, and takes two times from the launch: the icon shown
// (the tray's pixels differ from the empty tray's; or the dock request), and the log line that says the start
// is done ("App coordinator started"). The program is then stopped and waited for. With --vs, a second
// program takes turns with the first, run by run, so both meet the same machine load. Prints every run, then
// the minimum, median and maximum.
//
// StartupTrayBench [--entries N] [--index rest|upgrade|missing] [--history current|previous] [--runs N]
//                  [--program PATH] [--vs PATH] [--tray real|bare]

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "BenchHistoryFile.h"
#include "support/XvfbServer.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr const char* kStartDone = "App coordinator started";
constexpr const char* kIndexFile = "clipboard_search.sqlite";
// How long a stopped program may take to end before it is killed: the next run restores the files anyway,
// and a program that hangs at exit must not hold the measurement up.
constexpr double kStopLimitMs = 10'000;

double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

xcb_atom_t atom(xcb_connection_t* connection, const std::string& name) {
    auto* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(name.size()), name.c_str()),
        nullptr);
    const xcb_atom_t result = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(reply);
    return result;
}

// Where a run's icon is seen: a tray that docks and paints it, or a bare host that only hears the request.
class TrayWatch {
public:
    virtual ~TrayWatch() = default;
    virtual int fd() const = 0;
    // Forgets what an earlier run left; true when the tray is empty again.
    virtual bool reset() = 0;
    // True once the icon of the running program is shown.
    virtual bool shown() = 0;
};

// Owns the system tray selection of screen 0 and hears the dock requests tray icons send it.
class TrayHost final : public TrayWatch {
public:
    explicit TrayHost(const std::string& display) : connection_(xcb_connect(display.c_str(), nullptr)) {
        if (xcb_connection_has_error(connection_)) return;
        xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
        window_ = xcb_generate_id(connection_);
        xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window_, screen->root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
        const xcb_atom_t selection = atom(connection_, "_NET_SYSTEM_TRAY_S0");
        opcode_ = atom(connection_, "_NET_SYSTEM_TRAY_OPCODE");
        xcb_set_selection_owner(connection_, window_, selection, XCB_CURRENT_TIME);
        // Tray icons started before the host wait for this announcement; ours are started after it.
        xcb_client_message_event_t manager{};
        manager.response_type = XCB_CLIENT_MESSAGE;
        manager.format = 32;
        manager.window = screen->root;
        manager.type = atom(connection_, "MANAGER");
        manager.data.data32[0] = XCB_CURRENT_TIME;
        manager.data.data32[1] = selection;
        manager.data.data32[2] = window_;
        xcb_send_event(connection_, 0, screen->root, XCB_EVENT_MASK_STRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&manager));
        xcb_flush(connection_);
        ready_ = true;
    }
    ~TrayHost() override { xcb_disconnect(connection_); }

    bool ready() const { return ready_; }
    int fd() const override { return xcb_get_file_descriptor(connection_); }
    bool reset() override {
        dockRequested();
        return true;
    }
    bool shown() override { return dockRequested(); }
    // Reads the events waiting; true when one of them was a dock request.
    bool dockRequested() {
        bool docked = false;
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
            if ((event->response_type & 0x7f) == XCB_CLIENT_MESSAGE) {
                const auto* message = reinterpret_cast<xcb_client_message_event_t*>(event);
                // SYSTEM_TRAY_REQUEST_DOCK is opcode 0.
                if (message->type == opcode_ && message->data.data32[1] == 0) docked = true;
            }
            std::free(event);
        }
        return docked;
    }

private:
    xcb_connection_t* connection_;
    xcb_window_t window_ = 0;
    xcb_atom_t opcode_ = XCB_ATOM_NONE;
    bool ready_ = false;
};

// Starts `arguments` (found on PATH) with `environment`; the error number, or 0.
int spawnFound(pid_t& pid, std::vector<std::string> arguments, std::vector<std::string> environment,
               const posix_spawn_file_actions_t& actions) {
    std::vector<char*> args;
    for (auto& text : arguments) args.push_back(text.data());
    args.push_back(nullptr);
    std::vector<char*> envp;
    for (auto& text : environment) envp.push_back(text.data());
    envp.push_back(nullptr);
    return posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), envp.data());
}

// A program of the session, stopped with it.
class Child {
public:
    Child(const std::vector<std::string>& arguments, const std::vector<std::string>& environment) {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        if (spawnFound(pid_, arguments, environment, actions) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~Child() {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    bool running() const { return pid_ > 0 && waitpid(pid_, nullptr, WNOHANG) == 0; }

private:
    pid_t pid_ = -1;
};

// A user's session on the display: a session bus, a window manager and a tray in the top left corner
// (trayer, from Debian), which the program's icon is embedded in and painted into. The icon is taken as shown
// once the tray's pixels differ from the empty tray's.
class DesktopTray final : public TrayWatch {
public:
    static constexpr int kWidth = 96;
    static constexpr int kHeight = 32;

    explicit DesktopTray(const std::string& display) : connection_(xcb_connect(display.c_str(), nullptr)) {
        if (xcb_connection_has_error(connection_)) return;
        root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
        std::vector<std::string> environment;
        for (char** entry = environ; *entry; ++entry) environment.emplace_back(*entry);
        environment.push_back("DISPLAY=" + display);
        busAddress_ = startBus(environment);
        if (busAddress_.empty()) return;
        environment.push_back("DBUS_SESSION_BUS_ADDRESS=" + busAddress_);
        windowManager_ = std::make_unique<Child>(std::vector<std::string>{"openbox"}, environment);
        if (!waitFor([&] { return hasProperty(root_, "_NET_SUPPORTING_WM_CHECK"); })) return;
        tray_ = std::make_unique<Child>(std::vector<std::string>{"trayer",
                                                                 "--edge",
                                                                 "top",
                                                                 "--align",
                                                                 "left",
                                                                 "--widthtype",
                                                                 "pixel",
                                                                 "--width",
                                                                 std::to_string(kWidth),
                                                                 "--heighttype",
                                                                 "pixel",
                                                                 "--height",
                                                                 std::to_string(kHeight),
                                                                 "--SetDockType",
                                                                 "true",
                                                                 "--expand",
                                                                 "false",
                                                                 "--transparent",
                                                                 "false",
                                                                 "--tint",
                                                                 "0x000000"},
                                        environment);
        const xcb_atom_t selection = atom(connection_, "_NET_SYSTEM_TRAY_S0");
        if (!waitFor([&] { return selectionOwned(selection); })) return;
        // Mapped and drawn a moment after it takes the selection: the empty tray is what stays on screen.
        std::this_thread::sleep_for(std::chrono::seconds(1));
        empty_ = area();
        ready_ = !empty_.empty();
    }
    ~DesktopTray() override {
        tray_.reset();
        windowManager_.reset();
        if (busPid_ > 0) kill(busPid_, SIGTERM);
        xcb_disconnect(connection_);
    }

    bool ready() const { return ready_; }
    const std::string& busAddress() const { return busAddress_; }
    int fd() const override { return xcb_get_file_descriptor(connection_); }
    bool reset() override {
        return waitFor([&] { return area() == empty_; });
    }
    bool shown() override {
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) std::free(event);
        const auto now = area();
        return !now.empty() && now != empty_;
    }

private:
    // The tray's pixels as they are on screen.
    std::string area() {
        auto* reply = xcb_get_image_reply(
            connection_,
            xcb_get_image(connection_, XCB_IMAGE_FORMAT_Z_PIXMAP, root_, 0, 0, kWidth, kHeight, ~0u),
            nullptr);
        if (reply == nullptr) return {};
        std::string pixels(reinterpret_cast<const char*>(xcb_get_image_data(reply)),
                           static_cast<std::size_t>(xcb_get_image_data_length(reply)));
        std::free(reply);
        return pixels;
    }
    bool hasProperty(xcb_window_t window, const std::string& name) {
        auto* reply = xcb_get_property_reply(
            connection_,
            xcb_get_property(connection_, 0, window, atom(connection_, name), XCB_ATOM_ANY, 0, 1), nullptr);
        const bool has = reply != nullptr && reply->type != XCB_ATOM_NONE;
        std::free(reply);
        return has;
    }
    bool selectionOwned(xcb_atom_t selection) {
        auto* reply = xcb_get_selection_owner_reply(connection_,
                                                    xcb_get_selection_owner(connection_, selection), nullptr);
        const bool owned = reply != nullptr && reply->owner != XCB_NONE;
        std::free(reply);
        return owned;
    }
    // Polls `condition` for up to 30 s (a loaded machine starts programs slowly).
    static bool waitFor(const std::function<bool()>& condition) {
        const auto start = Clock::now();
        while (millisecondsSince(start) < 30'000) {
            if (condition()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }
    std::string startBus(const std::vector<std::string>& environment) {
        int output[2];
        if (pipe2(output, O_CLOEXEC) != 0) return {};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, output[1], 1);
        pid_t pid = 0;
        const int spawned =
            spawnFound(pid, {"dbus-daemon", "--session", "--fork", "--print-address=1", "--print-pid=1"},
                       environment, actions);
        posix_spawn_file_actions_destroy(&actions);
        close(output[1]);
        std::string text;
        if (spawned == 0) {
            char buffer[512];
            for (ssize_t got; (got = read(output[0], buffer, sizeof buffer)) > 0;)
                text.append(buffer, static_cast<std::size_t>(got));
            waitpid(pid, nullptr, 0);
        }
        close(output[0]);
        // "<address>\n<pid>\n", the daemon forked off.
        const auto newline = text.find('\n');
        if (newline == std::string::npos) return {};
        busPid_ = std::atoi(text.c_str() + newline + 1);
        return text.substr(0, newline);
    }

    xcb_connection_t* connection_;
    xcb_window_t root_ = 0;
    std::string busAddress_;
    pid_t busPid_ = -1;
    std::unique_ptr<Child> windowManager_;
    std::unique_ptr<Child> tray_;
    std::string empty_;
    bool ready_ = false;
};

struct Run {
    std::optional<double> trayMs;
    std::optional<double> doneMs;
};

class Bench {
public:
    Bench(std::string display, fs::path directory, std::string busAddress)
        : display_(std::move(display)), dir_(std::move(directory)), busAddress_(std::move(busAddress)) {}

    fs::path storage() const { return dir_ / "storage"; }

    // Starts `program`, waits for `stop(run, log)` (at most `limitMs`), then stops it with SIGTERM and waits.
    Run launch(const std::string& program, TrayWatch& tray, double limitMs,
               const std::function<bool(const Run&, const std::string&)>& stop) {
        std::map<std::string, std::string> variables;
        for (char** entry = environ; *entry; ++entry) {
            const std::string text = *entry;
            const auto equals = text.find('=');
            if (equals != std::string::npos) variables[text.substr(0, equals)] = text.substr(equals + 1);
        }
        variables["DISPLAY"] = display_;
        variables["QT_QPA_PLATFORM"] = "xcb";
        variables["XDG_CONFIG_HOME"] = (dir_ / "config").string();
        variables["XDG_DATA_HOME"] = (dir_ / "data").string();
        variables["XDG_RUNTIME_DIR"] = (dir_ / "runtime").string();
        variables["QUORVANE_STORAGE_DIRECTORY"] = storage().string();
        if (!busAddress_.empty()) variables["DBUS_SESSION_BUS_ADDRESS"] = busAddress_;
        fs::create_directories(dir_ / "runtime");
        fs::permissions(dir_ / "runtime", fs::perms::owner_all);
        std::vector<std::string> texts;
        for (const auto& [name, value] : variables) texts.push_back(name + "=" + value);
        std::vector<char*> envp;
        for (auto& text : texts) envp.push_back(text.data());
        envp.push_back(nullptr);

        int output[2];
        if (pipe2(output, O_CLOEXEC) != 0) return {};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, output[1], 1);
        posix_spawn_file_actions_adddup2(&actions, output[1], 2);
        std::string path = program;
        char* argv[] = {path.data(), nullptr};
        pid_t pid = 0;
        if (!tray.reset()) std::fprintf(stderr, "the tray still shows an earlier run's icon\n");
        const auto started = Clock::now();
        const int spawned = posix_spawn(&pid, path.c_str(), &actions, nullptr, argv, envp.data());
        posix_spawn_file_actions_destroy(&actions);
        close(output[1]);
        Run run;
        if (spawned != 0) {
            close(output[0]);
            std::fprintf(stderr, "cannot start %s: %s\n", program.c_str(), std::strerror(spawned));
            return run;
        }
        std::string log;
        bool open = true;
        while (!stop(run, log) && millisecondsSince(started) < limitMs) {
            // The tray's pixels are looked at every 2 ms, not woken for.
            pollfd fds[2] = {{tray.fd(), POLLIN, 0}, {output[0], POLLIN, 0}};
            poll(fds, open ? 2 : 1, run.trayMs ? 100 : 2);
            if (!run.trayMs && tray.shown()) run.trayMs = millisecondsSince(started);
            if (open && (fds[1].revents & (POLLIN | POLLHUP))) {
                char buffer[4096];
                const ssize_t got = read(output[0], buffer, sizeof buffer);
                if (got <= 0) {
                    open = false;
                } else {
                    log.append(buffer, static_cast<std::size_t>(got));
                    if (!run.doneMs && log.find(kStartDone) != std::string::npos)
                        run.doneMs = millisecondsSince(started);
                }
            }
        }
        kill(pid, SIGTERM);
        // Drained while it stops, so a full pipe never holds the program up; one that does not end in time
        // is killed (noted, since a stop should never hang).
        int status = 0;
        const auto stopping = Clock::now();
        while (waitpid(pid, &status, WNOHANG) == 0) {
            if (millisecondsSince(stopping) > kStopLimitMs) {
                std::fprintf(stderr, "%s did not stop within %.0f s of SIGTERM; killed\n", program.c_str(),
                             kStopLimitMs / 1000);
                kill(pid, SIGKILL);
                waitpid(pid, &status, 0);
                break;
            }
            pollfd fd{output[0], POLLIN, 0};
            if (open && poll(&fd, 1, 50) > 0) {
                char buffer[4096];
                const ssize_t got = read(output[0], buffer, sizeof buffer);
                if (got <= 0) open = false;
                if (got > 0) log.append(buffer, static_cast<std::size_t>(got));
            } else if (!open) {
                poll(nullptr, 0, 50);
            }
        }
        close(output[0]);
        lastLog_ = std::move(log);
        return run;
    }

    const std::string& lastLog() const { return lastLog_; }

private:
    std::string display_;
    fs::path dir_;
    std::string busAddress_;
    std::string lastLog_;
};

void removeIndex(const fs::path& storage) {
    for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(storage / (std::string(kIndexFile) + suffix));
}

// The layout mark the program compares with its own: an older one makes it reindex the whole file.
bool markOlderLayout(const fs::path& index) {
    sqlite3* db = nullptr;
    const bool ok = sqlite3_open(index.c_str(), &db) == SQLITE_OK &&
                    sqlite3_exec(db, "PRAGMA user_version = 0;", nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

// The history as the previous release kept it: without the lookup indexes added since.
bool dropLaterHistoryIndexes(const fs::path& history) {
    sqlite3* db = nullptr;
    const bool ok = sqlite3_open(history.c_str(), &db) == SQLITE_OK &&
                    sqlite3_exec(db,
                                 "DROP INDEX IF EXISTS ClipboardHistoryContent_contentWithoutFingerprint;"
                                 "DROP INDEX IF EXISTS ClipboardHistoryIndex_recency;",
                                 nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

void printSummary(const char* what, std::vector<double> values) {
    if (values.empty()) {
        std::printf("%-10s no figures\n", what);
        return;
    }
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    const double median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    std::printf("%-10s min %8.1f  median %8.1f  max %8.1f ms  (%zu runs)\n", what, values.front(), median,
                values.back(), n);
}

}  // namespace

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    int entries = 10'000;
    int runs = 10;
    std::string state = "rest";
    bool previousHistory = false;
    std::string trayKind = "real";
    std::vector<std::string> programs{QUORVANE_EXECUTABLE};
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--entries") {
            entries = std::atoi(argv[i + 1]);
        } else if (option == "--runs") {
            runs = std::atoi(argv[i + 1]);
        } else if (option == "--index") {
            state = argv[i + 1];
        } else if (option == "--history") {
            previousHistory = std::string(argv[i + 1]) == "previous";
        } else if (option == "--program") {
            programs[0] = argv[i + 1];
        } else if (option == "--tray") {
            trayKind = argv[i + 1];
        } else if (option == "--vs") {
            programs.push_back(argv[i + 1]);
        } else {
            std::fprintf(stderr, "unknown option %s\n", option.c_str());
            return 2;
        }
    }
    if (state != "rest" && state != "upgrade" && state != "missing") {
        std::fprintf(stderr, "--index is rest, upgrade or missing\n");
        return 2;
    }

    quorvane::testing::XvfbServer server;
    if (!server.isRunning()) {
        std::fprintf(stderr, "Xvfb did not start: %s\n", server.failure().c_str());
        return 1;
    }
    if (trayKind != "real" && trayKind != "bare") {
        std::fprintf(stderr, "--tray is real or bare\n");
        return 2;
    }
    std::unique_ptr<TrayWatch> tray;
    std::string busAddress;
    if (trayKind == "real") {
        auto desktop = std::make_unique<DesktopTray>(server.display());
        if (!desktop->ready()) {
            std::fprintf(stderr, "the session (dbus-daemon, openbox, trayer) did not come up\n");
            return 1;
        }
        busAddress = desktop->busAddress();
        tray = std::move(desktop);
    } else {
        auto host = std::make_unique<TrayHost>(server.display());
        if (!host->ready()) {
            std::fprintf(stderr, "the tray host could not connect\n");
            return 1;
        }
        tray = std::move(host);
    }
    const bench::ScratchDirectory scratch;
    const fs::path& directory = scratch.path();
    Bench bench(server.display(), directory, busAddress);
    bench::writeHistory(bench.storage(), entries, true);
    // A user's start: the first-run wizard was finished long ago, so no window opens beside the tray.
    fs::create_directories(directory / "config" / "Quorvane");
    std::ofstream(directory / "config" / "Quorvane" / "settings.json")
        << "{\"DidCompleteOnboarding\": true}\n";

    // The index as a finished start leaves it: filled from the history, compared with it, closed.
    const fs::path kept = directory / "index-kept.sqlite";
    if (state != "missing") {
        bench.launch(programs[0], *tray, 60 * 60 * 1000.0, [](const Run&, const std::string& log) {
            return log.find("Bootstrapped clipboard search index") != std::string::npos &&
                   log.find("Reconciled clipboard search index") != std::string::npos;
        });
        if (!fs::exists(bench.storage() / kIndexFile)) {
            std::fprintf(stderr, "the first start left no index:\n%s\n", bench.lastLog().c_str());
            return 1;
        }
        fs::copy_file(bench.storage() / kIndexFile, kept, fs::copy_options::overwrite_existing);
        if (state == "upgrade" && !markOlderLayout(kept)) {
            std::fprintf(stderr, "cannot mark the index as an older layout\n");
            return 1;
        }
    }

    std::printf("entries %d, index %s, history %s, tray %s, %d runs of each program\n", entries,
                state.c_str(), previousHistory ? "previous" : "current", trayKind.c_str(), runs);
    std::vector<std::vector<double>> trayTimes(programs.size()), doneTimes(programs.size());
    for (int round = 0; round < runs; ++round) {
        for (std::size_t p = 0; p < programs.size(); ++p) {
            removeIndex(bench.storage());
            if (state != "missing") fs::copy_file(kept, bench.storage() / kIndexFile);
            if (previousHistory && !dropLaterHistoryIndexes(bench.storage() / "clipboard_history.sqlite")) {
                std::fprintf(stderr, "cannot drop the history's lookup indexes\n");
                return 1;
            }
            const Run run =
                bench.launch(programs[p], *tray, 120'000.0,
                             [](const Run& run, const std::string&) { return run.trayMs && run.doneMs; });
            if (!run.trayMs || !run.doneMs) {
                std::fprintf(stderr, "run %d of %s: no tray or no start line in time:\n%s\n", round,
                             programs[p].c_str(), bench.lastLog().c_str());
                continue;
            }
            trayTimes[p].push_back(*run.trayMs);
            doneTimes[p].push_back(*run.doneMs);
            std::printf("run %2d  program %zu  tray %8.1f ms  start done %8.1f ms\n", round, p, *run.trayMs,
                        *run.doneMs);
            std::fflush(stdout);
        }
    }
    for (std::size_t p = 0; p < programs.size(); ++p) {
        std::printf("program %zu: %s\n", p, programs[p].c_str());
        printSummary("tray", trayTimes[p]);
        printSummary("start done", doneTimes[p]);
    }
    return 0;
}
