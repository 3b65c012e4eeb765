/*
 * Stands in for the search service: each fetchRecent or search call records its arguments and
 * queues its completion, and nothing answers until the test does. answer, fail and failWith hand a
 * result to the oldest queued completion, so answers pair with calls in the order the calls were
 * made. The stats and metrics requests answer at once with empty values, a rebuild is dropped, and
 * fillEnded notifies index-fill observers synchronously.
 */
#pragma once

// A search service that answers only when the test says so, and records every call. Main thread only.

#include <cstdint>
#include <deque>
#include <stdexcept>
#include <string>
#include <vector>

#include "search/ClipboardSearchServiceProtocol.h"

namespace quorvane::testing {

class ScriptedSearchService final : public ClipboardSearchServiceProtocol {
public:
    struct Call {
        bool isRecent = false;
        std::string query;
        std::int64_t limit = 0;
        std::int64_t offset = 0;
    };

    void fetchRecent(std::int64_t limit, std::int64_t offset, PageCompletion completion) override {
        // isRecent with an empty query lets a test tell a recent page apart from a search for the
        // empty string.
        calls.push_back({true, "", limit, offset});
        pending.push_back(std::move(completion));
    }
    void search(std::string query, std::int64_t limit, std::int64_t offset,
                PageCompletion completion) override {
        calls.push_back({false, std::move(query), limit, offset});
        pending.push_back(std::move(completion));
    }
    void rebuildIndex(RebuildCompletion) override {}
    void indexStats(StatsCompletion completion) override { completion({}); }
    void runtimeMetrics(MetricsCompletion completion) override { completion({}); }
    Subscription observeIndexFillEnds(std::function<void()> observer) override {
        return indexFillEnds.subscribe(std::move(observer));
    }
    // A fill of the index ended, as the service tells it on the main queue.
    void fillEnded() { indexFillEnds.notify(); }

    // Answers the oldest unanswered call.
    void answer(ClipboardSearchPage page) {
        // next() removes the completion before it runs, so a completion that starts another call
        // queues that call behind and is not answered twice.
        next()(ClipboardSearchResult<ClipboardSearchPage>::success(std::move(page)));
    }
    void fail(const std::string& reason = "index is corrupt") {
        next()(ClipboardSearchResult<ClipboardSearchPage>::failure(
            std::make_exception_ptr(std::runtime_error(reason))));
    }
    void failWith(std::exception_ptr error) {
        next()(ClipboardSearchResult<ClipboardSearchPage>::failure(std::move(error)));
    }

    std::vector<Call> calls;
    std::deque<PageCompletion> pending;
    CallbackList<> indexFillEnds;

private:
    PageCompletion next() {
        // Throws rather than touching the front of an empty deque, so an answer with no call
        // waiting fails the test plainly.
        if (pending.empty()) throw std::logic_error("no search call is waiting for an answer");
        auto completion = std::move(pending.front());
        pending.pop_front();
        return completion;
    }
};

}  // namespace quorvane::testing
