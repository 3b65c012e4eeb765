// The settings file as a user may have edited it: read, every typed setting taken from it, written back and
// read again unchanged.

#include <fstream>

#include "FuzzSupport.h"
#include "classification/ClipboardUserClassificationRule.h"
#include "platform/linux/xdg/JsonFileUserDefaults.h"
#include "preferences/ClipboardIgnoredAppsSettings.h"
#include "preferences/SettingsAccessors.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    quorvane::fuzz::silenceLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace quorvane;
    const auto path = fuzz::scratchFolder() / "settings.json";
    // The folder is emptied and made again for each input, so nothing written while running an
    // earlier input is read as part of this one.
    std::filesystem::remove_all(fuzz::scratchFolder());
    std::filesystem::create_directories(fuzz::scratchFolder());
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(data), static_cast<long>(size));

    JsonFileUserDefaults settings(path);
    (void)menuBarShowIcon(settings);
    (void)clipboardMonitorTextCaptureEnabled(settings);
    (void)clipboardMonitorImageCaptureEnabled(settings);
    // However the file states the size limit, the accessor must give a value within the minimum
    // and maximum megabytes.
    const auto megabytes = clipboardMonitorMaxItemSizeInMB(settings);
    fuzz::require(megabytes >= minimumMaxItemSizeInMB && megabytes <= maximumMaxItemSizeInMB,
                  "the item size limit is out of its range");
    (void)textAutoCleanupPolicy(settings);
    (void)imageAutoCleanupPolicy(settings);
    (void)clipboardOCRConfiguration(settings);
    (void)clipboardSearchPinyinIndexEnabled(settings);
    (void)ClipboardIgnoredAppsSettings::ignoredAppBundleIdentifiers(settings);
    // Both distribution channels are read, since the presentation mode and list style accessors
    // take a channel.
    for (const auto channel : {DistributionChannel::direct, DistributionChannel::appStore}) {
        (void)directClipboardPresentationMode(settings, channel);
        (void)floatingClipboardListStyle(settings, channel);
    }
    std::map<std::string, DefaultsValue> read;
    // Every key the settings list must give a value. String values are also decoded as
    // classification rule lists, where a decoding error is an allowed refusal.
    for (const auto& key : settings.keys()) {
        const auto value = settings.object(key);
        fuzz::require(value.has_value(), "a listed key has no value");
        read.emplace(key, *value);
        if (const auto text = value->stringValue()) {
            try {
                (void)ClipboardUserClassificationRule::decodeList(*text);
            } catch (const ClipboardUserClassificationRuleDecodingError&) {
            }
        }
    }
    // A file with no keys has nothing to write back, so the round trip is skipped.
    if (read.empty()) return 0;

    // Setting a value writes the whole file; what was read comes back as it was.
    settings.set(read.begin()->first, read.begin()->second);
    JsonFileUserDefaults again(path);
    for (const auto& [key, value] : read) {
        fuzz::require(again.object(key) == value, "a setting changed on its way through the file");
    }
    fuzz::require(again.keys().size() == read.size(), "the written file holds other keys");
    return 0;
}
