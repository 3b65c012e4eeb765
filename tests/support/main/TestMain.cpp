// The test programs' main: GoogleTest's own, with a watchdog. ctest kills a test that runs past its time
// limit without a word of where it stood; a test still running after QUORVANE_TEST_HANG_SECONDS (270 by
// default, under ctest's 300) gets every thread's stack printed, through gdb where it is installed, and the
// program ends failed. An alarm rather than a thread: some tests fork and need to be the only thread.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

unsigned hangLimitSeconds() {
    if (const char* value = std::getenv("QUORVANE_TEST_HANG_SECONDS")) {
        const long seconds = std::strtol(value, nullptr, 10);
        if (seconds > 0) return static_cast<unsigned>(seconds);
    }
    return 270;
}

// Filled before the alarm is set, read only by the handler.
char hungTest[512];
char gdbTarget[32];

void say(const char* text) {
    ssize_t ignored = ::write(STDERR_FILENO, text, std::strlen(text));
    (void)ignored;
}

// Only async-signal-safe calls: the program may be stopped anywhere, a lock held.
void onHang(int) {
    say("\n[  HANG  ] ");
    say(hungTest);
    say(" is still running; the stacks of its threads follow\n");
    const pid_t child = ::_Fork();
    if (child == 0) {
        ::dup2(STDERR_FILENO, STDOUT_FILENO);
        const char* const arguments[] = {"gdb",
                                         "-nx",
                                         "-batch",
                                         "-p",
                                         gdbTarget,
                                         "-ex",
                                         "set pagination off",
                                         "-ex",
                                         "set print frame-arguments none",
                                         "-ex",
                                         "thread apply all bt 40",
                                         nullptr};
        ::execve("/usr/bin/gdb", const_cast<char* const*>(arguments), environ);
        say("(gdb is not installed: no stacks)\n");
        ::_exit(127);
    }
    if (child > 0) {
        int status = 0;
        while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
    }
    say("[  HANG  ] ended by the watchdog\n");
    ::_exit(1);
}

class HangWatchdog final : public ::testing::EmptyTestEventListener {
public:
    explicit HangWatchdog(unsigned limit) : limit_(limit) {
        std::snprintf(gdbTarget, sizeof gdbTarget, "%d", static_cast<int>(::getpid()));
        struct sigaction action {};
        action.sa_handler = onHang;
        ::sigaction(SIGALRM, &action, nullptr);
    }

    void OnTestStart(const ::testing::TestInfo& info) override {
        std::snprintf(hungTest, sizeof hungTest, "%s.%s", info.test_suite_name(), info.name());
        ::alarm(limit_);
    }
    // Listeners appended later (the wait for Qt's pooled work) end their tests before this one does.
    void OnTestEnd(const ::testing::TestInfo&) override { ::alarm(0); }

private:
    unsigned limit_;
};

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // With no session bus named, Qt's first use of one (the accessibility bridge, at any label's text) has
    // libdbus fork a launcher, and under AddressSanitizer that child can deadlock on an allocator lock
    // another thread held at the fork: the test hangs. A bus that cannot be reached fails at once instead;
    // the tests that need one start their own and name it.
    ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/quorvane-tests-name-their-own-bus", 1);
    // A broken thread rule stops every test program and every program a test starts, whatever the build's
    // choice (a release build only logs it), so that the test fails where the rule broke.
    ::setenv("QUORVANE_THREAD_RULES", "stop", 0);
    // gdb is started by this process, not its parent: allowed wherever ptrace is limited to descendants.
    ::prctl(PR_SET_PTRACER, PR_SET_PTRACER_ANY, 0, 0, 0);
    ::testing::UnitTest::GetInstance()->listeners().Append(new HangWatchdog(hangLimitSeconds()));
    return RUN_ALL_TESTS();
}
