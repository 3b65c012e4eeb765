#pragma once

// A regular expression written by the user (a classification rule's pattern), compiled once and searched
// within a deadline, so that no pattern holds capture up: catastrophic backtracking ("(a+)+$"),
// back-references ("(.*)\1x") and long literals all end as "limit exceeded" instead. The engine checks
// the deadline every ten thousand backtracking steps and every sixteen start positions; a step's own cost
// is bounded by capping the pattern and the text it reads. Immutable after compilation; find() is safe from
// any thread.

#include <unicode/regex.h>
#include <unicode/unistr.h>

#include <chrono>
#include <memory>
#include <string_view>

namespace quorvane {

class UserRegularExpression {
public:
    enum class Outcome { match, noMatch, limitExceeded };

    // Characters of a pattern at most: a longer literal makes each start position as costly as itself.
    static constexpr std::size_t kPatternLengthLimit = 1000;
    // UTF-16 units of the text a pattern reads at most; a match must lie within them.
    static constexpr int32_t kTextLengthLimit = 1 << 20;
    // With a back-reference one step compares up to the whole text read, so such patterns read less.
    static constexpr int32_t kBackReferenceTextLengthLimit = 2048;

    // Nothing when the pattern does not compile (no options are applied) or is longer than the limit.
    static std::unique_ptr<UserRegularExpression> compile(std::string_view pattern);
    static bool exceedsLengthLimit(std::string_view pattern);

    // The head of a text as patterns read it, converted once for all the patterns of one text.
    class Text {
    public:
        explicit Text(std::string_view text);
        const icu::UnicodeString& head() const { return head_; }
        // Whether the text goes on after `length` units of the head.
        bool continuesAfter(int32_t length) const { return length < head_.length() || truncated_; }

    private:
        icu::UnicodeString head_;
        bool truncated_ = false;
    };

    UserRegularExpression(const UserRegularExpression&) = delete;
    UserRegularExpression& operator=(const UserRegularExpression&) = delete;

    // Whether the pattern finds a match in the text's head; limitExceeded when the deadline passed before
    // or during the search, or when no match was found in a head shorter than the text.
    Outcome find(const Text& text, std::chrono::steady_clock::time_point deadline) const;

private:
    UserRegularExpression(std::unique_ptr<icu::RegexPattern> pattern, bool backReferences)
        : pattern_(std::move(pattern)), backReferences_(backReferences) {}

    std::unique_ptr<icu::RegexPattern> pattern_;
    bool backReferences_;
};

}  // namespace quorvane
