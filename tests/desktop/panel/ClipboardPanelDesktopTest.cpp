// The heart of the program on a desktop of its own (Xvfb with openbox): the real quorvane program, another
// program's copies, a small window with a text field, the hot key, typing, Return, and the entry pasted into
// the field the user came from. Driven with xdotool and xclip, as a user would.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QDateTime>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStandardPaths>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <thread>

#include "desktop/support/AccessibilityBusSession.h"
#include "desktop/support/AtSpiTreeReader.h"
#include "desktop/support/DesktopSession.h"
#include "desktop/support/ProcessorWaitWatcher.h"
#include "desktop/support/TestSelectionOwner.h"
#include "desktop/support/UserInput.h"
#include "desktop/support/WindowManagerProbe.h"
#include "history/ClipboardHistorySearchSource.h"
#include "history/store/ClipboardHistoryStore.h"
#include "panel/model/ClipboardPanelPlacement.h"
#include "platform/linux/xdg/JsonFileUserDefaults.h"
#include "platform/memory/InMemoryUserDefaults.h"
#include "preferences/SettingsAccessors.h"
#include "searchindex/SQLiteClipboardSearchIndexStore.h"
#include "support/TemporaryDirectory.h"
#include "support/XvfbServer.h"

namespace quorvane {
namespace {

using testing::DesktopSession;
using testing::TemporaryDirectory;
using testing::XvfbServer;
using namespace std::chrono_literals;

class ClipboardPanelDesktopTest : public ::testing::Test {
protected:
    void SetUp() override {
        DESKTOP_SESSION_OR_SKIP();
        ASSERT_TRUE(server_.isRunning()) << server_.failure();
        windowManager_ = launch("openbox", {"--sm-disable"});
        ASSERT_TRUE(testing::windowManagerManagesWindows(server_.display(), testing::kDesktopStartTimeout))
            << "openbox did not start";
        // Pasting into another program needs the desktop's accessibility bus switched on.
        ASSERT_TRUE(accessibility_.start(false)) << accessibility_.failure();
        ASSERT_TRUE(accessibility_.setAccessibilityEnabled(true));

        JsonFileUserDefaults settings(directory_ / "config/Quorvane/settings.json");
        // Without it the first-run wizard takes the screen.
        settings.set("DidCompleteOnboarding", true);
        settings.set(SettingsKey::directPasteReturnKeyAutoPasteEnabled, true);
    }

    void TearDown() override {
        for (auto* process : {&service_, window_.get(), windowManager_.get()}) {
            if (process && process->state() != QProcess::NotRunning) {
                process->kill();
                process->waitForFinished(5000);
            }
        }
    }

    QProcessEnvironment environment() const {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("DISPLAY", QString::fromStdString(server_.display()));
        environment.insert("QT_QPA_PLATFORM", "xcb");
        environment.insert("XDG_CONFIG_HOME", QString::fromStdString((directory_ / "config").string()));
        environment.insert("XDG_DATA_HOME", QString::fromStdString((directory_ / "data").string()));
        environment.insert("XDG_RUNTIME_DIR", QString::fromStdString((directory_ / "runtime").string()));
        environment.insert("DBUS_SESSION_BUS_ADDRESS", accessibility_.sessionBusAddress());
        environment.insert("QUORVANE_STORAGE_DIRECTORY",
                           QString::fromStdString((directory_ / "storage").string()));
        // The program logs every turn of its main loop that comes 50 ms or more late.
        if (logMainLoopWaits_) environment.insert("QUORVANE_LOG_MAIN_LOOP_WAITS", "1");
        if (exposesAccessibleTree_) environment.insert("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
        return environment;
    }

    std::unique_ptr<QProcess> launch(const QString& program, const QStringList& arguments) {
        auto process = std::make_unique<QProcess>();
        process->setProcessEnvironment(environment());
        process->setProcessChannelMode(QProcess::SeparateChannels);
        process->start(program, arguments);
        return process->waitForStarted(5000) ? std::move(process) : nullptr;
    }

    // Runs an X tool on our display and returns its output (empty when it failed).
    QString tool(const QString& program, const QStringList& arguments, const QByteArray& input = {}) {
        QProcess process;
        process.setProcessEnvironment(environment());
        process.start(program, arguments);
        if (!process.waitForStarted(5000)) return {};
        if (!input.isEmpty()) process.write(input);
        process.closeWriteChannel();
        if (!process.waitForFinished(10000)) {
            process.kill();
            process.waitForFinished();
            return {};
        }
        return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
    }

    void startService(std::chrono::milliseconds timeout = 15s) {
        service_.setProcessEnvironment(environment());
        service_.setProcessChannelMode(QProcess::MergedChannels);
        service_.start(QUORVANE_EXECUTABLE, {});
        ASSERT_TRUE(service_.waitForStarted(5000));
        if (logMainLoopWaits_) {
            const auto pid = pid_t(service_.processId());
            serviceWaits_ = std::make_unique<testing::ProcessorWaitWatcher>(
                std::vector<pid_t>{pid, server_.pid()}, std::vector<pid_t>{pid});
        }
        ASSERT_TRUE(waitForLog("App coordinator started", timeout)) << log_.toStdString();
    }
    bool waitForLog(const QString& fragment, std::chrono::milliseconds timeout = 15s) {
        return DesktopSession::processEventsUntil(
            [&] {
                log_ += QString::fromUtf8(service_.readAll());
                return log_.contains(fragment);
            },
            timeout);
    }
    // The log from `from` on.
    QString logSince(qsizetype from) {
        log_ += QString::fromUtf8(service_.readAll());
        return log_.mid(from);
    }

    // Another program copies `text` (xclip keeps serving it until the next copy); waits until it is stored,
    // `timeout` at most.
    void copy(const QString& text, int expectedCount, std::chrono::milliseconds timeout = 15s) {
        QProcess* xclip = new QProcess;
        xclip->setProcessEnvironment(environment());
        xclip->start("xclip", {"-selection", "clipboard", "-i"});
        ASSERT_TRUE(xclip->waitForStarted(5000));
        xclip->write(text.toUtf8());
        xclip->closeWriteChannel();
        clipboardOwners_.emplace_back(xclip);
        ASSERT_TRUE(
            DesktopSession::processEventsUntil([&] { return storedCount() == expectedCount; }, timeout))
            << "stored: " << storedCount();
    }

    // Another program copies the PNG file at `path` (xclip serves it until the next copy); waits until it is
    // stored, `timeout` at most.
    void copyPicture(const std::filesystem::path& path, int expectedCount,
                     std::chrono::milliseconds timeout = 15s) {
        QProcess* xclip = new QProcess;
        xclip->setProcessEnvironment(environment());
        xclip->start("xclip",
                     {"-selection", "clipboard", "-t", "image/png", "-i", QString::fromStdString(path)});
        ASSERT_TRUE(xclip->waitForStarted(5000));
        clipboardOwners_.emplace_back(xclip);
        ASSERT_TRUE(
            DesktopSession::processEventsUntil([&] { return storedCount() == expectedCount; }, timeout))
            << "stored: " << storedCount();
    }

    int storedCount() const {
        return countIn(directory_ / "storage/clipboard_history.sqlite",
                       "SELECT count(*) FROM ClipboardHistoryIndex");
    }
    // The first column of the first row `sql` gives in `file`; -1 when it cannot be read.
    static int countIn(const std::filesystem::path& file, const char* sql) {
        sqlite3* db = nullptr;
        int count = -1;
        if (std::filesystem::exists(file) &&
            sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
            sqlite3_busy_timeout(db, 1000);
            sqlite3_stmt* statement = nullptr;
            if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) == SQLITE_OK &&
                sqlite3_step(statement) == SQLITE_ROW)
                count = sqlite3_column_int(statement, 0);
            sqlite3_finalize(statement);
        }
        sqlite3_close(db);
        return count;
    }
    // How much of the main-loop wait the program logged in `line` was its own (-1 when the line logs none):
    // less the time its main thread was ready but given no processor, and less the time its other threads
    // and the display server were (it may have been waiting for them), up to the time it slept.
    int ownMainLoopWait(const QString& line) const {
        static const QRegularExpression wait(
            "Main loop waited (\\d+) ms(?: \\((\\d+) ms of it waiting for a "
            "processor\\))?(?: \\((\\d+) ms of it asleep\\))?");
        const auto found = wait.match(line);
        if (!found.hasMatch()) return -1;
        const int waited = found.captured(1).toInt();
        int own = waited - found.captured(2).toInt();
        // The line is written when the wait ends.
        const QDateTime end = timeOf(line);
        if (serviceWaits_ && !found.captured(3).isEmpty() && end.isValid()) {
            const auto endedAt = std::chrono::steady_clock::now() -
                                 std::chrono::milliseconds(end.msecsTo(QDateTime::currentDateTime()));
            const auto othersWaited = std::chrono::duration_cast<std::chrono::milliseconds>(
                serviceWaits_->waitedBetween(endedAt - std::chrono::milliseconds(waited), endedAt));
            own -= std::min(found.captured(3).toInt(), int(othersWaited.count()));
        }
        return own;
    }
    static QDateTime timeOf(const QString& line) {
        return QDateTime::fromString(line.left(23), "yyyy-MM-dd HH:mm:ss.zzz");
    }
    // The longest of the program's own main-loop waits logged after `from`, in milliseconds (0 when none).
    int longestMainLoopWaitSince(qsizetype from) {
        int longest = 0;
        for (const QString& line : logSince(from).split('\n'))
            longest = std::max(longest, ownMainLoopWait(line));
        return longest;
    }
    // The same for the turns whose wait overlapped the `span` before the first log line after `from` that
    // contains `fragment`; -1 without that line.
    int longestMainLoopWaitBefore(qsizetype from, const QString& fragment, std::chrono::milliseconds span) {
        const QStringList lines = logSince(from).split('\n');
        const auto end = std::find_if(lines.begin(), lines.end(),
                                      [&](const QString& line) { return line.contains(fragment); });
        if (end == lines.end() || !timeOf(*end).isValid()) return -1;
        const QDateTime spanEnd = timeOf(*end);
        const QDateTime spanStart = spanEnd.addMSecs(-span.count());
        static const QRegularExpression wait("Main loop waited (\\d+) ms");
        int longest = 0;
        for (const QString& line : lines) {
            const auto found = wait.match(line);
            if (!found.hasMatch()) continue;
            const QDateTime waitEnd = timeOf(line);
            if (waitEnd < spanStart || waitEnd.addMSecs(-found.captured(1).toInt()) > spanEnd) continue;
            longest = std::max(longest, ownMainLoopWait(line));
        }
        return longest;
    }

    // Starts a window of class gvim whose program serves a Vim server (FakeVimServer's arguments) and waits
    // until it has the focus.
    void startFakeGvim(const QStringList& arguments) {
        windowOutput_.clear();
        window_ = launch(QUORVANE_FAKE_VIM_SERVER, arguments);
        ASSERT_TRUE(window_);
        ASSERT_TRUE(waitForWindowLine("focus", 15s)) << window_->readAllStandardError().toStdString();
    }
    // Opens the panel, pastes its selected entry with Return and waits until the window printed `expected`
    // and the log from `mark` holds `logged`.
    void pasteIntoFakeGvim(qsizetype mark, const QString& expected, const QString& logged = {}) {
        openPanel(mark);
        holdKeys("Return");
        ASSERT_TRUE(DesktopSession::processEventsUntil(
            [&] {
                windowOutput_ += QString::fromUtf8(window_->readAllStandardOutput());
                return windowOutput_.contains(expected) && logSince(mark).contains(logged);
            },
            10s))
            << windowOutput_.toStdString() << "\nlog: " << logSince(mark).toStdString();
    }

    // Starts the text-field window and waits until its field has the focus.
    void startTestWindow() {
        window_ = launch(QUORVANE_CARET_TEST_WINDOW, {"once"});
        ASSERT_TRUE(window_);
        ASSERT_TRUE(waitForWindowLine("focus ", 15s)) << window_->readAllStandardError().toStdString();
        testWindowId_ = tool("xdotool", {"getactivewindow"});
        ASSERT_FALSE(testWindowId_.isEmpty());
    }
    bool waitForWindowLine(const QString& prefix, std::chrono::milliseconds timeout) {
        return DesktopSession::processEventsUntil(
            [&] {
                windowOutput_ += QString::fromUtf8(window_->readAllStandardOutput());
                return windowOutput_.contains("\n" + prefix) || windowOutput_.startsWith(prefix);
            },
            timeout);
    }
    // The test field's text as it last reported it.
    QString fieldText() {
        windowOutput_ += QString::fromUtf8(window_->readAllStandardOutput());
        QString text;
        for (const QString& line : windowOutput_.split('\n')) {
            if (line.startsWith("text ")) {
                // "text <text> x y w h"
                QStringList parts = line.mid(5).split(' ');
                text = parts.mid(0, parts.size() - 4).join(' ');
            }
        }
        return text;
    }

    QString activeWindowPid() { return tool("xdotool", {"getactivewindow", "getwindowpid"}); }
    QString servicePid() const { return QString::number(service_.processId()); }

    // Presses the hot key and waits until the panel is the active window and has listed its first page.
    void openPanel(qsizetype logFrom) {
        ASSERT_FALSE(tool("xdotool", {"key", "--clearmodifiers", "super+shift+v"}).contains("error"));
        ASSERT_TRUE(
            DesktopSession::processEventsUntil([&] { return activeWindowPid() == servicePid(); }, 10s))
            << "the panel did not take the focus; log: " << logSince(logFrom).toStdString();
        ASSERT_TRUE(DesktopSession::processEventsUntil(
            [&] { return logSince(logFrom).contains("Clipboard panel lists"); }, 10s));
    }

    // Holds `keys` down the way a finger does (XTEST down, about 120 ms, up).
    void holdKeys(const QString& keys) {
        ASSERT_FALSE(tool("xdotool", {"keydown", keys}).contains("error"));
        std::this_thread::sleep_for(120ms);
        ASSERT_FALSE(tool("xdotool", {"keyup", keys}).contains("error"));
    }
    bool panelShown() {
        return DesktopSession::processEventsUntil(
            [&] {
                return activeWindowPid() == servicePid() &&
                       !tool("xdotool", {"search", "--onlyvisible", "--pid", servicePid()}).isEmpty();
            },
            10s);
    }
    bool panelHidden() {
        return DesktopSession::processEventsUntil(
            [&] {
                return tool("xdotool", {"search", "--onlyvisible", "--pid", servicePid()}).isEmpty() &&
                       tool("xdotool", {"getactivewindow"}) == testWindowId_;
            },
            10s);
    }
    // Six held presses of the hot key, each closed by Escape or by the hot key itself, alternately; each
    // press must open the panel.
    void sixHeldPressesEachOpenThePanel() {
        for (int press = 1; press <= 6; ++press) {
            holdKeys("super+shift+v");
            ASSERT_TRUE(panelShown())
                << "press " << press << " did not open the panel; log: " << logSince(0).toStdString();
            // The first page arrives on a later turn.
            DesktopSession::processEventsFor(300ms);
            holdKeys(press % 2 == 1 ? "Escape" : "super+shift+v");
            ASSERT_TRUE(panelHidden()) << "press " << press << " was not closed";
        }
    }

    void copiesDuringIndexWork(int entries, const QString& workDone);

    // A history of `count` text entries "entry <n>" written before the service starts, with no search index
    // beside it; entry `needle` reads "needle <n> zebra" instead. With `words`, each other entry goes on
    // with that many random words, as copied paragraphs do: they make the index's work as long as a real
    // history's.
    void seedHistory(int count, int needle, int words = 0) {
        std::filesystem::create_directories(directory_ / "storage");
        ClipboardHistoryStore store(directory_ / "storage/clipboard_history.sqlite");
        std::mt19937 random(11);
        // One job and one transaction: a round trip to the store's queue per entry takes minutes on a
        // loaded machine.
        store.writeAndWait([&](ClipboardHistoryStoreContext& c) {
            for (int i = 0; i < count; ++i) {
                const std::string id = "seeded-" + std::to_string(i);
                std::string text =
                    i == needle ? "needle " + std::to_string(i) + " zebra" : "entry " + std::to_string(i);
                for (int word = 0; word < words && i != needle; ++word) {
                    text += ' ';
                    for (int letter = 0, length = 3 + int(random() % 6); letter < length; ++letter)
                        text += char('a' + random() % 26);
                }
                c.insert(ClipboardHistoryIndex{id, text, text, Date(1.7e9 + i), std::nullopt, 0,
                                               ClipboardContentType::text, std::nullopt, std::nullopt});
                c.insert(ClipboardHistoryContent{id, text, std::nullopt, std::nullopt, std::nullopt,
                                                 std::nullopt, std::nullopt});
            }
            c.save();
        });
    }

    // The search index an earlier release left beside the seeded history, marked with that release's layout:
    // every entry's row is there, and the next start reindexes the whole file from those rows. The rows are
    // written here directly, in one transaction: filled by the program or by the index's own rebuild, the
    // search tables this reindexing throws away take minutes on a loaded machine.
    void seedIndexOfAnEarlierLayout() {
        std::vector<ClipboardSearchSourceDocument> sources;
        {
            ClipboardHistoryStore history(directory_ / "storage/clipboard_history.sqlite");
            sources = history.writeAndWait([](ClipboardHistoryStoreContext& c) {
                return ClipboardHistorySearchSource::allDocuments(c);
            });
        }
        const auto index = directory_ / "storage/clipboard_search.sqlite";
        // The tables as the store makes them.
        SQLiteClipboardSearchIndexStore(index, std::make_shared<InMemoryUserDefaults>()).rebuild({});
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(index.c_str(), &db), SQLITE_OK);
        const auto closeDb = qScopeGuard([&] { sqlite3_close_v2(db); });
        ASSERT_EQ(sqlite3_exec(db, "BEGIN;", nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_stmt* insert = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(db,
                                     "INSERT INTO documents (item_id, preview, created_at, sort_at, "
                                     "content_type, normalized_text, compact_text, pinyin_spaced, "
                                     "pinyin_compact, is_truncated) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?);",
                                     -1, &insert, nullptr),
                  SQLITE_OK);
        for (const auto& source : sources) {
            const auto row = ClipboardSearchIndexDocument::make(source, ClipboardSearchIndexConfiguration{});
            const std::string type(rawValue(row.contentType));
            sqlite3_reset(insert);
            sqlite3_bind_text(insert, 1, row.id.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(insert, 2, row.preview.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_double(insert, 3, row.createdAt.timeIntervalSince1970);
            sqlite3_bind_double(insert, 4, row.sortAt.timeIntervalSince1970);
            sqlite3_bind_text(insert, 5, type.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(insert, 6, row.normalizedText.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(insert, 7, row.compactText.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(insert, 8, row.pinyinSpaced.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(insert, 9, row.pinyinCompact.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_int(insert, 10, row.isTruncated ? 1 : 0);
            ASSERT_EQ(sqlite3_step(insert), SQLITE_DONE) << sqlite3_errmsg(db);
        }
        sqlite3_finalize(insert);
        ASSERT_EQ(sqlite3_exec(db, "PRAGMA user_version = 0; COMMIT;", nullptr, nullptr, nullptr), SQLITE_OK);
        ASSERT_EQ(countIn(index, "SELECT count(*) FROM documents"), int(sources.size()));
    }

    TemporaryDirectory directory_;
    XvfbServer server_;
    testing::AccessibilityBusSession accessibility_{server_.display()};
    std::unique_ptr<QProcess> windowManager_;
    std::unique_ptr<QProcess> window_;
    std::vector<std::unique_ptr<QProcess>> clipboardOwners_;
    QProcess service_;
    QString log_;
    QString windowOutput_;
    QString testWindowId_;
    bool logMainLoopWaits_ = false;
    // With the waits logged, when the program's other threads and the display server waited for a processor.
    std::unique_ptr<testing::ProcessorWaitWatcher> serviceWaits_;
    // The program shows its windows on the accessibility bus, as to a screen reader.
    bool exposesAccessibleTree_ = false;
};

// The entry ids the panel listed after `from`, one list per line.
std::vector<QString> listedFirstIds(const QString& log) {
    std::vector<QString> ids;
    static const QRegularExpression line("Clipboard panel lists (\\d+) entries(?: \\(first: ([^)]+)\\))?");
    for (auto match = line.globalMatch(log); match.hasNext();) {
        const auto found = match.next();
        ids.push_back(found.captured(1) + ":" + found.captured(2));
    }
    return ids;
}

TEST_F(ClipboardPanelDesktopTest, HotKeyTypeReturnPastesTheEntryIntoTheWindowTheUserCameFrom) {
    startService();
    copy("alpha", 1);
    copy("beta", 2);
    startTestWindow();

    qsizetype mark = log_.size();
    openPanel(mark);
    const auto firstPage = listedFirstIds(logSince(mark));
    ASSERT_FALSE(firstPage.empty());
    EXPECT_TRUE(firstPage.back().startsWith("2:")) << firstPage.back().toStdString();
    const QString betaId = firstPage.back().section(':', 1);

    mark = log_.size();
    tool("xdotool", {"type", "--delay", "40", "alp"});
    ASSERT_TRUE(DesktopSession::processEventsUntil(
        [&] {
            const auto lists = listedFirstIds(logSince(mark));
            return !lists.empty() && lists.back().startsWith("1:");
        },
        10s))
        << logSince(0).toStdString();
    const QString alphaId = listedFirstIds(logSince(mark)).back().section(':', 1);
    EXPECT_NE(alphaId, betaId);

    tool("xdotool", {"key", "Return"});
    ASSERT_TRUE(DesktopSession::processEventsUntil([&] { return fieldText() == "alpha"; }, 10s))
        << "field: " << fieldText().toStdString() << "\nlog: " << logSince(0).toStdString();
    // No second keystroke follows.
    DesktopSession::processEventsFor(800ms);
    EXPECT_EQ(fieldText(), "alpha");
    EXPECT_EQ(tool("xclip", {"-selection", "clipboard", "-o"}), "alpha");
    EXPECT_EQ(tool("xdotool", {"getactivewindow"}), testWindowId_) << "the test window is active again";
    EXPECT_EQ(tool("xdotool", {"search", "--onlyvisible", "--pid", servicePid()}), "")
        << "the panel is unmapped";
}

// Return on a 100 MB entry puts it on the clipboard without stopping the program, and another program
// pasting it then gets every byte; the program answers within 300 ms throughout.
TEST_F(ClipboardPanelDesktopTest, ReturnOnAHundredMegabyteEntryNeverStopsTheProgramAndOffersItWhole) {
    JsonFileUserDefaults settings(directory_ / "config/Quorvane/settings.json");
    settings.set(SettingsKey::maxItemSizeInMB, std::int64_t{500});
    settings.set(SettingsKey::directPasteReturnKeyAutoPasteEnabled, false);
    const std::filesystem::path entry = directory_ / "entry.txt";
    {
        std::ofstream out(entry, std::ios::binary);
        const std::string line = "Zürich 北京 Ελλάδα עברית \u202e emoji 🎉 tab\there\r\n";
        for (std::size_t written = 0; written < 100u * 1024 * 1024; written += line.size()) out << line;
    }
    logMainLoopWaits_ = true;
    exposesAccessibleTree_ = true;
    startService(60s);
    QProcess* xclip = new QProcess;
    xclip->setProcessEnvironment(environment());
    xclip->start("xclip", {"-selection", "clipboard", "-t", "UTF8_STRING", "-i",
                           QString::fromStdString(entry.string())});
    ASSERT_TRUE(xclip->waitForStarted(5000));
    clipboardOwners_.emplace_back(xclip);
    ASSERT_TRUE(DesktopSession::processEventsUntil([&] { return storedCount() == 1; }, 120s))
        << logSince(0).toStdString();
    // The copy's own capture is over once it is stored, and the detail pane's own load of the entry once it
    // shows the entry's first megabyte: what follows is the paste's.
    qsizetype mark = logSince(0).size();
    openPanel(mark);
    testing::AtSpiTreeReader screenReader(accessibility_.sessionBusAddress());
    ASSERT_TRUE(DesktopSession::processEventsUntil(
        [&] {
            for (const auto& node : screenReader.tree(service_.processId())) {
                if (node.role.contains("text") && screenReader.characterCount(node).value_or(0) >= 100'000)
                    return true;
            }
            return false;
        },
        60s))
        << "the detail pane did not show the entry:\n"
        << testing::describe(screenReader.tree(service_.processId())).toStdString();
    mark = logSince(0).size();
    holdKeys("Return");
    ASSERT_TRUE(DesktopSession::processEventsUntil(
        [&] {
            return tool("xdotool", {"search", "--onlyvisible", "--pid", servicePid()}).isEmpty();
        },
        30s))
        << "the panel did not hide; log: " << logSince(mark).toStdString();

    // Another program pastes it: xclip, owner of nothing now, reads what we offer.
    const std::filesystem::path pasted = directory_ / "pasted.txt";
    QProcess reader;
    reader.setProcessEnvironment(environment());
    reader.setStandardOutputFile(QString::fromStdString(pasted.string()));
    reader.start("xclip", {"-selection", "clipboard", "-o", "-t", "UTF8_STRING"});
    ASSERT_TRUE(reader.waitForStarted(5000));
    ASSERT_TRUE(
        DesktopSession::processEventsUntil([&] { return reader.state() == QProcess::NotRunning; }, 120s));
    EXPECT_EQ(reader.exitCode(), 0);
    ASSERT_EQ(std::filesystem::file_size(pasted), std::filesystem::file_size(entry));
    std::ifstream expected(entry, std::ios::binary), got(pasted, std::ios::binary);
    EXPECT_TRUE(std::equal(std::istreambuf_iterator<char>(expected), std::istreambuf_iterator<char>(),
                           std::istreambuf_iterator<char>(got)))
        << "the pasted bytes differ from the entry's";
    const int longest = longestMainLoopWaitSince(mark);
    RecordProperty("longest main loop wait ms", longest);
    EXPECT_LE(longest, 300) << logSince(mark).toStdString();
}

TEST_F(ClipboardPanelDesktopTest, EscapeHidesAndTheMovedPositionIsRestoredOnTheNextShow) {
    startService();
    copy("gamma", 1);
    startTestWindow();

    openPanel(log_.size());
    const QString panel = tool("xdotool", {"getactivewindow"});
    ASSERT_FALSE(panel.isEmpty());
    tool("xdotool", {"windowmove", panel, "120", "90"});
    DesktopSession::processEventsFor(500ms);
    const QString movedTo = tool("xdotool", {"getwindowgeometry", panel});

    tool("xdotool", {"key", "Escape"});
    ASSERT_TRUE(DesktopSession::processEventsUntil(
        [&] {
            return tool("xdotool", {"search", "--onlyvisible", "--pid", servicePid()}).isEmpty();
        },
        10s))
        << "Escape did not hide the panel";
    EXPECT_TRUE(DesktopSession::processEventsUntil(
        [&] { return tool("xdotool", {"getactivewindow"}) == testWindowId_; }, 5s));
    EXPECT_EQ(fieldText(), "") << "Escape pastes nothing";

    openPanel(log_.size());
    EXPECT_EQ(
        tool("xdotool", {"getwindowgeometry", tool("xdotool", {"getactivewindow"})}).section('\n', 1, 1),
        movedTo.section('\n', 1, 1))
        << "the panel reopens where it was left" << logSince(0).toStdString();
}

// The same path through the floating presentation: the hot key opens it by the caret, Down + Return pastes
// the second entry once into the window the user came from.
TEST_F(ClipboardPanelDesktopTest, FloatingPanelPastesTheChosenEntryOnceIntoTheWindowTheUserCameFrom) {
    {
        JsonFileUserDefaults settings(directory_ / "config/Quorvane/settings.json");
        settings.set(SettingsKey::directClipboardPresentationMode, std::string("floating"));
    }
    startService();
    copy("alpha", 1);
    copy("beta", 2);
    startTestWindow();

    ASSERT_FALSE(tool("xdotool", {"key", "--clearmodifiers", "super+shift+v"}).contains("error"));
    ASSERT_TRUE(DesktopSession::processEventsUntil([&] { return activeWindowPid() == servicePid(); }, 10s))
        << "the floating panel did not take the focus; log: " << logSince(0).toStdString();
    const QString panel = tool("xdotool", {"getactivewindow"});
    // The first page arrives on a later turn.
    DesktopSession::processEventsFor(800ms);
    tool("xdotool", {"key", "Down"});
    DesktopSession::processEventsFor(300ms);
    tool("xdotool", {"key", "Return"});

    ASSERT_TRUE(DesktopSession::processEventsUntil([&] { return fieldText() == "alpha"; }, 10s))
        << "field: " << fieldText().toStdString() << "\nlog: " << logSince(0).toStdString();
    DesktopSession::processEventsFor(800ms);
    EXPECT_EQ(fieldText(), "alpha");
    EXPECT_EQ(tool("xclip", {"-selection", "clipboard", "-o"}), "alpha");
    EXPECT_EQ(tool("xdotool", {"getactivewindow"}), testWindowId_) << "the test window is active again";
    EXPECT_FALSE(tool("xdotool", {"search", "--onlyvisible", "--pid", servicePid()}).contains(panel))
        << "the panel is unmapped";
}

// A one-line JSON text of 111 KB, copied by another program, selected in the panel and pinned with a held
// Ctrl+P: the pin holds all of it, as the detail pane shows it, and Ctrl+A, Ctrl+C there copy it whole.
TEST_F(ClipboardPanelDesktopTest, APinnedOneLineTextOf111KilobytesIsShownWhole) {
    startService();
    QString json = "[";
    for (int id = 0; json.size() < 111'000; ++id)
        json += QStringLiteral(R"({"id":%1,"name":"用户 %1","note":"Grüße"},)").arg(id);
    json.back() = ']';
    copy(json, 1);
    copy("newer", 2);
    const qsizetype mark = log_.size();
    openPanel(mark);
    tool("xdotool", {"key", "Down"});
    DesktopSession::processEventsFor(300ms);
    holdKeys("ctrl+p");
    const auto activeName = [&] { return tool("xdotool", {"getactivewindow", "getwindowname"}); };
    ASSERT_TRUE(DesktopSession::processEventsUntil([&] { return activeName() == "Floating Window"; }, 15s))
        << "active: " << activeName().toStdString() << "\nlog: " << logSince(mark).toStdString();
    // Its text is put in by a worker: the keys are held again until they copy it.
    const auto hold = [&](const QString& keys) {
        tool("xdotool", {"keydown", keys, "sleep", "0.12", "keyup", keys});
    };
    QString copied;
    ASSERT_TRUE(DesktopSession::processEventsUntil(
        [&] {
            hold("ctrl+a");
            hold("ctrl+c");
            copied = tool("xclip", {"-selection", "clipboard", "-o"});
            return copied.size() > 100;
        },
        15s))
        << "copied: " << copied.left(80).toStdString();
    EXPECT_EQ(copied.size(), json.size()) << "no part of the text is left out, and no cut is copied";
    EXPECT_TRUE(copied == json);
}

// A triple click on a floating panel's row, the panel lying over another program's window: the panel stays
// up until the clicks end, so all three land on it; the entry is pasted once into the field the panel was
// opened over, and the window beneath hears no click and never takes the focus.
TEST_F(ClipboardPanelDesktopTest, ATripleClickOnAFloatingPanelsRowPastesOnceAndNoClickFallsThrough) {
    {
        JsonFileUserDefaults settings(directory_ / "config/Quorvane/settings.json");
        settings.set(SettingsKey::directClipboardPresentationMode, std::string("floating"));
    }
    startService();
    const QStringList texts{QString::fromUtf8("eins \xE4\xB8\x80 \xF0\x9F\x8E\x89"),
                            QString::fromUtf8("zwei \xD7\xA9\xD7\xAA\xD7\x99\xD7\x99\xD7\x9D \xE4\xBA\x8C"),
                            QString::fromUtf8("drei \xE2\x80\x94 \xE4\xB8\x89"), QStringLiteral("vier"),
                            QStringLiteral("f\u00fcnf")};
    for (int i = 0; i < texts.size(); ++i) copy(texts[i], i + 1);
    // Below the field's window, where the panel opens at its caret.
    std::unique_ptr<QProcess> beneath =
        launch(QUORVANE_KEY_RECORDER_WINDOW, {"beneath", "Beneath", "0", "330", "1280", "690"});
    ASSERT_TRUE(beneath);
    QString heardBeneath;
    ASSERT_TRUE(DesktopSession::processEventsUntil(
        [&] {
            heardBeneath += QString::fromUtf8(beneath->readAllStandardOutput());
            return heardBeneath.contains("focus");
        },
        15s));
    startTestWindow();

    const qsizetype mark = log_.size();
    openPanel(mark);
    const QString panel = tool("xdotool", {"getactivewindow"});
    // The fourth row ("zwei ...", newest first) where the panel shows it, as a screen reader finds it: the
    // window's size changes when the preview bubble opens beside the list, the row stays where it is. The
    // panel is placed at the caret a turn after it shows, late on a busy machine, and two looks may both
    // come before: the row counts once it lies inside the window, over the window beneath, and stays put
    // between two looks.
    testing::AtSpiTreeReader reader(accessibility_.sessionBusAddress());
    std::vector<testing::AtSpiNode> tree;
    QRect window;
    QPoint row;
    ASSERT_TRUE(DesktopSession::processEventsUntil(
        [&] {
            static const QRegularExpression geometry("Position: (-?\\d+),(-?\\d+).*Geometry: (\\d+)x(\\d+)",
                                                     QRegularExpression::DotMatchesEverythingOption);
            const auto match = geometry.match(tool("xdotool", {"getwindowgeometry", panel}));
            if (match.hasMatch())
                window = QRect(match.captured(1).toInt(), match.captured(2).toInt(),
                               match.captured(3).toInt(), match.captured(4).toInt());
            tree = reader.tree(service_.processId());
            QPoint found;
            for (const auto& node : testing::AtSpiTreeReader::find(tree, "list item", texts[1])) {
                if (const auto extents = reader.extents(node); extents && extents->height() > 0)
                    found = extents->center();
            }
            const bool settled =
                !found.isNull() && found == row && window.contains(found) && found.y() > 330 + 20;
            row = found;
            return settled;
        },
        60s))
        << "row at " << row.x() << "," << row.y() << " in the window at " << window.x() << "," << window.y()
        << ", not over the window beneath at y 330\n"
        << testing::describe(tree).toStdString();
    DesktopSession::processEventsFor(500ms);
    ASSERT_FALSE(
        tool("xdotool", {"mousemove", QString::number(row.x()), QString::number(row.y()), "sleep", "0.3"})
            .contains("error"));
    ASSERT_TRUE(testing::userinput::clicks(row, 3, server_.display()));

    ASSERT_TRUE(DesktopSession::processEventsUntil([&] { return fieldText() == texts[1]; }, 10s))
        << "field: " << fieldText().toStdString() << "\nlog: " << logSince(mark).toStdString();
    DesktopSession::processEventsFor(800ms);
    EXPECT_EQ(fieldText(), texts[1]) << "pasted once";
    heardBeneath += QString::fromUtf8(beneath->readAllStandardOutput());
    EXPECT_FALSE(heardBeneath.contains("press")) << heardBeneath.toStdString();
    EXPECT_EQ(tool("xdotool", {"getactivewindow"}), testWindowId_) << "the field's window has the focus";
    EXPECT_FALSE(logSince(mark).contains("not pasting")) << logSince(mark).toStdString();
    EXPECT_FALSE(tool("xdotool", {"search", "--onlyvisible", "--pid", servicePid()}).contains(panel))
        << "the panel is unmapped";
}

// Ctrl+V is no paste key in a terminal: xterm would pass ^V to the program inside. The entry goes on the
// primary selection too and Shift+Insert pastes it, once, byte for byte.
TEST_F(ClipboardPanelDesktopTest, ReturnPastesTheEntryOnceIntoXtermRunningCat) {
    ASSERT_FALSE(QStandardPaths::findExecutable("xterm").isEmpty()) << "xterm is missing: run scripts/setup";
    const QString hostile = QString::fromUtf8("Grüße \u200Fשלום עולם\u200F 🎉 中文 «ok»");
    startService();
    copy("plain ascii", 1);
    copy(hostile, 2);

    const auto received = directory_ / "received.txt";
    // No line editing and no echo: cat writes every byte the moment the terminal hands it over.
    window_ = launch("env", {"LC_ALL=en_US.UTF-8", "xterm", "-u8", "-geometry", "80x12", "-e", "sh", "-c",
                             "stty -icanon -echo; exec cat > " + QString::fromStdString(received.string())});
    ASSERT_TRUE(window_);
    ASSERT_TRUE(DesktopSession::processEventsUntil(
        [&] {
            if (!std::filesystem::exists(received)) return false;
            const QString active = tool("xdotool", {"getactivewindow"});
            return !active.isEmpty() && tool("xprop", {"-id", active, "WM_CLASS"}).contains("\"XTerm\"");
        },
        15s))
        << "xterm did not start or take the focus";
    const QString xterm = tool("xdotool", {"getactivewindow"});

    const qsizetype mark = log_.size();
    openPanel(mark);
    // The newest entry is selected; Return held as a person holds it.
    tool("xdotool", {"keydown", "Return"});
    DesktopSession::processEventsFor(120ms);
    tool("xdotool", {"keyup", "Return"});

    const auto receivedText = [&] {
        QFile file(QString::fromStdString(received.string()));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    };
    ASSERT_TRUE(DesktopSession::processEventsUntil([&] { return !receivedText().isEmpty(); }, 10s))
        << "nothing pasted; log: " << logSince(mark).toStdString();
    DesktopSession::processEventsFor(800ms);
    EXPECT_EQ(receivedText().toStdString(), hostile.toStdString()) << "pasted once, exactly";
    EXPECT_EQ(tool("xdotool", {"getactivewindow"}), xterm) << "xterm is active again";
    EXPECT_TRUE(logSince(mark).contains("with Shift+Insert (terminal xterm)"))
        << logSince(mark).toStdString();
}

// gvim reads Ctrl+V as "insert the next key literally" and emacs scrolls with it. A window with either's
// class gets that program's own paste key, once, and no Ctrl+V; gvim's reads the primary selection, so the
// entry is put there too, while emacs's reads the clipboard and the primary selection is left alone. Only
// emacs's paste is reported made: gvim's key pastes only where its setup maps it (not under -u NONE), and
// a program not in the table gets Ctrl+V as a guess; for both the log says which key went to which window.
TEST_F(ClipboardPanelDesktopTest, ReturnSendsEachEditorItsOwnPasteKeyOnceAndReportsOnlyWhatIsSure) {
    startService();
    copy("plain ascii", 1);
    copy(QString::fromUtf8("Grüße 中文"), 2);

    struct Editor {
        QString instance;
        QString className;
        QString key;
        bool readsPrimarySelection;
        // The log line that names the paste, after the window's id.
        QString line;
    };
    for (const Editor& editor : {Editor{"gvim", "Gvim", "Shift+Ins", true, " (gvim)"},
                                 Editor{"emacs", "Emacs", "Shift+Ins", false, " with Shift+Insert (emacs)"},
                                 Editor{"notes", "Notes", "Ctrl+V", false, " (class notes/Notes)"}}) {
        SCOPED_TRACE(editor.className.toStdString());
        QProcess* primaryOwner = new QProcess;
        primaryOwner->setProcessEnvironment(environment());
        primaryOwner->start("xclip", {"-selection", "primary", "-i"});
        ASSERT_TRUE(primaryOwner->waitForStarted(5000));
        primaryOwner->write("stale primary");
        primaryOwner->closeWriteChannel();
        clipboardOwners_.emplace_back(primaryOwner);
        ASSERT_TRUE(DesktopSession::processEventsUntil(
            [&] {
                return tool("xclip", {"-selection", "primary", "-o"}) == "stale primary";
            },
            10s));

        windowOutput_.clear();
        window_ = launch(QUORVANE_KEY_RECORDER_WINDOW, {editor.instance, editor.className});
        ASSERT_TRUE(window_);
        ASSERT_TRUE(waitForWindowLine("focus", 15s)) << window_->readAllStandardError().toStdString();
        const QString windowId = tool("xdotool", {"getactivewindow"});
        ASSERT_TRUE(tool("xprop", {"-id", windowId, "WM_CLASS"}).contains("\"" + editor.className + "\""));

        const qsizetype mark = log_.size();
        openPanel(mark);
        holdKeys("Return");
        ASSERT_TRUE(waitForWindowLine("key ", 10s))
            << "no key arrived; log: " << logSince(mark).toStdString();
        // A second keystroke would arrive within this.
        DesktopSession::processEventsFor(800ms);
        windowOutput_ += QString::fromUtf8(window_->readAllStandardOutput());
        EXPECT_EQ(windowOutput_.count("key "), 1) << windowOutput_.toStdString();
        EXPECT_TRUE(windowOutput_.contains("key " + editor.key + "\n")) << windowOutput_.toStdString();
        const bool made = editor.instance == "emacs";
        const QString logged = made ? "Pasted into window " + windowId + editor.line
                                    : "Sent " + QString(editor.key).replace("Ins", "Insert") + " to window " +
                                          windowId + editor.line;
        EXPECT_TRUE(logSince(mark).contains(logged)) << logSince(mark).toStdString();
        EXPECT_EQ(logSince(mark).contains("Pasted into window"), made) << logSince(mark).toStdString();

        const QString entry = tool("xclip", {"-selection", "clipboard", "-o"});
        const QString primary = tool("xclip", {"-selection", "primary", "-o"});
        if (editor.readsPrimarySelection) {
            // The newest entry is selected when the panel opens; gvim comes first.
            EXPECT_EQ(entry.toStdString(), "Grüße 中文");
            EXPECT_EQ(primary.toStdString(), entry.toStdString());
        } else {
            EXPECT_EQ(primary, "stale primary");
        }
        window_->kill();
        window_->waitForFinished(5000);
    }
}

// A gvim whose Vim server tells its mode gets, through the server, the keys that paste the clipboard in that
// mode with no mapping, and the paste is reported made; one whose server does not answer in time gets the
// Shift+Insert of old, reported only as sent. No key reaches the window in the first case, and another gvim,
// listed first in the registry, gets nothing.
TEST_F(ClipboardPanelDesktopTest, GvimPastesThroughItsVimServerWhenItAnswersElseGetsShiftInsertUnconfirmed) {
    startService();
    copy(QString::fromUtf8("<Esc>:q!<CR> Grüße 中文"), 1);
    const auto other = launch(QUORVANE_FAKE_VIM_SERVER, {"i", "GVIM"});
    ASSERT_TRUE(other);
    QString otherOutput;
    ASSERT_TRUE(DesktopSession::processEventsUntil(
        [&] {
            otherOutput += QString::fromUtf8(other->readAllStandardOutput());
            return otherOutput.contains("focus");
        },
        15s));

    struct Case {
        QString mode;
        QString expected;
    };
    for (const Case& server :
         {Case{"i", "keys <C-R><C-O>+\n"}, Case{"n", "keys \"+P\n"}, Case{"silent", "key Shift+Ins\n"}}) {
        SCOPED_TRACE(server.mode.toStdString());
        ASSERT_NO_FATAL_FAILURE(startFakeGvim({server.mode, "GVIM1"}));
        const QString windowId = tool("xdotool", {"getactivewindow"});

        const qsizetype mark = log_.size();
        ASSERT_NO_FATAL_FAILURE(pasteIntoFakeGvim(mark, server.expected));
        // A second paste would arrive within this.
        DesktopSession::processEventsFor(800ms);
        windowOutput_ += QString::fromUtf8(window_->readAllStandardOutput());
        const bool answers = server.mode != "silent";
        EXPECT_EQ(windowOutput_.count("keys ") + windowOutput_.count("key "), 1)
            << windowOutput_.toStdString();
        EXPECT_EQ(windowOutput_.contains("expr mode(1)"), true) << windowOutput_.toStdString();
        const QString logged = answers
                                   ? "Pasted into window " + windowId + " (gvim, mode " + server.mode + ")"
                                   : "Sent Shift+Insert to window " + windowId + " (gvim)";
        EXPECT_TRUE(logSince(mark).contains(logged)) << logSince(mark).toStdString();
        EXPECT_EQ(logSince(mark).contains("Pasted into window"), answers) << logSince(mark).toStdString();
        window_->kill();
        window_->waitForFinished(5000);
    }
    otherOutput += QString::fromUtf8(other->readAllStandardOutput());
    EXPECT_EQ(otherOutput.trimmed(), "focus") << "the other gvim was asked or given keys";
    other->kill();
    other->waitForFinished(5000);
}

// A gvim whose Vim server does not answer, or tells its mode late and then hangs, keeps the paste waiting for
// the server's deadlines, but not the program: its main loop goes on turning meanwhile. The first gets the
// Shift+Insert of old; the second took the keys without confirming them, so it gets nothing more.
TEST_F(ClipboardPanelDesktopTest, AGvimThatDoesNotAnswerNeverStopsTheProgramWhileThePasteWaits) {
    logMainLoopWaits_ = true;
    startService();
    copy(QString::fromUtf8("Grüße 中文 <Esc>:q!<CR>"), 1);

    struct Case {
        QStringList arguments;
        QString expected;
        QString logged;
    };
    for (const Case& server : {Case{{"silent", "GVIM1"}, "key Shift+Ins\n", "Sent Shift+Insert to window "},
                               Case{{"i", "GVIM1", "hang"},
                                    "keys <C-R><C-O>+\n",
                                    "it did not confirm taking them, so the paste is not confirmed"}}) {
        SCOPED_TRACE(server.arguments.join(' ').toStdString());
        ASSERT_NO_FATAL_FAILURE(startFakeGvim(server.arguments));
        const qsizetype mark = log_.size();
        ASSERT_NO_FATAL_FAILURE(pasteIntoFakeGvim(mark, server.expected, server.logged));
        DesktopSession::processEventsFor(500ms);
        windowOutput_ += QString::fromUtf8(window_->readAllStandardOutput());
        EXPECT_EQ(windowOutput_.count("keys ") + windowOutput_.count("key "), 1)
            << windowOutput_.toStdString();
        EXPECT_FALSE(logSince(mark).contains("Pasted into window")) << logSince(mark).toStdString();
        // Measured over the server's waits only: hiding the panel and activating the window are not theirs.
        const int longest = longestMainLoopWaitBefore(mark, server.logged, 200ms);
        RecordProperty(("longest main loop wait ms, " + server.arguments.join(' ')).toStdString(), longest);
        EXPECT_GE(longest, 0) << logSince(mark).toStdString();
        EXPECT_LE(longest, 100) << logSince(mark).toStdString();
        window_->kill();
        window_->waitForFinished(5000);
    }
}

TEST_F(ClipboardPanelDesktopTest, EveryHeldPressOfTheHotKeyTogglesTheCentredPanel) {
    startService();
    copy("alpha", 1);
    startTestWindow();
    sixHeldPressesEachOpenThePanel();
}

// The panel's Save to File dialog is open, and the user went to another window meanwhile: the hot key brings
// the dialog back with the keyboard instead of a panel the dialog blocks. Escape closes it, and the next
// press opens a panel that takes typing.
TEST_F(ClipboardPanelDesktopTest, WithTheSaveDialogOpenTheHotKeyGivesItTheKeyboard) {
    startService();
    copy("alpha", 1);
    copy("beta", 2);
    startTestWindow();
    openPanel(log_.size());
    const QString panelWindow = tool("xdotool", {"getactivewindow"});
    holdKeys("ctrl+s");
    const auto activeName = [&] { return tool("xdotool", {"getactivewindow", "getwindowname"}); };
    ASSERT_TRUE(DesktopSession::processEventsUntil([&] { return activeName() == "Save to File"; }, 10s))
        << "active: " << activeName().toStdString() << "\nlog: " << logSince(0).toStdString();
    const QString dialog = tool("xdotool", {"getactivewindow"});
    EXPECT_NE(dialog, panelWindow);

    // Asked again while it is not active: on a busy machine the window manager may pass over a request.
    ASSERT_TRUE(DesktopSession::processEventsUntil(
        [&] {
            if (tool("xdotool", {"getactivewindow"}) == testWindowId_) return true;
            tool("xdotool", {"windowactivate", testWindowId_});
            return false;
        },
        20s))
        << "active: " << activeName().toStdString();
    qsizetype mark = log_.size();
    holdKeys("super+shift+v");
    EXPECT_TRUE(DesktopSession::processEventsUntil(
        [&] { return tool("xdotool", {"getactivewindow"}) == dialog; }, 10s))
        << "active: " << activeName().toStdString() << "\nlog: " << logSince(mark).toStdString();
    EXPECT_FALSE(logSince(mark).contains("Clipboard panel lists")) << "no panel under the dialog";

    holdKeys("Escape");
    ASSERT_TRUE(DesktopSession::processEventsUntil(
        [&] {
            return tool("xdotool", {"search", "--onlyvisible", "--pid", servicePid()}).isEmpty();
        },
        10s))
        << "the dialog did not close";
    mark = log_.size();
    openPanel(mark);
    mark = log_.size();
    tool("xdotool", {"type", "--delay", "60", "alp"});
    EXPECT_TRUE(DesktopSession::processEventsUntil(
        [&] {
            const auto lists = listedFirstIds(logSince(mark));
            return !lists.empty() && lists.back().startsWith("1:");
        },
        10s))
        << logSince(0).toStdString();
}

// A program that holds the clipboard at start and answers only after 30 s: the start, the tray menu, the
// hot key and the next copy all go on without it.
TEST_F(ClipboardPanelDesktopTest, AnOwnerThatAnswersAfterThirtySecondsHoldsUpNothingAtStart) {
    std::atomic<bool> taken{false};
    std::atomic<bool> release{false};
    std::atomic<bool> answered{false};
    const std::string display = server_.display();
    std::thread slow([&] {
        testing::TestSelectionOwner owner(display.c_str());
        owner.beforeAnyAnswer = [&] {
            const auto until = std::chrono::steady_clock::now() + 30s;
            while (!release && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(5ms);
            answered = true;
        };
        owner.take("held back for thirty seconds");
        taken = true;
        owner.serveFor(40s, [&] { return release.load(); });
    });
    while (!taken) std::this_thread::sleep_for(1ms);
    const auto cleanup = qScopeGuard([&] {
        release = true;
        slow.join();
    });

    startService();
    ASSERT_TRUE(waitForLog("ClipboardPanelCoordinator started")) << log_.toStdString();
    startTestWindow();
    holdKeys("super+shift+v");
    ASSERT_TRUE(panelShown()) << logSince(0).toStdString();
    holdKeys("Escape");
    ASSERT_TRUE(panelHidden());
    // Given up after its deadline, once, naming the window's program; the next copy is stored.
    ASSERT_TRUE(waitForLog("did not answer in time")) << logSince(0).toStdString();
    copy("copied after the slow owner", 1);
    EXPECT_FALSE(answered) << "all of it had to wait for the slow owner";
    EXPECT_EQ(logSince(0).count("did not answer in time"), 1) << logSince(0).toStdString();
    EXPECT_TRUE(logSince(0).contains("program quorvane-test-owner")) << logSince(0).toStdString();
}

TEST_F(ClipboardPanelDesktopTest, EveryHeldPressOfTheHotKeyTogglesTheFloatingPanel) {
    {
        JsonFileUserDefaults settings(directory_ / "config/Quorvane/settings.json");
        settings.set(SettingsKey::directClipboardPresentationMode, std::string("floating"));
    }
    startService();
    copy("alpha", 1);
    startTestWindow();
    sixHeldPressesEachOpenThePanel();
}

// Held open, held Return pastes, held open again; then held open, held close, held open.
TEST_F(ClipboardPanelDesktopTest, AHeldPressAfterPastingOrClosingWithTheHotKeyOpensThePanelAgain) {
    startService();
    copy("alpha", 1);
    startTestWindow();

    holdKeys("super+shift+v");
    ASSERT_TRUE(panelShown()) << logSince(0).toStdString();
    DesktopSession::processEventsFor(500ms);
    holdKeys("Return");
    ASSERT_TRUE(DesktopSession::processEventsUntil([&] { return fieldText() == "alpha"; }, 10s))
        << "field: " << fieldText().toStdString() << "\nlog: " << logSince(0).toStdString();
    ASSERT_TRUE(panelHidden());

    holdKeys("super+shift+v");
    ASSERT_TRUE(panelShown()) << "the press after pasting was lost";
    DesktopSession::processEventsFor(300ms);
    holdKeys("super+shift+v");
    ASSERT_TRUE(panelHidden()) << "the held hot key did not close the panel";
    holdKeys("super+shift+v");
    ASSERT_TRUE(panelShown()) << "the press after closing with the hot key was lost";
    holdKeys("Escape");
    EXPECT_TRUE(panelHidden());
    EXPECT_EQ(fieldText(), "alpha") << "nothing else was pasted";
}

// A large history whose index is gone (first start after an upgrade, a deleted file): the shell does not wait
// for the index, and a search is answered from the history while the index is filled behind it.
TEST_F(ClipboardPanelDesktopTest, WithTheIndexToFillTheHotKeyOpensThePanelAtOnceAndSearchesFindEntries) {
    seedHistory(20'000, 4321);
    ASSERT_FALSE(std::filesystem::exists(directory_ / "storage/clipboard_search.sqlite"));
    startTestWindow();

    const auto launchedAt = std::chrono::steady_clock::now();
    startService(60s);
    // The hot key is registered once the coordinators are up.
    ASSERT_TRUE(waitForLog("Classification coordinator started", 60s)) << log_.toStdString();
    holdKeys("super+shift+v");
    ASSERT_TRUE(DesktopSession::processEventsUntil([&] { return activeWindowPid() == servicePid(); }, 30s))
        << "the panel did not take the focus; log: " << logSince(0).toStdString();
    // Recorded, not judged: a loaded machine or the sanitizers stretch it.
    RecordProperty("milliseconds to the panel", int(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                        std::chrono::steady_clock::now() - launchedAt)
                                                        .count()));
    // The shell did not wait for the fill: the panel took the focus while the index was still being filled.
    const QString filled = "Bootstrapped clipboard search index, documents=20000";
    EXPECT_FALSE(logSince(0).contains(filled)) << "the panel opened only after the fill";

    const qsizetype mark = log_.size();
    tool("xdotool", {"type", "--delay", "60", "zebra"});
    ASSERT_TRUE(DesktopSession::processEventsUntil(
        [&] {
            const auto lists = listedFirstIds(logSince(mark));
            return !lists.empty() && lists.back() == "1:seeded-4321";
        },
        30s))
        << logSince(0).toStdString();
    // A search made while the index is being filled is answered by the history: the fallback is logged just
    // before the list it gives.
    const QString answer = "Clipboard panel lists 1 entries (first: seeded-4321)";
    const qsizetype answeredAt = log_.indexOf(answer, mark);
    const qsizetype filledAt = log_.indexOf(filled);
    if (filledAt < 0 || filledAt > answeredAt) {
        const QStringList before = log_.left(answeredAt).split('\n');
        ASSERT_GE(before.size(), 2);
        EXPECT_TRUE(before[before.size() - 2].contains("falling back to repository query") &&
                    before[before.size() - 2].contains("clipboard search index is being built"))
            << logSince(0).toStdString();
    }

    // The fill ends, and the index then holds every entry.
    ASSERT_TRUE(waitForLog(filled, 300s)) << logSince(0).toStdString();
}

// A picture copied 3 s after the start of a large history whose index is being filled or reindexed, and a
// text copied after it: both are stored at once, the program never stops answering for more than 300 ms
// meanwhile, and both are in the index once its work is done. `workDone` is the log line that ends the work.
void ClipboardPanelDesktopTest::copiesDuringIndexWork(int entries, const QString& workDone) {
    logMainLoopWaits_ = true;
    const auto launchedAt = std::chrono::steady_clock::now();
    startService(60s);
    {
        // Noise, so the PNG is as large as a screenshot's.
        QImage picture(1200, 900, QImage::Format_RGB32);
        std::mt19937 random(7);
        for (int y = 0; y < picture.height(); ++y) {
            auto* row = reinterpret_cast<QRgb*>(picture.scanLine(y));
            for (int x = 0; x < picture.width(); ++x) row[x] = qRgb(random() % 256, x % 256, y % 256);
        }
        ASSERT_TRUE(picture.save(QString::fromStdString((directory_ / "picture.png").string()), "PNG"));
    }
    DesktopSession::processEventsFor(std::chrono::duration_cast<std::chrono::milliseconds>(
        launchedAt + 3s - std::chrono::steady_clock::now()));
    const qsizetype mark = logSince(0).size();
    ASSERT_FALSE(log_.contains(workDone)) << "the index work ended before the copies; more entries needed";

    // Whether they came before the work ended is what counts; a busy machine may make them slow.
    copyPicture(directory_ / "picture.png", entries + 1, 60s);
    copy("copied after the picture, 图片之后", entries + 2, 60s);
    const int whileWorking = longestMainLoopWaitSince(mark);
    EXPECT_FALSE(logSince(0).contains(workDone)) << "the copies were stored only after the index work";

    ASSERT_TRUE(waitForLog(workDone, 300s)) << logSince(mark).toStdString();
    const auto index = directory_ / "storage/clipboard_search.sqlite";
    ASSERT_TRUE(DesktopSession::processEventsUntil(
        [&] { return countIn(index, "SELECT count(*) FROM documents") == entries + 2; }, 60s))
        << "indexed: " << countIn(index, "SELECT count(*) FROM documents");
    EXPECT_EQ(countIn(index, "SELECT count(*) FROM documents WHERE content_type = 'image'"), 1);
    EXPECT_EQ(countIn(index, "SELECT count(*) FROM documents WHERE normalized_text LIKE '%图片之后%'"), 1);
    RecordProperty("longest main loop wait ms", longestMainLoopWaitSince(mark));
    EXPECT_LE(whileWorking, 300) << logSince(mark).toStdString();
    EXPECT_LE(longestMainLoopWaitSince(mark), 300) << logSince(mark).toStdString();
}

// Enough for building the lookup indexes to take a while, even on a quick machine.
constexpr int kWorkEntries = 40'000;
// As many as take the index's work well over the 3 s on a quick machine and keep it within minutes on one
// loaded five times over.
constexpr int kIndexWorkEntries = 15'000;
constexpr int kWorkWords = 80;

TEST_F(ClipboardPanelDesktopTest, CopiesWhileTheIndexIsFilledNeverStopTheProgram) {
    seedHistory(kIndexWorkEntries, 4321, kWorkWords);
    copiesDuringIndexWork(kIndexWorkEntries, "Bootstrapped clipboard search index, documents=");
}

TEST_F(ClipboardPanelDesktopTest, CopiesWhileAnOlderIndexIsReindexedNeverStopTheProgram) {
    seedHistory(kIndexWorkEntries, 4321, kWorkWords);
    seedIndexOfAnEarlierLayout();
    ASSERT_FALSE(HasFatalFailure());
    copiesDuringIndexWork(kIndexWorkEntries, "Clipboard search index reindexed");
}

// The first start of an earlier release's history builds the lookup indexes it lacks on the history's
// writer, one statement at a time: a text and a picture copied meanwhile are stored at once (the building
// gives way to them), not after a wait for SQLite's lock, and the main loop never stops for long.
TEST_F(ClipboardPanelDesktopTest, CopiesWhileAnEarlierReleasesLookupIndexesAreBuiltAreStoredAtOnce) {
    seedHistory(kWorkEntries, 4321, kWorkWords);
    logMainLoopWaits_ = true;
    // The copies must reach the program while it builds. On a busy machine this program may be slow to make
    // them, and a start that built the indexes first measured nothing: the indexes are dropped again and
    // the program started anew, until the copies came in time.
    constexpr int kStarts = 5;
    for (int start = 1;; ++start) {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open((directory_ / "storage/clipboard_history.sqlite").c_str(), &db), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(db,
                               "DROP INDEX ClipboardHistoryContent_contentWithoutFingerprint;"
                               "DROP INDEX ClipboardHistoryIndex_recency;",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(db);
        {
            // Another picture each start: a copy of an earlier one would only replace it.
            QImage picture(1200, 900, QImage::Format_RGB32);
            std::mt19937 random(9 + start);
            for (int y = 0; y < picture.height(); ++y) {
                auto* row = reinterpret_cast<QRgb*>(picture.scanLine(y));
                for (int x = 0; x < picture.width(); ++x) row[x] = qRgb(random() % 256, y % 256, x % 256);
            }
            ASSERT_TRUE(picture.save(QString::fromStdString((directory_ / "picture.png").string()), "PNG"));
        }
        log_.clear();
        startService(60s);
        ASSERT_TRUE(waitForLog("Adding lookup indexes to the clipboard history behind the start", 60s))
            << log_.toStdString();
        const qsizetype mark = logSince(0).size();
        const int stored = storedCount();
        copy(QString("copied while the lookup indexes are built, 建索引时 %1").arg(start), stored + 1, 60s);
        copyPicture(directory_ / "picture.png", stored + 2, 60s);
        const bool stillBuilding = !logSince(0).contains("Added lookup indexes to the clipboard history");
        ASSERT_TRUE(waitForLog("Added lookup indexes to the clipboard history", 300s))
            << logSince(mark).toStdString();
        if (!stillBuilding && start < kStarts) {
            // The end lets the index work under way finish its step, many seconds on a loaded machine;
            // what is measured is the next start.
            service_.terminate();
            ASSERT_TRUE(service_.waitForFinished(120000)) << logSince(mark).toStdString();
            continue;
        }
        RecordProperty("starts until the copies came while building", start);
        EXPECT_TRUE(stillBuilding) << "the lookup indexes were built before the copies in " << kStarts
                                   << " starts; more entries needed";
        EXPECT_FALSE(logSince(0).contains("database is locked")) << logSince(mark).toStdString();
        RecordProperty("longest main loop wait ms", longestMainLoopWaitSince(mark));
        EXPECT_LE(longestMainLoopWaitSince(mark), 300) << logSince(mark).toStdString();
        break;
    }
}

}  // namespace
}  // namespace quorvane
