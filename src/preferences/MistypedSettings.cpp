/*
 * Compares each stored setting against the shape its reader expects and reports the keys whose
 * value has another shape. hasShape maps each Shape to the value kinds it accepts, find walks a
 * list of Expected entries over one settings object, and describe turns a Shape into words for log
 * lines.
 */
#include "preferences/MistypedSettings.h"

#include "preferences/SettingsAccessors.h"

namespace quorvane {
namespace {

// A number accepts both the integer and the real kind, so 20 and 20.5 both pass. A string list
// passes whenever the value can be read as an array of strings, not by its kind alone.
bool hasShape(const DefaultsValue& value, MistypedSettings::Shape shape) {
    using Kind = DefaultsValue::Kind;
    switch (shape) {
        case MistypedSettings::Shape::boolean:
            return value.kind() == Kind::boolean;
        case MistypedSettings::Shape::number:
            return value.kind() == Kind::integer || value.kind() == Kind::real;
        case MistypedSettings::Shape::string:
            return value.kind() == Kind::string;
        case MistypedSettings::Shape::stringList:
            return value.stringArrayValue().has_value();
        case MistypedSettings::Shape::data:
            return value.kind() == Kind::data;
        case MistypedSettings::Shape::dictionary:
            return value.kind() == Kind::dictionary;
    }
    // Reached only for a Shape value outside the listed enumerators.
    return false;
}

}  // namespace

const std::vector<MistypedSettings::Expected>& MistypedSettings::accessorSettings() {
    namespace key = SettingsKey;
    // Built on the first call as a function-local static and shared by every caller.
    // maxItemSizeInMB expects a number here, so a size stored as "20" is reported, even though the
    // size reader still parses it.
    static const std::vector<Expected> settings = {
        {key::menuBarShowIcon, Shape::boolean},
        {key::menuBarStatusItemHiddenBySystem, Shape::boolean},
        {key::textCaptureEnabled, Shape::boolean},
        {key::imageCaptureEnabled, Shape::boolean},
        {key::maxItemSizeInMB, Shape::number},
        {key::textAutoCleanupPolicy, Shape::string},
        {key::imageAutoCleanupPolicy, Shape::string},
        {key::imageOCREnabled, Shape::boolean},
        {key::ocrLanguageMode, Shape::string},
        {key::ocrSpecifiedLanguage, Shape::string},
        {key::searchPinyinIndexEnabled, Shape::boolean},
        {key::directPasteReturnKeyAutoPasteEnabled, Shape::boolean},
        {key::directClipboardPresentationMode, Shape::string},
        {key::floatingClipboardListStyle, Shape::string},
        {key::ignoredAppBundleIdentifiers, Shape::stringList},
        {key::ignoredAppDefaultOptOut, Shape::stringList},
        {key::ignoredAppDefaultsVersion, Shape::number},
        {key::ignoredAppDefaultsApplied, Shape::boolean},
        {key::didCompleteOnboarding, Shape::boolean},
        {key::didPresentInitialSettingsWindow, Shape::boolean},
    };
    return settings;
}

std::vector<std::string> MistypedSettings::find(const UserDefaults& userDefaults,
                                                const std::vector<Expected>& expected) {
    std::vector<std::string> keys;
    for (const auto& setting : expected) {
        const auto value = userDefaults.object(setting.key);
        // A missing key gives no value and is never reported. Only a present value of the wrong
        // shape is, such as the string "on" under textCaptureEnabled.
        if (value && !hasShape(*value, setting.shape)) keys.push_back(setting.key);
    }
    return keys;
}

const char* MistypedSettings::describe(Shape shape) {
    switch (shape) {
        case Shape::boolean:
            return "true or false";
        case Shape::number:
            return "a number";
        case Shape::string:
            return "a string";
        case Shape::stringList:
            return "a list of strings";
        case Shape::data:
            return "data";
        case Shape::dictionary:
            return "a dictionary";
    }
    // Reached only when the switch above matched no enumerator.
    return "a value";
}

}  // namespace quorvane
