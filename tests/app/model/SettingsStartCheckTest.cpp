/*
 * Tests run SettingsStartCheck over KeepingDefaults, an in-memory settings store that counts and
 * records requests to keep a copy of unreadable values and can report a whole file that could not
 * be parsed. run returns a finding: mistyped keys, a lost storage folder, the kept copy, ignored
 * programs read back and whether capture is held. alert turns a finding into an optional alert.
 * LogCapture lets tests check the WARNING and INFO lines run writes. Cases cover well-formed
 * values, mistyped values, a copy that cannot be made, a repeated start and unparsable or missing
 * file text.
 */
#include <gtest/gtest.h>

#include "app/model/SettingsStartCheck.h"
#include "l10n/AppLanguage.h"
#include "l10n/L10n.h"
#include "platform/memory/InMemoryUserDefaults.h"
#include "preferences/SettingsAccessors.h"
#include "support/LogCapture.h"
#include "system/DataDirectoryManager.h"

namespace quorvane {
namespace {

// Settings whose file keeps copies, as the settings file does.
class KeepingDefaults : public InMemoryUserDefaults {
public:
    // Counts every call, even when no copy can be made, then returns nullopt if copyPossible is
    // false; otherwise it records the keys asked for and returns a fixed path with keptBefore as
    // its second field.
    std::optional<KeptCopy> keepCopyOfUnreadableValues(const std::vector<std::string>& keys) override {
        ++copies;
        if (!copyPossible) return std::nullopt;
        // The copy holds the values as they stand when it is made.
        keptValues = this->keys().size();
        keptKeys = keys;
        return KeptCopy{"/home/ann/.config/Quorvane/settings.json.corrupt", keptBefore};
    }
    // Returns the configured file, which stays nullopt unless a test sets it, so by default the
    // file counts as read.
    std::optional<UnreadableFile> keepUnreadableFile() override { return unreadable; }

    bool copyPossible = true;
    // Set to report that the copy already held these values.
    bool keptBefore = false;
    int copies = 0;
    std::size_t keptValues = 0;
    std::vector<std::string> keptKeys;
    std::optional<UnreadableFile> unreadable;
};

// Well-formed values, including a folder path and an unknown key holding an array, produce no
// mistyped keys, no copy, no alert and no warning.
TEST(SettingsStartCheckTest, WellFormedSettingsAreLeftAloneAndKeptNowhere) {
    KeepingDefaults defaults;
    defaults.set(SettingsKey::textCaptureEnabled, false);
    defaults.set(SettingsKey::maxItemSizeInMB, 20.0);
    defaults.set(SettingsKey::ignoredAppBundleIdentifiers, DefaultsValue::Array{"org.example.Vault"});
    defaults.set(DataDirectoryManager::customDataDirectoryKey, "/media/clips");
    defaults.set("SomethingOfALaterRelease", DefaultsValue::Array{1, 2});
    testing::LogCapture log;
    const auto finding = SettingsStartCheck::run(defaults);
    EXPECT_TRUE(finding.mistypedKeys.empty());
    EXPECT_EQ(defaults.copies, 0);
    EXPECT_FALSE(SettingsStartCheck::alert(finding));
    EXPECT_FALSE(log.contains("WARNING", "Settings value"));
}

// Each value of the wrong shape is named in its own WARNING with the kept copy, and the copy is made once,
// before anything is changed.
TEST(SettingsStartCheckTest, EveryMistypedValueIsNamedAndTheFileKeptBeforeAnyChange) {
    KeepingDefaults defaults;
    defaults.set(SettingsKey::textCaptureEnabled, "no");
    // One non-string element is enough to make the whole array mistyped.
    defaults.set(SettingsKey::ignoredAppBundleIdentifiers, DefaultsValue::Array{"org.example.Vault", 3});
    defaults.set(SettingsKey::textAutoCleanupPolicy, 7);
    defaults.set(DataDirectoryManager::customDataDirectoryKey, DefaultsValue::Array{"/media/clips"});
    testing::LogCapture log;
    const auto finding = SettingsStartCheck::run(defaults);
    // The expected order differs from the order the keys were written in, so it follows run's own
    // checking order, not insertion order.
    EXPECT_EQ(finding.mistypedKeys,
              (std::vector<std::string>{SettingsKey::textCaptureEnabled, SettingsKey::textAutoCleanupPolicy,
                                        SettingsKey::ignoredAppBundleIdentifiers,
                                        DataDirectoryManager::customDataDirectoryKey}));
    EXPECT_EQ(defaults.copies, 1);
    // Four values were set and the copy saw four, so it was made before the folder key was
    // removed.
    EXPECT_EQ(defaults.keptValues, 4u) << "the copy was made after a value was removed";
    for (const auto& key : finding.mistypedKeys) {
        EXPECT_TRUE(log.contains("WARNING", "Settings value " + key + " is not")) << key;
    }
    EXPECT_TRUE(log.contains("WARNING", "kept as /home/ann/.config/Quorvane/settings.json.corrupt"));

    // The history would seem gone: said once, naming the copy, and not said again at the next start.
    EXPECT_TRUE(finding.storageFolderLost);
    const auto alert = SettingsStartCheck::alert(finding);
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->messageText, L10n::text(L10nKey::settingsUnreadableTitle));
    EXPECT_NE(alert->informativeText.find("/home/ann/.config/Quorvane/settings.json.corrupt"),
              std::string::npos);
    // The folder key is removed but the mistyped capture flag stays with its bad value.
    EXPECT_FALSE(defaults.contains(DataDirectoryManager::customDataDirectoryKey));
    EXPECT_TRUE(defaults.contains(SettingsKey::textCaptureEnabled)) << "only the folder setting is removed";
    // A second run still finds textCaptureEnabled mistyped, yet with the folder key gone it raises
    // no alert.
    EXPECT_FALSE(SettingsStartCheck::alert(SettingsStartCheck::run(defaults)));
}

// Without a kept copy nothing is removed: the folder setting is the only record of where the history is.
TEST(SettingsStartCheckTest, AFolderSettingIsKeptWhenNoCopyCouldBeMade) {
    // With no copy possible, a mistyped folder value stays in place and the finding names no kept
    // copy.
    KeepingDefaults defaults;
    defaults.copyPossible = false;
    defaults.set(DataDirectoryManager::customDataDirectoryKey, 42);
    testing::LogCapture log;
    const auto finding = SettingsStartCheck::run(defaults);
    EXPECT_TRUE(log.contains("WARNING", "no copy of the settings could be kept"));
    EXPECT_TRUE(defaults.contains(DataDirectoryManager::customDataDirectoryKey));
    EXPECT_FALSE(finding.keptAs);
}

// A later start over the same values (the copy holds them already) keeps no other copy and warns no more.
TEST(SettingsStartCheckTest, ValuesKeptBeforeAreNotWarnedAgain) {
    // When the copy already held the values, the copy is still asked for with the one key, but the
    // log says it at INFO instead of WARNING.
    KeepingDefaults defaults;
    defaults.keptBefore = true;
    defaults.set(SettingsKey::textCaptureEnabled, "no");
    testing::LogCapture log;
    const auto finding = SettingsStartCheck::run(defaults);
    EXPECT_EQ(defaults.keptKeys, std::vector<std::string>{SettingsKey::textCaptureEnabled});
    EXPECT_FALSE(log.contains("WARNING", "Settings value"));
    EXPECT_TRUE(log.contains("INFO", "still cannot be read"));
    EXPECT_EQ(finding.keptAs, "/home/ann/.config/Quorvane/settings.json.corrupt");
}

// A second copy path, used for whole files that could not be parsed.
constexpr char kKept[] = "/home/ann/.config/Quorvane/settings.json.corrupt.2";

// Builds an unparsable file with the given text and a copy at kKept that was not kept before.
KeepingDefaults::UnreadableFile unreadableText(std::string text) {
    return {std::move(text), KeepingDefaults::KeptCopy{kKept, false}};
}

// A trailing comma makes the file unparsable; with no ignored list in it, capture is not held and
// the alert carries only the file message.
TEST(SettingsStartCheckTest, AFileThatCouldNotBeReadIsSaidWithItsCopy) {
    KeepingDefaults defaults;
    defaults.unreadable = unreadableText("{\"AppLanguage\": \"en\",}");
    const auto finding = SettingsStartCheck::run(defaults);
    EXPECT_TRUE(finding.fileUnreadable);
    EXPECT_FALSE(finding.captureHeld) << "a whole file without a list lost no list";
    EXPECT_EQ(defaults.copies, 0) << "the unreadable file was kept already";
    // Only the language value from the text was stored back.
    EXPECT_EQ(defaults.keys(), std::vector<std::string>{AppLanguage::defaultsKey}) << "no list was read back";
    const auto alert = SettingsStartCheck::alert(finding);
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->style, AlertStyle::warning);
    // An exact match: with no list to report, nothing follows the file message.
    EXPECT_EQ(alert->informativeText, L10n::text(L10nKey::settingsUnreadableFileMessage, kKept));
}

// The ignored programs a broken file names are stored again, and the alert names them; a list the file may
// have named more of holds capture until the alert is answered, and the alert says so.
TEST(SettingsStartCheckTest, IgnoredProgramsAreReadBackFromAFileThatCouldNotBeRead) {
    const std::string key = SettingsKey::ignoredAppBundleIdentifiers;
    const std::string optOut = SettingsKey::ignoredAppDefaultOptOut;
    struct Case {
        const char* what;
        std::string text;
        std::vector<std::string> ignored;
        bool held;
    };
    // The complete list comes back sorted, the cut-off list keeps only its complete entry, and
    // text cut before the list yields nothing; only the complete list leaves capture running.
    const std::vector<Case> cases = {
        {"trailing comma",
         "{\"" + optOut + "\": [\"org.keepassxc.KeePassXC\"], \"" + key +
             "\": [\"org.example.Vault\", \"com.例子.密码\",],}",
         {"com.例子.密码", "org.example.Vault"},
         false},
        {"cut off",
         "{\"AppLanguage\": \"zh-Hans\", \"" + key + "\": [\"org.example.Vault\", \"org.exa",
         {"org.example.Vault"},
         true},
        {"cut before the list", "{\"AppLanguage\": \"en\", \"Clip", {}, true},
    };
    // Each case gets its own settings and log, so nothing carries over between them.
    for (const auto& [what, text, ignored, held] : cases) {
        KeepingDefaults defaults;
        defaults.unreadable = unreadableText(text);
        testing::LogCapture log;
        const auto finding = SettingsStartCheck::run(defaults);
        EXPECT_EQ(finding.ignoredAppsReadBack, ignored) << what;
        EXPECT_EQ(finding.captureHeld, held) << what;
        if (!ignored.empty()) {
            EXPECT_EQ(defaults.stringArrayValue(key), ignored) << what;
            EXPECT_TRUE(log.contains("WARNING", "read back from the unreadable file: " + ignored.front()));
        }
        const auto alert = SettingsStartCheck::alert(finding);
        ASSERT_TRUE(alert) << what;
        // rfind at position zero checks that the informative text starts with the file message.
        EXPECT_EQ(alert->informativeText.rfind(L10n::text(L10nKey::settingsUnreadableFileMessage, kKept), 0),
                  0u)
            << what;
        for (const auto& name : ignored)
            EXPECT_NE(alert->informativeText.find(name), std::string::npos) << what;
        // Builds the expected names as the first, plus a newline and the last when there are two,
        // which covers every case here.
        const std::string names =
            ignored.empty() ? "" : ignored.front() + (ignored.size() > 1 ? "\n" + ignored.back() : "");
        // A complete list uses the read-back sentence; a held capture uses the unread sentence
        // with no names, or the cut-off sentence with them.
        const std::string said = !held             ? L10n::text(L10nKey::settingsIgnoredAppsReadBack, names)
                                 : ignored.empty() ? L10n::text(L10nKey::settingsIgnoredAppsUnread)
                                                   : L10n::text(L10nKey::settingsIgnoredAppsCutOff, names);
        EXPECT_NE(alert->informativeText.find(said), std::string::npos)
            << what << ": " << alert->informativeText;
    }
    // Removed defaults stay removed: the opt-outs are read back too; so is the language the alert speaks.
    KeepingDefaults chinese;
    chinese.unreadable = unreadableText(cases[1].text);
    SettingsStartCheck::run(chinese);
    // The language is read back even from text cut off partway, so the alert can speak it.
    EXPECT_EQ(chinese.stringValue(AppLanguage::defaultsKey), "zh-Hans");
    KeepingDefaults defaults;
    defaults.unreadable = unreadableText(cases.front().text);
    SettingsStartCheck::run(defaults);
    // The opt-out list from the trailing-comma text is stored again.
    EXPECT_EQ(defaults.stringArrayValue(optOut), std::vector<std::string>{"org.keepassxc.KeePassXC"});
}

// A file set aside unread (no regular file) names nothing: capture waits for the alert.
TEST(SettingsStartCheckTest, AFileSetAsideUnreadHoldsCapture) {
    // A copy with no text means the file was set aside unread, so capture is held and the alert
    // uses the unread sentence.
    KeepingDefaults defaults;
    defaults.unreadable =
        KeepingDefaults::UnreadableFile{std::nullopt, KeepingDefaults::KeptCopy{kKept, false}};
    const auto finding = SettingsStartCheck::run(defaults);
    EXPECT_TRUE(finding.captureHeld);
    const auto alert = SettingsStartCheck::alert(finding);
    ASSERT_TRUE(alert);
    EXPECT_NE(alert->informativeText.find(L10n::text(L10nKey::settingsIgnoredAppsUnread)), std::string::npos);
}

}  // namespace
}  // namespace quorvane
