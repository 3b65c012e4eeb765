#include "history/ClipboardHistorySearchIndexJobs.h"

#include <string>
#include <utility>

#include "base/Logger.h"
#include "base/ReleaseFreedMemory.h"
#include "preferences/SettingsAccessors.h"
#include "searchindex/SQLiteClipboardSearchIndexStoreError.h"

namespace quorvane {

namespace {

constexpr const char* kLogCategory = "ClipboardHistoryRepository";

// Logs why long work or a write stopped. With `failing`, failures after the first are not logged until a
// write works again, which one line says: a full disk fails every write alike. `ending` tells a stop for
// the program's end from one for a clear.
void logFailure(const char* failure, const std::exception_ptr& error, bool ending,
                std::atomic<bool>* failing = nullptr) {
    try {
        std::rethrow_exception(error);
    } catch (const ClipboardSearchIndexWorkAbandoned&) {
        if (!ending) {
            Logger::info("Clipboard search index work stopped: the history was cleared", kLogCategory);
        } else {
            Logger::info(
                "Clipboard search index work stopped for the program's end; the next start takes it up "
                "again",
                kLogCategory);
        }
    } catch (const std::exception& thrown) {
        if (!failing || !failing->exchange(true)) {
            Logger::error(std::string(failure) + thrown.what() +
                              (failing ? " (further failures are not logged until writing works again)" : ""),
                          kLogCategory);
        }
    }
}

void noteWorked(std::atomic<bool>* failing) {
    if (failing && failing->exchange(false))
        Logger::info("Writing the clipboard search index works again", kLogCategory);
}

}  // namespace

bool ClipboardHistorySearchIndexJobs::runLogged(const char* failure, const std::function<void()>& body,
                                                bool ending, std::atomic<bool>* failing) {
    try {
        body();
    } catch (const std::exception&) {
        logFailure(failure, std::current_exception(), ending, failing);
        return false;
    }
    noteWorked(failing);
    return true;
}

bool ClipboardHistorySearchIndexJobs::abandoned(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const ClipboardSearchIndexWorkAbandoned&) {
        return true;
    } catch (...) {
        return false;
    }
}

ClipboardSearchIndexDocument ClipboardHistorySearchIndexJobs::indexDocument(
    const ClipboardSearchSourceDocument& source, bool pinyin) {
    ClipboardSearchIndexConfiguration configuration;
    configuration.isPinyinIndexEnabled = pinyin;
    return ClipboardSearchIndexDocument::make(source, configuration);
}

ClipboardHistorySearchIndexJobs::Convert ClipboardHistorySearchIndexJobs::currentConvert(
    UserDefaults& userDefaults) {
    const bool pinyin = clipboardSearchPinyinIndexEnabled(userDefaults);
    return [pinyin](const ClipboardSearchSourceDocument& source) { return indexDocument(source, pinyin); };
}

// A fill under way: what its steps need.
struct ClipboardHistorySearchIndexJobs::FillWork {
    std::shared_ptr<ClipboardSearchIndexStoreProtocol> store;
    std::shared_ptr<ClipboardHistorySearchIndexJobs> shared;
    bool onlyIfPending = false;
    const char* failure = nullptr;
    const char* done = nullptr;
    FillEnd then;
    Convert convert;
    // Runs before the first step; false when the fill is not to begin and has answered itself.
    std::function<bool()> mayBegin;
    ClipboardHistorySearchIndexSteps::FillCursor cursor;
    bool begun = false;
    bool answered = false;
    std::optional<ClipboardSearchIndexStats> stats;

    bool step() {
        if (!std::exchange(begun, true)) {
            if (mayBegin && !mayBegin()) {
                answered = true;
                return true;
            }
            // Another fill read the history after this one was queued: it holds all this one would write.
            if (!shared->fillPending.exchange(false) && onlyIfPending) return true;
            if (!convert) convert = currentConvert(*shared->userDefaults);
            shared->indexWorkBegins(*store);
        }
        stats = ClipboardHistorySearchIndexSteps::fillStep(*store, *shared->history, convert, cursor,
                                                           shared->stop());
        return stats.has_value();
    }
    void end(std::exception_ptr error) {
        if (answered) return;
        const bool ending = shared->longWork->isEnding();
        // A clear came before it began: there is nothing left to fill.
        if (error && !begun && !ending) error = nullptr;
        if (error) {
            // Stopped part-way (a full disk), not cut short: the index stays marked unfilled, and the retries
            // begin it again once there is more room than now, instead of the next start.
            const bool stopped = !abandoned(error);
            logFailure(failure, error, ending, stopped ? &shared->writesFailing : nullptr);
            if (stopped) shared->fillStoppedOn(*store);
        }
        if (stats) {
            shared->fillStopEnded(*store);
            noteWorked(&shared->writesFailing);
            releaseFreedMemory();
        }
        if (stats && done) {
            Logger::info(std::string(done) + ", documents=" + std::to_string(stats->documentCount) +
                             ", grams=" + std::to_string(stats->gramCount),
                         kLogCategory);
        }
        then(stats, error);
    }
};

// A reconciliation under way: what its steps need.
struct ClipboardHistorySearchIndexJobs::ReconciliationWork {
    std::shared_ptr<ClipboardSearchIndexStoreProtocol> store;
    std::shared_ptr<ClipboardHistorySearchIndexJobs> shared;
    Convert convert;
    ClipboardHistorySearchIndexSteps::ReconcileCursor cursor;
    bool begun = false;
    // A fill stopped part-way and left the index marked unfilled: its unranked rows would count as present,
    // so it is filled again instead of compared, or, while there is no more room than it had, not at all.
    bool refill = false;
    bool waitingForRoom = false;
    std::uint64_t fillsAt = 0;
    static constexpr const char* kFailure = "Failed to reconcile clipboard search index: ";

    bool step() {
        auto& longWork = *shared->longWork;
        if (!std::exchange(begun, true)) {
            fillsAt = longWork.fillsBegun();
            convert = currentConvert(*shared->userDefaults);
            if (shared->stoppedFill && store->isEmpty() &&
                !shared->history->recordIDsAfter(std::nullopt, 1).empty()) {
                refill = shared->roomGrewSinceFillStopped(*store);
                waitingForRoom = !refill;
                cursor.counts.rebuilt = refill;
                return true;
            }
        }
        // A fill rewrote what the walk had compared: it walks again from the start.
        if (fillsAt != longWork.fillsBegun()) {
            cursor = {};
            fillsAt = longWork.fillsBegun();
        }
        const bool ended = ClipboardHistorySearchIndexSteps::reconcileStep(
            *store, *shared->history, convert, cursor,
            ClipboardHistorySearchIndexSteps::kReconciliationPageSize, shared->stop());
        noteWorked(&shared->writesFailing);
        return ended;
    }
    void report() const {
        const ClipboardHistorySearchIndexSteps::Reconciliation& counts = cursor.counts;
        releaseFreedMemory();
        Logger::info("Reconciled clipboard search index with history, entries=" +
                         std::to_string(counts.entries) + ", added=" + std::to_string(counts.added) +
                         ", removed=" + std::to_string(counts.removed) + (counts.rebuilt ? ", rebuilt" : ""),
                     kLogCategory);
        if ((counts.added > 0 || counts.removed > 0) && shared->documentsMended) shared->documentsMended();
    }
    static void end(const std::shared_ptr<ReconciliationWork>& self, std::exception_ptr error) {
        auto& r = *self;
        if (error) {
            // A fill cut short before it already said the next start takes the work up; after a clear there
            // is nothing to compare.
            if (!r.begun) return;
            logFailure(kFailure, error, r.shared->longWork->isEnding(), &r.shared->writesFailing);
            r.shared->lose();
            return;
        }
        if (r.waitingForRoom) {
            r.shared->lose();
            return;
        }
        if (!r.cursor.counts.rebuilt) {
            // Every entry has its document now.
            r.shared->fillStopEnded(*r.store);
            r.report();
            r.shared->retryTimer->worked();
            return;
        }
        // Most of the index is wrong: refilled by the fill's steps before anything else, and searches step
        // aside to the history until it ended.
        r.shared->holds.holdReads(*r.store);
        addFill(
            r.store, r.shared, false, kFailure,
            r.refill ? "Refilled clipboard search index that a fill left unfinished" : nullptr,
            [self](const auto& filled, std::exception_ptr) {
                self->shared->releaseReads(*self->store, 1);
                if (filled) {
                    if (!self->refill) self->report();
                    self->shared->retryTimer->worked();
                } else {
                    self->shared->lose();
                }
            },
            nullptr, true);
    }
};

void ClipboardHistorySearchIndexJobs::addFill(const std::shared_ptr<ClipboardSearchIndexStoreProtocol>& store,
                                              const std::shared_ptr<ClipboardHistorySearchIndexJobs>& shared,
                                              bool onlyIfPending, const char* failure, const char* done,
                                              FillEnd then, Convert convert, bool next, bool now,
                                              std::function<bool()> mayBegin) {
    auto fill = std::make_shared<FillWork>();
    fill->store = store;
    fill->shared = shared;
    fill->onlyIfPending = onlyIfPending;
    fill->failure = failure;
    fill->done = done;
    fill->then = std::move(then);
    fill->convert = std::move(convert);
    fill->mayBegin = std::move(mayBegin);
    shared->longWork->add({ClipboardSearchIndexLongWork::Kind::fill, [fill] { return fill->step(); },
                           [fill](std::exception_ptr error) { fill->end(error); }},
                          next, now);
}

void ClipboardHistorySearchIndexJobs::addReconciliation(
    const std::shared_ptr<ClipboardSearchIndexStoreProtocol>& store,
    const std::shared_ptr<ClipboardHistorySearchIndexJobs>& jobs) {
    auto reconciliation = std::make_shared<ReconciliationWork>();
    reconciliation->store = store;
    reconciliation->shared = jobs;
    jobs->longWork->add(
        {ClipboardSearchIndexLongWork::Kind::other, [reconciliation] { return reconciliation->step(); },
         [reconciliation](std::exception_ptr error) { ReconciliationWork::end(reconciliation, error); }});
}

}  // namespace quorvane
