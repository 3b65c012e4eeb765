/*
 * Jobs queued by async() from any thread wait in a first-in, first-out deque until the test runs
 * them with runOne() or runUntilIdle(). While a job runs, running_ holds that thread's id, which
 * isCurrent() compares against. One mutex guards both the deque and that id.
 */
#include "platform/memory/ManualJobQueue.h"

#include <utility>

namespace quorvane {

void ManualJobQueue::async(std::function<void()> job) {
    std::lock_guard lock(mutex_);
    jobs_.push_back(std::move(job));
}

bool ManualJobQueue::runOne() {
    std::function<void()> job;
    {
        std::lock_guard lock(mutex_);
        if (jobs_.empty()) return false;
        job = std::move(jobs_.front());
        jobs_.pop_front();
    }
    // A job the test runs from inside another job keeps the outer one's mark.
    std::thread::id outer;
    {
        std::lock_guard lock(mutex_);
        outer = std::exchange(running_, std::this_thread::get_id());
    }
    struct Restore {
        ManualJobQueue& queue;
        std::thread::id outer;
        ~Restore() {
            std::lock_guard lock(queue.mutex_);
            queue.running_ = outer;
        }
    } restore{*this, outer};
    // The job runs with mutex_ released, so it can queue more jobs or call isCurrent() without
    // deadlocking on the same mutex.
    job();
    return true;
}

bool ManualJobQueue::isCurrent() const {
    std::lock_guard lock(mutex_);
    return running_ == std::this_thread::get_id();
}

std::size_t ManualJobQueue::runUntilIdle() {
    std::size_t ran = 0;
    while (runOne()) ++ran;
    return ran;
}

std::size_t ManualJobQueue::pendingCount() const {
    std::lock_guard lock(mutex_);
    return jobs_.size();
}

}  // namespace quorvane
