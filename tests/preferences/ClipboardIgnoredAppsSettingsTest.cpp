/*
 * Exercises ClipboardIgnoredAppsSettings against an in-memory application catalog and an in-memory
 * defaults store, both owned by a fixture that is rebuilt for every test. Static members
 * (normalising, checking membership, reading the list) need only the defaults. Instance members
 * also use the catalog given at construction to find which installed applications count as
 * defaults. Seeding with applyDefaults merges those defaults into the user's list once, guarded by
 * a version number and an applied flag. It skips anything the user opted out of, repairs a list
 * stored with the wrong type, and does nothing while another seeding is running;
 * applyDefaultsIfNeeded queues the job instead of running it on the caller's thread.
 */
#include <gtest/gtest.h>

#include <functional>
#include <future>
#include <utility>

#include "platform/memory/InMemoryApplicationCatalog.h"
#include "platform/memory/InMemoryUserDefaults.h"
#include "preferences/ClipboardIgnoredAppsSettings.h"
#include "preferences/SettingsAccessors.h"
#include "support/LogCapture.h"

namespace quorvane {
namespace {

using Strings = std::vector<std::string>;

// Each test gets a fresh catalog with four entries; the tests below treat three of them as default
// ignored applications and never the text editor, which serves as an ordinary user-chosen entry.
class ClipboardIgnoredAppsSettingsTest : public ::testing::Test {
protected:
    ClipboardIgnoredAppsSettingsTest() {
        catalog.install("com.apple.Passwords", "Passwords");
        catalog.install("com.bitwarden.desktop", "Bitwarden");
        catalog.install("org.keepassxc.KeePassXC", "KeePassXC");
        catalog.install("org.gnome.TextEditor", "Text Editor");
    }

    // Returns the string array under key, or an empty vector when stringArrayValue yields nothing,
    // so an absent list compares equal to Strings{}.
    Strings stored(const char* key = SettingsKey::ignoredAppBundleIdentifiers) const {
        return defaults.stringArrayValue(key).value_or(Strings{});
    }
    // Both marks must be cleared to make applyDefaults seed again: SeedingRunsOnlyOnce shows that
    // version 0 with the applied flag still set counts as already seeded.
    void resetSeedingMarks() {
        defaults.set(SettingsKey::ignoredAppDefaultsVersion, 0);
        defaults.set(SettingsKey::ignoredAppDefaultsApplied, false);
    }

    InMemoryApplicationCatalog catalog;
    InMemoryUserDefaults defaults;
};

// Traced: the first entry trims to org.b.App and its later repeat is dropped; the empty string and
// the no-break space plus tab trim to nothing; org.B.App stays separate because case is kept, and
// it sorts first since 'B' precedes 'a' in byte order.
TEST_F(ClipboardIgnoredAppsSettingsTest, NormalisationTrimsDropsBlanksAndRepeatsAndSorts) {
    EXPECT_EQ(ClipboardIgnoredAppsSettings::normalizedIgnoredAppBundleIdentifiers(
                  {" org.b.App\n", "org.a.App", "org.b.App", "", "\u00A0\t", "org.B.App"}),
              (Strings{"org.B.App", "org.a.App", "org.b.App"}));
    EXPECT_TRUE(ClipboardIgnoredAppsSettings::normalizedIgnoredAppBundleIdentifiers({}).empty());
}

// Both the stored entry and the queried identifier are trimmed before an exact comparison, so a
// case change or a mere prefix does not match, and a missing or blank identifier is never ignored.
TEST_F(ClipboardIgnoredAppsSettingsTest, MembershipIsTrimmedButCaseSensitive) {
    defaults.set(SettingsKey::ignoredAppBundleIdentifiers,
                 DefaultsValue::Array{"  org.keepassxc.KeePassXC "});
    EXPECT_TRUE(ClipboardIgnoredAppsSettings::isIgnoredApp("org.keepassxc.KeePassXC", defaults));
    EXPECT_TRUE(ClipboardIgnoredAppsSettings::isIgnoredApp("\torg.keepassxc.KeePassXC\n", defaults));
    EXPECT_FALSE(ClipboardIgnoredAppsSettings::isIgnoredApp("org.keepassxc.keepassxc", defaults));
    EXPECT_FALSE(ClipboardIgnoredAppsSettings::isIgnoredApp(std::nullopt, defaults));
    EXPECT_FALSE(ClipboardIgnoredAppsSettings::isIgnoredApp("   ", defaults));
    EXPECT_FALSE(ClipboardIgnoredAppsSettings::isIgnoredApp("org.keepassxc", defaults));
}

TEST_F(ClipboardIgnoredAppsSettingsTest, OddlyStoredListsNeitherCrashNorDropTheGoodEntries) {
    // A lone identifier written by hand is the list of one it means.
    defaults.set(SettingsKey::ignoredAppBundleIdentifiers, " org.keepassxc.KeePassXC ");
    EXPECT_TRUE(ClipboardIgnoredAppsSettings::isIgnoredApp("org.keepassxc.KeePassXC", defaults));
    EXPECT_EQ(ClipboardIgnoredAppsSettings::ignoredAppBundleIdentifiers(defaults),
              Strings{"org.keepassxc.KeePassXC"});

    // One bad element must not switch off the ignoring of every other application; an identifier nested
    // in it is ignored too, since ignoring more is the safe reading.
    defaults.set(SettingsKey::ignoredAppBundleIdentifiers,
                 DefaultsValue::Array{7, "org.keepassxc.KeePassXC", DefaultsValue::Array{"x"}});
    EXPECT_TRUE(ClipboardIgnoredAppsSettings::isIgnoredApp("org.keepassxc.KeePassXC", defaults));
    ClipboardIgnoredAppsSettings settings(catalog);
    EXPECT_TRUE(settings.addIgnoredAppBundleIdentifier(defaults, "org.gnome.TextEditor"));
    // The add rewrote the whole list in normalised form: the number is gone, the nested "x" became
    // a top-level entry, and the result is sorted.
    EXPECT_EQ(stored(), (Strings{"org.gnome.TextEditor", "org.keepassxc.KeePassXC", "x"}));
}

TEST_F(ClipboardIgnoredAppsSettingsTest, AddingStoresTheTrimmedIdentifierOnce) {
    ClipboardIgnoredAppsSettings settings(catalog);
    // An opt-out recorded for a default does not stop the user from adding it by hand, and the add
    // leaves the opt-out list untouched, as the last check shows.
    defaults.set(SettingsKey::ignoredAppDefaultOptOut, DefaultsValue::Array{"com.bitwarden.desktop"});
    EXPECT_TRUE(settings.addIgnoredAppBundleIdentifier(defaults, "  org.gnome.TextEditor\n"));
    // False means the identifier was already listed once trimmed.
    EXPECT_FALSE(settings.addIgnoredAppBundleIdentifier(defaults, "org.gnome.TextEditor"));
    EXPECT_TRUE(settings.addIgnoredAppBundleIdentifier(defaults, "com.bitwarden.desktop"));
    // Presence is case-sensitive here, so the capitalised form becomes a second entry.
    EXPECT_TRUE(settings.addIgnoredAppBundleIdentifier(defaults, "Org.Gnome.TextEditor"));
    EXPECT_FALSE(settings.addIgnoredAppBundleIdentifier(defaults, " \t"));
    // Sorted in byte order, so the capital 'O' comes before the lowercase 'c'.
    EXPECT_EQ(stored(), (Strings{"Org.Gnome.TextEditor", "com.bitwarden.desktop", "org.gnome.TextEditor"}));
    EXPECT_EQ(stored(SettingsKey::ignoredAppDefaultOptOut), (Strings{"com.bitwarden.desktop"}));
}

TEST_F(ClipboardIgnoredAppsSettingsTest, RemovingADefaultRecordsAnOptOutOnlyForDefaults) {
    ClipboardIgnoredAppsSettings settings(catalog);
    defaults.set(
        SettingsKey::ignoredAppBundleIdentifiers,
        DefaultsValue::Array{"com.apple.Passwords", "org.gnome.TextEditor", "com.bitwarden.desktop"});

    // The argument is trimmed before matching; this identifier is a catalog default, so its
    // removal also lands in the opt-out list, while the text editor, not a default, leaves no
    // opt-out.
    EXPECT_TRUE(settings.removeIgnoredAppBundleIdentifier(defaults, " com.apple.Passwords "));
    EXPECT_TRUE(settings.removeIgnoredAppBundleIdentifier(defaults, "org.gnome.TextEditor"));
    EXPECT_EQ(stored(), (Strings{"com.bitwarden.desktop"}));
    EXPECT_EQ(stored(SettingsKey::ignoredAppDefaultOptOut), (Strings{"com.apple.Passwords"}));

    // An opt-out already present in other letter case is not recorded again.
    settings.recordIgnoredAppDefaultOptOut(defaults, "COM.APPLE.PASSWORDS");
    // A default not yet opted out is recorded with its letters as given, while an identifier that
    // is not a default is not recorded at all.
    settings.recordIgnoredAppDefaultOptOut(defaults, "com.bitwarden.DESKTOP");
    settings.recordIgnoredAppDefaultOptOut(defaults, "org.example.NotADefault");
    EXPECT_EQ(stored(SettingsKey::ignoredAppDefaultOptOut),
              (Strings{"com.apple.Passwords", "com.bitwarden.DESKTOP"}));
}

TEST_F(ClipboardIgnoredAppsSettingsTest, RemovingSomethingNotListedWritesNothing) {
    ClipboardIgnoredAppsSettings settings(catalog);
    defaults.set(SettingsKey::ignoredAppBundleIdentifiers, DefaultsValue::Array{" com.bitwarden.desktop"});
    int writes = 0;
    // Counts change notifications for any key during the three removals below.
    auto subscription = defaults.observeChanges([&](const std::string&) { ++writes; });
    EXPECT_FALSE(settings.removeIgnoredAppBundleIdentifier(defaults, "com.apple.Passwords"));
    EXPECT_FALSE(settings.removeIgnoredAppBundleIdentifier(defaults, "COM.BITWARDEN.DESKTOP"));
    EXPECT_FALSE(settings.removeIgnoredAppBundleIdentifier(defaults, "\n"));
    EXPECT_EQ(writes, 0);
    // The stored entry still has its leading space, so the list was never rewritten: the
    // capitalised argument does not match because removal is case-sensitive, and the newline is
    // blank.
    EXPECT_EQ(stored(), (Strings{" com.bitwarden.desktop"}));
}

TEST_F(ClipboardIgnoredAppsSettingsTest, DefaultsAreTheInstalledPasswordManagersFoundOnce) {
    catalog.install(" org.keepassxc.KeePassXC-alt ", "KeePassX");
    catalog.install("com.1password.1password", "1Password");
    catalog.install("org.example.HiddenVault", "Enpass", /*noDisplay=*/true);
    catalog.install("com.example.NotAManager", "Notes");
    ClipboardIgnoredAppsSettings settings(catalog);
    const Strings expected = {"com.1password.1password", "com.apple.Passwords", "com.bitwarden.desktop",
                              "org.keepassxc.KeePassXC", "org.keepassxc.KeePassXC-alt"};
    // Discovery trims the padded identifier, leaves out the entry flagged noDisplay and the
    // entries not recognised as password managers, and returns the five in sorted order.
    EXPECT_EQ(settings.defaultIgnoredAppBundleIdentifiers(), expected);

    // After the first call the result is cached: a later install does not appear and the catalog
    // is not asked for its entries again.
    const int requests = catalog.entryRequestCount();
    catalog.install("com.dashlane.Dashlane", "Dashlane");
    EXPECT_EQ(settings.defaultIgnoredAppBundleIdentifiers(), expected);
    EXPECT_EQ(catalog.entryRequestCount(), requests);
}

TEST_F(ClipboardIgnoredAppsSettingsTest, TheOtherPlatformsPasswordManagerIsOnlyADefaultWhenInstalled) {
    catalog.uninstall("com.apple.Passwords");
    ClipboardIgnoredAppsSettings settings(catalog);
    // An identifier counts as a default only while the catalog lists it, so the first fixture
    // entry drops out once uninstalled.
    EXPECT_EQ(settings.defaultIgnoredAppBundleIdentifiers(),
              (Strings{"com.bitwarden.desktop", "org.keepassxc.KeePassXC"}));
}

TEST_F(ClipboardIgnoredAppsSettingsTest, SeedingAddsMissingDefaultsAndMarksItselfDone) {
    ClipboardIgnoredAppsSettings settings(catalog);
    defaults.set(SettingsKey::ignoredAppBundleIdentifiers,
                 DefaultsValue::Array{"org.gnome.TextEditor ", "ORG.KEEPASSXC.KEEPASSXC"});
    // The existing list is trimmed and merged with the defaults; the capitalised user entry counts
    // as already holding the lowercase default, so that default is not added; version 1 and the
    // applied flag are then written.
    settings.applyDefaults(defaults);
    EXPECT_EQ(stored(), (Strings{"ORG.KEEPASSXC.KEEPASSXC", "com.apple.Passwords", "com.bitwarden.desktop",
                                 "org.gnome.TextEditor"}));
    EXPECT_EQ(defaults.integerValue(SettingsKey::ignoredAppDefaultsVersion), 1);
    EXPECT_EQ(defaults.boolValue(SettingsKey::ignoredAppDefaultsApplied), true);
    // A user list holding the default only in capitals blocks the seeding but not capture's exact test.
    EXPECT_FALSE(ClipboardIgnoredAppsSettings::isIgnoredApp("org.keepassxc.KeePassXC", defaults));
}

// A value of the wrong type never widens what is captured: the seeding at the start keeps a lone string as a
// list of one and reads anything else for the identifiers it holds, keeping the value under ".corrupt", each
// with a WARNING naming the key, also after the seeding was done long ago.
TEST_F(ClipboardIgnoredAppsSettingsTest, SeedingKeepsWhatAValueOfTheWrongTypeMeant) {
    ClipboardIgnoredAppsSettings settings(catalog);
    defaults.set(SettingsKey::ignoredAppBundleIdentifiers, "org.example.Vault");
    {
        testing::LogCapture log;
        // The warning is checked while the capture is in scope; as this is the first seeding, the
        // repaired list holds the lone string plus the three defaults.
        settings.applyDefaults(defaults);
        EXPECT_TRUE(log.contains("WARNING", "ClipboardIgnoredAppBundleIdentifiers is a single string"));
    }
    EXPECT_EQ(stored(), (Strings{"com.apple.Passwords", "com.bitwarden.desktop", "org.example.Vault",
                                 "org.keepassxc.KeePassXC"}));
    EXPECT_TRUE(ClipboardIgnoredAppsSettings::isIgnoredApp("org.example.Vault", defaults));

    // Dictionary keys and the strings nested in its values are read as identifiers and trimmed;
    // the boolean and the number contribute nothing.
    const DefaultsValue::Dictionary unreadable{
        {"org.example.Vault", DefaultsValue(true)},
        {"more",
         DefaultsValue(DefaultsValue::Array{" org.example.Keys ", 7, DefaultsValue::Array{"org.x.Y"}})}};
    defaults.set(SettingsKey::ignoredAppBundleIdentifiers, unreadable);
    // Before the seeding repairs it, capture already reads what the value holds.
    EXPECT_TRUE(ClipboardIgnoredAppsSettings::isIgnoredApp("org.example.Keys", defaults));
    EXPECT_TRUE(ClipboardIgnoredAppsSettings::isIgnoredApp("org.x.Y", defaults));
    testing::LogCapture log;
    // The version mark from the earlier seeding means no defaults are added this time, yet the
    // repair still runs, keeping the dictionary under the .corrupt key and rewriting the list from
    // what it held.
    settings.applyDefaults(defaults);
    EXPECT_TRUE(log.contains("WARNING", "ClipboardIgnoredAppBundleIdentifiers is not a list"));
    EXPECT_EQ(defaults.dictionaryValue(std::string(SettingsKey::ignoredAppBundleIdentifiers) + ".corrupt"),
              unreadable);
    EXPECT_EQ(stored(), (Strings{"more", "org.example.Keys", "org.example.Vault", "org.x.Y"}));
    settings.applyDefaults(defaults);
    // The second call finds a proper list, so it does not warn again.
    EXPECT_EQ(log.count("is not a list"), 1u) << "warned again for a value already kept aside";

    // A list with a stray number keeps its identifiers and loses nothing.
    const DefaultsValue::Array mixed{"org.example.Vault", 42};
    defaults.set(SettingsKey::ignoredAppBundleIdentifiers, mixed);
    // Adding also repairs: the number is dropped from the rewritten list and the original array is
    // kept under .corrupt.
    EXPECT_TRUE(settings.addIgnoredAppBundleIdentifier(defaults, "org.gnome.Calculator"));
    EXPECT_EQ(stored(), (Strings{"org.example.Vault", "org.gnome.Calculator"}));
    EXPECT_EQ(defaults.arrayValue(std::string(SettingsKey::ignoredAppBundleIdentifiers) + ".corrupt"), mixed);

    // A list edited after a wrong value keeps what it had plus the edit.
    defaults.set(SettingsKey::ignoredAppBundleIdentifiers, "org.example.Vault");
    // The lone string is read as a list of one before the edit is merged in.
    EXPECT_TRUE(settings.addIgnoredAppBundleIdentifier(defaults, "org.gnome.TextEditor"));
    EXPECT_EQ(stored(), (Strings{"org.example.Vault", "org.gnome.TextEditor"}));
}

TEST_F(ClipboardIgnoredAppsSettingsTest, SeedingRunsOnlyOnce) {
    ClipboardIgnoredAppsSettings settings(catalog);
    settings.applyDefaults(defaults);
    // On a fresh store the three fixture defaults are seeded; emptying the list directly records
    // no opt-outs.
    EXPECT_EQ(stored().size(), 3u);
    defaults.set(SettingsKey::ignoredAppBundleIdentifiers, DefaultsValue::Array{});

    settings.applyDefaults(defaults);
    // The marks from the first call stop seeding, so the emptied list stays empty.
    EXPECT_TRUE(stored().empty());

    // An older install that only set the flag counts as seeded; a negative version seeds regardless.
    defaults.set(SettingsKey::ignoredAppDefaultsVersion, 0);
    settings.applyDefaults(defaults);
    EXPECT_TRUE(stored().empty());
    defaults.set(SettingsKey::ignoredAppDefaultsVersion, -1);
    settings.applyDefaults(defaults);
    // With the opt-out list empty, all three defaults come back.
    EXPECT_EQ(stored().size(), 3u);
}

TEST_F(ClipboardIgnoredAppsSettingsTest, SeedingNeverAddsBackAnOptedOutDefault) {
    ClipboardIgnoredAppsSettings settings(catalog);
    settings.applyDefaults(defaults);
    // Removing a seeded default records it as opted out, so the reseeding below leaves it out.
    EXPECT_TRUE(settings.removeIgnoredAppBundleIdentifier(defaults, "com.apple.Passwords"));
    resetSeedingMarks();
    settings.applyDefaults(defaults);
    EXPECT_EQ(stored(), (Strings{"com.bitwarden.desktop", "org.keepassxc.KeePassXC"}));

    // An opt-out written in other letters still counts.
    defaults.set(SettingsKey::ignoredAppDefaultOptOut, DefaultsValue::Array{"COM.BITWARDEN.DESKTOP"});
    defaults.set(SettingsKey::ignoredAppBundleIdentifiers, DefaultsValue::Array{});
    resetSeedingMarks();
    settings.applyDefaults(defaults);
    // Only the opted-out default, matched regardless of case, is left out; the other two return to
    // the emptied list.
    EXPECT_EQ(stored(), (Strings{"com.apple.Passwords", "org.keepassxc.KeePassXC"}));
}

// A catalog that runs `duringLookup` the first time it is asked, as a second seeding would arrive mid-job.
class InterruptingCatalog : public InMemoryApplicationCatalog {
public:
    std::shared_ptr<const std::vector<InstalledApplication>> applicationEntries() const override {
        // std::exchange empties duringLookup before running it, so the hook fires once and a
        // lookup made from inside the hook goes straight to the base catalog instead of recursing.
        if (duringLookup) std::exchange(duringLookup, nullptr)();
        return InMemoryApplicationCatalog::applicationEntries();
    }
    // Mutable because applicationEntries is const yet must clear the hook.
    mutable std::function<void()> duringLookup;
};

TEST_F(ClipboardIgnoredAppsSettingsTest, ASeedingThatFindsAnotherRunningReturnsAtOnce) {
    InterruptingCatalog interrupting;
    interrupting.install("com.bitwarden.desktop", "Bitwarden");
    ClipboardIgnoredAppsSettings settings(interrupting);
    bool innerReturned = false;
    interrupting.duringLookup = [&] {
        // This nested call arrives while the outer seeding is inside its catalog lookup; it has to
        // return without seeding, and the version mark is still absent afterwards, so it wrote
        // nothing.
        settings.applyDefaults(defaults);
        innerReturned = true;
        EXPECT_FALSE(defaults.contains(SettingsKey::ignoredAppDefaultsVersion));
    };
    settings.applyDefaults(defaults);
    EXPECT_TRUE(innerReturned);
    // Only the outer run seeded, adding the single installed default.
    EXPECT_EQ(stored(), (Strings{"com.bitwarden.desktop"}));

    // The flag is cleared when a job ends, also when it ends early.
    resetSeedingMarks();
    defaults.set(SettingsKey::ignoredAppBundleIdentifiers, DefaultsValue::Array{});
    // Seeding works again after the marks are reset, which it could not if the running flag from
    // the interrupted job were still set.
    settings.applyDefaults(defaults);
    EXPECT_EQ(stored(), (Strings{"com.bitwarden.desktop"}));
}

TEST_F(ClipboardIgnoredAppsSettingsTest, SeedingIsQueuedAndTheCallerDoesNotWait) {
    InterruptingCatalog blocking;
    blocking.install("com.bitwarden.desktop", "Bitwarden");
    std::promise<void> release;
    auto released = release.get_future().share();
    // The hook blocks the catalog lookup until release is fulfilled; a shared_future is copied
    // into the lambda because std::function needs a copyable callable and std::future is
    // move-only.
    blocking.duringLookup = [released] { released.wait(); };
    ClipboardIgnoredAppsSettings settings(blocking);

    settings.applyDefaultsIfNeeded(defaults);  // would never return if it seeded on this thread
    // The queued job is stuck in the lookup, so no mark has been written yet.
    EXPECT_FALSE(defaults.contains(SettingsKey::ignoredAppDefaultsVersion));
    // An edit made while the job is pending is kept.
    EXPECT_TRUE(settings.addIgnoredAppBundleIdentifier(defaults, "org.gnome.TextEditor"));
    release.set_value();
    // Unblocking lets the job finish, and waitForQueuedSeeding returns once it has, so the checks
    // below see its result.
    settings.waitForQueuedSeeding();
    // The job merged into the list as it stood when it wrote, keeping the edit made meanwhile.
    EXPECT_EQ(stored(), (Strings{"com.bitwarden.desktop", "org.gnome.TextEditor"}));
    EXPECT_EQ(defaults.integerValue(SettingsKey::ignoredAppDefaultsVersion), 1);

    settings.applyDefaultsIfNeeded(defaults);
    settings.waitForQueuedSeeding();
    // With version 1 stored, a further call leaves the list at two entries.
    EXPECT_EQ(stored().size(), 2u);
}

}  // namespace
}  // namespace quorvane
