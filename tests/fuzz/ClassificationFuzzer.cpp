// Every content detector, then the whole classification with user rules of every kind built from the input.

#include <fuzzer/FuzzedDataProvider.h>

#include <set>

#include "FuzzSupport.h"
#include "base/WhitespaceTrimming.h"
#include "classification/ClipboardContentDetectors.h"
#include "classification/LocalClipboardClassificationService.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace quorvane;
    // Rule fields are taken from the input first, and the text gets whatever bytes remain, so one
    // input drives both the rules and the text.
    FuzzedDataProvider input(data, size);
    std::vector<ClipboardUserClassificationRule> rules;
    // Makes zero to three rules. Each uses a condition kind picked from kAllConditionKinds, a
    // value of up to 64 bytes and a result of up to 16 bytes.
    const auto ruleCount = input.ConsumeIntegralInRange<std::size_t>(0, 3);
    for (std::size_t i = 0; i < ruleCount; ++i) {
        ClipboardUserClassificationRule rule;
        rule.id = "rule" + std::to_string(i);
        rule.name = rule.id;
        rule.conditionKind = input.PickValueInArray(kAllConditionKinds);
        rule.conditionValue = input.ConsumeRandomLengthString(64);
        rule.resultClassification = input.ConsumeRandomLengthString(16);
        rules.push_back(rule);
    }
    const std::string text = input.ConsumeRemainingBytesAsString();

    using Detectors = ClipboardContentDetectors;
    (void)Detectors::detectHTTPURL(text);
    (void)Detectors::detectGitHubReference(text);
    (void)Detectors::isEmailAddress(text);
    (void)Detectors::isIPv4Address(text);
    (void)Detectors::isUUID(text);
    (void)Detectors::isJSON(text);
    (void)Detectors::isJSONLines(text);
    (void)Detectors::isSQLStatement(text);
    (void)Detectors::isMarkdown(text);
    (void)Detectors::isHTML(text);
    (void)Detectors::detectJWT(text);
    (void)Detectors::isFilePath(text);
    (void)Detectors::isValidPathComponents(text);
    (void)Detectors::isBase64(text);
    (void)Detectors::isCurlCommand(text);
    (void)Detectors::decodesBase64URLToJSON(text);

    // The service is static, so it is made once and reused for every input of the run.
    static LocalClipboardClassificationService service;
    const std::set<ClipboardSystemClassification> all(kAllSystemClassifications.begin(),
                                                      kAllSystemClassifications.end());
    // Every system classification is enabled, so classify reaches each detector. The check below
    // requires that its system matches equal those that systemMatches computes on the trimmed
    // text.
    const auto result = service.classify(text, all, rules);
    fuzz::require(result.matchedRules.size() <= rules.size(), "more rules matched than exist");
    // The system matches are those the detectors give one by one for the trimmed text.
    fuzz::require(result.systemMatches == LocalClipboardClassificationService::systemMatches(
                                              trimmedWhitespaceAndNewlines(text), all),
                  "classification and detectors disagree");
    // With no classifications and no rules enabled, nothing may match, whatever the text.
    const auto none = service.classify(text, {}, {});
    fuzz::require(none.systemMatches.empty() && none.matchedRules.empty(), "matched with nothing enabled");
    return 0;
}
