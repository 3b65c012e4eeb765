#include "app/model/SettingsStartCheck.h"

#include <algorithm>

#include "base/Logger.h"
#include "l10n/AppLanguage.h"
#include "l10n/L10n.h"
#include "panel/model/ClipboardHotkeySetting.h"
#include "panel/model/ClipboardPanelPlacement.h"
#include "preferences/MistypedSettings.h"
#include "system/DataDirectoryManager.h"

namespace quorvane {
namespace {

constexpr const char* kLogCategory = "UserDefaults";

std::vector<MistypedSettings::Expected> expectedSettings() {
    using Shape = MistypedSettings::Shape;
    auto expected = MistypedSettings::accessorSettings();
    expected.push_back({DataDirectoryManager::customDataDirectoryKey, Shape::string});
    expected.push_back({DataDirectoryManager::customDataDirectoryBookmarkKey, Shape::data});
    expected.push_back({AppLanguage::defaultsKey, Shape::string});
    expected.push_back({ClipboardHotkeySetting::clearedKey, Shape::boolean});
    expected.push_back({ClipboardPanelPlacement::positionDefaultsKey, Shape::dictionary});
    return expected;
}

}  // namespace

SettingsStartCheck::Finding SettingsStartCheck::run(UserDefaults& userDefaults) {
    Finding finding;
    if (const auto kept = userDefaults.unreadableFileKeptAs()) {
        finding.fileUnreadable = true;
        finding.keptAs = kept;
        // Whatever folder it named is unknown now; the default one is in use.
        finding.storageFolderLost = true;
        return finding;
    }
    const auto expected = expectedSettings();
    finding.mistypedKeys = MistypedSettings::find(userDefaults, expected);
    if (finding.mistypedKeys.empty()) return finding;
    finding.keptAs = userDefaults.keepCopyOfUnreadableValues();
    const std::string kept = finding.keptAs ? "; the settings are kept as " + *finding.keptAs
                                            : "; no copy of the settings could be kept";
    for (const auto& key : finding.mistypedKeys) {
        const auto setting = std::find_if(expected.begin(), expected.end(),
                                          [&](const auto& candidate) { return candidate.key == key; });
        Logger::warning("Settings value " + key + " is not " + MistypedSettings::describe(setting->shape) +
                            " and cannot be read as it is" + kept,
                        kLogCategory);
    }
    const auto folderKey = std::find(finding.mistypedKeys.begin(), finding.mistypedKeys.end(),
                                     DataDirectoryManager::customDataDirectoryKey);
    if (folderKey != finding.mistypedKeys.end() && finding.keptAs) {
        finding.storageFolderLost = true;
        userDefaults.remove(DataDirectoryManager::customDataDirectoryKey);
    }
    return finding;
}

std::optional<Alert> SettingsStartCheck::alert(const Finding& finding) {
    if (!finding.storageFolderLost || !finding.keptAs) return std::nullopt;
    return Alert{AlertStyle::warning,
                 L10n::text(L10nKey::settingsUnreadableTitle),
                 L10n::text(finding.fileUnreadable ? L10nKey::settingsUnreadableFileMessage
                                                   : L10nKey::settingsUnreadableStorageFolderMessage,
                            *finding.keptAs),
                 {L10n::text(L10nKey::ok)}};
}

}  // namespace quorvane
