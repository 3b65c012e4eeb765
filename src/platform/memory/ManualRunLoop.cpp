/*
 * Posted jobs and timers are kept as entries stamped with a due time on the FakeClock and a
 * posting sequence, and nothing runs until the test turns the loop. post() makes an entry due now.
 * postAfter() makes one due after the delay, with a negative delay clamped to zero, and gives it a
 * shared token that the returned Timer can mark cancelled. runOneDue() takes the earliest due
 * entry and breaks ties by sequence, so entries due at the same time run in posting order.
 * advance() steps the clock from one live due time to the next. The constructor marks its thread
 * as the main thread for thread_rule, and the destructor unmarks it.
 */
#include "platform/memory/ManualRunLoop.h"

#include <algorithm>
#include <limits>

#include "base/ThreadRule.h"

namespace quorvane {

ManualRunLoop::ManualRunLoop(FakeClock& clock) : clock_(clock), mainThread_(std::this_thread::get_id()) {
    thread_rule::markMainThread();
}

ManualRunLoop::~ManualRunLoop() {
    thread_rule::unmarkMainThread();
}

void ManualRunLoop::post(std::function<void()> job) {
    std::lock_guard lock(mutex_);
    entries_.push_back({clock_.now().timeIntervalSince1970, nextSequence_++, nullptr, std::move(job)});
}

Timer ManualRunLoop::postAfter(double delaySeconds, std::function<void()> job) {
    auto token = std::make_shared<Timer::Token>();
    std::lock_guard lock(mutex_);
    const double due = clock_.now().timeIntervalSince1970 + std::max(0.0, delaySeconds);
    entries_.push_back({due, nextSequence_++, token, std::move(job)});
    return Timer(token);
}

bool ManualRunLoop::isMainThread() const {
    return std::this_thread::get_id() == mainThread_;
}

// Takes the earliest due entry (by due time, then by posting order) and runs it outside the lock.
bool ManualRunLoop::runOneDue() {
    Entry entry;
    {
        std::lock_guard lock(mutex_);
        const double now = clock_.now().timeIntervalSince1970;
        auto best = entries_.end();
        for (auto it = entries_.begin(); it != entries_.end(); ++it) {
            if (it->due > now) continue;
            if (best == entries_.end() || it->due < best->due ||
                (it->due == best->due && it->sequence < best->sequence)) {
                best = it;
            }
        }
        if (best == entries_.end()) return false;
        entry = std::move(*best);
        entries_.erase(best);
    }
    // A cancelled timer is dropped but still returns true, so runUntilIdle() goes on to later
    // entries and also counts the skipped one in its total.
    if (entry.token && entry.token->cancelled.load()) return true;
    entry.job();
    return true;
}

std::size_t ManualRunLoop::runUntilIdle() {
    std::size_t ran = 0;
    while (runOneDue()) ++ran;
    return ran;
}

std::size_t ManualRunLoop::advance(double seconds) {
    const double target = clock_.now().timeIntervalSince1970 + seconds;
    std::size_t ran = runUntilIdle();
    // Example: at time 100, advance(5) with live timers due at 101 and 103 sets the clock to 101
    // and runs that timer, then does the same at 103. When the next live due time is past 105, the
    // loop stops and the clock is set to 105.
    for (;;) {
        double nextDue = std::numeric_limits<double>::infinity();
        {
            std::lock_guard lock(mutex_);
            for (const auto& entry : entries_) {
                if (entry.token && entry.token->cancelled.load()) continue;
                nextDue = std::min(nextDue, entry.due);
            }
        }
        if (nextDue > target) break;
        if (nextDue > clock_.now().timeIntervalSince1970) clock_.set(Date(nextDue));
        ran += runUntilIdle();
    }
    if (clock_.now().timeIntervalSince1970 < target) clock_.set(Date(target));
    return ran + runUntilIdle();
}

std::size_t ManualRunLoop::pendingCount() const {
    std::lock_guard lock(mutex_);
    return static_cast<std::size_t>(std::count_if(entries_.begin(), entries_.end(), [](const Entry& entry) {
        return !entry.token || !entry.token->cancelled.load();
    }));
}

}  // namespace quorvane
