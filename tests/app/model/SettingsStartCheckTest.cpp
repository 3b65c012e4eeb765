#include <gtest/gtest.h>

#include "app/model/SettingsStartCheck.h"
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
    std::optional<std::string> keepCopyOfUnreadableValues() override {
        ++copies;
        if (!copyPossible) return std::nullopt;
        // The copy holds the values as they stand when it is made.
        keptValues = keys().size();
        return std::string("/home/ann/.config/Quorvane/settings.json.corrupt");
    }
    std::optional<std::string> unreadableFileKeptAs() const override { return unreadableKeptAs; }

    bool copyPossible = true;
    int copies = 0;
    std::size_t keptValues = 0;
    std::optional<std::string> unreadableKeptAs;
};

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
    defaults.set(SettingsKey::ignoredAppBundleIdentifiers, DefaultsValue::Array{"org.example.Vault", 3});
    defaults.set(SettingsKey::textAutoCleanupPolicy, 7);
    defaults.set(DataDirectoryManager::customDataDirectoryKey, DefaultsValue::Array{"/media/clips"});
    testing::LogCapture log;
    const auto finding = SettingsStartCheck::run(defaults);
    EXPECT_EQ(finding.mistypedKeys,
              (std::vector<std::string>{SettingsKey::textCaptureEnabled, SettingsKey::textAutoCleanupPolicy,
                                        SettingsKey::ignoredAppBundleIdentifiers,
                                        DataDirectoryManager::customDataDirectoryKey}));
    EXPECT_EQ(defaults.copies, 1);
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
    EXPECT_FALSE(defaults.contains(DataDirectoryManager::customDataDirectoryKey));
    EXPECT_TRUE(defaults.contains(SettingsKey::textCaptureEnabled)) << "only the folder setting is removed";
    EXPECT_FALSE(SettingsStartCheck::alert(SettingsStartCheck::run(defaults)));
}

// Without a kept copy nothing is removed: the folder setting is the only record of where the history is.
TEST(SettingsStartCheckTest, AFolderSettingIsKeptWhenNoCopyCouldBeMade) {
    KeepingDefaults defaults;
    defaults.copyPossible = false;
    defaults.set(DataDirectoryManager::customDataDirectoryKey, 42);
    testing::LogCapture log;
    const auto finding = SettingsStartCheck::run(defaults);
    EXPECT_TRUE(log.contains("WARNING", "no copy of the settings could be kept"));
    EXPECT_TRUE(defaults.contains(DataDirectoryManager::customDataDirectoryKey));
    EXPECT_FALSE(finding.keptAs);
}

TEST(SettingsStartCheckTest, AFileThatCouldNotBeReadIsSaidWithItsCopy) {
    KeepingDefaults defaults;
    defaults.unreadableKeptAs = "/home/ann/.config/Quorvane/settings.json.corrupt.2";
    const auto finding = SettingsStartCheck::run(defaults);
    EXPECT_TRUE(finding.fileUnreadable);
    EXPECT_EQ(defaults.copies, 0) << "the unreadable file was kept already";
    const auto alert = SettingsStartCheck::alert(finding);
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->style, AlertStyle::warning);
    EXPECT_EQ(alert->informativeText, L10n::text(L10nKey::settingsUnreadableFileMessage,
                                                 "/home/ann/.config/Quorvane/settings.json.corrupt.2"));
}

}  // namespace
}  // namespace quorvane
