/*
 * Implements the store's fallback text matching. A Matches object normalises the query once into
 * its words and a blank-free compact form. It ranks each offered entry by looking them up in the
 * entry's blank-free normalised text. Matches are kept in a plain vector when there is no limit,
 * or else in a heap bounded by the limit and ordered by rankedSnapshotComparator. take() sorts
 * what is kept into rank order. filterAndRank runs one Matches over a whole vector, and merge
 * combines Matches built for the same query over parts of the history.
 */
#include "history/ClipboardHistorySnapshotRanking.h"

#include <algorithm>
#include <string_view>

#include "model/SearchTextNormalizer.h"

namespace quorvane {

namespace {

std::string withoutBlanks(std::string text) {
    // Only the ASCII space is removed; other whitespace stays.
    text.erase(std::remove(text.begin(), text.end(), ' '), text.end());
    return text;
}

std::vector<std::string> wordsOf(const std::string& text) {
    std::vector<std::string> words;
    std::size_t start = 0;
    // Splits on single spaces and drops empty pieces: for "a  b" it reads "a" (end 1), skips the
    // empty piece at 2, reads "b" (npos clamped to size 4), then start 5 ends the loop.
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find(' ', start), text.size());
        if (end > start) words.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return words;
}

bool contains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

}  // namespace

bool ClipboardHistorySnapshotRanking::snapshotOrder(const ClipboardHistoryIndexSnapshot& a,
                                                    const ClipboardHistoryIndexSnapshot& b) {
    // A later sort date wins, so newer entries come first.
    if (a.sortAt() != b.sortAt()) return a.sortAt() > b.sortAt();
    if (a.createdAt != b.createdAt) return a.createdAt > b.createdAt;
    // The id breaks the remaining ties, so sorting gives one order regardless of input order.
    return a.id > b.id;
}

bool ClipboardHistorySnapshotRanking::rankedSnapshotComparator(const ClipboardHistoryIndexSnapshot& a,
                                                               const SearchMatchRank& rankA,
                                                               const ClipboardHistoryIndexSnapshot& b,
                                                               const SearchMatchRank& rankB) {
    // When the flags differ, `a` goes first exactly when it is the phrase match.
    if (rankA.phraseMatch != rankB.phraseMatch) return rankA.phraseMatch;
    if (rankA.prefixMatch != rankB.prefixMatch) return rankA.prefixMatch;
    return snapshotOrder(a, b);
}

ClipboardHistorySnapshotRanking::Matches::Matches(const std::string& searchQuery,
                                                  std::optional<std::size_t> limit)
    : query_(SearchTextNormalizer::normalize(searchQuery)),
      compactQuery_(withoutBlanks(query_)),
      terms_(wordsOf(query_)),
      limit_(limit) {}

bool ClipboardHistorySnapshotRanking::Matches::goesBefore(const Ranked& a, const Ranked& b) {
    return rankedSnapshotComparator(a.first, a.second, b.first, b.second);
}

std::optional<ClipboardHistorySnapshotRanking::SearchMatchRank>
ClipboardHistorySnapshotRanking::Matches::rank(std::string_view searchText) const {
    std::string scratch;
    return rank(searchText, scratch);
}

std::optional<ClipboardHistorySnapshotRanking::SearchMatchRank>
ClipboardHistorySnapshotRanking::Matches::rank(std::string_view searchText, std::string& scratch) const {
    SearchMatchRank rank;
    // An empty query matches everything with both flags false, so the order falls to snapshotOrder
    // alone.
    if (query_.empty()) return rank;
    // The terms and the compact query hold no blank, so each occurs in the text exactly when it occurs in
    // the text's blank-free form, and the text begins with the query exactly when that form begins with the
    // compact query: the blank-free form alone decides every flag.
    SearchTextNormalizer::normalizeWithoutBlanks(searchText, scratch);
    const std::string_view compact = scratch;
    const bool everyTerm = std::all_of(terms_.begin(), terms_.end(),
                                       [&](const std::string& term) { return contains(compact, term); });
    if (!everyTerm) return std::nullopt;
    rank.phraseMatch = contains(compact, compactQuery_);
    rank.prefixMatch = compact.starts_with(compactQuery_);
    return rank;
}

void ClipboardHistorySnapshotRanking::Matches::offer(ClipboardHistoryIndexSnapshot snapshot) {
    // A zero limit keeps nothing, so ranking is skipped altogether.
    if (limit_ && *limit_ == 0) return;
    if (const auto ranked = rank(snapshot.searchText)) offer(std::move(snapshot), *ranked);
}

void ClipboardHistorySnapshotRanking::Matches::offer(ClipboardHistoryIndexSnapshot snapshot,
                                                     SearchMatchRank ranked) {
    if (limit_ && *limit_ == 0) return;
    Ranked candidate{std::move(snapshot), ranked};
    if (!limit_) {
        kept_.push_back(std::move(candidate));
        return;
    }
    if (kept_.size() == *limit_) {
        // The front is the worst kept match; a candidate must strictly beat it, so a tie keeps the
        // match already held.
        if (!goesBefore(candidate, kept_.front())) return;
        // For example, with limit 2 holding A and B and a better C arriving: pop_heap moves the
        // worst, B, to the back, C overwrites it, and push_heap restores the heap.
        std::pop_heap(kept_.begin(), kept_.end(), goesBefore);
        kept_.back() = std::move(candidate);
    } else {
        kept_.push_back(std::move(candidate));
    }
    std::push_heap(kept_.begin(), kept_.end(), goesBefore);
}

void ClipboardHistorySnapshotRanking::Matches::merge(Matches&& other) {
    // Re-offering applies this object's limit, whatever the other's was.
    for (auto& [snapshot, ranked] : other.kept_) offer(std::move(snapshot), ranked);
    other.kept_.clear();
}

std::vector<ClipboardHistoryIndexSnapshot> ClipboardHistorySnapshotRanking::Matches::take() && {
    if (limit_) {
        // Sorting the heap with the same comparator puts the best match first; the heap form
        // exists only when a limit was given.
        std::sort_heap(kept_.begin(), kept_.end(), goesBefore);
    } else {
        std::sort(kept_.begin(), kept_.end(), goesBefore);
    }
    std::vector<ClipboardHistoryIndexSnapshot> result;
    result.reserve(kept_.size());
    for (auto& match : kept_) result.push_back(std::move(match.first));
    kept_.clear();
    return result;
}

std::vector<ClipboardHistoryIndexSnapshot> ClipboardHistorySnapshotRanking::filterAndRank(
    std::vector<ClipboardHistoryIndexSnapshot> snapshots, const std::string& searchQuery,
    std::optional<std::size_t> limit) {
    Matches matches(searchQuery, limit);
    for (auto& snapshot : snapshots) matches.offer(std::move(snapshot));
    return std::move(matches).take();
}

}  // namespace quorvane
