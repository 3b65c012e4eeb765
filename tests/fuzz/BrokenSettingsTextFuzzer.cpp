// The read-back of ignored programs from a settings file that does not parse: never crashes, and on a file
// that does parse it reads at least every identifier the JSON reader finds, and calls the list whole.

#include <algorithm>
#include <nlohmann/json.hpp>
#include <string_view>

#include "FuzzSupport.h"
#include "platform/DefaultsValue.h"
#include "preferences/BrokenSettingsText.h"
#include "preferences/ClipboardIgnoredAppsSettings.h"
#include "preferences/SettingsAccessors.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    quorvane::fuzz::silenceLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace quorvane;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const char* key = SettingsKey::ignoredAppBundleIdentifiers;
    const auto found = BrokenSettingsText::valuesOf(text, key);
    std::vector<std::string> read;
    if (found) {
        for (const auto& value : found->values) {
            const auto named = ClipboardIgnoredAppsSettings::identifiersIn(value);
            read.insert(read.end(), named.begin(), named.end());
        }
    }
    const bool whole = BrokenSettingsText::isWholeObject(text);

    // The JSON reader stops at a NUL byte as at the end of the text: no oracle past one.
    if (text.find('\0') != std::string_view::npos) return 0;
    const auto json = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (json.is_discarded() || !json.is_object()) return 0;
    fuzz::require(whole, "a JSON object does not read as whole");
    const auto member = json.find(key);
    if (member == json.end()) return 0;
    fuzz::require(found && found->complete, "the list of a JSON object does not read as whole");
    for (const auto& identifier :
         ClipboardIgnoredAppsSettings::identifiersIn(DefaultsValue::fromJson(*member))) {
        fuzz::require(std::find(read.begin(), read.end(), identifier) != read.end(),
                      "an identifier the JSON reader finds is not read back");
    }
    return 0;
}
