#pragma once

// The thread and queue rules the headers state ("on the write queue only", "main thread only"), checked where
// the call is made (in every build but those configured with QUORVANE_THREAD_CHECKS=OFF). A broken rule is a
// race or a deadlock waiting to happen. Where it is looked for (the tests, debug and sanitizer builds) it is
// logged as an ERROR and the program stops at once, so a test that breaks one fails where it happened instead
// of flaking later. The shipped program logs it once per call site and goes on: stopping would lose what the
// user copied for a fault that may never bite.

#include <string_view>

namespace quorvane::thread_rule {

enum class WhenBroken { stop, log };

// The environment variable that chooses, "stop" or "log"; the test programs set "stop", and the programs they
// start inherit it. Without it the build decides (QUORVANE_THREAD_RULES_STOP).
inline constexpr const char* whenBrokenEnvironmentVariable = "QUORVANE_THREAD_RULES";

WhenBroken whenBroken();
void setWhenBroken(WhenBroken);

// Logs `rule` with the place that broke it, then stops the program or (logging each place once) returns.
void broken(std::string_view rule, const char* file, int line);

// The thread that runs the main queue's jobs; marked by the main queue when it is made, unmarked when it
// goes. Safe from any thread.
void markMainThread();
void unmarkMainThread();
// True on the marked main thread; false when none is marked.
bool onMainThread();
// False only on a thread other than the marked main thread: for a class that has no main queue to ask, so
// that a test without one may drive it from any single thread.
bool onMainThreadIfMarked();

}  // namespace quorvane::thread_rule

#ifndef QUORVANE_NO_THREAD_CHECKS
// Checks that `condition` holds; `rule` says which rule it is, as the header states it.
#define QUORVANE_EXPECT_THREAD(condition, rule) \
    ((condition) ? (void)0 : ::quorvane::thread_rule::broken(rule, __FILE__, __LINE__))
#else
#define QUORVANE_EXPECT_THREAD(condition, rule) ((void)sizeof(condition))
#endif

// Checks that the caller runs on `queue` (anything with isCurrent(): a JobQueue, the main queue).
#define QUORVANE_EXPECT_ON(queue) QUORVANE_EXPECT_THREAD((queue).isCurrent(), "called on " #queue " only")
