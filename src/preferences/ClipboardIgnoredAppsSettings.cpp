/*
 * The clipboard's ignored-program identifiers, and the defaults the user has removed, are stored
 * in UserDefaults as sorted, trimmed string arrays without duplicates. Before either list is
 * edited, repairStoredList rewrites a value of the wrong shape. Edits and seeding take editMutex_.
 * The default identifiers are found once by looking installed password managers up in the
 * application catalog, and that lookup happens outside the lock. applyDefaultsIfNeeded() queues
 * seeding on a serial queue, which adds each default that is neither listed nor opted out and then
 * records version 1 so it does not run again. Removing a default records an opt-out so that a
 * later seeding does not add it back.
 */
#include "preferences/ClipboardIgnoredAppsSettings.h"

#include <algorithm>
#include <set>

#include "base/CaseFolding.h"
#include "base/Logger.h"
#include "base/WhitespaceTrimming.h"
#include "preferences/SettingsAccessors.h"

namespace quorvane {
namespace {

constexpr const char* kLogCategory = "ClipboardIgnoredAppsSettings";

// The other platform's own password manager; never installed on Linux, but looked up all the same.
constexpr char systemPasswordsIdentifier[] = "com.apple.Passwords";

// This is a linear scan because the lists are sorted case-sensitively, so binary_search could not
// match an entry that differs only in case.
bool containsIgnoringCase(const std::vector<std::string>& list, std::string_view identifier) {
    return std::any_of(list.begin(), list.end(),
                       [&](const std::string& entry) { return equalIgnoringCase(entry, identifier); });
}

// Every identifier a stored value can be read as: its strings, at any depth, and the names of a dictionary's
// entries (an identifier mapped to true, say). A lone identifier written by hand means a list of one: reading
// it, or any other shape, as nothing would capture the program the user meant to ignore.
void collectIdentifiers(const DefaultsValue& value, std::vector<std::string>& list, int depth = 0) {
    // Values nested more than eight levels below the top one are left unread, which bounds the
    // recursion on a hand-edited value.
    if (depth > 8) return;
    if (auto string = value.stringValue()) {
        list.push_back(std::move(*string));
    } else if (const auto* array = value.arrayValue()) {
        for (const auto& element : *array) collectIdentifiers(element, list, depth + 1);
    } else if (const auto* dictionary = value.dictionaryValue()) {
        for (const auto& [name, element] : *dictionary) {
            // A dictionary contributes both its entry names and what its values hold. For example,
            // {"a": ["b"]} yields a and b.
            list.push_back(name);
            collectIdentifiers(element, list, depth + 1);
        }
    }
}

std::vector<std::string> storedList(const UserDefaults& userDefaults, const char* key) {
    const auto stored = userDefaults.object(key);
    // Every stored shape goes through identifiersIn, so callers always get a sorted, trimmed list
    // without duplicates. An absent key gives an empty list.
    return stored ? ClipboardIgnoredAppsSettings::identifiersIn(*stored) : std::vector<std::string>();
}

// A list stored as something else is rewritten before anything is added to it: a lone string as the list
// of one it means, anything else as the identifiers it holds, with the value itself kept under the key +
// ".corrupt" (a rewrite would lose it), each with a WARNING naming the key.
void repairStoredList(UserDefaults& userDefaults, const char* key) {
    const auto value = userDefaults.object(key);
    if (!value) return;
    if (const auto* array = value->arrayValue()) {
        const bool allStrings = std::all_of(array->begin(), array->end(), [](const DefaultsValue& element) {
            return element.kind() == DefaultsValue::Kind::string;
        });
        // An array holding only strings is already the right shape and is left untouched. An empty
        // array passes too, because all_of over nothing is true.
        if (allStrings) return;
    }
    if (auto single = value->stringValue()) {
        Logger::warning(std::string("Settings value ") + key +
                            " is a single string, not a list; it is kept as a list of one",
                        kLogCategory);
        // The string is stored untrimmed; readers trim it when they go through identifiersIn.
        userDefaults.set(key, DefaultsValue::Array{DefaultsValue(std::move(*single))});
        return;
    }
    const std::string aside = std::string(key) + ".corrupt";
    Logger::warning(
        std::string("Settings value ") + key +
            " is not a list of strings; the identifiers found in it are kept as the list, and the "
            "value itself as " +
            aside,
        kLogCategory);
    userDefaults.set(aside, *value);
    // Example: {"x": ["y"]} is rewritten as the list [x, y], while the dictionary itself stays
    // under the ".corrupt" key.
    const auto found = ClipboardIgnoredAppsSettings::identifiersIn(*value);
    userDefaults.set(key, DefaultsValue::Array(found.begin(), found.end()));
}

void storeList(UserDefaults& userDefaults, const char* key, const std::vector<std::string>& list) {
    // The list is written exactly as given. Add paths normalize before calling this, and removal
    // passes a list that is still sorted after the erase.
    DefaultsValue::Array array(list.begin(), list.end());
    userDefaults.set(key, std::move(array));
}

std::int64_t seedingVersion(const UserDefaults& userDefaults) {
    const auto value = userDefaults.object(SettingsKey::ignoredAppDefaultsVersion);
    // An absent or non-numeric version reads as 0. A real number is truncated toward zero, and
    // only when it lies strictly within ±1e18, which keeps the conversion inside the int64 range.
    if (!value) return 0;
    if (auto integer = value->integerValue()) return *integer;
    if (auto real = value->doubleValue(); real && *real > -1e18 && *real < 1e18) {
        return static_cast<std::int64_t>(*real);
    }
    return 0;
}

// Clears the in-progress flag however the job ends.
class InProgressGuard {
public:
    explicit InProgressGuard(std::atomic<bool>& flag) : flag_(flag) {}
    ~InProgressGuard() { flag_.store(false); }
    InProgressGuard(const InProgressGuard&) = delete;
    InProgressGuard& operator=(const InProgressGuard&) = delete;

private:
    std::atomic<bool>& flag_;
};

}  // namespace

ClipboardIgnoredAppsSettings::ClipboardIgnoredAppsSettings(const ApplicationCatalog& applicationCatalog)
    : applicationCatalog_(applicationCatalog) {}

ClipboardIgnoredAppsSettings::~ClipboardIgnoredAppsSettings() = default;

// These names are looked up with applicationNamed when the defaults are computed. The static list
// is built on the first call.
const std::vector<std::string>& ClipboardIgnoredAppsSettings::passwordManagerNames() {
    static const std::vector<std::string> names = {
        "1Password",       "1Password 6", "1Password 7",
        "1Password 8",     "Bitwarden",   "Dashlane",
        "LastPass",        "Keeper",      "Keeper Password Manager",
        "Enpass",          "NordPass",    "RoboForm",
        "Proton Pass",     "mSecure",     "SafeInCloud",
        "Sticky Password", "Zoho Vault",  "KeePassXC",
        "KeePassX",        "KeeWeb",      "Strongbox",
        "MacPass",
    };
    return names;
}

std::vector<std::string> ClipboardIgnoredAppsSettings::normalizedIgnoredAppBundleIdentifiers(
    const std::vector<std::string>& list) {
    std::vector<std::string> kept;
    std::set<std::string_view> seen;
    for (const auto& entry : list) {
        const auto trimmed = trimmedWhitespaceAndNewlines(entry);
        // Duplicates are judged after trimming and with case kept. " a" and "a" leave one entry,
        // while "A" and "a" leave two.
        if (trimmed.empty() || !seen.insert(trimmed).second) continue;
        kept.emplace_back(trimmed);
    }
    // The sort is what lets isIgnoredApp and addIgnoredAppBundleIdentifier use binary_search on
    // the stored list.
    std::sort(kept.begin(), kept.end());
    return kept;
}

std::vector<std::string> ClipboardIgnoredAppsSettings::identifiersIn(const DefaultsValue& value) {
    std::vector<std::string> list;
    collectIdentifiers(value, list);
    return normalizedIgnoredAppBundleIdentifiers(list);
}

std::vector<std::string> ClipboardIgnoredAppsSettings::ignoredAppBundleIdentifiers(
    const UserDefaults& userDefaults) {
    return storedList(userDefaults, SettingsKey::ignoredAppBundleIdentifiers);
}

bool ClipboardIgnoredAppsSettings::isIgnoredApp(const std::optional<std::string>& bundleIdentifier,
                                                const UserDefaults& userDefaults) {
    if (!bundleIdentifier) return false;
    const auto trimmed = trimmedWhitespaceAndNewlines(*bundleIdentifier);
    if (trimmed.empty()) return false;
    const auto list = ignoredAppBundleIdentifiers(userDefaults);
    // The match is exact and case-sensitive, so an identifier that differs only in case is not
    // ignored.
    return std::binary_search(list.begin(), list.end(), trimmed);
}

bool ClipboardIgnoredAppsSettings::addIgnoredAppBundleIdentifier(UserDefaults& userDefaults,
                                                                 std::string_view bundleIdentifier) {
    const auto trimmed = trimmedWhitespaceAndNewlines(bundleIdentifier);
    if (trimmed.empty()) return false;
    std::lock_guard lock(editMutex_);
    // Repair, read and store all happen under one lock, so no other edit can write the list
    // between them.
    repairStoredList(userDefaults, SettingsKey::ignoredAppBundleIdentifiers);
    auto list = ignoredAppBundleIdentifiers(userDefaults);
    // When the identifier is already present nothing is written, and the repaired value stays as
    // stored.
    if (std::binary_search(list.begin(), list.end(), trimmed)) return false;
    list.emplace_back(trimmed);
    storeList(userDefaults, SettingsKey::ignoredAppBundleIdentifiers,
              normalizedIgnoredAppBundleIdentifiers(list));
    return true;
}

bool ClipboardIgnoredAppsSettings::removeIgnoredAppBundleIdentifier(UserDefaults& userDefaults,
                                                                    std::string_view bundleIdentifier) {
    const auto trimmed = trimmedWhitespaceAndNewlines(bundleIdentifier);
    if (trimmed.empty()) return false;
    defaultIgnoredAppBundleIdentifiers();  // computed before the lock: it may scan the installed applications
    std::lock_guard lock(editMutex_);
    repairStoredList(userDefaults, SettingsKey::ignoredAppBundleIdentifiers);
    auto list = ignoredAppBundleIdentifiers(userDefaults);
    if (std::erase(list, trimmed) == 0) return false;
    storeList(userDefaults, SettingsKey::ignoredAppBundleIdentifiers, list);
    // Removing a default program records an opt-out so that seeding does not add it back. Removing
    // a non-default identifier records nothing.
    recordOptOutLocked(userDefaults, trimmed);
    return true;
}

void ClipboardIgnoredAppsSettings::recordIgnoredAppDefaultOptOut(UserDefaults& userDefaults,
                                                                 std::string_view bundleIdentifier) {
    defaultIgnoredAppBundleIdentifiers();
    std::lock_guard lock(editMutex_);
    recordOptOutLocked(userDefaults, bundleIdentifier);
}

void ClipboardIgnoredAppsSettings::recordOptOutLocked(UserDefaults& userDefaults,
                                                      std::string_view identifier) {
    // Case is ignored here, unlike in the ignored list itself, so an identifier that differs only
    // in case still counts as a default.
    if (!containsIgnoringCase(defaultIgnoredAppBundleIdentifiers(), identifier)) return;
    auto optOuts = storedList(userDefaults, SettingsKey::ignoredAppDefaultOptOut);
    if (containsIgnoringCase(optOuts, identifier)) return;
    optOuts.emplace_back(identifier);
    storeList(userDefaults, SettingsKey::ignoredAppDefaultOptOut,
              normalizedIgnoredAppBundleIdentifiers(optOuts));
}

const std::vector<std::string>& ClipboardIgnoredAppsSettings::defaultIgnoredAppBundleIdentifiers() const {
    // call_once makes the catalog scan run once per instance. Later calls return the cached list,
    // even if programs are installed afterwards.
    std::call_once(defaultsComputed_, [this] {
        std::vector<std::string> identifiers;
        // The system password manager is looked up by identifier. The others are looked up by
        // name, and the identifier the catalog reports for them is used.
        if (applicationCatalog_.applicationWithIdentifier(systemPasswordsIdentifier)) {
            identifiers.emplace_back(systemPasswordsIdentifier);
        }
        for (const auto& name : passwordManagerNames()) {
            const auto application = applicationCatalog_.applicationNamed(name);
            if (!application) continue;
            const auto identifier = trimmedWhitespaceAndNewlines(application->identifier);
            if (!identifier.empty()) identifiers.emplace_back(identifier);
        }
        defaultIdentifiers_ = normalizedIgnoredAppBundleIdentifiers(identifiers);
    });
    return defaultIdentifiers_;
}

SerialQueue& ClipboardIgnoredAppsSettings::seedingQueue() {
    // The queue is created on first use, exactly once, even when several threads ask for it at the
    // same time.
    std::call_once(queueCreated_, [this] {
        seedingQueue_ = std::make_unique<SerialQueue>("Quorvane.ClipboardIgnoredAppsSettings.defaults");
    });
    return *seedingQueue_;
}

void ClipboardIgnoredAppsSettings::applyDefaultsIfNeeded(UserDefaults& userDefaults) {
    // userDefaults is captured by reference, so it must outlive the queued job.
    seedingQueue().async([this, &userDefaults] { applyDefaults(userDefaults); });
}

void ClipboardIgnoredAppsSettings::waitForQueuedSeeding() {
    seedingQueue().drain();
}

void ClipboardIgnoredAppsSettings::applyDefaults(UserDefaults& userDefaults) {
    // A seeding that starts while another is running returns at once instead of waiting. The guard
    // clears the flag on every return path below.
    if (seedingInProgress_.exchange(true)) return;
    InProgressGuard inProgress(seedingInProgress_);

    {
        std::lock_guard lock(editMutex_);
        // Both lists are repaired first, so the reads below see well-formed arrays, and the repair
        // happens even when seeding then stops early.
        repairStoredList(userDefaults, SettingsKey::ignoredAppBundleIdentifiers);
        repairStoredList(userDefaults, SettingsKey::ignoredAppDefaultOptOut);
    }
    const auto version = seedingVersion(userDefaults);
    if (version >= 1) return;
    const bool applied = userDefaults.boolValue(SettingsKey::ignoredAppDefaultsApplied).value_or(false);
    // Example: with no version stored and the applied flag true, seeding is skipped. With no
    // version and the flag false or absent, it goes ahead.
    if (version == 0 && applied) return;

    // The defaults are fetched before editMutex_ is taken, so a first-time catalog scan does not
    // hold up edits.
    const auto& defaults = defaultIgnoredAppBundleIdentifiers();
    std::lock_guard lock(editMutex_);
    const auto current = ignoredAppBundleIdentifiers(userDefaults);
    const auto optOuts = storedList(userDefaults, SettingsKey::ignoredAppDefaultOptOut);
    std::vector<std::string> toAdd;
    for (const auto& identifier : defaults) {
        // Both checks ignore case, so a default that is already listed or opted out in another
        // case is not added again.
        if (!containsIgnoringCase(current, identifier) && !containsIgnoringCase(optOuts, identifier)) {
            toAdd.push_back(identifier);
        }
    }
    // When there is nothing to add, the list is left alone, but the version and flag below are
    // still written so seeding is not retried.
    if (!toAdd.empty()) {
        auto combined = current;
        combined.insert(combined.end(), toAdd.begin(), toAdd.end());
        storeList(userDefaults, SettingsKey::ignoredAppBundleIdentifiers,
                  normalizedIgnoredAppBundleIdentifiers(combined));
    }
    userDefaults.set(SettingsKey::ignoredAppDefaultsVersion, std::int64_t{1});
    userDefaults.set(SettingsKey::ignoredAppDefaultsApplied, true);
}

}  // namespace quorvane
