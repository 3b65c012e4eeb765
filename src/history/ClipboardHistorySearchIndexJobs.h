#pragma once

// What the history's index sync shares with the jobs it queues on the index queue and with the long work it
// adds to the index's long-work owner, all of which may outlive it: the reads held aside while the index is
// filled or cleared, the writes lost and failing and the timer that retries them, the handlers told of
// mended documents and of a fill's end, and the fills and reconciliations themselves. The members say which
// thread they are safe from; the work runs on the index queue.

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include "history/ClipboardHistorySearchIndexSteps.h"
#include "platform/MainQueue.h"
#include "platform/UserDefaults.h"
#include "searchindex/ClipboardSearchIndexLongWork.h"
#include "searchindex/ClipboardSearchIndexStoreProtocol.h"

namespace quorvane {

class ClipboardHistorySearchIndexJobs {
public:
    using HistorySource = ClipboardHistorySearchIndexSteps::HistorySource;
    using Convert = ClipboardHistorySearchIndexSteps::Convert;
    // Seconds before failed writes are first tried again; each next try waits twice as long, up to the last.
    static constexpr double kFirstRetrySeconds = 1;
    static constexpr double kLongestRetrySeconds = 30;

    // Held reads, counted under one lock: a hold taken while the last one goes is never lost between the
    // count and the flag it sets.
    struct Holds {
        std::mutex mutex;
        int reads = 0;
        // Taken by holdReadsForClear() and not yet handed to a clear's job.
        int readsForClear = 0;

        void holdReads(ClipboardSearchIndexStoreProtocol& store, bool forClear = false) {
            std::lock_guard lock(mutex);
            if (forClear) ++readsForClear;
            if (reads++ == 0) store.setBeingFilled(true);
        }
        // True when reads may use the index again.
        bool releaseReads(ClipboardSearchIndexStoreProtocol& store, int count) {
            std::lock_guard lock(mutex);
            if (count <= 0) return false;
            reads -= count;
            if (reads != 0) return false;
            store.setBeingFilled(false);
            return true;
        }
        // Returns the holds the clear's job lets go of.
        int clearQueued() {
            std::lock_guard lock(mutex);
            return std::exchange(readsForClear, 0);
        }
    };

    // Reconciles after failed writes, on the main queue, a while after the failure instead of at the next
    // write: an entry whose write failed while another program held the index's lock would otherwise stay out
    // of search until the next copy or start. Waits twice as long after each failed try, up to a bound.
    struct RetryTimer {
        std::mutex mutex;
        MainQueue* timers = nullptr;
        // Runs on the main queue once the timer fires, unless stop() came first.
        std::function<void()> retry;
        Timer timer;
        double delay = kFirstRetrySeconds;
        // Whether the retries since writes last worked were logged.
        bool announced = false;
        bool stopped = false;

        // From any thread: arms the timer unless it is armed already.
        void arm(const std::shared_ptr<RetryTimer>& self) {
            std::lock_guard lock(mutex);
            if (!timers || stopped || timer.isArmed()) return;
            timer = timers->postAfter(delay, [weak = std::weak_ptr<RetryTimer>(self)] {
                const auto retryTimer = weak.lock();
                if (!retryTimer) return;
                std::function<void()> retry;
                {
                    std::lock_guard lock(retryTimer->mutex);
                    if (retryTimer->stopped) return;
                    retryTimer->timer = Timer();
                    retry = retryTimer->retry;
                }
                retry();
            });
            delay = std::min(delay * 2, kLongestRetrySeconds);
        }
        // Whether this is the first retry since writes last worked, which is logged.
        bool firstRetry() {
            std::lock_guard lock(mutex);
            return !std::exchange(announced, true);
        }
        void worked() {
            std::lock_guard lock(mutex);
            delay = kFirstRetrySeconds;
            announced = false;
        }
        void stop() {
            std::lock_guard lock(mutex);
            stopped = true;
            timer.cancel();
        }
    };

    UserDefaults* userDefaults = nullptr;
    ClipboardSearchIndexLongWork* longWork = nullptr;
    // Set on the main thread before any job that reads it is queued.
    std::shared_ptr<const HistorySource> history;
    std::function<void()> documentsMended;
    // A fill is queued and has not read the history yet: a damaged file replaced meanwhile needs no other,
    // and a queued fill that finds it cleared has been overtaken by one that read the history later.
    std::atomic<bool> fillPending{false};
    Holds holds;
    // Set by a failed index job (on the queue); the next scheduled work then reconciles first.
    std::atomic<bool> writesLost{false};
    // Set from a failed index write until one works again; only the first failure is logged.
    std::atomic<bool> writesFailing{false};
    // A fill that failed part-way, until a fill ends, a clear empties the index or a reconciliation mends it:
    // the retries fill the index again once there is more room than it had (nothing when unknown), and
    // meanwhile reads step aside to the history when the index holds nothing usable, saying the index was
    // left unfinished (the store's fill-stopped flag) while no fill or clear runs. On the index queue only.
    struct StoppedFill {
        std::optional<std::uint64_t> room;
        bool readsHeld = false;
    };
    std::optional<StoppedFill> stoppedFill;
    std::shared_ptr<RetryTimer> retryTimer = std::make_shared<RetryTimer>();
    std::mutex fillEndedMutex;
    std::function<void()> fillEnded;

    void tellFillEnded() {
        std::function<void()> handler;
        {
            std::lock_guard lock(fillEndedMutex);
            handler = fillEnded;
        }
        if (handler) handler();
    }
    void releaseReads(ClipboardSearchIndexStoreProtocol& store, int count) {
        if (holds.releaseReads(store, count)) tellFillEnded();
    }
    // A fill failed part-way; on the index queue. A fill stopped at its begin leaves an index that is empty
    // without being marked unfilled: its empty pages would show an empty history, so reads step aside.
    void fillStoppedOn(ClipboardSearchIndexStoreProtocol& store) {
        const bool readsHeld = stoppedFill && stoppedFill->readsHeld;
        stoppedFill = StoppedFill{store.roomForFill(), readsHeld};
        bool unusable = true;
        try {
            unusable = store.isEmpty();
        } catch (const std::exception&) {
        }
        if (unusable && !std::exchange(stoppedFill->readsHeld, true)) holds.holdReads(store);
        store.setFillStopped(true);
        lose();
    }
    // A fill or a clear begins: reads that step aside meanwhile wait for it, not for room.
    void indexWorkBegins(ClipboardSearchIndexStoreProtocol& store) const {
        if (stoppedFill) store.setFillStopped(false);
    }
    // A clear failed: what a stopped fill left waits for room again.
    void indexWorkFailed(ClipboardSearchIndexStoreProtocol& store) const {
        if (stoppedFill) store.setFillStopped(true);
    }
    // Whether there is enough more room than the stopped fill had for another to get further: one that would
    // stop where it did is not begun again and again, rewriting the index on a full disk every half minute.
    bool roomGrewSinceFillStopped(ClipboardSearchIndexStoreProtocol& store) const {
        constexpr std::uint64_t kLeastGrowth = 1 << 20;
        const auto now = store.roomForFill();
        const auto& before = stoppedFill->room;
        return !now || !before || *now >= *before + std::max(*before / 10, kLeastGrowth);
    }
    // The index is whole again (filled, cleared or mended); on the index queue.
    void fillStopEnded(ClipboardSearchIndexStoreProtocol& store) {
        const auto ended = std::exchange(stoppedFill, std::nullopt);
        if (!ended) return;
        store.setFillStopped(false);
        if (ended->readsHeld) releaseReads(store, 1);
    }
    // Writes lost meanwhile; the next reconciliation mends them unless it fails too.
    void lose() {
        writesLost = true;
        retryTimer->arm(retryTimer);
    }
    std::function<bool()> stop() const {
        return [longWork = longWork] { return longWork->stepIsStopped(); };
    }

    // The pinyin setting is read for every write, so a changed setting applies from the next write on.
    static ClipboardSearchIndexDocument indexDocument(const ClipboardSearchSourceDocument& source,
                                                      bool pinyin);
    // Rows made as a copy's are, with the pinyin setting as it is now (read once, not for each of possibly
    // every entry).
    static Convert currentConvert(UserDefaults& userDefaults);
    // Returns whether `body` succeeded; otherwise logs why. With `failing`, failures after the first are not
    // logged until a write works again, which one line says. `ending` tells a stop for the program's end from
    // one for a clear.
    static bool runLogged(const char* failure, const std::function<void()>& body, bool ending,
                          std::atomic<bool>* failing = nullptr);
    // Whether `error` says long work was told to stop.
    static bool abandoned(const std::exception_ptr& error);

    // Adds a fill to the long work: logged as `done` with the counts (unless null) or as `failure`, then
    // `then` with the statistics when it filled the index, else with the error that stopped it, if any.
    // `onlyIfPending`: nothing when no fill is pending any more, because one that read the history since has
    // done the work. Rows are made by `convert`, or as a copy's are when it is null. `next` and `now` as
    // ClipboardSearchIndexLongWork::add() takes them; `mayBegin` runs before the first step, false when the
    // fill is not to begin and has answered itself.
    using FillEnd =
        std::function<void(const std::optional<ClipboardSearchIndexStats>& stats, std::exception_ptr error)>;
    static void addFill(const std::shared_ptr<ClipboardSearchIndexStoreProtocol>& store,
                        const std::shared_ptr<ClipboardHistorySearchIndexJobs>& jobs, bool onlyIfPending,
                        const char* failure, const char* done, FillEnd then, Convert convert,
                        bool next = false, bool now = false, std::function<bool()> mayBegin = nullptr);
    // Adds the comparison of the history's entry ids with the index's document ids to the long work.
    static void addReconciliation(const std::shared_ptr<ClipboardSearchIndexStoreProtocol>& store,
                                  const std::shared_ptr<ClipboardHistorySearchIndexJobs>& jobs);

private:
    struct FillWork;
    struct ReconciliationWork;
};

}  // namespace quorvane
