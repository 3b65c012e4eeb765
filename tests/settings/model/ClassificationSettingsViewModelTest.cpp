/*
 * Exercises the classification settings view model and the rule editor model against in-memory
 * user defaults. The fixture owns one defaults store, so a model's writes can be read back
 * directly through ClipboardClassificationSettings, and a model built later in the same test sees
 * the same stored state. The cases cover the enabled lists, the grouping of the system
 * classification table, each step of a user rule's life, rejected commits, the plain-text
 * detection report, and the round trip between rule drafts and editor controls.
 */
#include <gtest/gtest.h>

#include <memory>

#include "classification/ClipboardClassificationSettings.h"
#include "classification/LocalClipboardClassificationService.h"
#include "platform/memory/InMemoryUserDefaults.h"
#include "settings/model/ClassificationRuleEditorModel.h"
#include "settings/model/ClassificationSettingsViewModel.h"

namespace quorvane {
namespace {

using Kind = ClipboardUserClassificationConditionKind;

// Builds a draft with the fields in the order name, kind, value, result and enabled; rules are
// enabled unless the last argument says otherwise.
ClipboardUserClassificationRuleDraft draft(std::string name, Kind kind, std::string value, std::string result,
                                           bool enabled = true) {
    return {std::move(name), kind, std::move(value), std::move(result), enabled};
}

// Every view model a test creates shares defaults_, which is what lets the tests compare the
// model's view with what was actually persisted.
class ClassificationSettingsViewModelTest : public ::testing::Test {
protected:
    // Each call makes a new view model with its own local classification service, so a second call
    // reads only what the first one stored.
    std::unique_ptr<ClassificationSettingsViewModel> makeViewModel() {
        return std::make_unique<ClassificationSettingsViewModel>(
            defaults_, std::make_unique<LocalClipboardClassificationService>());
    }
    // Reads the rules straight from the defaults rather than through the model, so the checks
    // below see what was persisted.
    std::vector<ClipboardUserClassificationRule> storedRules() const {
        return ClipboardClassificationSettings::userRules(defaults_);
    }

    InMemoryUserDefaults defaults_;
};

TEST_F(ClassificationSettingsViewModelTest, EnabledListsAreStoredSortedAndAnEmptySetStaysEmpty) {
    auto model = makeViewModel();
    // The default set holds 15 entries, the 5 general plus the 10 in the second group checked in
    // the next test.
    EXPECT_EQ(model->enabledSystemClassifications().size(), 15u);

    // Both disabling calls return false and the enabling call below returns true, so the result
    // follows the state just requested.
    EXPECT_FALSE(model->setMainContentType(ClipboardMainContentType::text, false));
    EXPECT_FALSE(model->setMainContentType(ClipboardMainContentType::image, false));
    // Turning off every main type stores an empty array rather than removing the key.
    EXPECT_EQ(defaults_.stringArrayValue(ClipboardClassificationSettings::kEnabledMainContentTypesKey),
              std::vector<std::string>{});
    // A fresh window reads the empty list as nothing enabled, not as the default.
    EXPECT_TRUE(makeViewModel()->enabledMainContentTypes().empty());
    EXPECT_TRUE(model->setMainContentType(ClipboardMainContentType::image, true));

    // Clears every system classification first, so the stored list below holds only the two
    // re-enabled ones.
    for (const auto classification : kAllSystemClassifications)
        model->setSystemClassification(classification, false);
    model->setSystemClassification(ClipboardSystemClassification::url, true);
    EXPECT_TRUE(model->setSystemClassification(ClipboardSystemClassification::base64, true));
    // base64 is written before url even though url was enabled first: the stored names are sorted.
    EXPECT_EQ(defaults_.stringArrayValue(ClipboardClassificationSettings::kEnabledSystemClassificationsKey),
              (std::vector<std::string>{"base64", "url"}));

    // A change made meanwhile by other code is kept: each write starts from the stored set.
    ClipboardClassificationSettings::setEnabledSystemClassifications(
        {ClipboardSystemClassification::url, ClipboardSystemClassification::json}, defaults_);
    // The stored set is {url, json}, so turning off url leaves only json, and the model's own read
    // agrees.
    EXPECT_FALSE(model->setSystemClassification(ClipboardSystemClassification::url, false));
    EXPECT_EQ(model->enabledSystemClassifications(),
              std::set<ClipboardSystemClassification>{ClipboardSystemClassification::json});
}

TEST_F(ClassificationSettingsViewModelTest, GroupsFollowTheTableAndShowMembership) {
    auto model = makeViewModel();
    model->setSystemClassification(ClipboardSystemClassification::email, false);
    const auto groups = model->systemClassificationGroups();
    // Only email is switched off, so its row alone, the second entry of the general group, reports
    // isEnabled false.
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0].first, ClipboardSystemClassificationGroup::general);
    std::vector<std::string> general;
    for (const auto& item : groups[0].second) general.emplace_back(item.definition.displayName);
    // Display names come out in table order, not sorted.
    EXPECT_EQ(general, (std::vector<std::string>{"URL", "Email", "IP", "Markdown", "File Path"}));
    EXPECT_FALSE(groups[0].second[1].isEnabled);
    EXPECT_TRUE(groups[0].second[0].isEnabled);
    EXPECT_EQ(groups[1].second.size(), 10u);
    EXPECT_EQ(groups[1].second.front().definition.displayName, "GitHub PR");
    EXPECT_EQ(groups[1].second.back().definition.displayName, "Curl");
}

TEST_F(ClassificationSettingsViewModelTest, RuleLifecyclePersistsAfterEveryStep) {
    auto model = makeViewModel();
    // The name is given with surrounding spaces; the stored rule must come back trimmed.
    model->addRule(draft(" Work PR ", Kind::pathContains, "/pull/", "Work"));
    model->addRule(draft("Invoices", Kind::regularExpression, "INV-[0-9]{4}", "Invoice"));
    model->addRule(draft("Docs", Kind::prefix, "https://docs.", "Docs"));
    ASSERT_EQ(model->userRules().size(), 3u);
    EXPECT_EQ(storedRules(), model->userRules());
    EXPECT_EQ(model->userRules()[0].name, "Work PR");  // trimmed by validation
    // Ids are assigned by the model on add; they are captured here so later steps can prove each
    // rule keeps its identity.
    const auto firstId = model->userRules()[0].id;
    const auto secondId = model->userRules()[1].id;
    const auto thirdId = model->userRules()[2].id;
    EXPECT_NE(firstId, secondId);

    // Edited: same id, same place.
    model->updateRule(secondId, draft("Invoices", Kind::containsText, "invoice", "Billing"));
    // The edited rule stays at index 1 and keeps its id while kind and result change.
    EXPECT_EQ(storedRules()[1].id, secondId);
    EXPECT_EQ(storedRules()[1].resultClassification, "Billing");
    EXPECT_EQ(storedRules()[1].conditionKind, Kind::containsText);

    // Reordered to the front, then past the end (clamped to last).
    EXPECT_TRUE(model->moveRule(thirdId, 0));
    EXPECT_EQ(storedRules()[0].id, thirdId);
    // With three rules an index of 99 lands on index 2, the last slot, and the call still reports
    // success.
    EXPECT_TRUE(model->moveRule(thirdId, 99));
    EXPECT_EQ(storedRules()[2].id, thirdId);
    // An unknown id reports false instead of moving anything.
    EXPECT_FALSE(model->moveRule("missing", 0));

    // Disabled in place.
    EXPECT_FALSE(model->setRuleEnabled(firstId, false));
    EXPECT_FALSE(storedRules()[0].isEnabled);
    EXPECT_EQ(storedRules()[0].id, firstId);

    // Deleted.
    model->deleteRule(secondId);
    // After removing the middle rule the other two keep their relative order.
    ASSERT_EQ(storedRules().size(), 2u);
    EXPECT_EQ(storedRules()[0].id, firstId);
    EXPECT_EQ(storedRules()[1].id, thirdId);

    // A new window reads exactly what is stored.
    EXPECT_EQ(makeViewModel()->userRules(), storedRules());
}

TEST_F(ClassificationSettingsViewModelTest, FailedSaveChangesNothingAndKeepsTheDraftForTheEditor) {
    auto model = makeViewModel();
    model->addRule(draft("Keep", Kind::containsText, "x", "X"));
    const auto before = storedRules();

    const auto typed = draft("   ", Kind::suffix, ".sql", "Query");
    // No id means a new rule; a blank name after trimming fails validation with the message below.
    const auto outcome = model->commitRule(std::nullopt, typed);
    EXPECT_FALSE(outcome.saved);
    EXPECT_EQ(outcome.errorMessage, "Rule name is required.");
    // Both the stored rules and the model's list are unchanged by the rejected commit.
    EXPECT_EQ(storedRules(), before);
    EXPECT_EQ(model->userRules(), before);
    // The editor reopens with what the user typed, not with the rule's stored fields.
    EXPECT_EQ(ClassificationSettingsViewModel::editorDraft(&before[0], typed), typed);

    // An unbalanced "(" is rejected for a regular expression rule and the stored rule keeps its
    // old fields.
    const auto badRegex = model->commitRule(before[0].id, draft("Keep", Kind::regularExpression, "(", "X"));
    EXPECT_EQ(badRegex.errorMessage, "Enter a valid regular expression.");
    EXPECT_EQ(storedRules(), before);

    // Fixing the draft saves it under the rule's id.
    EXPECT_TRUE(model->commitRule(before[0].id, draft("Keep", Kind::regularExpression, "x+", "X")).saved);
    EXPECT_EQ(storedRules()[0].id, before[0].id);
    EXPECT_EQ(storedRules()[0].conditionKind, Kind::regularExpression);
}

TEST_F(ClassificationSettingsViewModelTest, EnablingAMissingRuleWritesNothingAndDeleteRemovesEveryCopy) {
    ClipboardUserClassificationRule a{"A", "One", Kind::containsText, "x", "X", true};
    ClipboardUserClassificationRule b{"B", "Two", Kind::containsText, "y", "Y", true};
    // The stored list holds rule a twice, so deletion must handle duplicate ids.
    ClipboardClassificationSettings::setUserRules({a, b, a}, defaults_);
    auto model = makeViewModel();
    // The key is removed after the model loaded its rules; the missing-rule call must not write
    // the list back.
    defaults_.remove(ClipboardClassificationSettings::kUserRulesKey);
    EXPECT_FALSE(model->setRuleEnabled("missing", true));
    EXPECT_FALSE(defaults_.contains(ClipboardClassificationSettings::kUserRulesKey));

    // The key is gone, yet the stored result is {b}, so deletion writes from the list the model
    // loaded and drops both copies of A.
    model->deleteRule("A");
    EXPECT_EQ(storedRules(), std::vector<ClipboardUserClassificationRule>{b});
}

TEST_F(ClassificationSettingsViewModelTest, ReportListsMatchesRulesAndNoneOtherwise) {
    auto model = makeViewModel();
    // Empty input still yields every section, with "None" where nothing matched and Text as the
    // primary type.
    const auto empty = model->detectionReport("");
    EXPECT_EQ(empty,
              "Input Type: Text\nSystem Classifications: None\nUser Classifications: None\n"
              "Primary Classification: Text\nMatched Rules:\nNone");

    model->addRule(draft("Repo", Kind::domain, "github.com", "Code"));
    model->addRule(draft("Off", Kind::containsText, "github", "Never", false));
    // The domain rule matches github.com; the disabled rule would match "github" but must not
    // appear.
    const auto report = model->detectionReport("https://github.com/acme/tool/pull/12");
    // Both system matches are listed with their percentages, URL first.
    EXPECT_NE(report.find("System Classifications: URL (100%), GitHub PR (100%)"), std::string::npos)
        << report;
    EXPECT_NE(report.find("User Classifications: Code\n"), std::string::npos) << report;
    // A matched user rule's result becomes the primary classification ahead of the system matches.
    EXPECT_NE(report.find("Primary Classification: Code\n"), std::string::npos);
    EXPECT_NE(report.find("Matched Rules:\n- Rule: Repo -> Result: Code (Domain matches github.com)"),
              std::string::npos)
        << report;
    EXPECT_EQ(report.find("Never"), std::string::npos);

    // An email address is reported at 80%, not 100% as the URL matches above.
    EXPECT_NE(model->detectionReport("someone@example.com").find("System Classifications: Email (80%)\n"),
              std::string::npos);
    // A pattern that runs past its work limit counts as not matching; the report still comes back.
    model->addRule(draft("Runaway", Kind::regularExpression, "(a+)+$", "Slow"));
    // Forty 'a' characters followed by '!' make the nested quantifier backtrack heavily; the rule
    // is then listed as cut short by name at the end.
    const auto runaway = model->detectionReport(std::string(40, 'a') + "!");
    EXPECT_NE(runaway.find("Matched Rules:\nNone\nRules cut short ("), std::string::npos) << runaway;
    EXPECT_TRUE(runaway.ends_with("): Runaway")) << runaway;
    // A disabled system classification is left out of the report even when the input would match
    // it.
    model->setSystemClassification(ClipboardSystemClassification::json, false);
    EXPECT_EQ(model->detectionReport("{\"a\": 1}").find("JSON"), std::string::npos);
}

// A rule whose pattern does not compile (written in the settings file, or by an older release) never matches;
// the report says so by name, and says nothing of a rule that is off or of a pattern that works.
TEST_F(ClassificationSettingsViewModelTest, ReportSaysWhichRulesCanNeverMatch) {
    // The name and pattern carry stray spaces; the report shows both trimmed, and the pattern
    // still fails to compile because of the unclosed group.
    ClipboardUserClassificationRule broken{"A", " Tickets ", Kind::regularExpression, " TICKET-([0-9]+ ",
                                           "T", true};
    // This pattern is also invalid, but the rule is off, so the report must not mention it.
    ClipboardUserClassificationRule off{"B", "Off", Kind::regularExpression, "[", "O", false};
    ClipboardUserClassificationRule fine{"C", "Fine", Kind::regularExpression, "TICKET-[0-9]+", "F", true};
    // "(" is plain text for a contains rule, so it is not checked as a pattern and it matches the
    // input.
    ClipboardUserClassificationRule plain{"D", "Plain", Kind::containsText, "(", "P", true};
    ClipboardClassificationSettings::setUserRules({broken, off, fine, plain}, defaults_);
    auto model = makeViewModel();
    const auto report = model->detectionReport("TICKET-12 (");
    EXPECT_NE(report.find("Matched Rules:\n- Rule: Fine"), std::string::npos) << report;
    EXPECT_TRUE(
        report.ends_with("\nRule \"Tickets\" never matches: its pattern TICKET-([0-9]+ is not a valid "
                         "regular expression."))
        << report;
    EXPECT_EQ(report.find("Off"), std::string::npos) << report;
    // The first and last hits being the same position means exactly one never-matches line
    // appears.
    EXPECT_EQ(report.find("never matches"), report.rfind("never matches")) << report;
}

TEST(ClassificationRuleEditorModelTest, DraftsRoundTripThroughTheControls) {
    ClipboardUserClassificationRuleDraft lines{"L", Kind::matchedSystemClassification, "jsonLines", "R",
                                               false};
    auto controls = ClassificationRuleEditorModel::controlsFor(lines);
    // For a system classification rule the selection index equals the enum's numeric value.
    EXPECT_EQ(controls.selectedSystemClassificationIndex,
              static_cast<std::size_t>(ClipboardSystemClassification::jsonLines));
    // This kind hides the free-text value row, since the value comes from the selected
    // classification.
    EXPECT_FALSE(ClassificationRuleEditorModel::showsValueRow(
        ClassificationRuleEditorModel::kindOf(controls.selectedKindRawValue)));
    EXPECT_EQ(ClassificationRuleEditorModel::draftFrom(controls), lines);

    // The hidden value field does not leak into a classification rule.
    controls.conditionValue = "typed earlier";
    controls.selectedSystemClassificationIndex = 0;
    // Index 0 maps to the raw name "url", so text typed while the row was hidden is ignored.
    EXPECT_EQ(ClassificationRuleEditorModel::draftFrom(controls).conditionValue, "url");

    // An unknown stored classification selects the first item.
    lines.conditionValue = "nope";
    // A stored name that is not a known classification falls back to index 0.
    EXPECT_EQ(ClassificationRuleEditorModel::controlsFor(lines).selectedSystemClassificationIndex, 0u);

    // Switching to another kind keeps the typed value; no selection reads as "contains text".
    controls.selectedKindRawValue = "regularExpression";
    // The value typed earlier is still in the controls and comes back once the kind shows the
    // value row.
    EXPECT_EQ(ClassificationRuleEditorModel::draftFrom(controls).conditionValue, "typed earlier");
    controls.selectedKindRawValue.reset();
    // Both a cleared selection and an unknown raw kind map to containsText.
    EXPECT_EQ(ClassificationRuleEditorModel::draftFrom(controls).conditionKind, Kind::containsText);
    controls.selectedKindRawValue = "bogus";
    EXPECT_EQ(ClassificationRuleEditorModel::draftFrom(controls).conditionKind, Kind::containsText);

    EXPECT_EQ(ClassificationRuleEditorModel::info(Kind::regularExpression).placeholder, "INV-[0-9]{4}");
    // Texts are kept untrimmed: validation trims, the editor does not.
    ClipboardUserClassificationRuleDraft spaced{" a ", Kind::prefix, " b ", " c ", true};
    // Padding on name, value and result survives the round trip unchanged.
    EXPECT_EQ(ClassificationRuleEditorModel::draftFrom(ClassificationRuleEditorModel::controlsFor(spaced)),
              spaced);
}

}  // namespace
}  // namespace quorvane
