#include "searchindex/ClipboardSearchIndexReindexing.h"

#include <string>
#include <utility>

#include "base/Logger.h"
#include "searchindex/SQLiteClipboardSearchIndexStoreError.h"

namespace quorvane {

void ClipboardSearchIndexReindexing::decide(bool documents, bool ranked, bool currentTexts, bool ownWrites) {
    needed_ = documents && (!ranked || !currentTexts || !ownWrites);
    // Written to by a release without the table of runs of four: only that table is behind.
    onlyRunsOfFour_ = documents && ranked && currentTexts && !ownWrites;
    steps_.reset();
    longWork_.setLeftAlone({});
}

void ClipboardSearchIndexReindexing::start(std::function<bool(ClipboardSearchTableSteps&)> runStep) {
    running_ = true;
    Logger::info(onlyRunsOfFour_ ? "Clipboard search index was written by an earlier release; filling its "
                                   "runs of four again in the background"
                                 : "Clipboard search index is in an earlier layout; reindexing it in the "
                                   "background",
                 "SQLiteSearch");
    // A clear since the reindexing began makes the rest of it moot, as the program's end does.
    longWork_.add({ClipboardSearchIndexLongWork::Kind::other,
                   [this, runStep = std::move(runStep)] { return step(runStep); },
                   [this](std::exception_ptr error) { ended(error); }});
}

bool ClipboardSearchIndexReindexing::step(const std::function<bool(ClipboardSearchTableSteps&)>& runStep) {
    // A fill that ranked every document meanwhile left nothing to do.
    if (!needed_) return true;
    if (!steps_) {
        steps_.emplace(onlyRunsOfFour_ ? ClipboardSearchTableSteps::Kind::runsOfFour
                                       : ClipboardSearchTableSteps::Kind::reindexing);
    }
    return runStep(*steps_);
}

void ClipboardSearchIndexReindexing::ended(std::exception_ptr error) {
    try {
        if (error) std::rethrow_exception(error);
        Logger::info("Clipboard search index reindexed", "SQLiteSearch");
        forget();
    } catch (const ClipboardSearchIndexWorkAbandoned&) {
        if (longWork_.isEnding()) {
            Logger::info(
                "Clipboard search index reindexing stopped for the program's end; the next start "
                "begins it again",
                "SQLiteSearch");
        } else {
            // Searches keep stepping aside until the clear's rebuild ranks the index.
            Logger::info("Clipboard search index reindexing stopped for a clear of the history",
                         "SQLiteSearch");
        }
    } catch (const std::exception& failure) {
        Logger::error("Failed to reindex clipboard search index: " + std::string(failure.what()),
                      "SQLiteSearch");
        // Only a failure before any step was kept leaves the search tables to answer; otherwise searches
        // step aside to the history until the next start reindexes again.
        if (!steps_ || !steps_->hasBegun()) forget();
    }
    running_ = false;
}

void ClipboardSearchIndexReindexing::noteRanked() {
    forget();
}

void ClipboardSearchIndexReindexing::noteFinishDropped() {
    longWork_.setLeftAlone(steps_ ? steps_->partial() : ClipboardSearchIndexWriter::Partial{});
}

void ClipboardSearchIndexReindexing::forget() {
    needed_ = false;
    steps_.reset();
    longWork_.setLeftAlone({});
}

}  // namespace quorvane
