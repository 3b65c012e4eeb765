#include <gtest/gtest.h>
#include <time.h>

#include <chrono>
#include <string>

#include "classification/LocalClipboardClassificationService.h"
#include "support/LogCapture.h"

namespace quorvane {
namespace {

using C = ClipboardSystemClassification;
using Kind = ClipboardUserClassificationConditionKind;
using Service = LocalClipboardClassificationService;

const std::set<C> kAll(kAllSystemClassifications.begin(), kAllSystemClassifications.end());

ClipboardUserClassificationRule rule(Kind kind, std::string value, std::string result = "Mine",
                                     bool enabled = true) {
    static int next = 0;
    return {
        "R" + std::to_string(++next), "Rule " + result, kind, std::move(value), std::move(result), enabled};
}

bool matches(Service& service, std::string_view text, const ClipboardUserClassificationRule& r,
             const std::set<C>& enabled = kAll) {
    return !service.classify(text, enabled, {r}).matchedRules.empty();
}

TEST(LocalClipboardClassificationServiceTest, RealLookingSamplesGetTheirPrimaryClassification) {
    Service service;
    const std::vector<std::pair<std::string, std::string>> samples = {
        {"  https://example.com/docs?page=2  \n", "URL"},
        {"https://github.com/quorvane/app/pull/42", "GitHub PR"},
        {"https://github.com/quorvane/app/issues/7", "GitHub Issue"},
        {"jane.doe@example.org", "Email"},
        {"10.0.0.254", "IP"},
        {"3F2504E0-4F89-11D3-9A0C-0305E82C3301", "UUID"},
        {"{\"id\": 1, \"tags\": [\"a\"]}", "JSON"},
        {"{\"id\": 1}\n{\"id\": 2}", "JSON Lines"},
        {"SELECT id, name FROM users WHERE id = 1;", "SQL"},
        {"# Release notes\n\nSome text.", "Markdown"},
        {"<section class=\"a\"><p>Hi</p></section>", "HTML"},
        {"eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxIn0.c2lnbmF0dXJl", "JWT"},
        {"/etc/nginx/nginx.conf", "File Path"},
        {"U29tZSBiaW5hcnkgZGF0YSAxMjM0", "Base64"},
        {"curl -s https://example.com | jq .", "Curl"},
        {"Just a sentence, nothing special.", "Text"},
        {"", "Text"},
    };
    for (const auto& [text, primary] : samples) {
        EXPECT_EQ(service.classify(text, kAll, {}).primaryClassification, primary) << text;
    }
}

TEST(LocalClipboardClassificationServiceTest, MatchesFollowTableOrderAndConfidence) {
    Service service;
    const auto result = service.classify("https://github.com/o/r/pull/1", kAll, {});
    ASSERT_EQ(result.systemMatches.size(), 2u);
    EXPECT_EQ(result.systemMatches[0], (ClipboardClassificationMatch{C::url, 1.0}));
    EXPECT_EQ(result.systemMatches[1], (ClipboardClassificationMatch{C::githubPullRequest, 1.0}));
    EXPECT_EQ(service.classify("https://github.com/o/r/pull/1", {C::url}, {}).primaryClassification, "URL");
    const auto sql = service.classify("SELECT * FROM t", kAll, {});
    EXPECT_EQ(sql.systemMatches, (std::vector<ClipboardClassificationMatch>{{C::sql, 0.8}}));
    EXPECT_EQ(service.classify("SELECT * FROM t", {C::json, C::url}, {}).primaryClassification, "Text");
    EXPECT_TRUE(service.classify("SELECT * FROM t", {}, {}).systemMatches.empty());
}

TEST(LocalClipboardClassificationServiceTest, BestMatchPrefersConfidenceThenGitHubThenTableOrder) {
    using M = ClipboardClassificationMatch;
    EXPECT_EQ(Service::bestSystemMatch({}), std::nullopt);
    EXPECT_EQ(Service::bestSystemMatch({{C::markdown, 0.6}, {C::html, 0.8}}), C::html);
    EXPECT_EQ(Service::bestSystemMatch({M{C::url, 1.0}, M{C::githubIssue, 1.0}}), C::githubIssue);
    EXPECT_EQ(Service::bestSystemMatch({M{C::githubIssue, 1.0}, M{C::json, 1.0}}), C::githubIssue);
    EXPECT_EQ(Service::bestSystemMatch({M{C::json, 1.0}, M{C::base64, 1.0}}), C::json);
}

TEST(LocalClipboardClassificationServiceTest, UserClassificationsAreTrimmedUniqueAndWin) {
    Service service;
    const auto result = service.classify(
        "{\"a\":1}", kAll,
        {rule(Kind::containsText, "a", " Work "), rule(Kind::containsText, "a", "Work"),
         rule(Kind::containsText, "a", "work"), rule(Kind::containsText, "a", "Never", false),
         rule(Kind::containsText, "  ", "Blank")});
    EXPECT_EQ(result.userClassifications, (std::vector<std::string>{"Work", "work"}));
    EXPECT_EQ(result.primaryClassification, "Work");
    ASSERT_EQ(result.matchedRules.size(), 3u);
    EXPECT_EQ(result.matchedRules[0].resultClassification, "Work");
    EXPECT_EQ(result.matchedRules[0].ruleName, "Rule  Work");
    EXPECT_EQ(result.matchedRules[0].conditionSummary, "Contains \"a\"");
    EXPECT_FALSE(result.systemMatches.empty());
}

TEST(LocalClipboardClassificationServiceTest, TextConditionsIgnoreCaseAndDiacritics) {
    Service service;
    EXPECT_TRUE(matches(service, "Caf\xC3\xA9 ORDER #12", rule(Kind::containsText, "cafe order")));
    EXPECT_FALSE(matches(service, "Cafe", rule(Kind::containsText, "cafes")));
    EXPECT_TRUE(matches(service, "  INV-2024-001 paid", rule(Kind::prefix, "inv-")));
    EXPECT_FALSE(matches(service, "paid INV-2024", rule(Kind::prefix, "INV")));
    EXPECT_TRUE(matches(service, "report.PDF\n", rule(Kind::suffix, ".pdf")));
    EXPECT_FALSE(matches(service, "report.pdf.txt", rule(Kind::suffix, ".pdf")));
}

TEST(LocalClipboardClassificationServiceTest, PrefixAndSuffixCompareComposedCharacters) {
    Service service;
    const std::string precomposed = "\xC3\xA9";  // é as one code point
    const std::string decomposed = "e\xCC\x81";  // e and a combining acute accent
    EXPECT_TRUE(matches(service, decomposed + "t\xC3\xA9", rule(Kind::prefix, precomposed)));
    EXPECT_TRUE(matches(service, precomposed + "t" + precomposed, rule(Kind::prefix, decomposed + "T")));
    EXPECT_TRUE(matches(service, "caf" + decomposed, rule(Kind::suffix, "CAF" + precomposed)));
    EXPECT_TRUE(matches(service, "caf" + precomposed, rule(Kind::suffix, decomposed)));
    // A letter is no prefix of the same letter with an accent, whichever form either side has.
    EXPECT_FALSE(matches(service, precomposed + "t", rule(Kind::prefix, "e")));
    EXPECT_FALSE(matches(service, decomposed + "t", rule(Kind::prefix, "e")));
    EXPECT_FALSE(matches(service, "q\xCC\x87x", rule(Kind::prefix, "q")));
    EXPECT_FALSE(matches(service, "caf" + precomposed, rule(Kind::suffix, "\xCC\x81")));
}

TEST(LocalClipboardClassificationServiceTest, BlankTextStillRunsRules) {
    Service service;
    const auto result = service.classify("  \n", kAll,
                                         {rule(Kind::regularExpression, "^$", "Empty"),
                                          rule(Kind::containsText, "x"), rule(Kind::prefix, "x")});
    EXPECT_TRUE(result.systemMatches.empty());
    EXPECT_EQ(result.userClassifications, std::vector<std::string>{"Empty"});
}

TEST(LocalClipboardClassificationServiceTest, RegularExpressionsAreCompiledOncePerPattern) {
    Service service;
    EXPECT_TRUE(matches(service, "ticket ABC-123", rule(Kind::regularExpression, "[A-Z]+-\\d+")));
    EXPECT_TRUE(matches(service, "ticket XY-9", rule(Kind::regularExpression, " [A-Z]+-\\d+ ")));
    EXPECT_FALSE(matches(service, "ticket abc", rule(Kind::regularExpression, "[A-Z]+-\\d+")));
    EXPECT_EQ(service.cachedPatternCount(), 1u);
    EXPECT_FALSE(matches(service, "(", rule(Kind::regularExpression, "(")));
    EXPECT_FALSE(matches(service, "(", rule(Kind::regularExpression, "(")));
    EXPECT_EQ(service.cachedPatternCount(), 1u);
}

TEST(LocalClipboardClassificationServiceTest, CatastrophicPatternEndsAsNoMatchWithAWarning) {
    Service service;
    testing::LogCapture log;
    const std::string text = std::string((1 << 20) - 1, 'a') + "!";
    EXPECT_FALSE(matches(service, text, rule(Kind::regularExpression, "(a+)+$", "Slow")));
    EXPECT_TRUE(log.contains("WARNING", "Rule Slow"));
    EXPECT_EQ(log.count(text.substr(0, 64)), 0u);
    // An ordinary pattern over the same megabyte still finds its match.
    EXPECT_TRUE(matches(service, text, rule(Kind::regularExpression, "[!?]$")));
}

TEST(LocalClipboardClassificationServiceTest, BacktrackingRulesShareOneBoundedBudgetPerText) {
    Service service;
    const std::string text = std::string(3000, 'a') + "!";
    std::vector<ClipboardUserClassificationRule> rules = {rule(Kind::regularExpression, "^a{3}", "Early")};
    for (int i = 0; i < 30; ++i)
        rules.push_back(rule(Kind::regularExpression, "(a+)+" + std::string(i % 7 + 1, 'b') + "$",
                             "Slow" + std::to_string(i)));
    rules.push_back(rule(Kind::containsText, "a!", "Plain"));
    rules.push_back(rule(Kind::regularExpression, "!$", "Late"));

    testing::LogCapture log;
    // The thread's own processor time: a busy machine stretches the clock's, not the work done.
    const auto processorTime = [] {
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
    };
    const auto started = processorTime();
    const auto result = service.classify(text, kAll, rules);
    // Each rule alone would take most of a second; together they get the per-text budget.
    EXPECT_LT(processorTime() - started, std::chrono::seconds(1));
    // The slow rules use up only their own shares, so the rule after them still decides.
    EXPECT_EQ(result.userClassifications, (std::vector<std::string>{"Early", "Plain", "Late"}));
    EXPECT_EQ(result.rulesCutShort.size(), 30u);
    EXPECT_EQ(result.rulesCutShort.front(), "Rule Slow0");
    EXPECT_EQ(log.count("ran out of the work limit"), 1u);
    EXPECT_TRUE(log.contains("WARNING", "\"Rule Slow29\""));
    EXPECT_FALSE(log.contains("WARNING", "\"Rule Late\""));

    EXPECT_TRUE(service.classify("a!", kAll, rules).rulesCutShort.empty());
}

// Patterns whose every engine step can cost as much as the whole text: a back-reference compares a
// captured run, a long literal compares itself at every start position.
TEST(LocalClipboardClassificationServiceTest, StepsAsCostlyAsTheTextStayWithinTheBudgetPerCopy) {
    Service service;
    const std::string longLiteral = std::string(59999, 'a') + "b";
    const std::string boundedLiteral = std::string(999, 'a') + "b";
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"(.*)\\1x", std::string(100000, 'a')},
        {"(.*)\\1x", std::string(300000, 'a')},
        {"(?:(.*)\\1)+x", std::string(20000, 'a')},
        {longLiteral, std::string(1 << 20, 'a')},
        {boundedLiteral, std::string(1 << 20, 'a')},
        {"(?:" + boundedLiteral + ")+c", std::string(1 << 20, 'a')},
    };
    for (const auto& [pattern, text] : cases) {
        const auto bad = rule(Kind::regularExpression, pattern, "Bad");
        const auto good = rule(Kind::regularExpression, "^aaa", "Good");
        const auto started = std::chrono::steady_clock::now();
        // No system detector, so only the rules' time is measured.
        const auto result = service.classify(text, {}, {bad, good});
        const auto elapsed = std::chrono::steady_clock::now() - started;
        // 100 ms at rest; the margin is for a loaded machine under a sanitizer (before: 0.5 to 6 s).
        EXPECT_LT(elapsed, std::chrono::milliseconds(400)) << pattern.substr(0, 20) << " " << text.size();
        EXPECT_EQ(result.userClassifications, std::vector<std::string>{"Good"}) << pattern.substr(0, 20);
        EXPECT_EQ(result.rulesCutShort, std::vector<std::string>{"Rule Bad"}) << pattern.substr(0, 20);
    }
}

TEST(LocalClipboardClassificationServiceTest, PatternsReadAHeadOfTheTextAndSayWhenItWasNotEnough) {
    Service service;
    const auto backReference = rule(Kind::regularExpression, "(ab)\\1", "Twice");
    const auto literal = rule(Kind::regularExpression, "abab", "Literal");
    const auto end = rule(Kind::regularExpression, "x$", "End");
    const std::string nearStart = std::string(1000, '-') + "abab" + std::string(5000, '-') + "x";
    auto result = service.classify(nearStart, kAll, {backReference, literal, end});
    EXPECT_EQ(result.userClassifications, (std::vector<std::string>{"Twice", "Literal", "End"}));
    EXPECT_TRUE(result.rulesCutShort.empty());

    // Past the short head of back-reference patterns: not found there, so not decided.
    const std::string late = std::string(5000, '-') + "abab" + std::string(5000, '-');
    result = service.classify(late, kAll, {backReference, literal, end});
    EXPECT_EQ(result.userClassifications, std::vector<std::string>{"Literal"});
    EXPECT_EQ(result.rulesCutShort, std::vector<std::string>{"Rule Twice"});

    // Beyond the megabyte every pattern reads; the cut is not an end of the text for "$".
    const std::string huge = std::string((1 << 20) - 1, '-') + "x" + std::string(100, '-') + "abab";
    result = service.classify(huge, kAll, {literal, end});
    EXPECT_TRUE(result.userClassifications.empty());
    EXPECT_EQ(result.rulesCutShort, (std::vector<std::string>{"Rule Literal", "Rule End"}));

    // A stored pattern longer than any the editor accepts is not run at all.
    const auto tooLong = rule(Kind::regularExpression, std::string(1001, 'a'), "Long");
    result = service.classify(std::string(2000, 'a'), kAll, {tooLong});
    EXPECT_TRUE(result.matchedRules.empty());
    EXPECT_EQ(result.rulesCutShort, std::vector<std::string>{"Rule Long"});
    EXPECT_EQ(service.cachedPatternCount(), 3u);
}

TEST(LocalClipboardClassificationServiceTest, DomainAndPathConditionsReadTheWholeTextLink) {
    Service service;
    const auto domain = rule(Kind::domain, "EXAMPLE.com");
    EXPECT_TRUE(matches(service, "https://example.com/a", domain));
    EXPECT_TRUE(matches(service, "http://Docs.Example.COM", domain));
    EXPECT_FALSE(matches(service, "https://badexample.com/", domain));
    EXPECT_FALSE(matches(service, "see https://example.com/", domain));
    const auto path = rule(Kind::pathContains, "r\xC3\xA9sum\xC3\xA9");
    EXPECT_TRUE(matches(service, "https://example.com/Files/Resume%20Final.pdf", path));
    EXPECT_FALSE(matches(service, "https://example.com/?q=resume", path));
    EXPECT_FALSE(matches(service, "Resume", path));
}

TEST(LocalClipboardClassificationServiceTest, JsonKeySearchGoesSixtyFourLevelsDeep) {
    Service service;
    const auto key = rule(Kind::jsonKeyExists, "ID");
    EXPECT_TRUE(matches(service, R"({"data": [{"meta": {"id": 3}}]})", key));
    EXPECT_TRUE(matches(service, R"([{"\u0049d": 1}])", key));
    EXPECT_FALSE(matches(service, R"({"data": "id"})", key));
    EXPECT_FALSE(matches(service, R"({"id": 1} trailing)", key));
    const auto nested = [](std::size_t levels) {
        return std::string(levels, '[') + R"({"id":1})" + std::string(levels, ']');
    };
    EXPECT_TRUE(matches(service, nested(63), key));
    EXPECT_FALSE(matches(service, nested(64), key));
}

TEST(LocalClipboardClassificationServiceTest, MatchedSystemClassificationNeedsTheSameTextsMatch) {
    Service service;
    const auto json = rule(Kind::matchedSystemClassification, "json", "Data");
    EXPECT_TRUE(matches(service, "[1, 2]", json));
    EXPECT_FALSE(matches(service, "[1, 2]", json, {C::sql}));
    EXPECT_FALSE(matches(service, "[1, 2]", rule(Kind::matchedSystemClassification, "JSON")));
    EXPECT_FALSE(matches(service, "plain", json));
}

TEST(LocalClipboardClassificationServiceTest, HostileMegabyteTextsFinish) {
    Service service;
    const std::size_t size = 1 << 20;
    const std::vector<ClipboardUserClassificationRule> rules = {
        rule(Kind::containsText, std::string(1000, 'a') + "b"), rule(Kind::jsonKeyExists, "x"),
        rule(Kind::domain, "example.com"), rule(Kind::prefix, "\xC4\xB0"),
        rule(Kind::regularExpression, "(a+)+$")};
    std::string mixed;
    while (mixed.size() < size) mixed += "[a](\"\\ `#*/'";
    const std::vector<std::pair<std::string, std::string>> texts = {
        {std::string(size, '['), "Text"},
        {std::string(size, '"'), "Text"},
        {std::string(size, '\\'), "Text"},
        {std::string(size, 'a') + "!", "Text"},
        {mixed, "Text"},
        {"# " + std::string(size, ' ') + "x", "Markdown"}};
    for (const auto& [text, primary] : texts) {
        const auto result = service.classify(text, kAll, rules);
        EXPECT_TRUE(result.matchedRules.empty());
        EXPECT_EQ(result.primaryClassification, primary);
    }
}

}  // namespace
}  // namespace quorvane
