/*
 * Implements the typed readers and writers over the settings object. Private helpers interpret a
 * stored value: a plain switch with a fallback, a capture switch that reads other types narrowly,
 * and a raw-value enum with a fallback (retention policies fall back to never). Each public reader
 * picks one helper with its key and default. Writers store the typed value, or an enum's raw value
 * as a string, under the key its reader uses, clamping or gating by channel first where the reader
 * would. Nothing is cached, so every call reads the settings object again.
 */
#include "preferences/SettingsAccessors.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>

#include "base/CaseFolding.h"
#include "base/RawValueEnum.h"
#include "base/WhitespaceTrimming.h"

namespace quorvane {
namespace {

// A missing key and a value that boolValue cannot give as a Bool both yield the fallback.
bool boolSetting(const UserDefaults& userDefaults, const char* key, bool fallback) {
    const auto value = userDefaults.object(key);
    if (!value) return fallback;
    return value->boolValue().value_or(fallback);
}

// A switch that lets copies of one kind in: a value of another type is read for what it plainly says
// ("false", 0) and otherwise as off, so a setting that cannot be read never captures more than the user
// allowed.
bool captureSwitch(const UserDefaults& userDefaults, const char* key) {
    // A missing key means capture is on, as on a fresh install.
    const auto value = userDefaults.object(key);
    if (!value) return true;
    if (const auto flag = value->boolValue()) return *flag;
    // Tried only after boolValue. Only a number equal to 1 turns capture on, so 0, 2 and -1 all
    // read as off.
    if (const auto number = value->numberValue()) return *number == 1;
    if (const auto text = value->stringValue()) {
        // Surrounding whitespace is dropped and case is ignored, so " Yes\n" reads as true while
        // "maybe" or "off" fall through to false.
        const auto word = trimmedWhitespaceAndNewlines(*text);
        for (const char* yes : {"true", "yes", "on", "1"}) {
            if (equalIgnoringCase(word, yes)) return true;
        }
    }
    // Data, dictionaries and unrecognised words all end here as off.
    return false;
}

// A setting stored by raw value; a missing, ill-typed or unknown value gives `fallback`.
template <class Enum, std::size_t count>
Enum rawValueSetting(const UserDefaults& userDefaults, const char* key,
                     const std::array<Enum, count>& allCases, Enum fallback) {
    // A missing key takes the fallback, as does a string that names no case in allCases.
    const auto raw = userDefaults.stringValue(key);
    if (!raw) return fallback;
    return caseWithRawValue(allCases, *raw).value_or(fallback);
}

ClipboardHistoryAutoCleanupPolicy policySetting(const UserDefaults& userDefaults, const char* key) {
    return rawValueSetting(userDefaults, key, allClipboardHistoryAutoCleanupPolicies,
                           ClipboardHistoryAutoCleanupPolicy::never);
}

}  // namespace

bool menuBarShowIcon(const UserDefaults& userDefaults) {
    return boolSetting(userDefaults, SettingsKey::menuBarShowIcon, true);
}

bool setMenuBarShowIcon(UserDefaults& userDefaults, bool show) {
    userDefaults.set(SettingsKey::menuBarShowIcon, show);
    // Compared against true, so a missing or non-Bool mark is left untouched and is written only
    // when it is actually set. Showing the icon keeps the mark as it is.
    if (!show && userDefaults.boolValue(SettingsKey::menuBarStatusItemHiddenBySystem) == true) {
        userDefaults.set(SettingsKey::menuBarStatusItemHiddenBySystem, false);
    }
    return show;
}

bool menuBarStatusItemHiddenBySystem(const UserDefaults& userDefaults) {
    return boolSetting(userDefaults, SettingsKey::menuBarStatusItemHiddenBySystem, false);
}

void setMenuBarStatusItemHiddenBySystem(UserDefaults& userDefaults, bool hidden) {
    userDefaults.set(SettingsKey::menuBarStatusItemHiddenBySystem, hidden);
}

bool hasCompletedOnboarding(const UserDefaults& userDefaults) {
    // The newer key wins whenever it holds a Bool, even false. With didCompleteOnboarding false
    // and didPresentInitialSettingsWindow true, the wizard counts as not done.
    if (const auto completed = userDefaults.boolValue(SettingsKey::didCompleteOnboarding)) return *completed;
    return userDefaults.boolValue(SettingsKey::didPresentInitialSettingsWindow).value_or(false);
}

void setOnboardingCompleted(UserDefaults& userDefaults) {
    userDefaults.set(SettingsKey::didCompleteOnboarding, true);
    // Both keys are written, so either reading path sees the wizard as done.
    userDefaults.set(SettingsKey::didPresentInitialSettingsWindow, true);
}

bool clipboardMonitorTextCaptureEnabled(const UserDefaults& userDefaults) {
    return captureSwitch(userDefaults, SettingsKey::textCaptureEnabled);
}

bool clipboardMonitorImageCaptureEnabled(const UserDefaults& userDefaults) {
    return captureSwitch(userDefaults, SettingsKey::imageCaptureEnabled);
}

void setClipboardMonitorTextCaptureEnabled(UserDefaults& userDefaults, bool enabled) {
    userDefaults.set(SettingsKey::textCaptureEnabled, enabled);
}

void setClipboardMonitorImageCaptureEnabled(UserDefaults& userDefaults, bool enabled) {
    userDefaults.set(SettingsKey::imageCaptureEnabled, enabled);
}

std::int64_t clipboardMonitorMaxItemSizeInMB(const UserDefaults& userDefaults) {
    const auto value = userDefaults.object(SettingsKey::maxItemSizeInMB);
    // Only a missing key takes the default of 10. A present but unreadable value takes the minimum
    // further down.
    if (!value) return defaultMaxItemSizeInMB;
    if (const auto integer = value->integerValue()) {
        // An integer is clamped directly: 1000 reads as 500, and 0 or -5 read as 1.
        return std::clamp(*integer, minimumMaxItemSizeInMB, maximumMaxItemSizeInMB);
    }
    // A settings file edited by hand may hold 20.5 or "20". A size that cannot be read is the smallest, not
    // the default: reading it larger than the user wrote would capture what they kept out.
    std::optional<double> real = value->doubleValue();
    // A string that parses completely replaces whatever doubleValue gave. A partial parse such as
    // "20MB" leaves end short of the string's end and is ignored.
    if (const auto text = value->stringValue()) {
        const std::string trimmed(trimmedWhitespaceAndNewlines(*text));
        char* end = nullptr;
        const double parsed = std::strtod(trimmed.c_str(), &end);
        // Without the empty check, an empty or all-blank string would count as a parsed 0, because
        // strtod leaves end at the start, which is also the end.
        if (!trimmed.empty() && end == trimmed.c_str() + trimmed.size()) real = parsed;
    }
    // strtod accepts "inf" and "nan", so the finiteness test catches those as well as a non-finite
    // real. For example, 20.5 floors to 20, and 0.4 floors to 0 and clamps to 1.
    if (!real || !std::isfinite(*real)) return minimumMaxItemSizeInMB;
    return static_cast<std::int64_t>(std::clamp(std::floor(*real),
                                                static_cast<double>(minimumMaxItemSizeInMB),
                                                static_cast<double>(maximumMaxItemSizeInMB)));
}

std::int64_t setClipboardMonitorMaxItemSizeInMB(UserDefaults& userDefaults, std::int64_t megabytes) {
    // Clamped before storing, so a caller passing 0 stores and gets back 1.
    const std::int64_t clamped = std::clamp(megabytes, minimumMaxItemSizeInMB, maximumMaxItemSizeInMB);
    userDefaults.set(SettingsKey::maxItemSizeInMB, clamped);
    return clamped;
}

ClipboardHistoryAutoCleanupPolicy autoCleanupPolicy(const UserDefaults& userDefaults,
                                                    ClipboardContentType contentType) {
    // Every content type other than image uses the text policy, not only text itself.
    return contentType == ClipboardContentType::image ? imageAutoCleanupPolicy(userDefaults)
                                                      : textAutoCleanupPolicy(userDefaults);
}

ClipboardHistoryAutoCleanupPolicy textAutoCleanupPolicy(const UserDefaults& userDefaults) {
    return policySetting(userDefaults, SettingsKey::textAutoCleanupPolicy);
}

ClipboardHistoryAutoCleanupPolicy imageAutoCleanupPolicy(const UserDefaults& userDefaults) {
    return policySetting(userDefaults, SettingsKey::imageAutoCleanupPolicy);
}

ClipboardHistoryAutoCleanupPolicy setClipboardMonitorTextAutoCleanupPolicy(
    UserDefaults& userDefaults, ClipboardHistoryAutoCleanupPolicy policy) {
    // Stored as the raw-value string, the form that rawValueSetting matches back against
    // allClipboardHistoryAutoCleanupPolicies.
    userDefaults.set(SettingsKey::textAutoCleanupPolicy, std::string(rawValue(policy)));
    return policy;
}

ClipboardHistoryAutoCleanupPolicy setClipboardMonitorImageAutoCleanupPolicy(
    UserDefaults& userDefaults, ClipboardHistoryAutoCleanupPolicy policy) {
    userDefaults.set(SettingsKey::imageAutoCleanupPolicy, std::string(rawValue(policy)));
    return policy;
}

bool clipboardMonitorImageOCREnabled(const UserDefaults& userDefaults) {
    return captureSwitch(userDefaults, SettingsKey::imageOCREnabled);
}

void setClipboardMonitorImageOCREnabled(UserDefaults& userDefaults, bool enabled) {
    userDefaults.set(SettingsKey::imageOCREnabled, enabled);
}

ClipboardOCRConfiguration clipboardOCRConfiguration(const UserDefaults& userDefaults) {
    ClipboardOCRConfiguration configuration;
    // An exact, case-sensitive match. A missing key, a non-string value or another string such as
    // "Automatic" leaves the mode as the configuration was constructed.
    if (userDefaults.stringValue(SettingsKey::ocrLanguageMode) == "automatic") {
        configuration.languageMode = ClipboardOCRLanguageMode::automatic;
    }
    // A stored string that names no known language gives English (US). When no string is stored,
    // the constructed value stays.
    if (const auto tag = userDefaults.stringValue(SettingsKey::ocrSpecifiedLanguage)) {
        configuration.specifiedLanguage =
            clipboardOCRLanguageFromRawValue(*tag).value_or(ClipboardOCRLanguage::englishUS);
    }
    return configuration;
}

void setClipboardMonitorOCRLanguageMode(UserDefaults& userDefaults, ClipboardOCRLanguageMode mode) {
    userDefaults.set(SettingsKey::ocrLanguageMode, std::string(rawValue(mode)));
}

void setClipboardMonitorOCRSpecifiedLanguage(UserDefaults& userDefaults, ClipboardOCRLanguage language) {
    userDefaults.set(SettingsKey::ocrSpecifiedLanguage, std::string(rawValue(language)));
}

bool clipboardSearchPinyinIndexEnabled(const UserDefaults& userDefaults) {
    return boolSetting(userDefaults, SettingsKey::searchPinyinIndexEnabled, false);
}

void setClipboardSearchPinyinIndexEnabled(UserDefaults& userDefaults, bool enabled) {
    userDefaults.set(SettingsKey::searchPinyinIndexEnabled, enabled);
}

bool directPasteReturnKeyAutoPasteEnabled(const UserDefaults& userDefaults) {
    return boolSetting(userDefaults, SettingsKey::directPasteReturnKeyAutoPasteEnabled, false);
}

void setDirectPasteReturnKeyAutoPasteEnabled(UserDefaults& userDefaults, bool enabled) {
    userDefaults.set(SettingsKey::directPasteReturnKeyAutoPasteEnabled, enabled);
}

DirectClipboardPresentationMode directClipboardPresentationMode(const UserDefaults& userDefaults,
                                                                DistributionChannel channel) {
    // Checked before any read, so a value left from the direct build is ignored on other channels.
    if (channel != DistributionChannel::direct) return DirectClipboardPresentationMode::centered;
    return rawValueSetting(userDefaults, SettingsKey::directClipboardPresentationMode,
                           allDirectClipboardPresentationModes, DirectClipboardPresentationMode::centered);
}

FloatingClipboardListStyle floatingClipboardListStyle(const UserDefaults& userDefaults,
                                                      DistributionChannel channel) {
    if (channel != DistributionChannel::direct) return FloatingClipboardListStyle::standard;
    return rawValueSetting(userDefaults, SettingsKey::floatingClipboardListStyle,
                           allFloatingClipboardListStyles, FloatingClipboardListStyle::standard);
}

DirectClipboardPresentationMode setDirectClipboardPresentationMode(UserDefaults& userDefaults,
                                                                   DistributionChannel channel,
                                                                   DirectClipboardPresentationMode mode) {
    // Other channels write nothing and return centered, which is what the reader gives them
    // anyway.
    if (channel != DistributionChannel::direct) return DirectClipboardPresentationMode::centered;
    userDefaults.set(SettingsKey::directClipboardPresentationMode, std::string(rawValue(mode)));
    return mode;
}

FloatingClipboardListStyle setFloatingClipboardListStyle(UserDefaults& userDefaults,
                                                         DistributionChannel channel,
                                                         FloatingClipboardListStyle style) {
    // Other channels write nothing and return standard, the value the reader gives them.
    if (channel != DistributionChannel::direct) return FloatingClipboardListStyle::standard;
    userDefaults.set(SettingsKey::floatingClipboardListStyle, std::string(rawValue(style)));
    return style;
}

}  // namespace quorvane
