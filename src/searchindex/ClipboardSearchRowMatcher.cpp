/*
 * Implements the row checks declared in the header by comparing the bytes of the row's stored
 * texts. Where a match must fall on whole characters, it also uses ICU character boundaries over
 * UTF-8. holdsAsCharacters and innerBoundaries share one character break iterator per thread, and
 * each use replaces its text, so a part's boundaries are taken before the iterator is pointed at
 * the row text. tier, holdsSubstring and passes compare bytes and columns only.
 */
#include "searchindex/ClipboardSearchRowMatcher.h"

#include <unicode/brkiter.h>
#include <unicode/utext.h>

#include <cstring>
#include <memory>

namespace quorvane {
namespace {

// An empty part is a prefix of every text, since memcmp over zero bytes compares equal.
bool startsWith(std::string_view text, std::string_view part) {
    return text.size() >= part.size() && std::memcmp(text.data(), part.data(), part.size()) == 0;
}

bool isAscii(std::string_view text) {
    for (const char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    }
    return true;
}

// The iterator is built once per thread with the root locale's rules. If creation failed, that
// thread keeps getting null, and callers then return empty or false instead of using it.
icu::BreakIterator* characterIterator() {
    thread_local std::unique_ptr<icu::BreakIterator> iterator = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::BreakIterator> created(
            icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
        return U_SUCCESS(status) ? std::move(created) : nullptr;
    }();
    return iterator.get();
}

// Character boundaries inside `text` (offsets after its first character up to its end).
std::vector<std::int32_t> innerBoundaries(std::string_view text) {
    std::vector<std::int32_t> boundaries;
    auto* iterator = characterIterator();
    UErrorCode status = U_ZERO_ERROR;
    UText* utext = utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status);
    if (iterator == nullptr || U_FAILURE(status)) {
        utext_close(utext);
        return {};
    }
    iterator->setText(utext, status);
    // next() walks on from offset 0, so the list skips 0 and ends at the byte length. For "ab" it
    // is {1, 2}; for 'e' plus U+0301 (three bytes, one character) it is {3}.
    for (std::int32_t at = iterator->next(); at != icu::BreakIterator::DONE; at = iterator->next()) {
        boundaries.push_back(at);
    }
    utext_close(utext);
    return boundaries;
}

// True when some occurrence of `part` in `text` is made of the same characters as `part`.
bool holdsAsCharacters(std::string_view text, std::string_view part) {
    if (part.empty()) return true;
    const void* found = memmem(text.data(), text.size(), part.data(), part.size());
    if (found == nullptr) return false;
    // ASCII has no character of more than one byte in a compact text (no line breaks survive).
    if (isAscii(text)) return true;
    // These must be taken before setText below, because both calls use the same per-thread
    // iterator and setText replaces its text.
    const auto boundaries = innerBoundaries(part);
    auto* iterator = characterIterator();
    UErrorCode status = U_ZERO_ERROR;
    UText* utext = utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status);
    if (iterator == nullptr || U_FAILURE(status)) {
        utext_close(utext);
        return false;
    }
    iterator->setText(utext, status);
    bool held = false;
    while (found != nullptr && !held) {
        const auto start = static_cast<std::int32_t>(static_cast<const char*>(found) - text.data());
        // isBoundary leaves the iterator at `start` when that is a boundary, so each next() must
        // land on the part's own boundaries shifted by `start`. Example: for text 'e' + U+0301 +
        // 'x' and part "e", the occurrence at 0 needs a boundary at 1, but the text's next one is
        // 3, so it is rejected.
        held = iterator->isBoundary(start);
        for (std::size_t i = 0; held && i < boundaries.size(); ++i) {
            held = iterator->next() == start + boundaries[i];
        }
        // Searching again one byte further on also tries overlapping occurrences; the loop ends at
        // the first fitting one or when none is left.
        const auto next = static_cast<std::size_t>(start) + 1;
        found = next >= text.size()
                    ? nullptr
                    : memmem(text.data() + next, text.size() - next, part.data(), part.size());
    }
    utext_close(utext);
    return held;
}

}  // namespace

bool ClipboardSearchRowMatcher::holds(std::string_view text, std::string_view part) {
    return part.empty() || memmem(text.data(), text.size(), part.data(), part.size()) != nullptr;
}

bool ClipboardSearchRowMatcher::holdsAtWordStart(std::string_view text, std::string_view part) {
    // Every occurrence is tried. In "scat cat", the part "cat" fails at 1 and holds at 5, just
    // after the blank.
    if (part.empty()) return false;
    for (auto at = text.find(part); at != std::string_view::npos; at = text.find(part, at + 1)) {
        if (at == 0 || text[at - 1] == ' ') return true;
    }
    return false;
}

ClipboardSearchRowMatcher::Tier ClipboardSearchRowMatcher::tier(const ClipboardSearchIndexRow& row,
                                                                const ClipboardSearchQueryText& query) {
    const std::string_view texts[] = {row.normalizedText, row.compactText, row.pinyinSpaced,
                                      row.pinyinCompact};
    const std::string_view parts[] = {query.normalizedText, query.compactText};
    bool contains = false;
    // Any pairing counts, so the compact query may match the pinyin text. Any prefix returns at
    // once, and an empty query part is a prefix of every text.
    for (const auto text : texts) {
        for (const auto part : parts) {
            if (startsWith(text, part)) return Tier::prefix;
            contains = contains || holds(text, part);
        }
    }
    return contains ? Tier::contains : Tier::none;
}

bool ClipboardSearchRowMatcher::holdsSubstring(const ClipboardSearchIndexRow& row,
                                               const ClipboardSearchQueryText& query) {
    // Unlike tier, each query form is matched only against the row text of the same form.
    return holds(row.normalizedText, query.normalizedText) || holds(row.compactText, query.compactText);
}

bool ClipboardSearchRowMatcher::holdsCharacters(const ClipboardSearchIndexRow& row, std::string_view text) {
    return holdsAsCharacters(row.compactText, text) || holdsAsCharacters(row.pinyinCompact, text);
}

bool ClipboardSearchRowMatcher::holdsAllGrams(const ClipboardSearchIndexRow& row,
                                              const std::vector<std::string>& grams) {
    // An empty gram list holds for every row; the first missing gram ends the check.
    for (const auto& gram : grams) {
        if (!holdsCharacters(row, gram)) return false;
    }
    return true;
}

bool ClipboardSearchRowMatcher::equalsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // Only A–Z fold, so the bytes of other letters must match exactly.
        auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (fold(a[i]) != fold(b[i])) return false;
    }
    return true;
}

bool ClipboardSearchRowMatcher::passes(const ClipboardSearchIndexRow& row, const Filters& filters) {
    if (filters.contentType && row.contentType != *filters.contentType) return false;
    // A row with no classification fails a classification filter.
    if (filters.classification &&
        (!row.classification || !equalsNoCase(*row.classification, *filters.classification))) {
        return false;
    }
    if (filters.bundleIdentifiers) {
        if (!row.bundleIdentifier) return false;
        // An empty list leaves `matched` false, so the row is rejected.
        bool matched = false;
        for (const auto& id : *filters.bundleIdentifiers)
            matched = matched || equalsNoCase(*row.bundleIdentifier, id);
        if (!matched) return false;
    }
    // SQLite compares a REAL column with an integer bound exactly; long double holds both exactly here.
    if (filters.lowerBound && !(static_cast<long double>(row.createdAt) >= *filters.lowerBound)) return false;
    // The lower bound is inclusive and the upper exclusive. With bounds 100 and 200, createdAt 100
    // and 199.5 pass and 200 fails.
    if (filters.upperBound && !(static_cast<long double>(row.createdAt) < *filters.upperBound)) return false;
    return true;
}

}  // namespace quorvane
