#include "searchindex/ClipboardSearchIndexLongWork.h"

#include <algorithm>
#include <utility>

#include "base/ThreadRule.h"
#include "searchindex/SQLiteClipboardSearchIndexStoreError.h"

namespace quorvane {

ClipboardSearchIndexLongWork::ClipboardSearchIndexLongWork(SerialQueue& queue) : queue_(queue) {}

void ClipboardSearchIndexLongWork::add(Work work, bool next, bool now) {
    auto pending = std::make_shared<Pending>();
    pending->clearsBefore = clearsQueued_;
    {
        const std::lock_guard lock(mutex_);
        if (next) {
            pending_.push_front(pending);
        } else if (work.kind == Kind::fill) {
            // A fill rewrites what other work compares or ranks: it goes first, the other waits.
            const auto firstOther = std::find_if(pending_.begin(), pending_.end(), [](const auto& other) {
                return other->work.kind != Kind::fill;
            });
            pending_.insert(firstOther, pending);
        } else {
            pending_.push_back(pending);
        }
        pending->work = std::move(work);
        if (!now) {
            scheduleLocked();
            return;
        }
    }
    QUORVANE_EXPECT_ON(queue_);
    runNextStep();
}

void ClipboardSearchIndexLongWork::stopForEnd() {
    const std::lock_guard lock(mutex_);
    ending_ = true;
    // Work waiting for a clear's job ends now instead, without a step.
    scheduleLocked();
}

void ClipboardSearchIndexLongWork::clearQueued() {
    ++clearsQueued_;
}

void ClipboardSearchIndexLongWork::clearRan() {
    QUORVANE_EXPECT_ON(queue_);
    const std::lock_guard lock(mutex_);
    ++clearsRan_;
    scheduleLocked();
}

void ClipboardSearchIndexLongWork::clearEnded() {
    QUORVANE_EXPECT_ON(queue_);
    ++clearsEnded_;
}

bool ClipboardSearchIndexLongWork::clearIsUnfinished() const {
    return clearsQueued_ > clearsEnded_;
}

bool ClipboardSearchIndexLongWork::clearIsPending() const {
    const std::lock_guard lock(mutex_);
    return clearsQueued_ > clearsRan_;
}

void ClipboardSearchIndexLongWork::setWorkEndedHandler(std::function<void()> handler) {
    const std::lock_guard lock(mutex_);
    workEnded_ = std::move(handler);
}

bool ClipboardSearchIndexLongWork::isBusy() const {
    const std::lock_guard lock(mutex_);
    return !pending_.empty();
}

void ClipboardSearchIndexLongWork::waitUntilIdle() {
    QUORVANE_EXPECT_THREAD(!queue_.isCurrent(), "waited for from outside the index's write queue");
    // Each step queues the next behind the jobs queued meanwhile, this wait among them.
    do {
        queue_.drain();
    } while (isBusy());
}

ClipboardSearchIndexWriter::Partial ClipboardSearchIndexLongWork::leftAlone() const {
    QUORVANE_EXPECT_ON(queue_);
    return leftAlone_;
}

void ClipboardSearchIndexLongWork::setLeftAlone(ClipboardSearchIndexWriter::Partial partial) {
    QUORVANE_EXPECT_ON(queue_);
    leftAlone_ = partial;
}

void ClipboardSearchIndexLongWork::scheduleLocked() {
    if (stepQueued_ || pending_.empty()) return;
    // Work that came after a clear begins once the clear's job ran; at the program's end it ends at once.
    if (!ending_ && pending_.front()->clearsBefore > clearsRan_) return;
    stepQueued_ = true;
    queue_.async([this] {
        {
            const std::lock_guard lock(mutex_);
            stepQueued_ = false;
        }
        runNextStep();
    });
}

void ClipboardSearchIndexLongWork::runNextStep() {
    QUORVANE_EXPECT_ON(queue_);
    std::shared_ptr<Pending> current;
    {
        const std::lock_guard lock(mutex_);
        if (pending_.empty()) return;
        current = pending_.front();
        if (!ending_ && current->clearsBefore > clearsRan_) return;
    }
    bool ended = true;
    std::exception_ptr error;
    stepClearsBefore_ = current->clearsBefore;
    try {
        if (stepIsStopped()) throw ClipboardSearchIndexWorkAbandoned();
        if (!std::exchange(current->begun, true) && current->work.kind == Kind::fill) ++fillsBegun_;
        ended = current->work.step();
    } catch (...) {
        error = std::current_exception();
    }
    if (ended) {
        // Outside the lock: an end may add work of its own. The work stays pending until then, so that a wait
        // for the owner to be idle never finds nothing pending before what its end adds.
        current->work.end(error);
        std::function<void()> tell;
        if (current->work.kind != Kind::upkeep) {
            const std::lock_guard lock(mutex_);
            tell = workEnded_;
        }
        if (tell) tell();
    }
    const std::lock_guard lock(mutex_);
    if (ended) pending_.erase(std::find(pending_.begin(), pending_.end(), current));
    scheduleLocked();
}

}  // namespace quorvane
