/*
 * Runs queued jobs one at a time on a worker thread that the constructor starts. async() appends
 * under the mutex and wakes the worker; sync() and drain() post through runAndWait() and block
 * until their job has run. The destructor sets stopping_, and the worker returns only once the
 * deque is empty.
 */
#include "base/SerialQueue.h"

#include "base/Logger.h"
#include "base/RunAndWait.h"
#include "base/ThreadRule.h"

namespace quorvane {

// worker_ is declared after every other member, so the thread starts only once the label, mutex,
// condition variable and deque it uses exist.
SerialQueue::SerialQueue(std::string label, MainThreadWaits mainThreadWaits)
    : label_(std::move(label)), mainThreadWaits_(mainThreadWaits), worker_([this] { run(); }) {}

SerialQueue::~SerialQueue() {
    {
        std::lock_guard lock(mutex_);
        // Set under the mutex so the worker cannot check its wait predicate, miss the flag and
        // then sleep through the notify.
        stopping_ = true;
    }
    wake_.notify_one();
    if (worker_.joinable()) {
        // A job that destroys its own queue runs on the worker, and a thread cannot join itself.
        if (isCurrent()) {
            worker_.detach();  // destroyed from its own job: nothing left to wait for safely
        } else {
            worker_.join();
        }
    }
}

void SerialQueue::async(std::function<void()> job) {
    {
        std::lock_guard lock(mutex_);
        jobs_.push_back(std::move(job));
    }
    wake_.notify_one();
}

void SerialQueue::sync(const std::function<void()>& job) {
    QUORVANE_EXPECT_THREAD(mainThreadWaits_ == MainThreadWaits::allowed || !thread_rule::onMainThread(),
                           "the main thread never waits for a queue of long work");
    syncEvenFromMainThread(job);
}

void SerialQueue::syncEvenFromMainThread(const std::function<void()>& job) {
    // Posting from the worker would wait behind the very job that is waiting. Running inline
    // avoids that and still lets exceptions reach the caller.
    if (isCurrent()) {
        job();
        return;
    }
    runAndWait([this](std::function<void()> wrapped) { async(std::move(wrapped)); }, job);
}

void SerialQueue::drain() {
    // Jobs run in order, so this empty job finishes only after every job queued before it.
    syncEvenFromMainThread([] {});
}

void SerialQueue::run() {
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
            // While stopping, jobs that are still queued are taken first, so the loop ends only on
            // an empty deque.
            if (jobs_.empty()) return;  // stopping and drained
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        // A throwing job is logged and the loop goes on, so one failure does not end the worker.
        // sync() jobs never reach these catches, because runAndWait() catches their exceptions
        // first.
        try {
            job();
        } catch (const std::exception& error) {
            Logger::error("Failed to run a job on " + label_ + ": " + error.what(), "SerialQueue");
        } catch (...) {
            Logger::error("Failed to run a job on " + label_ + ": unknown error", "SerialQueue");
        }
    }
}

}  // namespace quorvane
