/*
 * Checks the settings once at the start and builds the alert that reports what was lost. run()
 * first asks the defaults to keep a file that could not be read; when there is one, it reads the
 * interface language and the ignored-program lists back out of the raw text and stops there.
 * Otherwise it compares each stored value with the shapes from expectedSettings(), keeps a copy of
 * any mismatched ones, logs them and drops a folder setting that was copied. alert() reads no
 * settings itself; it only turns the Finding that run() returned into a warning, or into nothing.
 */
#include "app/model/SettingsStartCheck.h"

#include <algorithm>

#include "base/Logger.h"
#include "l10n/AppLanguage.h"
#include "l10n/L10n.h"
#include "panel/model/ClipboardHotkeySetting.h"
#include "panel/model/ClipboardPanelPlacement.h"
#include "preferences/BrokenSettingsText.h"
#include "preferences/ClipboardIgnoredAppsSettings.h"
#include "preferences/MistypedSettings.h"
#include "preferences/SettingsAccessors.h"
#include "system/DataDirectoryManager.h"

namespace quorvane {
namespace {

// The log category for every line written here.
constexpr const char* kLogCategory = "UserDefaults";

// The accessor settings plus the keys written outside the accessors, each with the shape
// MistypedSettings checks it against.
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

// Joins at most limit names and marks the rest with one more separator and "…": a, b, c with limit
// 2 and ", " give "a, b, …". The log passes the full size, so it lists every name.
std::string joined(const std::vector<std::string>& names, std::size_t limit, const std::string& separator) {
    std::string text;
    for (std::size_t index = 0; index < names.size() && index < limit; ++index)
        text += (index == 0 ? "" : separator) + names[index];
    if (names.size() > limit) text += separator + "…";
    return text;
}

// The identifiers a list's key still names in `text`, stored back under the key; whether it was read whole.
bool readBackList(UserDefaults& userDefaults, const std::string& text, const char* key,
                  std::vector<std::string>& identifiers) {
    const auto readBack = BrokenSettingsText::valuesOf(text, key);
    // The key was not found, so the list counts as read whole only if the text parsed as a whole
    // object, where a missing key means no list was stored.
    if (!readBack) return BrokenSettingsText::isWholeObject(text);
    std::vector<std::string> found;
    for (const auto& value : readBack->values) {
        const auto named = ClipboardIgnoredAppsSettings::identifiersIn(value);
        found.insert(found.end(), named.begin(), named.end());
    }
    // Every value found under the key adds its identifiers; an empty result stores nothing,
    // leaving the key as the defaults already hold it.
    identifiers = ClipboardIgnoredAppsSettings::normalizedIgnoredAppBundleIdentifiers(found);
    if (!identifiers.empty())
        userDefaults.set(key, DefaultsValue::Array(identifiers.begin(), identifiers.end()));
    return readBack->complete;
}

// The interface language, so the alert speaks the user's: only a name read whole.
void readBackString(UserDefaults& userDefaults, const std::string& text, const char* key) {
    const auto readBack = BrokenSettingsText::valuesOf(text, key);
    // Several values or a partial one could give a wrong name, so any doubt leaves the language as
    // it is.
    if (!readBack || !readBack->complete || readBack->values.size() != 1) return;
    if (const auto value = readBack->values.front().stringValue()) userDefaults.set(key, *value);
}

void readBackIgnoredApps(UserDefaults& userDefaults, const std::optional<std::string>& text,
                         SettingsStartCheck::Finding& finding) {
    // Read before any return, so the alert built afterwards can use the user's language.
    if (text) readBackString(userDefaults, *text, AppLanguage::defaultsKey);
    // No text at all means nothing can be read back, so capture is held.
    if (!text) {
        finding.captureHeld = true;
        Logger::warning(std::string("Settings value ") + SettingsKey::ignoredAppBundleIdentifiers +
                            " could not be read back; nothing is captured until the alert is answered",
                        kLogCategory);
        return;
    }
    const bool whole = readBackList(userDefaults, *text, SettingsKey::ignoredAppBundleIdentifiers,
                                    finding.ignoredAppsReadBack);
    // Removed defaults stay removed.
    std::vector<std::string> optOuts;
    // Its completeness is not used: only the ignored list decides whether capture is held.
    readBackList(userDefaults, *text, SettingsKey::ignoredAppDefaultOptOut, optOuts);
    // Held even when some names were read, since an incomplete list may have named more.
    finding.captureHeld = !whole;
    if (!finding.ignoredAppsReadBack.empty()) {
        Logger::warning(std::string("Settings value ") + SettingsKey::ignoredAppBundleIdentifiers +
                            " read back from the unreadable file: " +
                            joined(finding.ignoredAppsReadBack, finding.ignoredAppsReadBack.size(), ", ") +
                            (whole ? ""
                                   : "; it may have named more, so nothing is captured until the alert is "
                                     "answered"),
                        kLogCategory);
    } else if (!whole) {
        Logger::warning(std::string("Settings value ") + SettingsKey::ignoredAppBundleIdentifiers +
                            " could not be read back; nothing is captured until the alert is answered",
                        kLogCategory);
    }
}

}  // namespace

SettingsStartCheck::Finding SettingsStartCheck::run(UserDefaults& userDefaults) {
    Finding finding;
    // An unreadable file is handled on its own; in this case the check for mistyped values does
    // not run.
    if (const auto unreadable = userDefaults.keepUnreadableFile()) {
        finding.fileUnreadable = true;
        if (unreadable->keptAs) finding.keptAs = unreadable->keptAs->path;
        // Whatever folder it named is unknown now; the default one is in use.
        finding.storageFolderLost = true;
        readBackIgnoredApps(userDefaults, unreadable->text, finding);
        return finding;
    }
    const auto expected = expectedSettings();
    // Empty means every expected value has its shape: nothing is kept, logged or removed, and
    // alert() returns nothing.
    finding.mistypedKeys = MistypedSettings::find(userDefaults, expected);
    if (finding.mistypedKeys.empty()) return finding;
    const auto kept = userDefaults.keepCopyOfUnreadableValues(finding.mistypedKeys);
    if (kept) finding.keptAs = kept->path;
    // An earlier start already made this copy and warned, so only an info line is written.
    if (kept && kept->keptBefore) {
        // Said when the copy was made; the values are the same.
        Logger::info("Settings values " + joined(finding.mistypedKeys, finding.mistypedKeys.size(), ", ") +
                         " still cannot be read as they are; they are kept as " + kept->path,
                     kLogCategory);
    } else {
        const std::string keptText =
            kept ? "; the settings are kept as " + kept->path : "; no copy of the settings could be kept";
        for (const auto& key : finding.mistypedKeys) {
            // Looked up to name the expected shape in the warning.
            const auto setting = std::find_if(expected.begin(), expected.end(),
                                              [&](const auto& candidate) { return candidate.key == key; });
            Logger::warning("Settings value " + key + " is not " +
                                MistypedSettings::describe(setting->shape) + " and cannot be read as it is" +
                                keptText,
                            kLogCategory);
        }
    }
    const auto folderKey = std::find(finding.mistypedKeys.begin(), finding.mistypedKeys.end(),
                                     DataDirectoryManager::customDataDirectoryKey);
    // Removed only when a copy holds it, so the value is never dropped without being kept; a later
    // start finds it absent and says nothing more.
    if (folderKey != finding.mistypedKeys.end() && finding.keptAs) {
        finding.storageFolderLost = true;
        userDefaults.remove(DataDirectoryManager::customDataDirectoryKey);
    }
    return finding;
}

std::optional<Alert> SettingsStartCheck::alert(const Finding& finding) {
    if (!finding.fileUnreadable) {
        // Mistyped values without a lost folder, or without a copy, are reported only in the log.
        if (!finding.storageFolderLost || !finding.keptAs) return std::nullopt;
        return Alert{AlertStyle::warning,
                     L10n::text(L10nKey::settingsUnreadableTitle),
                     L10n::text(L10nKey::settingsUnreadableStorageFolderMessage, *finding.keptAs),
                     {L10n::text(L10nKey::ok)}};
    }
    std::string message = finding.keptAs ? L10n::text(L10nKey::settingsUnreadableFileMessage, *finding.keptAs)
                                         : L10n::text(L10nKey::settingsUnreadableFileUnkeptMessage);
    // The alert lists at most listedIgnoredApps names, one per line: eleven names show ten, then a
    // line with "…".
    const std::string names = joined(finding.ignoredAppsReadBack, listedIgnoredApps, "\n");
    if (finding.captureHeld) {
        // Held capture picks between a list that could not be read at all and one that may be cut
        // off, which still names what was read.
        message += "\n\n" + (names.empty() ? L10n::text(L10nKey::settingsIgnoredAppsUnread)
                                           : L10n::text(L10nKey::settingsIgnoredAppsCutOff, names));
    } else if (!names.empty()) {
        message += "\n\n" + L10n::text(L10nKey::settingsIgnoredAppsReadBack, names);
    }
    return Alert{AlertStyle::warning,
                 L10n::text(L10nKey::settingsUnreadableTitle),
                 message,
                 {L10n::text(L10nKey::ok)}};
}

}  // namespace quorvane
