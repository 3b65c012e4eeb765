/*
 * Turns a typed clipboard search into free-text tokens and explicit filters, and builds the
 * autocomplete for type filters. parse normalises the query, and tokenize splits it at blanks.
 * tokenize recognises the forms ":value", ": value", "key: value" and "key:value", then passes
 * each to makeFilter to check the value for its kind. Type values are made canonical in three
 * steps: first a main content type, then the built-in alias table (built once), then the user's
 * classification names (re-read on each miss). For suggestions, filterSuggestionContext finds the
 * ":" fragment before the cursor, filterSuggestions ranks the whole type vocabulary through
 * matchRank, and applySuggestion splices the chosen token into the text.
 */
#include "search/ClipboardSearchQueryParser.h"

#include <unicode/regex.h>
#include <unicode/uchar.h>

#include <algorithm>
#include <array>

#include "base/Logger.h"
#include "base/Utf8.h"
#include "classification/ClipboardClassificationSettings.h"
#include "classification/ClipboardMainContentType.h"
#include "classification/ClipboardSystemClassification.h"
#include "model/SearchTextNormalizer.h"
#include "searchindex/ClipboardSearchDatePreset.h"
#include "searchindex/SearchStrings.h"

namespace quorvane {
namespace {

namespace strings = search_strings;
using Kind = ClipboardSearchFilterKind;

constexpr std::string_view kLogCategory = "SearchQueryParser";
// compact drops only these two characters, so "pull-request" and "pull_request" both compact to
// "pullrequest", while spaces stay.
constexpr std::string_view kSeparators = "-_";

std::string normalize(std::string_view text) {
    return SearchTextNormalizer::normalize(text);
}

std::string compact(std::string_view key) {
    return strings::removingCharacters(key, kSeparators);
}

// The words that name a main content type in the filter vocabulary.
std::vector<std::string_view> mainTypeNames(ClipboardMainContentType type) {
    // Any type other than image gets the single word "text".
    if (type == ClipboardMainContentType::image) return {"image", "img"};
    return {"text"};
}

// Extra alias names of a built-in classification, beside its display name and raw value.
std::vector<std::string_view> extraAliases(ClipboardSystemClassification classification) {
    using C = ClipboardSystemClassification;
    // These aliases are written after every display name and raw value has been registered, so
    // each one overwrites any key of the same spelling. They are stored as written, not expanded
    // through aliasKeys.
    switch (classification) {
        case C::githubPullRequest:
            return {"pr", "pullrequest", "pull-request"};
        case C::githubIssue:
            return {"issue"};
        case C::ipAddress:
            return {"ip"};
        case C::jsonLines:
            return {"jsonlines"};
        case C::markdown:
            return {"md"};
        case C::filePath:
            return {"path", "filepath"};
        case C::base64:
            return {"base64"};
        case C::curlCommand:
            return {"curl"};
        default:
            return {};
    }
}

// The user's classification names, trimmed, in stored order (enabled or not); blank names left out.
std::vector<std::string> userClassificationNames(const UserDefaults& defaults) {
    std::vector<std::string> names;
    // Read from the defaults on every call, so a newly added or renamed rule is seen at once.
    for (const auto& rule : ClipboardClassificationSettings::userRules(defaults)) {
        auto name = strings::trimmed(rule.resultClassification);
        if (!name.empty()) names.push_back(std::move(name));
    }
    return names;
}

bool isMainTypeEnabled(const UserDefaults& defaults, ClipboardMainContentType type) {
    const auto enabled = ClipboardClassificationSettings::enabledMainContentTypes(defaults);
    return std::find(enabled.begin(), enabled.end(), type) != enabled.end();
}

std::string describe(const ClipboardSearchFilter& filter) {
    return std::string(rawValue(filter.kind)) + ":" + filter.value;
}

std::string describe(const ClipboardSearchQueryParser::SearchToken& token) {
    std::string text = "SearchToken(sourceToken: '" + token.sourceToken + "', filter: ";
    text += token.filter ? describe(*token.filter) : "nil";
    text += ", text: ";
    text += token.text ? "'" + *token.text + "'" : "nil";
    return text + ")";
}

// These two serve debug lines only, which a release build compiles out.
[[maybe_unused]] std::string describe(const std::vector<ClipboardSearchQueryParser::SearchToken>& tokens) {
    std::vector<std::string> parts;
    for (const auto& token : tokens) parts.push_back(describe(token));
    return "[" + strings::joined(parts, ", ") + "]";
}

[[maybe_unused]] std::string quotedList(const std::vector<std::string>& items) {
    std::vector<std::string> quoted;
    for (const auto& item : items) quoted.push_back("\"" + item + "\"");
    return "[" + strings::joined(quoted, ", ") + "]";
}

// A map that remembers the order in which keys first arrived, so equal-ranked results come out in a
// repeatable order.
class OrderedKeyMap {
public:
    // Linear scan: a repeated key keeps its first position and takes only the new value.
    void assign(const std::string& key, const std::string& value) {
        for (auto& entry : entries_) {
            if (entry.first == key) {
                entry.second = value;
                return;
            }
        }
        entries_.emplace_back(key, value);
    }
    bool contains(const std::string& key) const {
        return std::any_of(entries_.begin(), entries_.end(),
                           [&](const auto& entry) { return entry.first == key; });
    }
    const std::vector<std::pair<std::string, std::string>>& entries() const { return entries_; }

private:
    std::vector<std::pair<std::string, std::string>> entries_;
};

// The key forms of a name, in a fixed order: the normalised name, then its words joined by nothing, "-", "_".
std::vector<std::string> aliasKeys(std::string_view name) {
    // For a normalised name "ip address" this gives "ip address", "ipaddress", "ip-address" and
    // "ip_address". A one-word name yields a single key because all four forms are equal, and a
    // name that normalises to empty yields none.
    const auto normalized = normalize(name);
    if (normalized.empty()) return {};
    const auto words = strings::splitAtBlanks(normalized);
    std::vector<std::string> keys;
    for (auto key :
         {normalized, strings::joined(words, ""), strings::joined(words, "-"), strings::joined(words, "_")}) {
        if (!key.empty() && std::find(keys.begin(), keys.end(), key) == keys.end()) keys.push_back(key);
    }
    return keys;
}

}  // namespace

const ClipboardSearchQueryParser::AliasMap& ClipboardSearchQueryParser::builtInClassificationAliases() {
    // Built once, on first use; a function-local static is initialised exactly once even across threads.
    static const AliasMap table = [] {
        AliasMap aliases;
        // A later classification overwrites an earlier one that produced the same key, since
        // registerAliases assigns unconditionally.
        for (auto classification : kAllSystemClassifications) {
            const std::string name(displayName(classification));
            registerAliases(name, name, aliases);
            registerAliases(rawValue(classification), name, aliases);
        }
        // A second pass, so extra aliases win over every key produced by display names and raw
        // values.
        for (auto classification : kAllSystemClassifications) {
            const std::string name(displayName(classification));
            for (auto alias : extraAliases(classification)) aliases[std::string(alias)] = name;
        }
        return aliases;
    }();
    return table;
}

void ClipboardSearchQueryParser::registerAliases(std::string_view name, const std::string& value,
                                                 AliasMap& into) {
    // Later calls overwrite earlier values for the same key.
    for (auto& key : aliasKeys(name)) into[key] = value;
}

std::string ClipboardSearchQueryParser::hyphenatedKey(std::string_view name) {
    // A normalised "ip address" becomes "ip-address". This is the key form used for insert tokens
    // and candidate keys.
    return strings::joined(strings::splitAtBlanks(normalize(name)), "-");
}

std::optional<std::string> ClipboardSearchQueryParser::classificationAlias(std::string_view value,
                                                                           const UserDefaults& defaults) {
    // The lookup key is normalised the same way aliasKeys normalises names, so a value matches any
    // of a name's key forms.
    const auto key = normalize(value);
    if (key.empty()) return std::nullopt;
    const auto& builtIn = builtInClassificationAliases();
    // Built-ins are checked first, so a user rule whose key equals a built-in key never shadows
    // it.
    if (auto found = builtIn.find(key); found != builtIn.end()) return found->second;
    // Read afresh on every miss, so a rule the user just added works at the next keystroke.
    AliasMap userNames;
    for (const auto& name : userClassificationNames(defaults)) registerAliases(name, name, userNames);
    // Returns the trimmed user name itself, not the key that matched.
    if (auto found = userNames.find(key); found != userNames.end()) return found->second;
    return std::nullopt;
}

std::string ClipboardSearchQueryParser::canonicalTypeValue(std::string_view value,
                                                           const UserDefaults& defaults) {
    // The order matters: a main type name wins over a classification alias of the same spelling.
    // An unrecognised value is passed through as typed, so it still becomes a type filter.
    if (auto type = mainContentTypeMatching(value)) return std::string(displayName(*type));
    if (auto alias = classificationAlias(value, defaults)) return *alias;
    return std::string(value);
}

std::optional<ClipboardSearchFilter> ClipboardSearchQueryParser::makeFilter(ClipboardSearchFilterKind kind,
                                                                            std::string_view value,
                                                                            std::string_view sourceToken,
                                                                            const UserDefaults& defaults) {
    // An empty value never makes a filter, for any kind.
    if (value.empty()) return std::nullopt;
    switch (kind) {
        case Kind::after:
        case Kind::before: {
            auto word = strings::lowercased(value);
            // A date word that is not a known preset gives no filter, so tokenize falls back to
            // treating the word as text.
            if (!clipboardSearchDatePreset(word)) return std::nullopt;
            return ClipboardSearchFilter{kind, std::move(word), false, std::string(sourceToken)};
        }
        case Kind::app:
            // App values are kept exactly as typed, with no lowercasing or canonicalisation.
            return ClipboardSearchFilter{kind, std::string(value), false, std::string(sourceToken)};
        case Kind::type:
            return ClipboardSearchFilter{kind, canonicalTypeValue(value, defaults), false,
                                         std::string(sourceToken)};
    }
    // Reached only for a kind outside the cases above.
    return std::nullopt;
}

std::optional<ClipboardSearchFilter> ClipboardSearchQueryParser::filterFromToken(
    std::string_view word, const UserDefaults& defaults) {
    // The split is at the first colon, so "app:a:b" gives key "app" and value "a:b". The whole
    // word stays the source token.
    const auto colon = word.find(':');
    if (colon == std::string_view::npos) return std::nullopt;
    const auto value = word.substr(colon + 1);
    if (value.empty()) return std::nullopt;
    // The key is case-insensitive; the value keeps its case until makeFilter handles it.
    const auto kind = clipboardSearchFilterKind(strings::lowercased(word.substr(0, colon)));
    if (!kind) return std::nullopt;
    return makeFilter(*kind, value, word, defaults);
}

std::vector<ClipboardSearchQueryParser::SearchToken> ClipboardSearchQueryParser::tokenize(
    std::string_view normalizedQuery, const UserDefaults& defaults) {
    const auto words = strings::splitAtBlanks(normalizedQuery);
    std::vector<SearchToken> tokens;
    auto filterToken = [](ClipboardSearchFilter filter) {
        auto source = filter.sourceToken;
        return SearchToken{std::move(source), std::move(filter), std::nullopt};
    };
    // i advances by 1 or 2, because the two-word forms consume the following word as their value.
    for (std::size_t i = 0; i < words.size();) {
        const auto& word = words[i];
        const bool hasNext = i + 1 < words.size();
        // A word that begins with ":" is a type filter whenever it can be, before any key is read.
        if (word == ":" && hasNext) {
            auto source = word + " " + words[i + 1];
            tokens.push_back(
                filterToken({Kind::type, canonicalTypeValue(words[i + 1], defaults), false, source}));
            i += 2;
            continue;
        }
        // ":x" needs at least one character after the colon; a bare ":" is handled above.
        if (word.size() >= 2 && word.front() == ':') {
            tokens.push_back(
                filterToken({Kind::type, canonicalTypeValue(word.substr(1), defaults), false, word}));
            i += 1;
            continue;
        }
        // For "after: someday", makeFilter rejects the preset. "after:" then falls to
        // filterFromToken, which has an empty value and makes a text token, and "someday" is read
        // as text on the next pass.
        if (hasNext && word.back() == ':') {
            if (auto kind = clipboardSearchFilterKind(strings::lowercased(word.substr(0, word.size() - 1)))) {
                if (auto filter = makeFilter(*kind, words[i + 1], word + " " + words[i + 1], defaults)) {
                    tokens.push_back(filterToken(std::move(*filter)));
                    i += 2;
                    continue;
                }
            }
        }
        if (auto filter = filterFromToken(word, defaults)) {
            tokens.push_back(filterToken(std::move(*filter)));
        } else {
            // A plain word keeps its text both as the source token and as the text token.
            tokens.push_back(SearchToken{word, std::nullopt, word});
        }
        i += 1;
    }
    return tokens;
}

ClipboardParsedSearchQuery ClipboardSearchQueryParser::parse(std::string_view query,
                                                             const UserDefaults& defaults) {
    // Source tokens come from the normalised query, so filters and text carry normalised spelling.
    const auto normalized = normalize(query);
    const auto tokens = tokenize(normalized, defaults);
    if constexpr (Logger::debugLinesEnabled) {
        Logger::debug("QueryParser.parse: input='" + std::string(query) + "' normalized='" + normalized +
                          "' tokens=" + describe(tokens),
                      kLogCategory);
    }
    // implicitFilters is not filled here, so it is whatever a default ClipboardParsedSearchQuery
    // holds.
    ClipboardParsedSearchQuery parsed;
    for (const auto& token : tokens) {
        // A token carries either a filter or a text; text tokens are kept in query order.
        if (token.filter) {
            parsed.explicitFilters.push_back(*token.filter);
            if constexpr (Logger::debugLinesEnabled) {
                Logger::debug("QueryParser: token='" + describe(token) +
                                  "' -> explicit filter: " + describe(*token.filter),
                              kLogCategory);
            }
        } else if (token.text) {
            parsed.textTokens.push_back(*token.text);
            if constexpr (Logger::debugLinesEnabled) {
                Logger::debug("QueryParser: token='" + *token.text + "' -> text token", kLogCategory);
            }
        }
    }
    if constexpr (Logger::debugLinesEnabled) {
        Logger::debug("QueryParser.parse result: textTokens=" + quotedList(parsed.textTokens) +
                          ", explicitFilters=" + std::to_string(parsed.explicitFilters.size()) +
                          ", implicitFilters=" + std::to_string(parsed.implicitFilters.size()) +
                          ", hasFilters=" + (parsed.effectiveFilters().empty() ? "false" : "true"),
                      kLogCategory);
    }
    return parsed;
}

std::string ClipboardSearchQueryParser::removingFilterToken(std::string_view sourceToken,
                                                            std::string_view query,
                                                            const UserDefaults& defaults) {
    // Matching is on normalised source tokens. Every token equal to the removed one goes,
    // including duplicates and a text token with the same spelling.
    const auto removed = normalize(sourceToken);
    std::vector<std::string> kept;
    for (const auto& token : tokenize(normalize(query), defaults)) {
        if (normalize(token.sourceToken) != removed) kept.push_back(token.sourceToken);
    }
    // The remaining tokens come back in their normalised form, joined by single spaces, so the
    // original spacing is not kept.
    return strings::joined(kept, " ");
}

std::vector<std::string> ClipboardSearchQueryParser::typeFilterCandidates(std::string_view prefix,
                                                                          const UserDefaults& defaults) {
    const auto query = normalize(prefix);
    // Two tests are prepared because a key can match either way. For a key "pull-request", the
    // prefix "pull r" passes only the hyphenated test, and "pullreq" passes only the compact one.
    const auto hyphenated = hyphenatedKey(query);
    const auto compactQuery = compact(query);

    OrderedKeyMap candidates;
    for (auto type : kAllMainContentTypes) {
        if (!isMainTypeEnabled(defaults, type)) continue;
        for (auto name : mainTypeNames(type)) {
            // The first main type to claim a word keeps it.
            if (!candidates.contains(std::string(name))) {
                candidates.assign(std::string(name), std::string(displayName(type)));
            }
        }
    }
    for (auto classification : kAllSystemClassifications) {
        const std::string name(displayName(classification));
        // assign overwrites, so a classification whose hyphenated name equals a main type word
        // takes that key while keeping its first position.
        candidates.assign(hyphenatedKey(name), name);
    }
    for (const auto& name : userClassificationNames(defaults)) {
        const auto key = hyphenatedKey(name);
        // A user name never displaces a built-in key.
        if (!key.empty() && !candidates.contains(key)) candidates.assign(key, name);
    }

    std::vector<std::pair<std::string, std::string>> kept;
    for (const auto& [key, name] : candidates.entries()) {
        // An empty prefix keeps every candidate.
        if (query.empty() || key.starts_with(hyphenated) || compact(key).starts_with(compactQuery)) {
            kept.emplace_back(key, name);
        }
    }
    // The sort is stable and by display name, so keys that share a name stay in insertion order.
    std::stable_sort(kept.begin(), kept.end(), [](const auto& a, const auto& b) {
        return strings::localizedCaseInsensitiveCompare(a.second, b.second) < 0;
    });
    std::vector<std::string> keys;
    for (auto& entry : kept) keys.push_back(std::move(entry.first));
    return keys;
}

std::vector<std::string> ClipboardSearchQueryParser::dateFilterValues(std::string_view prefix) {
    // An empty prefix returns every preset, in preset order.
    const auto lowered = strings::lowercased(prefix);
    std::vector<std::string> values;
    for (auto preset : allClipboardSearchDatePresets) {
        if (rawValue(preset).starts_with(lowered)) values.emplace_back(rawValue(preset));
    }
    return values;
}

std::optional<ClipboardFilterSuggestionContext> ClipboardSearchQueryParser::filterSuggestionContext(
    std::string_view text, std::ptrdiff_t cursorLocation) {
    // Any cursor below 1 returns nothing, since there is nothing before it to inspect. A cursor
    // past the end is clamped to the text length in UTF-16 units.
    if (cursorLocation < 1) return std::nullopt;
    const auto unicode = toUnicodeString(text);
    const auto end = static_cast<int32_t>(std::min<std::ptrdiff_t>(cursorLocation, unicode.length()));
    const icu::UnicodeString beforeCursor(unicode, 0, end);

    UErrorCode status = U_ZERO_ERROR;
    // The pattern needs a ":" at the start or after whitespace, optional blanks, then only ASCII
    // letters, digits, ".", "_" or "-" up to the cursor. For "hello :ma" with the cursor at 9, the
    // fragment is ":ma" at range {6, 3} and the prefix is "ma". "foo:ma" does not match, nor does
    // a prefix with a non-ASCII letter. Being a function-local static, the pattern is built once.
    static const icu::UnicodeString pattern(u"(?:^|\\s)(:\\s*([A-Za-z0-9._-]*)$)");
    icu::RegexMatcher matcher(pattern, beforeCursor, 0, status);
    if (U_FAILURE(status)) return std::nullopt;
    if (!matcher.find(0, status) || U_FAILURE(status)) return std::nullopt;
    const int32_t fragmentStart = matcher.start(1, status);
    const int32_t fragmentEnd = matcher.end(1, status);
    const int32_t prefixStart = matcher.start(2, status);
    const int32_t prefixEnd = matcher.end(2, status);
    if (U_FAILURE(status) || fragmentStart < 0 || prefixStart < 0) return std::nullopt;
    // The range is in UTF-16 units, the unit applySuggestion expects.
    return ClipboardFilterSuggestionContext{
        Utf16Range{static_cast<std::size_t>(fragmentStart),
                   static_cast<std::size_t>(fragmentEnd - fragmentStart)},
        toUtf8(icu::UnicodeString(beforeCursor, prefixStart, prefixEnd - prefixStart)),
        toUtf8(icu::UnicodeString(beforeCursor, fragmentStart, fragmentEnd - fragmentStart))};
}

std::optional<std::pair<int, std::string>> ClipboardSearchQueryParser::matchRank(
    const std::vector<std::string>& keys, std::string_view prefix, std::string_view compactPrefix) {
    // An empty prefix ranks every key 0 with an empty matched key, so all entries are suggested.
    if (prefix.empty()) return std::make_pair(0, std::string());
    using Test = bool (*)(std::string_view key, std::string_view prefix, std::string_view compactPrefix);
    // Captureless lambdas convert to plain function pointers, which lets the table be constexpr.
    // Levels run from best to worst: exact, prefix, compact prefix, substring, compact substring.
    static constexpr std::array<Test, 5> levels = {
        [](std::string_view key, std::string_view p, std::string_view) { return key == p; },
        [](std::string_view key, std::string_view p, std::string_view) { return key.starts_with(p); },
        [](std::string_view key, std::string_view, std::string_view c) {
            return compact(key).starts_with(c);
        },
        [](std::string_view key, std::string_view p, std::string_view) {
            return key.find(p) != std::string_view::npos;
        },
        [](std::string_view key, std::string_view, std::string_view c) {
            return compact(key).find(c) != std::string::npos;
        },
    };
    // Levels form the outer loop, so the best level over all keys wins. For keys ["ip address",
    // ..., "ip"] and prefix "ip", level 0 finds "ip" although it comes last. Within one level, the
    // first key in order wins.
    for (std::size_t level = 0; level < levels.size(); ++level) {
        for (const auto& key : keys) {
            if (levels[level](key, prefix, compactPrefix))
                return std::make_pair(static_cast<int>(level), key);
        }
    }
    return std::nullopt;
}

std::vector<ClipboardFilterSuggestion> ClipboardSearchQueryParser::filterSuggestions(
    std::string_view prefix, const UserDefaults& defaults) {
    struct Entry {
        std::string displayName;
        std::string insertToken;
        std::vector<std::string> names;
        ClipboardFilterSuggestionSource source;
    };
    std::vector<Entry> vocabulary;
    // Vocabulary order is enabled main types, then all built-in classifications, then user names.
    // This order breaks rank ties below.
    for (auto type : kAllMainContentTypes) {
        if (!isMainTypeEnabled(defaults, type)) continue;
        const std::string name(displayName(type));
        // Main types insert their raw value, while classifications and user names insert their
        // hyphenated display name.
        Entry entry{name, ":" + std::string(rawValue(type)), {name}, ClipboardFilterSuggestionSource::system};
        // The display name is listed again among the names; aliasKeys duplicates are dropped
        // further down.
        for (auto alias : mainTypeNames(type)) entry.names.emplace_back(alias);
        vocabulary.push_back(std::move(entry));
    }
    for (auto classification : kAllSystemClassifications) {
        const std::string name(displayName(classification));
        Entry entry{name,
                    ":" + hyphenatedKey(name),
                    {name, std::string(rawValue(classification))},
                    ClipboardFilterSuggestionSource::system};
        for (auto alias : extraAliases(classification)) entry.names.emplace_back(alias);
        vocabulary.push_back(std::move(entry));
    }
    for (const auto& name : userClassificationNames(defaults)) {
        vocabulary.push_back(
            {name, ":" + hyphenatedKey(name), {name}, ClipboardFilterSuggestionSource::user});
    }

    const auto query = normalize(prefix);
    const auto compactQuery = compact(query);
    struct Ranked {
        ClipboardFilterSuggestion suggestion;
        int rank;
        std::size_t order;
    };
    std::vector<Ranked> ranked;
    for (std::size_t order = 0; order < vocabulary.size(); ++order) {
        auto& entry = vocabulary[order];
        std::vector<std::string> keys;
        // All key forms of all names are pooled and deduplicated, keeping first-seen order, which
        // matchRank uses for ties.
        for (const auto& name : entry.names) {
            for (auto& key : aliasKeys(name)) {
                if (std::find(keys.begin(), keys.end(), key) == keys.end()) keys.push_back(std::move(key));
            }
        }
        auto match = matchRank(keys, query, compactQuery);
        if (!match) continue;
        ranked.push_back(
            {{entry.displayName, entry.insertToken, match->second, entry.source}, match->first, order});
    }
    // Each order value is unique, so the result is the same on every run despite the unstable
    // sort.
    std::sort(ranked.begin(), ranked.end(), [](const Ranked& a, const Ranked& b) {
        return a.rank != b.rank ? a.rank < b.rank : a.order < b.order;
    });
    std::vector<ClipboardFilterSuggestion> suggestions;
    std::vector<std::string> keptNames;
    for (auto& entry : ranked) {
        // Dedup is by normalised display name after sorting, so a user rule named like a built-in
        // appears once. The better-ranked entry is kept, or the earlier one when ranks are equal.
        auto name = normalize(entry.suggestion.displayName);
        if (std::find(keptNames.begin(), keptNames.end(), name) != keptNames.end()) continue;
        keptNames.push_back(std::move(name));
        suggestions.push_back(std::move(entry.suggestion));
    }
    return suggestions;
}

std::string ClipboardSearchQueryParser::applySuggestion(const ClipboardFilterSuggestion& suggestion,
                                                        std::string_view text, Utf16Range range) {
    auto unicode = toUnicodeString(text);
    const auto length = static_cast<std::size_t>(unicode.length());
    // The part of the range that lies inside the text; a range past the end replaces nothing there.
    const auto start = std::min(range.location, length);
    // For text of length 5, the range {7, 2} becomes {5, 0} and the token is appended; {3, 10}
    // replaces units 3 to 5.
    const auto replaced = std::min(range.length, length - start);
    unicode.replace(static_cast<int32_t>(start), static_cast<int32_t>(replaced),
                    toUnicodeString(suggestion.insertToken));
    auto result = toUtf8(unicode);
    // The space goes at the end of the whole text, not right after the token. For "a :ma b", this
    // gives "a :<token> b " with a trailing space.
    if (!strings::endsWithWhitespace(result)) result += ' ';
    return result;
}

}  // namespace quorvane
