// The ignored programs read back from settings files that do not parse: cut at every byte of a real file,
// with trailing commas, comments, escapes, names in other scripts and garbage around them. What is read is
// never more than the file named, and a cut list is never called whole.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "preferences/BrokenSettingsText.h"
#include "preferences/ClipboardIgnoredAppsSettings.h"
#include "preferences/SettingsAccessors.h"

namespace quorvane {
namespace {

// The settings key whose list of ignored programs every test reads back.
const std::string kKey = SettingsKey::ignoredAppBundleIdentifiers;

// What readBack found: whether the key appeared, the names it gave, and whether its list was read
// to the end.
struct Read {
    bool found = false;
    std::vector<std::string> identifiers;
    bool complete = false;
};

// Takes the raw values BrokenSettingsText finds under the key, pulls names out of each with
// identifiersIn, then normalizes them together, so a repeated key's names merge and the expected
// lists below follow the order normalization gives, not the file's.
Read readBack(std::string_view text, const std::string& key = kKey) {
    Read read;
    const auto found = BrokenSettingsText::valuesOf(text, key);
    // Nothing under the key leaves found and complete false and the list empty.
    if (!found) return read;
    read.found = true;
    read.complete = found->complete;
    std::vector<std::string> all;
    for (const auto& value : found->values) {
        const auto named = ClipboardIgnoredAppsSettings::identifiersIn(value);
        all.insert(all.end(), named.begin(), named.end());
    }
    read.identifiers = ClipboardIgnoredAppsSettings::normalizedIgnoredAppBundleIdentifiers(all);
    return read;
}

using Names = std::vector<std::string>;

// A settings file as the program writes it, with names that need escapes and other scripts.
std::string realFile(const Names& identifiers) {
    // Dumped with a two-space indent like a real file; the other keys put strings, numbers and
    // non-ASCII text around the list.
    nlohmann::json json = nlohmann::json::object();
    json["AppLanguage"] = "zh-Hans";
    json["ClipboardHistoryHotkey"] = "{\"keyCode\":9,\"modifiers\":786432}";
    json[kKey] = identifiers;
    json["ClipboardIgnoredAppBundleIdentifiersDefaultsVersion"] = 1;
    json["ClipboardMonitorMaxItemSizeInMB"] = 20;
    json["CustomDataDirectory"] = "/media/ann/剪贴板";
    return json.dump(2);
}

// Reads every prefix of the file, from empty to whole. No name outside the list may appear, each
// name whose closing quote lies inside the prefix must appear, the list counts as complete only
// once its ']' is included, and only the full text is a whole object.
TEST(BrokenSettingsTextTest, AFileCutAtEveryByteGivesBackEveryNameBeforeTheCutAndNothingElse) {
    const Names identifiers = {"org.example.Vault", "com.例子.密码", "org.keepassxc.KeePassXC",
                               "org.example.\"quoted\"\\slash", "café.app"};
    const std::string file = realFile(identifiers);
    const std::set<std::string> named(identifiers.begin(), identifiers.end());
    // listEnd is the first ']' after the quoted key, which closes the list because none of the
    // names contains one.
    const auto keyAt = file.find("\"" + kKey + "\"");
    const auto listEnd = file.find(']', keyAt);
    ASSERT_NE(listEnd, std::string::npos);
    // Where each name's closing quote is: from there on it must be read.
    std::map<std::string, std::size_t> closedAt;
    for (const auto& identifier : identifiers) {
        // dump() gives the name as JSON writes it, escapes included, so searching for that form
        // after the key finds where the name ends in the file.
        const std::string written = nlohmann::json(identifier).dump();
        closedAt[identifier] = file.find(written, keyAt) + written.size();
    }
    for (std::size_t cut = 0; cut <= file.size(); ++cut) {
        const std::string_view text(file.data(), cut);
        const Read read = readBack(text);
        for (const auto& identifier : read.identifiers)
            EXPECT_TRUE(named.count(identifier)) << "cut at " << cut << " read " << identifier;
        for (const auto& [identifier, end] : closedAt) {
            if (cut >= end) {
                EXPECT_TRUE(std::count(read.identifiers.begin(), read.identifiers.end(), identifier))
                    << "cut at " << cut << " lost " << identifier;
            }
        }
        // A cut at listEnd stops just before the ']', so the list is still open there.
        if (cut <= listEnd) {
            EXPECT_FALSE(read.complete) << "a list cut at " << cut << " reads as whole";
        } else {
            EXPECT_TRUE(read.found && read.complete) << "cut at " << cut;
        }
        EXPECT_EQ(BrokenSettingsText::isWholeObject(text), cut == file.size()) << "cut at " << cut;
    }
}

// Texts nlohmann rejects but a person could write; each must still give the full list and count it
// complete.
TEST(BrokenSettingsTextTest, HandEditsThatBreakTheFileStillGiveTheWholeList) {
    const Names vault = {"org.example.Notes", "org.example.Vault"};
    struct Case {
        const char* what;
        std::string text;
        Names expected;
    };
    const std::vector<Case> cases = {
        {"trailing commas", "{\"" + kKey + "\": [\"org.example.Vault\", \"org.example.Notes\",],}", vault},
        {"comments",
         "{\n  // mine\n  \"" + kKey + "\": [ /* the vault */ \"org.example.Vault\",\n" +
             "  \"org.example.Notes\" // notes\n  ]\n}",
         vault},
        {"a missing comma", "{\"" + kKey + "\": [\"org.example.Vault\" \"org.example.Notes\"]}", vault},
        {"escapes",
         "{\"" + kKey + "\": [\"org.example.V\\u0061ult\", \"org.\\u4f8b\\u5b50.app\", " +
             "\"\\ud83d\\ude00.emoji\", \"org.example.Notes\\/x\"], oops}",
         {"org.example.Notes/x", "org.example.Vault", "org.例子.app", "😀.emoji"}},
        {"garbage around",
         "garbage {{{ \"Other\": [1, 2, {\"x\": \"y\"}], \"" + kKey +
             "\": [\"org.example.Vault\", 12, null, true, {\"org.example.Notes\": " +
             "true}, [[[\"deep.one\"]]]] }}} more ###",
         {"deep.one", "org.example.Notes", "org.example.Vault"}},
        {"a lone string", "{\"" + kKey + "\": \"org.example.Vault\",}", {"org.example.Vault"}},
        {"the key twice",
         "{\"" + kKey + "\": [\"org.example.Vault\"], \"" + kKey + "\": [\"org.example.Notes\"],}", vault},
    };
    for (const auto& [what, text, expected] : cases) {
        // Each text must really be invalid JSON, or it would not exercise the fallback reading at
        // all.
        ASSERT_FALSE(nlohmann::json::accept(text)) << what << " parses: no test of broken text";
        const Read read = readBack(text);
        EXPECT_TRUE(read.found) << what;
        EXPECT_EQ(read.identifiers, expected) << what;
        EXPECT_TRUE(read.complete) << what;
    }
}

// Each text loses its end or its structure; the names before the damage are kept, but the list
// never counts as complete.
TEST(BrokenSettingsTextTest, ALostQuoteOrBracketIsNeverTakenForAWholeList) {
    struct Case {
        const char* what;
        std::string text;
        Names expected;
    };
    const std::vector<Case> cases = {
        {"the issue's cut", "{\"" + kKey + "\": [\"org.example.Vault\", \"org.exa", {"org.example.Vault"}},
        // A line break ends a string whose closing quote is lost; the next line reads again.
        {"a lost quote",
         "{\n\"" + kKey + "\": [\n\"org.example.Vault,\n\"org.example.Notes\"\n]\n}",
         {"org.example.Notes"}},
        {"a brace for a bracket", "{\"" + kKey + "\": [\"org.example.Vault\"}", {"org.example.Vault"}},
        {"a name without a value", "{\"" + kKey + "\": , \"AppLanguage\": \"en\"}", {}},
        {"cut inside an escape",
         "{\"" + kKey + "\": [\"org.example.Vault\", \"org.\\u4f",
         {"org.example.Vault"}},
        {"cut after a backslash",
         "{\"" + kKey + "\": [\"org.example.Vault\", \"org.\\",
         {"org.example.Vault"}},
        {"an unclosed comment",
         "{\"" + kKey + "\": [\"org.example.Vault\" /* the rest",
         {"org.example.Vault"}},
    };
    for (const auto& [what, text, expected] : cases) {
        const Read read = readBack(text);
        EXPECT_TRUE(read.found) << what;
        EXPECT_EQ(read.identifiers, expected) << what;
        EXPECT_FALSE(read.complete) << what;
    }
}

// The key counts only as a whole quoted name: as a list entry, inside an escaped string, as the
// start of a longer key, or in empty text it is not found.
TEST(BrokenSettingsTextTest, TheKeyCountsOnlyAsAName) {
    // Named as a value, inside another string, or as the start of a longer key: not the list.
    EXPECT_FALSE(readBack("{\"Note\": [\"" + kKey + "\", \"org.example.Vault\"],").found);
    EXPECT_FALSE(readBack("{\"Note\": \"\\\"" + kKey + "\\\": [\\\"org.example.Vault\\\"]\",").found);
    EXPECT_FALSE(readBack("{\"" + kKey + ".corrupt\": [\"org.example.Vault\"],").found);
    EXPECT_FALSE(readBack("").found);
    // A file whole but for a trailing comma that has no list lost nothing; a cut one may have.
    EXPECT_TRUE(BrokenSettingsText::isWholeObject("{\"AppLanguage\": \"en\",}"));
    EXPECT_FALSE(BrokenSettingsText::isWholeObject("{\"AppLanguage\": \"en\","));
    EXPECT_FALSE(BrokenSettingsText::isWholeObject("[\"org.example.Vault\"]"));
    EXPECT_FALSE(BrokenSettingsText::isWholeObject("{\"AppLanguage\": \"en\"} {"));
}

// A list nested 100,000 levels deep is skipped without its own name being read, and the names
// after it still count with the list complete; cut inside the nesting, nothing after it can close,
// so the list is incomplete.
TEST(BrokenSettingsTextTest, NestingBeyondTheLimitIsPassedOverWithoutLosingTheRest) {
    const std::string deep = std::string(100000, '[') + "\"too.deep\"" + std::string(100000, ']');
    const Read read = readBack("{\"" + kKey + "\": [" + deep + ", \"org.example.Vault\"],}");
    EXPECT_EQ(read.identifiers, Names{"org.example.Vault"});
    EXPECT_TRUE(read.complete);
    // Cut inside the deep part: nothing whole after it.
    const Read cut = readBack("{\"" + kKey + "\": [\"org.example.Vault\", " + std::string(100000, '['));
    EXPECT_EQ(cut.identifiers, Names{"org.example.Vault"});
    EXPECT_FALSE(cut.complete);
}

}  // namespace
}  // namespace quorvane
