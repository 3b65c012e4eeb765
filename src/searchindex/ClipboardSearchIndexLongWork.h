#pragma once

// The one owner of the search index's long work: filling the whole index, reconciling it with the history,
// reindexing a file of an earlier layout or refilling its runs of four, merging the full-text segments the
// writes left. Each piece of work runs in steps;
// the owner keeps what is pending, runs one step at a time as a job of the index's write queue and queues
// the next behind the writes asked for meanwhile, so a copy's row waits for one step at most. Fills go before
// the other work (one under way waits between two of its steps); otherwise work runs in the order it came.
// One flag stops all of it for the program's end; a clear stops the work that came before it, and the work
// that came after waits for the clear to have run. Between two steps the owner also keeps what the writes
// must leave alone. add(), stopForEnd(), clearQueued(), setWorkEndedHandler(), waitUntilIdle() (not from the
// queue) and the reads of its state are safe from any thread; the rest runs on the write queue.

#include <atomic>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>

#include "base/SerialQueue.h"
#include "searchindex/ClipboardSearchIndexWriter.h"

namespace quorvane {

class ClipboardSearchIndexLongWork {
public:
    // Upkeep (the merging of segments) is ordered as other work, but its end is not told to the handler:
    // readers have nothing new to look at.
    enum class Kind { fill, other, upkeep };
    struct Work {
        Kind kind = Kind::other;
        // One step, on the queue; true once the work is done. What it throws ends the work.
        std::function<bool()> step;
        // Once, on the queue, when the work ended: with nothing when its last step ran, else with what
        // stopped it (ClipboardSearchIndexWorkAbandoned when it was told to stop).
        std::function<void(std::exception_ptr)> end;
    };

    explicit ClipboardSearchIndexLongWork(SerialQueue& queue);
    ClipboardSearchIndexLongWork(const ClipboardSearchIndexLongWork&) = delete;
    ClipboardSearchIndexLongWork& operator=(const ClipboardSearchIndexLongWork&) = delete;

    // Queues `work` behind the pending work of its kind. With `next` (from the end of other work, on the
    // queue) it runs before everything pending; with `now` (on the queue, outside a step) its first step
    // runs before this call returns when nothing else is ahead of it.
    void add(Work work, bool next = false, bool now = false);
    // For the program's end: every piece of work stops at its next step, and a long statement of one stops
    // at once (see isEnding()); the next start takes the work up again. It cannot be undone.
    void stopForEnd();
    bool isEnding() const { return ending_; }
    // A clear was queued on the write queue: the work that came before it stops at its next step, and work
    // that comes later waits until clearRan(), called by the clear's job.
    void clearQueued();
    void clearRan();
    // Called by the clear's job once its work is done, whether it worked or not.
    void clearEnded();
    // Whether a clear was queued and its job has not run yet.
    bool clearIsPending() const;
    // Whether a clear was queued and its job has not ended yet.
    bool clearIsUnfinished() const;
    // Counts clearQueued(): a statement of long work stops once the count differs from the one it began with.
    std::uint64_t clears() const { return clearsQueued_; }
    // Whether the step running now is to stop: the program's end, or a clear queued since its work came.
    // On the queue, inside a step.
    bool stepIsStopped() const { return ending_ || clearsQueued_ > stepClearsBefore_; }
    // Whether work is pending or running.
    bool isBusy() const;
    // Waits until no work is left, for tests, tools and the program's end (once the work was told to stop).
    void waitUntilIdle();

    // Runs on the queue after each piece of work ended (null for none), so that readers waiting for the
    // index can look again. Safe from any thread; it must not call this object.
    void setWorkEndedHandler(std::function<void()> handler);

    // Fills begun so far: a reconciliation walks again from the start after one, which rewrote what it had
    // compared.
    std::uint64_t fillsBegun() const { return fillsBegun_; }
    // What the writes between two steps must leave alone, and its change by a step that committed.
    ClipboardSearchIndexWriter::Partial leftAlone() const;
    void setLeftAlone(ClipboardSearchIndexWriter::Partial partial);

private:
    struct Pending {
        Work work;
        // Clears queued before the work came: a later one stops it.
        std::uint64_t clearsBefore = 0;
        bool begun = false;
    };
    // Queues the job of the next step unless one is queued or nothing can run. Under the mutex.
    void scheduleLocked();
    // The job: runs one step of the first piece of work, and ends the work after its last.
    void runNextStep();

    SerialQueue& queue_;
    mutable std::mutex mutex_;
    std::deque<std::shared_ptr<Pending>> pending_;
    bool stepQueued_ = false;
    std::atomic<bool> ending_{false};
    std::atomic<std::uint64_t> clearsQueued_{0};
    std::uint64_t clearsRan_ = 0;
    std::atomic<std::uint64_t> clearsEnded_{0};
    // The clears before the work of the step running now. On the queue.
    std::uint64_t stepClearsBefore_ = 0;
    std::atomic<std::uint64_t> fillsBegun_{0};
    ClipboardSearchIndexWriter::Partial leftAlone_;
    std::function<void()> workEnded_;
};

}  // namespace quorvane
