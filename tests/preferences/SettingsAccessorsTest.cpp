/*
 * Checks the free reader and writer functions for single settings against an in-memory defaults
 * store. Plain boolean readers accept only a stored bool, while capture switches also accept some
 * strings and numbers but read anything unreadable as off. The item-size limit is clamped to 1
 * through 500, and enum-backed settings accept only their exact raw strings. Presentation settings
 * are read and written only for the direct distribution channel, which ReadRecordingDefaults
 * proves by recording every key read through object(). Table-driven loops use SCOPED_TRACE or a
 * streamed JSON dump so a failure names its case.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>
#include <set>

#include "platform/memory/InMemoryUserDefaults.h"
#include "preferences/SettingsAccessors.h"

namespace quorvane {
namespace {

// Records which keys were read, to prove a reader leaves a setting alone.
class ReadRecordingDefaults : public InMemoryUserDefaults {
public:
    // Every read through object() leaves its key here; the presentation test uses an empty set to
    // show that no key was read.
    std::optional<DefaultsValue> object(const std::string& key) const override {
        readKeys.insert(key);
        return InMemoryUserDefaults::object(key);
    }
    // Mutable because object() is const.
    mutable std::set<std::string> readKeys;
};

// Pairs each boolean setting's key with its reader and the value it yields when the key is
// missing, so one loop can test them all.
struct BoolSetting {
    const char* key;
    bool (*read)(const UserDefaults&);
    bool fallback;
};

const BoolSetting boolSettings[] = {
    {SettingsKey::menuBarShowIcon, menuBarShowIcon, true},
    {SettingsKey::menuBarStatusItemHiddenBySystem, menuBarStatusItemHiddenBySystem, false},
    {SettingsKey::searchPinyinIndexEnabled, clipboardSearchPinyinIndexEnabled, false},
    {SettingsKey::directPasteReturnKeyAutoPasteEnabled, directPasteReturnKeyAutoPasteEnabled, false},
};

TEST(SettingsAccessorsTest, BooleansReadTheirDefaultWhenMissingOrOfAnotherType) {
    // Each of these is something other than a bool, including a string spelling true and the
    // numbers 1 and 1.0, and each must give the fallback, so these readers take only a stored
    // bool.
    const DefaultsValue wrongTypes[] = {"true", 1, 0, 1.0, DefaultsValue::Array{true}, Data{1}};
    for (const auto& setting : boolSettings) {
        SCOPED_TRACE(setting.key);
        InMemoryUserDefaults defaults;
        EXPECT_EQ(setting.read(defaults), setting.fallback);
        for (const auto& wrong : wrongTypes) {
            defaults.set(setting.key, wrong);
            EXPECT_EQ(setting.read(defaults), setting.fallback);
        }
        // Only a stored bool changes the result, here the opposite of the fallback.
        defaults.set(setting.key, !setting.fallback);
        EXPECT_EQ(setting.read(defaults), !setting.fallback);
        // Each reader reads its own key only.
        defaults.remove(setting.key);
        for (const auto& other : boolSettings) {
            // Keys are compared as pointers, which works because both loops walk the same table;
            // the reader must ignore these other keys.
            if (other.key != setting.key) defaults.set(other.key, !other.fallback);
        }
        EXPECT_EQ(setting.read(defaults), setting.fallback);
    }
}

// A capture switch holding a value of another type never lets in more than it plainly says: a setting that
// cannot be read captures nothing of its kind instead of everything.
TEST(SettingsAccessorsTest, CaptureSwitchesReadAnUnreadableValueAsOff) {
    // Strings are trimmed and compared without regard to case, so a padded, capitalised yes and ON
    // count as on; of the numbers only 1 and 1.0 do, while 2 is off; empty or unknown strings,
    // arrays, data and dictionaries are off.
    const std::pair<DefaultsValue, bool> cases[] = {
        {true, true},
        {false, false},
        {"true", true},
        {" Yes\n", true},
        {"ON", true},
        {"1", true},
        {1, true},
        {1.0, true},
        {"false", false},
        {"no", false},
        {0, false},
        {2, false},
        {"", false},
        {"maybe", false},
        {DefaultsValue::Array{true}, false},
        {Data{1}, false},
        {DefaultsValue::Dictionary{{"enabled", DefaultsValue(true)}}, false},
    };
    const std::pair<const char*, bool (*)(const UserDefaults&)> switches[] = {
        {SettingsKey::textCaptureEnabled, clipboardMonitorTextCaptureEnabled},
        {SettingsKey::imageCaptureEnabled, clipboardMonitorImageCaptureEnabled},
        {SettingsKey::imageOCREnabled, clipboardMonitorImageOCREnabled},
    };
    for (const auto& [key, read] : switches) {
        SCOPED_TRACE(key);
        InMemoryUserDefaults defaults;
        // A missing key reads as on; only a present but unreadable value turns the switch off.
        EXPECT_TRUE(read(defaults)) << "on by default";
        for (const auto& [stored, expected] : cases) {
            defaults.set(key, stored);
            // Streaming the stored value as JSON names the failing case within the key's trace.
            EXPECT_EQ(read(defaults), expected) << stored.toJson().dump();
        }
        // Each switch reads its own key only.
        defaults.remove(key);
        for (const auto& [other, unused] : switches) {
            // The same pointer comparison as in the boolean test.
            if (other != key) defaults.set(other, false);
        }
        EXPECT_TRUE(read(defaults));
    }
}

TEST(SettingsAccessorsTest, MaxItemSizeIsClampedToOneThroughFiveHundred) {
    InMemoryUserDefaults defaults;
    // A missing key gives 10, unlike an unreadable value, which gives 1.
    EXPECT_EQ(clipboardMonitorMaxItemSizeInMB(defaults), 10);
    // Integers are clamped into 1 to 500, also at the int64 extremes; 20.5 gives 20 and 1e300
    // clamps to 500, with -0.0 and NaN giving 1; strings are trimmed and must parse whole, so "20
    // MB" gives 1 and " 700 " clamps to 500; bools and arrays give 1.
    const std::pair<DefaultsValue, std::int64_t> cases[] = {
        {0, 1},
        {1, 1},
        {2, 2},
        {-7, 1},
        {499, 499},
        {500, 500},
        {501, 500},
        {1000, 500},
        {INT64_MIN, 1},
        {INT64_MAX, 500},
        {20.0, 20},
        {0.0, 1},
        {1e300, 500},
        // What cannot be read as a size limits capture to the smallest one, never to the default.
        {20.5, 20},
        {-0.0, 1},
        {std::nan(""), 1},
        {"20", 20},
        {" 700 ", 500},
        {"20 MB", 1},
        {"", 1},
        {true, 1},
        {DefaultsValue::Array{20}, 1},
    };
    for (const auto& [stored, expected] : cases) {
        defaults.set(SettingsKey::maxItemSizeInMB, stored);
        EXPECT_EQ(clipboardMonitorMaxItemSizeInMB(defaults), expected) << stored.toJson().dump();
    }
}

TEST(SettingsAccessorsTest, HidingTheMenuBarIconClearsTheHiddenBySystemMark) {
    InMemoryUserDefaults defaults;
    defaults.set(SettingsKey::menuBarStatusItemHiddenBySystem, true);
    // The setter returns the value now stored; showing the icon leaves the hidden-by-system mark
    // as it was.
    EXPECT_TRUE(setMenuBarShowIcon(defaults, true));
    EXPECT_TRUE(menuBarShowIcon(defaults));
    EXPECT_TRUE(menuBarStatusItemHiddenBySystem(defaults));

    // Hiding the icon writes false into a mark that held a bool.
    EXPECT_FALSE(setMenuBarShowIcon(defaults, false));
    EXPECT_FALSE(menuBarShowIcon(defaults));
    EXPECT_EQ(defaults.boolValue(SettingsKey::menuBarStatusItemHiddenBySystem), false);

    // A mark that was never set, or holds another type, is not written.
    InMemoryUserDefaults fresh;
    setMenuBarShowIcon(fresh, false);
    EXPECT_FALSE(fresh.contains(SettingsKey::menuBarStatusItemHiddenBySystem));
    fresh.set(SettingsKey::menuBarStatusItemHiddenBySystem, "yes");
    setMenuBarShowIcon(fresh, false);
    EXPECT_EQ(fresh.stringValue(SettingsKey::menuBarStatusItemHiddenBySystem), "yes");
}

TEST(SettingsAccessorsTest, RetentionPoliciesReadTheirOwnKeyAndFallBackToNever) {
    InMemoryUserDefaults defaults;
    EXPECT_EQ(textAutoCleanupPolicy(defaults), ClipboardHistoryAutoCleanupPolicy::never);
    EXPECT_EQ(imageAutoCleanupPolicy(defaults), ClipboardHistoryAutoCleanupPolicy::never);

    // The setter returns the policy it stored, written as its raw string under the text key only,
    // so the image policy stays never.
    EXPECT_EQ(
        setClipboardMonitorTextAutoCleanupPolicy(defaults, ClipboardHistoryAutoCleanupPolicy::sevenDays),
        ClipboardHistoryAutoCleanupPolicy::sevenDays);
    EXPECT_EQ(defaults.stringValue(SettingsKey::textAutoCleanupPolicy), "sevenDays");
    EXPECT_EQ(textAutoCleanupPolicy(defaults), ClipboardHistoryAutoCleanupPolicy::sevenDays);
    EXPECT_EQ(imageAutoCleanupPolicy(defaults), ClipboardHistoryAutoCleanupPolicy::never);

    setClipboardMonitorImageAutoCleanupPolicy(defaults, ClipboardHistoryAutoCleanupPolicy::ninetyDays);
    EXPECT_EQ(defaults.stringValue(SettingsKey::imageAutoCleanupPolicy), "ninetyDays");
    EXPECT_EQ(imageAutoCleanupPolicy(defaults), ClipboardHistoryAutoCleanupPolicy::ninetyDays);
    EXPECT_EQ(textAutoCleanupPolicy(defaults), ClipboardHistoryAutoCleanupPolicy::sevenDays);
    // autoCleanupPolicy picks the text or the image key by content type.
    EXPECT_EQ(autoCleanupPolicy(defaults, ClipboardContentType::text),
              ClipboardHistoryAutoCleanupPolicy::sevenDays);
    EXPECT_EQ(autoCleanupPolicy(defaults, ClipboardContentType::image),
              ClipboardHistoryAutoCleanupPolicy::ninetyDays);

    // A different case, a leading space, a number or an empty string all fall back to never, so
    // only the exact raw string is accepted.
    for (const DefaultsValue& odd :
         {DefaultsValue("SevenDays"), DefaultsValue(" sevenDays"), DefaultsValue(7), DefaultsValue("")}) {
        defaults.set(SettingsKey::textAutoCleanupPolicy, odd);
        EXPECT_EQ(textAutoCleanupPolicy(defaults), ClipboardHistoryAutoCleanupPolicy::never);
    }
}

TEST(SettingsAccessorsTest, RetentionPolicyRawValuesAndPeriodsRoundTrip) {
    // Periods are in seconds: 86,400 is 24 × 60 × 60, and the others are 7, 30 and 90 times that;
    // never has no period.
    const std::pair<const char*, std::optional<double>> expected[] = {
        {"never", std::nullopt},   {"oneDay", 86'400},        {"sevenDays", 604'800},
        {"thirtyDays", 2'592'000}, {"ninetyDays", 7'776'000},
    };
    // ASSERT stops the test before the index loop could read past either array when the two sizes
    // differ.
    ASSERT_EQ(std::size(allClipboardHistoryAutoCleanupPolicies), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        // The table follows the order of allClipboardHistoryAutoCleanupPolicies.
        const auto policy = allClipboardHistoryAutoCleanupPolicies[i];
        EXPECT_EQ(rawValue(policy), expected[i].first);
        EXPECT_EQ(clipboardHistoryAutoCleanupPolicyFromRawValue(expected[i].first), policy);
        EXPECT_EQ(retentionPeriod(policy), expected[i].second);
    }
    // Parsing is case-sensitive.
    EXPECT_FALSE(clipboardHistoryAutoCleanupPolicyFromRawValue("NEVER"));
}

TEST(SettingsAccessorsTest, RecognitionConfigurationTakesOnlyExactRawValues) {
    InMemoryUserDefaults defaults;
    // With nothing stored the mode is specified and the language English (US).
    EXPECT_EQ(
        clipboardOCRConfiguration(defaults),
        (ClipboardOCRConfiguration{ClipboardOCRLanguageMode::specified, ClipboardOCRLanguage::englishUS}));

    defaults.set(SettingsKey::ocrLanguageMode, "Automatic");
    // The capitalised raw value is rejected, so the mode falls back to specified.
    EXPECT_EQ(clipboardOCRConfiguration(defaults).languageMode, ClipboardOCRLanguageMode::specified);
    defaults.set(SettingsKey::ocrLanguageMode, "automatic");
    EXPECT_EQ(clipboardOCRConfiguration(defaults).languageMode, ClipboardOCRLanguageMode::automatic);

    for (const auto language : allClipboardOCRLanguages) {
        // Setting the language stores its raw value and leaves the automatic mode in place.
        setClipboardMonitorOCRSpecifiedLanguage(defaults, language);
        EXPECT_EQ(defaults.stringValue(SettingsKey::ocrSpecifiedLanguage), rawValue(language));
        EXPECT_EQ(clipboardOCRConfiguration(defaults),
                  (ClipboardOCRConfiguration{ClipboardOCRLanguageMode::automatic, language}));
    }
    for (const DefaultsValue& odd : {DefaultsValue("ja-jp"), DefaultsValue("fr-FR"), DefaultsValue(3)}) {
        defaults.set(SettingsKey::ocrSpecifiedLanguage, odd);
        // Strings outside the exact raw values, and numbers, fall back to English (US).
        EXPECT_EQ(clipboardOCRConfiguration(defaults).specifiedLanguage, ClipboardOCRLanguage::englishUS);
    }
}

TEST(SettingsAccessorsTest, PresentationSettingsAreReadOnlyInTheDirectChannel) {
    ReadRecordingDefaults defaults;
    defaults.set(SettingsKey::directClipboardPresentationMode, "floating");
    defaults.set(SettingsKey::floatingClipboardListStyle, "compact");

    for (const auto channel : {DistributionChannel::appStore, DistributionChannel::unknown}) {
        // Outside the direct channel the readers return centered and standard without touching the
        // store, though other values are stored.
        EXPECT_EQ(directClipboardPresentationMode(defaults, channel),
                  DirectClipboardPresentationMode::centered);
        EXPECT_EQ(floatingClipboardListStyle(defaults, channel), FloatingClipboardListStyle::standard);
    }
    EXPECT_TRUE(defaults.readKeys.empty());

    EXPECT_EQ(directClipboardPresentationMode(defaults, DistributionChannel::direct),
              DirectClipboardPresentationMode::floating);
    EXPECT_EQ(floatingClipboardListStyle(defaults, DistributionChannel::direct),
              FloatingClipboardListStyle::compact);
    // In the direct channel exactly the two presentation keys are read.
    EXPECT_EQ(defaults.readKeys, (std::set<std::string>{SettingsKey::directClipboardPresentationMode,
                                                        SettingsKey::floatingClipboardListStyle}));

    defaults.set(SettingsKey::directClipboardPresentationMode, "Floating");
    defaults.set(SettingsKey::floatingClipboardListStyle, true);
    // The wrong case and a bool fall back to the same values the other channels get.
    EXPECT_EQ(directClipboardPresentationMode(defaults, DistributionChannel::direct),
              DirectClipboardPresentationMode::centered);
    EXPECT_EQ(floatingClipboardListStyle(defaults, DistributionChannel::direct),
              FloatingClipboardListStyle::standard);
}

// Each writer stores under the key its reader reads, in the type the reader takes.
TEST(SettingsAccessorsTest, WritersAreReadBackByTheirReaders) {
    const std::pair<void (*)(UserDefaults&, bool), bool (*)(const UserDefaults&)> booleans[] = {
        {setClipboardMonitorTextCaptureEnabled, clipboardMonitorTextCaptureEnabled},
        {setClipboardMonitorImageCaptureEnabled, clipboardMonitorImageCaptureEnabled},
        {setClipboardMonitorImageOCREnabled, clipboardMonitorImageOCREnabled},
        {setClipboardSearchPinyinIndexEnabled, clipboardSearchPinyinIndexEnabled},
        {setDirectPasteReturnKeyAutoPasteEnabled, directPasteReturnKeyAutoPasteEnabled},
        {setMenuBarStatusItemHiddenBySystem, menuBarStatusItemHiddenBySystem},
    };
    for (const auto& [write, read] : booleans) {
        InMemoryUserDefaults defaults;
        // The list is built before any write, so it holds the non-default value, then the default;
        // writing the default must still store a value, which the single-key check proves.
        for (const bool value : {!read(defaults), read(defaults)}) {
            write(defaults, value);
            EXPECT_EQ(read(defaults), value);
        }
        // Each writer touches its own key alone.
        EXPECT_EQ(defaults.keys().size(), 1u);
    }

    InMemoryUserDefaults defaults;
    // The size setter clamps like the reader and returns the clamped value: 0 becomes 1 and
    // INT64_MAX becomes 500.
    EXPECT_EQ(setClipboardMonitorMaxItemSizeInMB(defaults, 0), 1);
    EXPECT_EQ(clipboardMonitorMaxItemSizeInMB(defaults), 1);
    EXPECT_EQ(setClipboardMonitorMaxItemSizeInMB(defaults, INT64_MAX), 500);
    EXPECT_EQ(clipboardMonitorMaxItemSizeInMB(defaults), 500);
    EXPECT_EQ(setClipboardMonitorMaxItemSizeInMB(defaults, 42), 42);
    // An in-range value is stored as an integer.
    EXPECT_EQ(defaults.integerValue(SettingsKey::maxItemSizeInMB), 42);

    // The mode writer is read back through the full configuration reader, in both directions.
    setClipboardMonitorOCRLanguageMode(defaults, ClipboardOCRLanguageMode::automatic);
    EXPECT_EQ(clipboardOCRConfiguration(defaults).languageMode, ClipboardOCRLanguageMode::automatic);
    setClipboardMonitorOCRLanguageMode(defaults, ClipboardOCRLanguageMode::specified);
    EXPECT_EQ(clipboardOCRConfiguration(defaults).languageMode, ClipboardOCRLanguageMode::specified);
}

TEST(SettingsAccessorsTest, PresentationSettingsAreStoredOnlyByTheDirectChannel) {
    InMemoryUserDefaults defaults;
    // Outside the direct channel the setters return the fallback value and store nothing.
    EXPECT_EQ(setDirectClipboardPresentationMode(defaults, DistributionChannel::appStore,
                                                 DirectClipboardPresentationMode::floating),
              DirectClipboardPresentationMode::centered);
    EXPECT_EQ(setFloatingClipboardListStyle(defaults, DistributionChannel::unknown,
                                            FloatingClipboardListStyle::compact),
              FloatingClipboardListStyle::standard);
    EXPECT_TRUE(defaults.keys().empty());

    // The direct channel stores each value and returns it, and the readers then see it.
    EXPECT_EQ(setDirectClipboardPresentationMode(defaults, DistributionChannel::direct,
                                                 DirectClipboardPresentationMode::floating),
              DirectClipboardPresentationMode::floating);
    EXPECT_EQ(setFloatingClipboardListStyle(defaults, DistributionChannel::direct,
                                            FloatingClipboardListStyle::compact),
              FloatingClipboardListStyle::compact);
    EXPECT_EQ(directClipboardPresentationMode(defaults, DistributionChannel::direct),
              DirectClipboardPresentationMode::floating);
    EXPECT_EQ(floatingClipboardListStyle(defaults, DistributionChannel::direct),
              FloatingClipboardListStyle::compact);
}

}  // namespace
}  // namespace quorvane
