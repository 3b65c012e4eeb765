#include "classification/UserRegularExpression.h"

#include <unicode/utext.h>
#include <unicode/utf16.h>

#include <algorithm>

#include "base/Utf8.h"

namespace quorvane {
namespace {

using Clock = std::chrono::steady_clock;

// "\1" to "\9" or "\k<name>"; an escaped backslash is skipped as a pair. A false alarm only shortens the
// text the pattern reads.
bool hasBackReference(std::string_view pattern) {
    for (std::size_t i = 0; i + 1 < pattern.size(); ++i) {
        if (pattern[i] != '\\') continue;
        const char next = pattern[i + 1];
        if ((next >= '1' && next <= '9') || next == 'k') return true;
        ++i;
    }
    return false;
}

struct SearchWatch {
    Clock::time_point deadline;
    int positionsUntilLook = 0;
};

// Called by the engine every ten thousand backtracking steps.
UBool keepMatching(const void* context, int32_t) {
    return Clock::now() < static_cast<const SearchWatch*>(context)->deadline;
}

// Called at every start position of a search: a plain scan of a megabyte calls it a million times, so the
// clock is read at every sixteenth.
constexpr int kPositionsPerLook = 16;
UBool keepFinding(const void* context, int64_t) {
    auto* watch = static_cast<SearchWatch*>(const_cast<void*>(context));
    if (--watch->positionsUntilLook > 0) return true;
    watch->positionsUntilLook = kPositionsPerLook;
    return Clock::now() < watch->deadline;
}

}  // namespace

bool UserRegularExpression::exceedsLengthLimit(std::string_view pattern) {
    if (pattern.size() <= kPatternLengthLimit) return false;
    const auto characters = std::count_if(pattern.begin(), pattern.end(), [](char byte) {
        return (static_cast<unsigned char>(byte) & 0xC0) != 0x80;
    });
    return static_cast<std::size_t>(characters) > kPatternLengthLimit;
}

std::unique_ptr<UserRegularExpression> UserRegularExpression::compile(std::string_view pattern) {
    if (exceedsLengthLimit(pattern)) return nullptr;
    UErrorCode status = U_ZERO_ERROR;
    UParseError parseError{};
    std::unique_ptr<icu::RegexPattern> compiled(
        icu::RegexPattern::compile(toUnicodeString(pattern), 0, parseError, status));
    if (U_FAILURE(status) || !compiled) return nullptr;
    return std::unique_ptr<UserRegularExpression>(
        new UserRegularExpression(std::move(compiled), hasBackReference(pattern)));
}

UserRegularExpression::Text::Text(std::string_view text) {
    // A few units past the limit, so that "$" does not match where the head is cut.
    std::size_t bytes = std::min(text.size(), static_cast<std::size_t>(kTextLengthLimit) + 8);
    while (bytes < text.size() && bytes > 0 && (static_cast<unsigned char>(text[bytes]) & 0xC0) == 0x80)
        --bytes;
    truncated_ = bytes < text.size();
    head_ = toUnicodeString(text.substr(0, bytes));
}

UserRegularExpression::Outcome UserRegularExpression::find(const Text& text,
                                                           Clock::time_point deadline) const {
    if (Clock::now() >= deadline) return Outcome::limitExceeded;
    const icu::UnicodeString& head = text.head();
    int32_t end = std::min(head.length(), backReferences_ ? kBackReferenceTextLengthLimit : kTextLengthLimit);
    if (end < head.length() && U16_IS_LEAD(head.charAt(end - 1))) --end;

    UErrorCode status = U_ZERO_ERROR;
    UText* utext = utext_openConstUnicodeString(nullptr, &head, &status);
    if (U_FAILURE(status)) return Outcome::noMatch;
    std::unique_ptr<icu::RegexMatcher> matcher(pattern_->matcher(status));
    if (U_FAILURE(status) || !matcher) {
        utext_close(utext);
        return Outcome::noMatch;
    }
    matcher->reset(utext);
    if (end < head.length()) {
        // The units after the region are context only: a match lies within it, "$" does not match at its end.
        matcher->region(0, end, status);
        matcher->useAnchoringBounds(false);
    }
    SearchWatch watch{deadline};
    matcher->setMatchCallback(keepMatching, &watch, status);
    matcher->setFindProgressCallback(keepFinding, &watch, status);
    const bool found = U_SUCCESS(status) && matcher->find(status);
    Outcome outcome = found && U_SUCCESS(status) ? Outcome::match : Outcome::noMatch;
    if (status == U_REGEX_TIME_OUT || status == U_REGEX_STOPPED_BY_CALLER ||
        status == U_REGEX_STACK_OVERFLOW || (outcome == Outcome::noMatch && text.continuesAfter(end))) {
        outcome = Outcome::limitExceeded;
    }
    matcher.reset();
    utext_close(utext);
    return outcome;
}

}  // namespace quorvane
