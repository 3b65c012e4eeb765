// The Vim remote against fake gvims on a display of its own: the calls return at once, every answer comes
// later on the loop and to the request that asked, and a remote destroyed mid-request completes what it was
// asked without waiting out the deadlines.

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "desktop/support/DesktopSession.h"
#include "platform/linux/x11/X11VimRemote.h"
#include "platform/memory/FakeClock.h"
#include "platform/memory/ManualRunLoop.h"
#include "support/LogCapture.h"

namespace quorvane {
namespace {

using testing::DesktopSession;
using namespace std::chrono_literals;

class X11VimRemoteTest : public ::testing::Test {
protected:
    void SetUp() override { DESKTOP_SESSION_OR_SKIP(); }
    void TearDown() override {
        for (const auto& server : servers_) {
            server->kill();
            server->waitForFinished(5000);
        }
    }

    // Starts a fake gvim (FakeVimServer's arguments, the server's name second) and waits until its server is
    // registered; the target is its window.
    std::optional<ReturnTarget> startServer(const QStringList& arguments) {
        auto server = std::make_unique<QProcess>();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("DISPLAY", QString::fromStdString(DesktopSession::display()));
        environment.insert("QT_QPA_PLATFORM", "xcb");
        server->setProcessEnvironment(environment);
        server->start(QUORVANE_FAKE_VIM_SERVER, arguments);
        if (!server->waitForStarted(5000)) return std::nullopt;
        const QString pid = QString::number(server->processId());
        servers_.push_back(std::move(server));
        QString window;
        const bool shown = DesktopSession::processEventsUntil(
            [&] {
                const auto registry = DesktopSession::run("xprop", {"-root", "VimRegistry"});
                if (!QString::fromUtf8(registry.output).contains(" " + arguments[1])) return false;
                window = QString::fromUtf8(
                             DesktopSession::run("xdotool", {"search", "--onlyvisible", "--pid", pid}).output)
                             .trimmed()
                             .section('\n', 0, 0);
                return !window.isEmpty();
            },
            15s);
        if (!shown) return std::nullopt;
        return ReturnTarget{window.toULongLong(), pid.toLongLong()};
    }

    // Turns the loop (in real time: the remote's worker answers in it) until `done`.
    bool turnUntil(const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + 5s;
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            loop_.runUntilIdle();
            std::this_thread::sleep_for(2ms);
        }
        return true;
    }

    FakeClock clock_;
    ManualRunLoop loop_{clock_};
    std::vector<std::unique_ptr<QProcess>> servers_;
};

TEST_F(X11VimRemoteTest, CallsReturnAtOnceAndEachAnswerComesLaterToItsOwnRequest) {
    const auto talking = startServer({"n", "GVIMTALKS"});
    const auto silent = startServer({"silent", "GVIMSILENT"});
    ASSERT_TRUE(talking && silent);
    X11VimRemote remote(loop_, DesktopSession::display());

    std::vector<std::string> answers;
    const auto record = [&answers](const std::string& label) {
        return [&answers, label](std::optional<std::string> answer) {
            answers.push_back(label + "=" + answer.value_or("none"));
        };
    };
    QElapsedTimer calls;
    calls.start();
    remote.serverFor(*silent, record("server of silent"));
    remote.serverFor(*talking, record("server of talking"));
    remote.mode("GVIMSILENT", record("silent"));
    remote.mode("GVIMTALKS", record("talks"));
    remote.sendKeys("GVIMTALKS", "\"+P", [&answers](bool taken) {
        answers.push_back(std::string("keys=") + (taken ? "taken" : "not taken"));
    });
    remote.mode("GVIMGONE", record("gone"));
    // The silent server's deadline alone is 150 ms.
    EXPECT_LT(calls.elapsed(), 50) << "a call waited for a server";
    EXPECT_TRUE(answers.empty()) << "answered inside the call";

    ASSERT_TRUE(turnUntil([&] { return answers.size() == 6; })) << ::testing::PrintToString(answers);
    EXPECT_EQ(answers, (std::vector<std::string>{"server of silent=GVIMSILENT", "server of talking=GVIMTALKS",
                                                 "silent=none", "talks=n", "keys=taken", "gone=none"}));
    QString output;
    ASSERT_TRUE(DesktopSession::processEventsUntil(
        [&] {
            output += QString::fromUtf8(servers_.front()->readAllStandardOutput());
            return output.contains("keys \"+P");
        },
        5s))
        << output.toStdString();
}

TEST_F(X11VimRemoteTest, DestroyedMidRequestItCompletesEveryRequestUnansweredWithoutWaitingOutDeadlines) {
    ASSERT_TRUE(startServer({"silent", "GVIMHUNG"}));
    testing::LogCapture logs;
    int unanswered = 0;
    QElapsedTimer destruction;
    {
        X11VimRemote remote(loop_, DesktopSession::display());
        for (int i = 0; i < 4; ++i) {
            remote.mode("GVIMHUNG", [&unanswered](std::optional<std::string> mode) { unanswered += !mode; });
        }
        remote.sendKeys("GVIMHUNG", "<C-R><C-O>+", [&unanswered](bool taken) { unanswered += !taken; });
        std::this_thread::sleep_for(30ms);  // the first is being waited for
        destruction.start();
    }
    // Five deadlines would be 750 ms.
    EXPECT_LT(destruction.elapsed(), 120);
    ASSERT_TRUE(turnUntil([&] { return unanswered == 5; })) << unanswered;
    loop_.runUntilIdle();
    EXPECT_EQ(unanswered, 5);

    // Without a display there is no server, and the answer still comes on the loop.
    X11VimRemote nowhere(loop_, std::string(":9876"));
    std::optional<std::string> found = "not asked";
    nowhere.serverFor(ReturnTarget{0x1200003, 77},
                      [&found](std::optional<std::string> server) { found = server; });
    ASSERT_TRUE(turnUntil([&] { return !found || *found != "not asked"; }));
    EXPECT_EQ(found, std::nullopt);
    EXPECT_TRUE(logs.contains("ERROR", "Vim servers cannot be reached"));
}

}  // namespace
}  // namespace quorvane
