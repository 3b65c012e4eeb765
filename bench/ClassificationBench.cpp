// Cost of classifying clipboard texts: typical short entries, and one megabyte of prose, JSON and hostile
// brackets, with every system classification enabled and a few user rules; plus formatting and highlighting
// of a megabyte of JSON and SQL; and a copy under many rules whose patterns backtrack badly, or whose
// every step costs as much as the text.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "classification/LocalClipboardClassificationService.h"
#include "classification/formatting/SyntaxHighlighting.h"

namespace {

using namespace quorvane;

const std::set<ClipboardSystemClassification> kAll(kAllSystemClassifications.begin(),
                                                   kAllSystemClassifications.end());

std::vector<ClipboardUserClassificationRule> typicalRules() {
    using Kind = ClipboardUserClassificationConditionKind;
    return {{"1", "Work", Kind::domain, "corp.example", "Work", true},
            {"2", "Tickets", Kind::regularExpression, "\\b[A-Z]{2,5}-\\d+\\b", "Ticket", true},
            {"3", "Secrets", Kind::containsText, "password", "Secret", true},
            {"4", "Ids", Kind::jsonKeyExists, "id", "Record", true}};
}

const std::vector<std::string> kTypicalTexts = {
    "https://github.com/quorvane/app/pull/42",
    "Meeting moved to 3pm, see you there.",
    "{\"id\": 17, \"name\": \"Quorvane\", \"tags\": [\"clipboard\", \"linux\"]}",
    "SELECT id, name FROM users WHERE active = 1 ORDER BY name;",
    "jane.doe@example.org",
    "/home/jane/projects/quorvane/src/main.cpp",
    "# Notes\n\n- first item\n- second item with a [link](https://example.com)",
    "eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxMjM0In0.c2lnbmF0dXJlLXZhbHVl",
};

std::string repeatedTo(const std::string& piece, std::size_t size) {
    std::string text;
    while (text.size() < size) text += piece;
    return text;
}

void BM_ClassifyTypicalText(benchmark::State& state) {
    LocalClipboardClassificationService service;
    const auto rules = typicalRules();
    const std::string& text = kTypicalTexts[static_cast<std::size_t>(state.range(0))];
    for (auto _ : state) benchmark::DoNotOptimize(service.classify(text, kAll, rules));
    std::string label = text.substr(0, 24);
    std::replace(label.begin(), label.end(), '\n', ' ');
    state.SetLabel(label);
}
BENCHMARK(BM_ClassifyTypicalText)->DenseRange(0, static_cast<int>(kTypicalTexts.size()) - 1);

// A 3,001-character copy under as many rules whose patterns backtrack without end: all of them together
// are bounded, so the copy is stored at once however many there are.
void BM_ClassifyUnderBacktrackingRules(benchmark::State& state) {
    using Kind = ClipboardUserClassificationConditionKind;
    LocalClipboardClassificationService service;
    std::vector<ClipboardUserClassificationRule> rules;
    for (int i = 0; i < state.range(0); ++i)
        rules.push_back({std::to_string(i), "Slow " + std::to_string(i), Kind::regularExpression,
                         "(a+)+" + std::string(static_cast<std::size_t>(i % 7 + 1), 'b') + "$", "Slow",
                         true});
    const std::string text = std::string(3000, 'a') + "!";
    for (auto _ : state) benchmark::DoNotOptimize(service.classify(text, kAll, rules));
}
BENCHMARK(BM_ClassifyUnderBacktrackingRules)->Arg(1)->Arg(10)->Arg(30)->Unit(benchmark::kMillisecond);

// Rules whose every engine step costs as much as the text, then "^aaa": 0 is "(.*)\1x" over 20,000 "a",
// 1 the same over 300,000, 2 a 60,001-character literal over a megabyte of "a" (the last is too long to
// run), 3 a 1,000-character one. The label says whether "^aaa" still classified.
void BM_ClassifyUnderCostlyStepRules(benchmark::State& state) {
    using Kind = ClipboardUserClassificationConditionKind;
    const std::vector<std::pair<std::string, std::size_t>> cases = {{"(.*)\\1x", 20000},
                                                                    {"(.*)\\1x", 300000},
                                                                    {std::string(60000, 'a') + "b", 1 << 20},
                                                                    {std::string(999, 'a') + "b", 1 << 20}};
    const auto& [pattern, size] = cases[static_cast<std::size_t>(state.range(0))];
    LocalClipboardClassificationService service;
    const std::vector<ClipboardUserClassificationRule> rules = {
        {"1", "Costly", Kind::regularExpression, pattern, "Costly", true},
        {"2", "Good", Kind::regularExpression, "^aaa", "Good", true}};
    const std::string text(size, 'a');
    bool good = true;
    for (auto _ : state) {
        const auto result = service.classify(text, kAll, rules);
        good = good && result.userClassifications == std::vector<std::string>{"Good"};
    }
    state.SetLabel(good ? "good rule classified" : "GOOD RULE MISSED");
}
BENCHMARK(BM_ClassifyUnderCostlyStepRules)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

void classifyMegabyte(benchmark::State& state, const std::string& text) {
    LocalClipboardClassificationService service;
    const auto rules = typicalRules();
    for (auto _ : state) benchmark::DoNotOptimize(service.classify(text, kAll, rules));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void BM_ClassifyMegabyteOfProse(benchmark::State& state) {
    classifyMegabyte(
        state,
        repeatedTo("The quick brown fox jumps over the lazy dog; caf\xC3\xA9 na\xC3\xAFve.\n", 1 << 20));
}
BENCHMARK(BM_ClassifyMegabyteOfProse)->Unit(benchmark::kMillisecond);

void BM_ClassifyMegabyteOfJson(benchmark::State& state) {
    classifyMegabyte(
        state, "[" + repeatedTo("{\"id\": 12345, \"name\": \"entry\", \"ok\": true},", 1 << 20) + "{}]");
}
BENCHMARK(BM_ClassifyMegabyteOfJson)->Unit(benchmark::kMillisecond);

void BM_ClassifyMegabyteOfHostileBrackets(benchmark::State& state) {
    classifyMegabyte(state, repeatedTo("[a](\"\\`#*/'{", 1 << 20));
}
BENCHMARK(BM_ClassifyMegabyteOfHostileBrackets)->Unit(benchmark::kMillisecond);

void BM_FormatAndHighlightMegabyteOfJson(benchmark::State& state) {
    const auto highlighter = SyntaxHighlighting::makeHighlighter(ClipboardSystemClassification::json);
    const std::string text =
        "[" + repeatedTo("{\"id\": 12345, \"name\": \"entry\", \"ok\": true},", 1 << 20) + "{}]";
    for (auto _ : state) benchmark::DoNotOptimize(highlighter->formatAndHighlight(text));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_FormatAndHighlightMegabyteOfJson)->Unit(benchmark::kMillisecond);

void BM_FormatAndHighlightMegabyteOfSql(benchmark::State& state) {
    const auto highlighter = SyntaxHighlighting::makeHighlighter(ClipboardSystemClassification::sql);
    const std::string text =
        repeatedTo("SELECT a, 'x from y' FROM t LEFT JOIN u ON t.id = u.id WHERE b = 1 -- note\n", 1 << 20);
    for (auto _ : state) benchmark::DoNotOptimize(highlighter->formatAndHighlight(text));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_FormatAndHighlightMegabyteOfSql)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
