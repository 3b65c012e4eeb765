#pragma once

// The reindexing of a search index file of an earlier form: every search table filled again from the stored
// documents (an earlier layout, texts of an earlier form, ranks an earlier release wrote to), or only the
// table of runs of four when an earlier release without it wrote to the ranks. It runs as long work of the
// index's long-work owner, in the steps of ClipboardSearchTableSteps, and says meanwhile that searches step
// aside. Decided at every open on the write queue; the flags searches read are safe from any thread, the
// rest runs on the write queue.

#include <atomic>
#include <exception>
#include <functional>
#include <optional>

#include "searchindex/ClipboardSearchIndexLongWork.h"
#include "searchindex/ClipboardSearchTableSteps.h"

namespace quorvane {

class ClipboardSearchIndexReindexing {
public:
    explicit ClipboardSearchIndexReindexing(ClipboardSearchIndexLongWork& longWork) : longWork_(longWork) {}

    // What an opened file asks for: whether it holds documents, whether they are all ranked, whether its
    // texts are of the current form and whether only this layout wrote its ranks. A reindexing of the file
    // it replaced has nothing left to do.
    void decide(bool documents, bool ranked, bool currentTexts, bool ownWrites);
    bool isNeeded() const { return needed_; }
    // Adds the reindexing to the long work; `runStep` runs one step on the write connection and is true
    // after the last.
    void start(std::function<bool(ClipboardSearchTableSteps&)> runStep);
    // Whether it is under way, from its start to its end.
    bool isRunning() const { return running_; }
    // Searches step aside: the search tables do not answer for every document.
    bool keepsReadsAside() const { return running_ || needed_; }
    // A rebuild ranked every document: a reindexing not yet begun, or stopped part-way, has nothing left.
    void noteRanked();
    // A fill's finish under way was dropped (a new fill begins): the writes leave alone only what a
    // reindexing stopped part-way has not written.
    void noteFinishDropped();
    // Whether the table of runs of four is being filled again: until it ends, writes leave the file marked
    // as written by another release, so that a stop part-way fills it again at the next open.
    bool isRefillingRunsOfFour() const {
        return steps_ && steps_->kind() == ClipboardSearchTableSteps::Kind::runsOfFour;
    }

private:
    bool step(const std::function<bool(ClipboardSearchTableSteps&)>& runStep);
    void ended(std::exception_ptr error);
    void forget();

    ClipboardSearchIndexLongWork& longWork_;
    // Set when the documents have no ranks yet, cleared once they have; searches fail meanwhile.
    std::atomic<bool> needed_{false};
    // Set with it when only the table of runs of four is to be filled again.
    bool onlyRunsOfFour_ = false;
    std::atomic<bool> running_{false};
    // Where the steps stand, from the first to the last.
    std::optional<ClipboardSearchTableSteps> steps_;
};

}  // namespace quorvane
