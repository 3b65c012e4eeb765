/*
 * Holds the classification settings page's state: the enabled main content types, the enabled
 * system classifications and the user's rules, each read from UserDefaults through
 * ClipboardClassificationSettings when the model is built. Every edit builds a new set or list,
 * writes it through ClipboardClassificationSettings and only then replaces the cached copy, so the
 * cache follows what was stored. Rule edits all end in saveRules, which reads the list back from
 * the store after writing. commitRule turns a rule validation failure into an outcome for the
 * editor. detectionReport runs the classifier over a sample with the cached enabled set and rules
 * and renders the result as text.
 */
#include "settings/model/ClassificationSettingsViewModel.h"

#include <algorithm>
#include <cmath>

#include "base/WhitespaceTrimming.h"
#include "classification/ClipboardClassificationSettings.h"
#include "classification/UserRegularExpression.h"
#include "l10n/L10n.h"
#include "platform/UserDefaults.h"

namespace quorvane {

ClassificationSettingsViewModel::ClassificationSettingsViewModel(
    UserDefaults& defaults, std::unique_ptr<ClipboardClassificationDetecting> classifier)
    : defaults_(defaults),
      classifier_(std::move(classifier)),
      enabledMainTypes_(ClipboardClassificationSettings::enabledMainContentTypes(defaults)),
      enabledSystem_(ClipboardClassificationSettings::enabledSystemClassifications(defaults)),
      userRules_(ClipboardClassificationSettings::userRules(defaults)) {}

// One item per definition, in the order ClipboardMainContentTypeDefinition::all() gives, each
// marked with whether the cached set holds its id.
std::vector<ClassificationMainContentTypeItem> ClassificationSettingsViewModel::mainContentTypeItems() const {
    std::vector<ClassificationMainContentTypeItem> items;
    for (const auto& definition : ClipboardMainContentTypeDefinition::all()) {
        items.push_back({definition, enabledMainTypes_.contains(definition.id)});
    }
    return items;
}

std::vector<std::pair<ClipboardSystemClassificationGroup, std::vector<ClassificationSystemItem>>>
ClassificationSettingsViewModel::systemClassificationGroups() const {
    std::vector<std::pair<ClipboardSystemClassificationGroup, std::vector<ClassificationSystemItem>>> groups;
    // Groups come out in the order of kAllSystemClassificationGroups, each with its definitions in
    // the order all() lists them.
    for (const auto group : kAllSystemClassificationGroups) {
        std::vector<ClassificationSystemItem> items;
        for (const auto& definition : ClipboardSystemClassificationDefinition::all()) {
            if (definition.group == group)
                items.push_back({definition, enabledSystem_.contains(definition.id)});
        }
        // A group with no definitions is left out, so no group is returned with an empty item
        // list.
        if (!items.empty()) groups.emplace_back(group, std::move(items));
    }
    return groups;
}

bool ClassificationSettingsViewModel::setMainContentType(ClipboardMainContentType type, bool isEnabled) {
    // Starts from the stored set, not the cached one, so the write builds on what the store holds
    // now.
    auto enabled = ClipboardClassificationSettings::enabledMainContentTypes(defaults_);
    if (isEnabled) {
        enabled.insert(type);
    } else {
        enabled.erase(type);
    }
    ClipboardClassificationSettings::setEnabledMainContentTypes(enabled, defaults_);
    enabledMainTypes_ = std::move(enabled);
    // Reports the state just written, which the caller can show in the check box.
    return enabledMainTypes_.contains(type);
}

bool ClassificationSettingsViewModel::setSystemClassification(ClipboardSystemClassification classification,
                                                              bool isEnabled) {
    // Same steps as setMainContentType: read the stored set, change it, write it, then cache it.
    auto enabled = ClipboardClassificationSettings::enabledSystemClassifications(defaults_);
    if (isEnabled) {
        enabled.insert(classification);
    } else {
        enabled.erase(classification);
    }
    ClipboardClassificationSettings::setEnabledSystemClassifications(enabled, defaults_);
    enabledSystem_ = std::move(enabled);
    return enabledSystem_.contains(classification);
}

void ClassificationSettingsViewModel::saveRules(std::vector<ClipboardUserClassificationRule> rules) {
    ClipboardClassificationSettings::setUserRules(rules, defaults_);
    // The writer drops blank rules; every rule here passed validation, so this is the list just stored.
    userRules_ = ClipboardClassificationSettings::userRules(defaults_);
}

void ClassificationSettingsViewModel::addRule(const ClipboardUserClassificationRuleDraft& draft) {
    // Validation comes first; if it throws, nothing is written and the cached list stays as it
    // was.
    auto rule = draft.validatedRule(std::nullopt);
    auto rules = userRules_;
    rules.push_back(std::move(rule));
    saveRules(std::move(rules));
}

void ClassificationSettingsViewModel::updateRule(const std::string& id,
                                                 const ClipboardUserClassificationRuleDraft& draft) {
    // The rule keeps the id it is edited under; an id no longer in the list is appended instead of
    // lost.
    auto rule = draft.validatedRule(id);
    auto rules = userRules_;
    const auto found = std::find_if(rules.begin(), rules.end(), [&](const auto& r) { return r.id == id; });
    if (found != rules.end()) {
        *found = std::move(rule);
    } else {
        rules.push_back(std::move(rule));
    }
    saveRules(std::move(rules));
}

void ClassificationSettingsViewModel::deleteRule(const std::string& id) {
    auto rules = userRules_;
    // An unknown id removes nothing, and the unchanged list is written again.
    std::erase_if(rules, [&](const auto& rule) { return rule.id == id; });
    saveRules(std::move(rules));
}

bool ClassificationSettingsViewModel::setRuleEnabled(const std::string& id, bool isEnabled) {
    auto rules = userRules_;
    const auto found = std::find_if(rules.begin(), rules.end(), [&](const auto& r) { return r.id == id; });
    if (found == rules.end()) return false;
    // The position is taken before the list is moved away, then used to look the rule up in the
    // list read back from the store.
    const auto position = static_cast<std::size_t>(found - rules.begin());
    found->isEnabled = isEnabled;
    saveRules(std::move(rules));
    // The bounds check covers a read-back list shorter than the one written.
    return position < userRules_.size() && userRules_[position].isEnabled;
}

bool ClassificationSettingsViewModel::moveRule(const std::string& id, std::size_t index) {
    auto rules = userRules_;
    const auto found = std::find_if(rules.begin(), rules.end(), [&](const auto& r) { return r.id == id; });
    if (found == rules.end()) return false;
    auto rule = std::move(*found);
    rules.erase(found);
    // The index is clamped after the rule is removed: with three rules, moving the first to index
    // 10 leaves two, so the target is 2 and the rule ends last.
    const auto target = std::min(index, rules.size());
    rules.insert(rules.begin() + static_cast<std::ptrdiff_t>(target), std::move(rule));
    saveRules(std::move(rules));
    return true;
}

ClassificationRuleCommitOutcome ClassificationSettingsViewModel::commitRule(
    const std::optional<std::string>& id, const ClipboardUserClassificationRuleDraft& draft) {
    // Only a rule validation error becomes a failed outcome carrying its message; any other
    // exception passes to the caller.
    try {
        if (id) {
            updateRule(*id, draft);
        } else {
            addRule(draft);
        }
        return {true, {}};
    } catch (const ClipboardUserClassificationRuleValidationError& error) {
        return {false, error.what()};
    }
}

ClipboardUserClassificationRuleDraft ClassificationSettingsViewModel::editorDraft(
    const ClipboardUserClassificationRule* rule,
    const std::optional<ClipboardUserClassificationRuleDraft>& keptDraft) {
    // A kept draft wins over the rule and is returned as it is.
    if (keptDraft) return *keptDraft;
    ClipboardUserClassificationRuleDraft draft;
    // Without a rule the draft keeps its defaults; the rule's id is not copied, since commitRule
    // takes it separately.
    if (rule) {
        draft.name = rule->name;
        draft.conditionKind = rule->conditionKind;
        draft.conditionValue = rule->conditionValue;
        draft.resultClassification = rule->resultClassification;
        draft.isEnabled = rule->isEnabled;
    }
    return draft;
}

namespace {

// The separator goes only between parts; no parts give an empty string.
std::string joined(const std::vector<std::string>& parts, std::string_view separator) {
    std::string text;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) text += separator;
        text += parts[i];
    }
    return text;
}

}  // namespace

std::string ClassificationSettingsViewModel::detectionReport(const std::string& sample) {
    const auto result = classifier_->classify(sample, enabledSystem_, userRules_);
    std::vector<std::string> system;
    for (const auto& match : result.systemMatches) {
        // Confidence is truncated, not rounded: 0.876 becomes 87.6 and shows as "87%".
        const auto percent = static_cast<long long>(std::trunc(match.confidence * 100));
        system.push_back(std::string(displayName(match.classification)) + " (" + std::to_string(percent) +
                         "%)");
    }
    std::vector<std::string> rules;
    for (const auto& matched : result.matchedRules) {
        rules.push_back("- Rule: " + matched.ruleName + " -> Result: " + matched.resultClassification + " (" +
                        matched.conditionSummary + ")");
    }
    // Each empty section reads "None" instead of staying blank.
    const auto systemPart = system.empty() ? std::string("None") : joined(system, ", ");
    const auto userPart =
        result.userClassifications.empty() ? std::string("None") : joined(result.userClassifications, ", ");
    const auto rulesPart = rules.empty() ? std::string("None") : joined(rules, "\n");
    auto report =
        "Input Type: Text\nSystem Classifications: " + systemPart + "\nUser Classifications: " + userPart +
        "\nPrimary Classification: " + result.primaryClassification + "\nMatched Rules:\n" + rulesPart;
    // Otherwise a rule that never got to decide would look like one that does not match.
    if (!result.rulesCutShort.empty())
        report +=
            "\n" + L10n::text(L10nKey::classificationTestRulesCutShort, joined(result.rulesCutShort, ", "));
    // A pattern that does not compile never matches any text; without a word here the rule would only seem
    // not to fit this sample.
    for (const auto& rule : userRules_) {
        // Only enabled rules with a regular-expression condition are checked.
        if (!rule.isEnabled ||
            rule.conditionKind != ClipboardUserClassificationConditionKind::regularExpression)
            continue;
        const auto pattern = trimmedWhitespaceAndNewlines(rule.conditionValue);
        // Blank and over-long patterns are skipped, as is any pattern that compiles, so only one
        // that fails to compile gets a line.
        if (pattern.empty() || UserRegularExpression::exceedsLengthLimit(pattern) ||
            UserRegularExpression::compile(pattern))
            continue;
        report +=
            "\n" + L10n::text(L10nKey::classificationTestInvalidPattern,
                              std::string(trimmedWhitespaceAndNewlines(rule.name)), std::string(pattern));
    }
    return report;
}

}  // namespace quorvane
