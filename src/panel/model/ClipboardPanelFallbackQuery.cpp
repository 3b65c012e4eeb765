/*
 * Answers a search page from the history store when the search service cannot. run() parses the
 * query into text words and filters, sizes a first batch and starts a Run, which asks the history
 * manager to scan with the joined words and filters each batch it gets back. A Run keeps itself
 * alive through the callbacks it hands the manager and cuts the page at the requested offset from
 * the entries that pass. When filters leave fewer than offset + limit + 1 entries of a full batch,
 * it scans again with twice the batch. An early page from the newest entries may come once before
 * the final page.
 */
#include "panel/model/ClipboardPanelFallbackQuery.h"

#include <algorithm>

#include "base/CaseFolding.h"
#include "base/WhitespaceTrimming.h"
#include "search/ClipboardSearchQueryParser.h"
#include "searchindex/ClipboardSearchFilterState.h"

namespace quorvane {
namespace {

// Checks only the six ASCII whitespace characters.
bool containsWhitespaceOrNewline(std::string_view text) {
    return text.find_first_of(" \t\n\r\v\f") != std::string_view::npos;
}

// An entry with no identifier, or one that is blank after trimming, never matches an application
// criterion.
bool matchesApplication(const ClipboardHistoryIndexSnapshot& entry, const std::string& criterion,
                        const ClipboardAppIdentityResolver& resolver) {
    if (!entry.bundleIdentifier) return false;
    const std::string_view trimmedIdentifier = trimmedWhitespaceAndNewlines(*entry.bundleIdentifier);
    if (trimmedIdentifier.empty()) return false;
    const std::string_view trimmedCriterion = trimmedWhitespaceAndNewlines(criterion);
    // A value shaped like an identifier ("org.mozilla.firefox") names exactly one application.
    if (trimmedCriterion.find('.') != std::string_view::npos &&
        !containsWhitespaceOrNewline(trimmedCriterion)) {
        return equalIgnoringCase(*entry.bundleIdentifier, criterion);
    }
    // Any other criterion goes to the resolver, which gets both the trimmed identifier and the
    // display name the resolver gives for it.
    const ClipboardAppIdentityResolver::Candidate candidate{std::string(trimmedIdentifier),
                                                            resolver.displayName(trimmedIdentifier)};
    return ClipboardAppIdentityResolver::matches(criterion, candidate);
}

// Names compare by case folding rather than the locale's collation, which under the POSIX locale tells
// letter case apart.
bool passes(const ClipboardHistoryIndexSnapshot& entry, const ClipboardSearchFilterState& state,
            const ClipboardAppIdentityResolver& resolver) {
    // Content type must be exactly equal.
    if (state.contentType && entry.contentType != *state.contentType) return false;
    // Classification compares ignoring case, and an entry with no classification fails any
    // classification filter.
    if (state.classification) {
        if (!entry.classification) return false;
        if (!equalIgnoringCase(*entry.classification, *state.classification)) return false;
    }
    if (state.appValue && !matchesApplication(entry, *state.appValue, resolver)) return false;
    // The date range is half-open: an entry created exactly at lowerBound passes, and one created
    // exactly at upperBound does not.
    if (state.lowerBound && entry.createdAt < *state.lowerBound) return false;
    if (state.upperBound && !(entry.createdAt < *state.upperBound)) return false;
    return true;
}

// Joins the words with single spaces and puts none before the first: {"foo", "bar"} gives "foo
// bar", and an empty list gives an empty string.
std::string joined(const std::vector<std::string>& words) {
    std::string text;
    for (const auto& word : words) {
        if (!text.empty()) text += ' ';
        text += word;
    }
    return text;
}

// One run of the query: asks the store, filters, and asks again with a larger batch while needed.
class Run : public std::enable_shared_from_this<Run> {
public:
    // The resolver is kept only by reference, which is why Context must outlive the completion.
    Run(std::int64_t offset, std::int64_t limit, std::string textQuery,
        std::vector<ClipboardSearchFilter> filters, std::size_t batchSize,
        std::shared_ptr<ClipboardHistoryManagerProtocol> historyManager,
        const ClipboardAppIdentityResolver& resolver, Date now,
        std::function<void(ClipboardSearchPage)> completion, ClipboardPanelFallbackQuery::Progress progress)
        : offset_(offset),
          limit_(limit),
          textQuery_(std::move(textQuery)),
          filters_(std::move(filters)),
          batchSize_(batchSize),
          historyManager_(std::move(historyManager)),
          resolver_(resolver),
          now_(now),
          completion_(std::move(completion)),
          progress_(std::move(progress)) {}

    // Each lambda holds a shared pointer to the Run, so the Run lives until the history manager
    // drops its callbacks. A refetch offers the first-page callback only while no first page has
    // been delivered.
    void fetch() {
        auto self = shared_from_this();
        ClipboardHistorySnapshotsScan scan{{}, progress_.cancelled};
        if (progress_.firstPage) {
            scan.firstPage = [self](std::vector<ClipboardHistoryIndexSnapshot> batch) {
                self->receivedFirst(std::move(batch));
            };
        }
        historyManager_->scanHistorySnapshots(
            textQuery_, batchSize_, std::move(scan),
            [self](std::vector<ClipboardHistoryIndexSnapshot> batch) { self->received(std::move(batch)); });
    }

private:
    // The page at the offset of the entries of `batch` that pass the filters.
    ClipboardSearchPage pageOf(const std::vector<ClipboardHistoryIndexSnapshot>& batch) const {
        auto filtered = ClipboardPanelFallbackQuery::applyFilters(filters_, batch, resolver_, now_);
        ClipboardSearchPage page;
        // A negative offset or limit counts as zero.
        const std::size_t offset = static_cast<std::size_t>(std::max<std::int64_t>(offset_, 0));
        const std::size_t limit = static_cast<std::size_t>(std::max<std::int64_t>(limit_, 0));
        // With offset 10 and limit 10, 25 passing entries give items 10..19 and hasMore true, 15
        // give items 10..14 and hasMore false, and 8 give an empty page.
        if (offset < filtered.size()) {
            const std::size_t end = std::min(filtered.size(), offset + limit);
            page.items.assign(std::make_move_iterator(filtered.begin() + static_cast<std::ptrdiff_t>(offset)),
                              std::make_move_iterator(filtered.begin() + static_cast<std::ptrdiff_t>(end)));
        }
        page.hasMore = offset + page.items.size() < filtered.size();
        return page;
    }

    // Ignored once the final page was delivered (completion_ cleared) or a first page was already
    // sent.
    void receivedFirst(std::vector<ClipboardHistoryIndexSnapshot> batch) {
        if (!completion_ || !progress_.firstPage) return;
        auto page = pageOf(batch);
        // An early batch with no passing entry at this offset is dropped without using up
        // firstPage, so a later scan may still send one.
        if (page.items.empty()) return;
        auto firstPage = std::move(progress_.firstPage);
        // A moved-from std::function is not guaranteed to be empty, so it is cleared explicitly;
        // the guard at the top relies on that.
        progress_.firstPage = nullptr;
        firstPage(std::move(page));
    }

    void received(std::vector<ClipboardHistoryIndexSnapshot> batch) {
        // One entry beyond the page, so that pageOf can decide hasMore.
        const std::size_t needed = static_cast<std::size_t>(std::max<std::int64_t>(offset_ + limit_ + 1, 1));
        const std::size_t returned = batch.size();
        // Refetches only when filters exist and the store filled the whole batch, so it may hold
        // more. With offset 0, limit 10 and batch 40, a full batch with 7 passing entries is under
        // 11 and doubles the batch to 80. A batch of 30 means the store ran out, and the page is
        // made from what passed.
        if (!filters_.empty() && returned >= batchSize_ &&
            ClipboardPanelFallbackQuery::applyFilters(filters_, batch, resolver_, now_).size() < needed) {
            batchSize_ *= 2;
            fetch();
            return;
        }
        auto completion = std::move(completion_);
        // Clearing completion_ also silences any receivedFirst that arrives later.
        completion_ = nullptr;
        completion(pageOf(batch));
    }

    std::int64_t offset_;
    std::int64_t limit_;
    std::string textQuery_;
    std::vector<ClipboardSearchFilter> filters_;
    std::size_t batchSize_;
    std::shared_ptr<ClipboardHistoryManagerProtocol> historyManager_;
    const ClipboardAppIdentityResolver& resolver_;
    Date now_;
    std::function<void(ClipboardSearchPage)> completion_;
    ClipboardPanelFallbackQuery::Progress progress_;
};

}  // namespace

std::size_t ClipboardPanelFallbackQuery::initialBatchSize(std::int64_t offset, std::int64_t limit,
                                                          bool hasTextQuery, bool hasFilters) {
    // For offset 0 and limit 10, needed is 11. Without text words the batch is max(11, 100, 40) =
    // 100, with words and filters it is max(11, 40) = 40, and with words alone it is 11.
    const std::int64_t needed = std::max<std::int64_t>(offset + limit + 1, 1);
    std::int64_t size = needed;
    // Filters alone may pass few entries: start with a batch large enough that one fetch usually does.
    if (!hasTextQuery) {
        size = std::max({needed, std::int64_t{100}, 4 * limit});
    } else if (hasFilters) {
        size = std::max(needed, 4 * limit);
    }
    return static_cast<std::size_t>(size);
}

void ClipboardPanelFallbackQuery::run(const Request& request,
                                      std::shared_ptr<ClipboardHistoryManagerProtocol> historyManager,
                                      const Context& context,
                                      std::function<void(ClipboardSearchPage)> completion,
                                      Progress progress) {
    // Only the text tokens go to the store, as one space-joined string; the filters from the parse
    // stay here and are applied to each batch.
    const auto parsed = ClipboardSearchQueryParser::parse(request.normalizedText, context.userDefaults);
    std::string textQuery = joined(parsed.textTokens);
    auto filters = parsed.effectiveFilters();
    const std::size_t batchSize =
        initialBatchSize(request.offset, request.limit, !textQuery.empty(), !filters.empty());
    std::make_shared<Run>(request.offset, request.limit, std::move(textQuery), std::move(filters), batchSize,
                          std::move(historyManager), context.appIdentityResolver, context.now,
                          std::move(completion), std::move(progress))
        ->fetch();
}

std::vector<ClipboardHistoryIndexSnapshot> ClipboardPanelFallbackQuery::applyFilters(
    const std::vector<ClipboardSearchFilter>& filters,
    const std::vector<ClipboardHistoryIndexSnapshot>& items,
    const ClipboardAppIdentityResolver& appIdentityResolver, Date now) {
    // With no filters, every item is returned as a copy.
    if (filters.empty()) return items;
    const auto state = ClipboardSearchFilterState::make(filters, now);
    std::vector<ClipboardHistoryIndexSnapshot> passing;
    for (const auto& entry : items) {
        if (passes(entry, state, appIdentityResolver)) passing.push_back(entry);
    }
    return passing;
}

}  // namespace quorvane
