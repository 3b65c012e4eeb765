/*
 * Classifies one clipboard text. classify trims the text and runs each enabled system detector in
 * definition-table order, giving matches with fixed confidences. The user's enabled rules then run
 * against a TextFacts, which works out the folded, composed, lowercased and parsed-link forms of
 * the text on first use and keeps them for later rules. Regular-expression rules share one time
 * budget and a mutex-guarded cache of compiled patterns. The primary classification is the first
 * user classification, else the display name of the best system match, else "Text".
 */
#include "classification/LocalClipboardClassificationService.h"

#include <fmt/format.h>

#include <algorithm>

#include "base/Logger.h"
#include "classification/ClassificationText.h"
#include "classification/ClipboardContentDetectors.h"
#include "classification/JsonReader.h"

namespace quorvane {
namespace {

constexpr std::string_view kLogCategory = "LocalClipboardClassificationService";

using Detectors = ClipboardContentDetectors;
using Kind = ClipboardUserClassificationConditionKind;

// The detectors given 0.8 and markdown's 0.6 lose ties to the 1.0 ones in bestSystemMatch: a text
// that is both a URL and a file path is primarily a URL.
double confidence(ClipboardSystemClassification classification) {
    switch (classification) {
        case ClipboardSystemClassification::email:
        case ClipboardSystemClassification::ipAddress:
        case ClipboardSystemClassification::sql:
        case ClipboardSystemClassification::html:
        case ClipboardSystemClassification::filePath:
            return 0.8;
        case ClipboardSystemClassification::markdown:
            return 0.6;
        default:
            return 1.0;
    }
}

bool detects(ClipboardSystemClassification classification, std::string_view text) {
    using C = ClipboardSystemClassification;
    switch (classification) {
        case C::url:
            return Detectors::detectHTTPURL(text).has_value();
        case C::githubPullRequest:
            return Detectors::detectGitHubReference(text) == Detectors::GitHubReference::pullRequest;
        case C::githubIssue:
            return Detectors::detectGitHubReference(text) == Detectors::GitHubReference::issue;
        case C::email:
            return Detectors::isEmailAddress(text);
        case C::ipAddress:
            return Detectors::isIPv4Address(text);
        case C::uuid:
            return Detectors::isUUID(text);
        case C::json:
            return Detectors::isJSON(text);
        case C::jsonLines:
            return Detectors::isJSONLines(text);
        case C::sql:
            return Detectors::isSQLStatement(text);
        case C::markdown:
            return Detectors::isMarkdown(text);
        case C::html:
            return Detectors::isHTML(text);
        case C::jwt:
            return Detectors::detectJWT(text);
        case C::filePath:
            return Detectors::isFilePath(text);
        case C::base64:
            return Detectors::isBase64(text);
        case C::curlCommand:
            return Detectors::isCurlCommand(text);
    }
    // Reached only for a value outside the listed enumerators, which never matches.
    return false;
}

bool isGitHub(ClipboardSystemClassification classification) {
    return classification == ClipboardSystemClassification::githubPullRequest ||
           classification == ClipboardSystemClassification::githubIssue;
}

bool endsWith(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

// Looks for a key among the members of objects nested less than 64 levels deep.
class KeySearch final : public JsonReader::Handler {
public:
    explicit KeySearch(std::string_view key) : key_(lowercased(key)) {}

    // Arrays raise the depth too, so an object inside an array inside the top object counts as two
    // levels down.
    void beginObject() override { ++depth_; }
    void beginArray() override { ++depth_; }
    void endObject() override { --depth_; }
    void endArray() override { --depth_; }
    void key(std::string_view raw) override {
        // The top-level container is at level 0, so the object reporting this key is at depth_ - 1.
        if (found_ || depth_ > kSearchDepthLimit) return;
        found_ = lowercased(JsonReader::decodedString(raw)) == key_;
    }

    bool found() const { return found_; }

private:
    static constexpr std::size_t kSearchDepthLimit = 64;
    std::string key_;
    std::size_t depth_ = 0;
    bool found_ = false;
};

}  // namespace

// What the rules ask of the text, worked out at most once per classification.
struct LocalClipboardClassificationService::TextFacts {
    std::string_view text;
    // Filled before the rules run, for matchedSystemClassification rules.
    std::set<ClipboardSystemClassification> matched;
    std::optional<std::string> folded;
    std::optional<std::string> composedForm;
    std::optional<std::string> loweredComposed;
    // The outer optional says whether detection has run yet; the inner one says whether the text
    // is a link.
    std::optional<std::optional<HttpUrl>> url;
    // Made by the first regular expression, so the detectors' time is not counted against the rules.
    std::optional<UserRegularExpression::Text> patternText;
    std::chrono::steady_clock::time_point ruleWorkDeadline;
    std::chrono::steady_clock::duration ruleWorkSlice{};
    // Counted by evaluateUserRules and lowered as each regex rule runs, so the next rule knows how
    // many share the time left.
    std::size_t regularExpressionsLeft = 0;
    std::vector<std::string> rulesCutShort;

    const std::string& composedText() {
        if (!composedForm) composedForm = composed(text);
        return *composedForm;
    }
    // Built from composedText, so composition also happens at most once.
    const std::string& lowercasedComposedText() {
        if (!loweredComposed) loweredComposed = lowercased(composedText());
        return *loweredComposed;
    }
    const std::string& foldedText() {
        if (!folded) folded = foldedForComparison(text);
        return *folded;
    }
    const std::optional<HttpUrl>& link() {
        if (!url) url = Detectors::detectHTTPURL(text);
        return *url;
    }
};

ClipboardClassificationResult LocalClipboardClassificationService::classify(
    std::string_view text, const std::set<ClipboardSystemClassification>& enabled,
    const std::vector<ClipboardUserClassificationRule>& rules) {
    ClipboardClassificationResult result;
    TextFacts facts;
    // Trimming comes before the detectors and rules, so both see the same text.
    facts.text = trimmedWhitespaceAndNewlines(text);
    result.systemMatches = systemMatches(facts.text, enabled);
    // Must come before evaluateUserRules, which reads facts.matched.
    for (const auto& match : result.systemMatches) facts.matched.insert(match.classification);
    result.matchedRules = evaluateUserRules(facts, rules);
    if (!facts.rulesCutShort.empty()) {
        std::string names;
        for (const auto& name : facts.rulesCutShort)
            names += fmt::format("{}\"{}\"", names.empty() ? "" : ", ", name);
        Logger::warning(fmt::format("Regular expressions of classification rules {} ran out of the work "
                                    "limit for this text; skipped for it",
                                    names),
                        kLogCategory);
    }
    // Moved only after the warning has read the names.
    result.rulesCutShort = std::move(facts.rulesCutShort);
    result.userClassifications = uniqueUserClassifications(result.matchedRules);
    if (!result.userClassifications.empty()) {
        result.primaryClassification = result.userClassifications.front();
    } else if (const auto best = bestSystemMatch(result.systemMatches)) {
        result.primaryClassification = std::string(displayName(*best));
    } else {
        result.primaryClassification = "Text";
    }
    return result;
}

std::vector<ClipboardClassificationMatch> LocalClipboardClassificationService::systemMatches(
    std::string_view text, const std::set<ClipboardSystemClassification>& enabled) {
    std::vector<ClipboardClassificationMatch> matches;
    if (text.empty()) return matches;
    // Walking the table rather than the enabled set keeps matches in table order.
    for (const auto& definition : ClipboardSystemClassificationDefinition::all()) {
        if (enabled.count(definition.id) == 0) continue;
        if (auto match = detect(definition.id, text)) matches.push_back(*match);
    }
    return matches;
}

std::optional<ClipboardClassificationMatch> LocalClipboardClassificationService::detect(
    ClipboardSystemClassification classification, std::string_view text) {
    if (!detects(classification, text)) return std::nullopt;
    return ClipboardClassificationMatch{classification, confidence(classification)};
}

std::vector<ClipboardMatchedUserClassificationRule> LocalClipboardClassificationService::evaluateUserRules(
    TextFacts& facts, const std::vector<ClipboardUserClassificationRule>& rules) {
    std::vector<ClipboardMatchedUserClassificationRule> matched;
    // Counted before any rule runs, so the first regex rule can split the whole budget: with four
    // such rules each slice is 20 ms of 80 ms.
    facts.regularExpressionsLeft =
        static_cast<std::size_t>(std::count_if(rules.begin(), rules.end(), [](const auto& rule) {
            return rule.isEnabled && rule.conditionKind == Kind::regularExpression;
        }));
    for (const auto& rule : rules) {
        // Disabled rules are skipped before ruleMatches, so they neither use time nor lower the
        // regex count.
        if (!rule.isEnabled || !ruleMatches(rule, facts)) continue;
        matched.push_back({rule.id, std::string(trimmedWhitespaceAndNewlines(rule.name)),
                           std::string(trimmedWhitespaceAndNewlines(rule.resultClassification)),
                           rule.conditionSummary()});
    }
    return matched;
}

bool LocalClipboardClassificationService::ruleMatches(const ClipboardUserClassificationRule& rule,
                                                      TextFacts& facts) {
    const std::string_view value = trimmedWhitespaceAndNewlines(rule.conditionValue);
    // A blank condition value never matches, whatever its kind.
    if (value.empty()) return false;
    const std::string_view text = facts.text;
    switch (rule.conditionKind) {
        case Kind::containsText:
            return containsSubstring(facts.foldedText(), foldedForComparison(value));
        // Composed forms: a precomposed and a decomposed accent are the same text to the user.
        case Kind::prefix: {
            const std::string wanted = composed(value);
            // The exact composed form is tried first, then both sides lowercased.
            return hasCharacterPrefix(facts.composedText(), wanted) ||
                   hasCharacterPrefix(facts.lowercasedComposedText(), lowercased(wanted));
        }
        case Kind::suffix: {
            const std::string wanted = composed(value);
            return hasCharacterSuffix(facts.composedText(), wanted) ||
                   hasCharacterSuffix(facts.lowercasedComposedText(), lowercased(wanted));
        }
        case Kind::regularExpression:
            return regularExpressionMatches(rule, value, facts);
        case Kind::domain: {
            const auto& url = facts.link();
            if (!url || url->host.empty()) return false;
            const std::string host = lowercased(url->host);
            const std::string wanted = lowercased(value);
            // The leading dot keeps "example.com" from matching "badexample.com", while
            // "docs.example.com" matches.
            return host == wanted || endsWith(host, "." + wanted);
        }
        case Kind::pathContains: {
            const auto& url = facts.link();
            return url && containsIgnoringCaseAndDiacritics(url->decodedPath(), value);
        }
        case Kind::jsonKeyExists:
            return jsonContainsKey(text, value);
        case Kind::matchedSystemClassification: {
            const auto classification = systemClassificationFromRawValue(value);
            // An unknown value matches nothing. Only enabled classifications that matched are in
            // facts.matched.
            return classification && facts.matched.count(*classification) > 0;
        }
    }
    return false;
}

bool LocalClipboardClassificationService::regularExpressionMatches(
    const ClipboardUserClassificationRule& rule, std::string_view pattern, TextFacts& facts) {
    using Clock = std::chrono::steady_clock;
    const auto now = Clock::now();
    // This rule counts itself, and the floor of 1 keeps the divisions below from dividing by zero.
    const auto rulesLeft = static_cast<Clock::rep>(std::max<std::size_t>(facts.regularExpressionsLeft, 1));
    // The first regex rule of the text builds the search text and starts the clock, so detector
    // time is not counted.
    if (!facts.patternText) {
        facts.patternText.emplace(facts.text);
        facts.ruleWorkDeadline = now + kRuleWorkTime;
        facts.ruleWorkSlice = std::chrono::duration_cast<Clock::duration>(kRuleWorkTime) / rulesLeft;
    }
    // What is left is shared evenly by this rule and the ones after it; a rule whose predecessors overran
    // (a busy machine may stop the thread mid-search) still gets its own slice.
    const auto share = std::max(facts.ruleWorkSlice, (facts.ruleWorkDeadline - now) / rulesLeft);
    if (facts.regularExpressionsLeft > 0) --facts.regularExpressionsLeft;
    const auto cutShort = [&] {
        facts.rulesCutShort.emplace_back(trimmedWhitespaceAndNewlines(rule.name));
        return false;
    };
    // An overlong pattern is reported as cut short rather than quietly not matching.
    if (UserRegularExpression::exceedsLengthLimit(pattern)) return cutShort();

    std::shared_ptr<const UserRegularExpression> expression;
    {
        std::lock_guard lock(cacheMutex_);
        if (const auto found = regexCache_.find(pattern); found != regexCache_.end())
            expression = found->second;
    }
    // The mutex is released while compiling, so only the map lookups and inserts hold it.
    if (!expression) {
        // A pattern that does not compile is not cached: the rule may be fixed before the next text.
        expression = UserRegularExpression::compile(pattern);
        if (!expression) return false;
        std::lock_guard lock(cacheMutex_);
        // The whole cache is dropped at the limit instead of evicting single entries.
        if (regexCache_.size() >= kPatternCacheLimit) regexCache_.clear();
        regexCache_.emplace(std::string(pattern), expression);
    }
    // The deadline is taken after any compile, so compile time does not reduce this rule's own
    // share.
    const auto outcome = expression->find(*facts.patternText, Clock::now() + share);
    if (outcome == UserRegularExpression::Outcome::limitExceeded) return cutShort();
    return outcome == UserRegularExpression::Outcome::match;
}

bool LocalClipboardClassificationService::jsonContainsKey(std::string_view json, std::string_view key) {
    KeySearch search(key);
    // The key counts only when the reader's result (in containerOnly mode) shows no failure and
    // the handler saw the key. A key seen in text the reader rejects does not count.
    return !JsonReader::read(json, JsonReader::TopLevel::containerOnly, search) && search.found();
}

std::vector<std::string> LocalClipboardClassificationService::uniqueUserClassifications(
    const std::vector<ClipboardMatchedUserClassificationRule>& matchedRules) {
    std::vector<std::string> unique;
    for (const auto& rule : matchedRules) {
        const std::string_view result = trimmedWhitespaceAndNewlines(rule.resultClassification);
        if (result.empty()) continue;
        // Linear search over a short list. "Work" and "work" are both kept.
        if (std::find(unique.begin(), unique.end(), result) == unique.end()) unique.emplace_back(result);
    }
    return unique;
}

std::optional<ClipboardSystemClassification> LocalClipboardClassificationService::bestSystemMatch(
    const std::vector<ClipboardClassificationMatch>& matches) {
    if (matches.empty()) return std::nullopt;
    const ClipboardClassificationMatch* best = &matches.front();
    for (std::size_t i = 1; i < matches.size(); ++i) {
        const auto& match = matches[i];
        // Only a strictly higher confidence replaces the current best, except that a GitHub match
        // takes a tie from a non-GitHub one: url then githubPullRequest, both 1.0, gives
        // githubPullRequest.
        if (match.confidence > best->confidence ||
            (match.confidence == best->confidence && !isGitHub(best->classification) &&
             isGitHub(match.classification))) {
            best = &match;
        }
    }
    // best points into matches, which is not changed during the loop.
    return best->classification;
}

std::size_t LocalClipboardClassificationService::cachedPatternCount() const {
    std::lock_guard lock(cacheMutex_);
    return regexCache_.size();
}

}  // namespace quorvane
