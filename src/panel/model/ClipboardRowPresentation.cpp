/*
 * Builds what a result row shows, namely icon, one-line title and subtitle, for clipboard entries,
 * filter suggestions and the show-more row, as well as the spoken name of an entry. Text comes
 * from localized templates in the requested language. Dates go through ICU, with each locale's
 * best pattern cached once per language and skeleton. Titles pass through singleLine and image
 * titles are translated by titleIn. Subtitles join kindText with relativeTimeText, which turns to
 * a full date once an entry is a week old.
 */
#include "panel/model/ClipboardRowPresentation.h"

#include <unicode/datefmt.h>
#include <unicode/dtptngen.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <charconv>
#include <cmath>
#include <map>
#include <memory>
#include <mutex>

#include "base/Logger.h"
#include "base/Utf8.h"
#include "l10n/L10n.h"

namespace quorvane {
namespace {

constexpr std::string_view kLogCategory = "ClipboardRowPresentation";

std::string text(AppLanguage language, L10nKey key) {
    return L10n::textIn(language, key, {});
}

std::string text(AppLanguage language, L10nKey key, std::int64_t number) {
    const L10nArgument argument(number);
    return L10n::textIn(language, key, std::span<const L10nArgument>(&argument, 1));
}

// The language's best pattern for an ICU skeleton: "MMMdhmma" gives "MMM d, h:mm a" in English. Building a
// pattern generator costs milliseconds and rows are painted often, so each pattern is made once.
icu::UnicodeString bestPattern(AppLanguage language, const icu::Locale& locale, const char16_t* skeleton,
                               const char16_t* fallback) {
    // The cache is function-static and shared by every caller, so the lock guards both the lookup
    // and the insert; a key pairs the language with the skeleton, letting "MMMdhmma" and "jms" sit
    // side by side for one language.
    static std::mutex mutex;
    static std::map<std::pair<int, std::u16string>, icu::UnicodeString> patterns;
    std::lock_guard lock(mutex);
    const auto key = std::pair(static_cast<int>(language), std::u16string(skeleton));
    const auto found = patterns.find(key);
    if (found != patterns.end()) return found->second;
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::DateTimePatternGenerator> generator(
        icu::DateTimePatternGenerator::createInstance(locale, status));
    // Starts as the fallback, so if the generator cannot be created the pattern is still usable;
    // the failure branch below then logs and keeps it.
    icu::UnicodeString pattern(fallback);
    if (U_SUCCESS(status)) pattern = generator->getBestPattern(icu::UnicodeString(skeleton), status);
    if (U_FAILURE(status)) {
        Logger::error(std::string("Failed to make a date pattern: ") + u_errorName(status), kLogCategory);
        pattern = icu::UnicodeString(fallback);
    }
    // The fallback is cached after a failure too, so a failing language and skeleton log once and
    // are not retried.
    patterns.emplace(key, pattern);
    return pattern;
}

std::string formattedDate(Date date, AppLanguage language, std::string_view timeZoneId,
                          const char16_t* skeleton = u"MMMdhmma",
                          const char16_t* fallback = u"MMM d, h:mm a") {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale locale(std::string(language.localeIdentifier()).c_str());
    icu::SimpleDateFormat format(bestPattern(language, locale, skeleton, fallback), locale, status);
    if (U_FAILURE(status)) {
        Logger::error(std::string("Failed to create a date format: ") + u_errorName(status), kLogCategory);
        return {};
    }
    // An empty id leaves the formatter on ICU's default time zone.
    if (!timeZoneId.empty()) {
        // adoptTimeZone takes ownership of the zone ICU creates.
        format.adoptTimeZone(icu::TimeZone::createTimeZone(toUnicodeString(timeZoneId)));
    }
    icu::UnicodeString out;
    // Date counts seconds since 1970 and UDate counts milliseconds: 1.5 s becomes 1500.
    format.format(static_cast<UDate>(date.timeIntervalSince1970 * 1000.0), out);
    return toUtf8(out);
}

// An image's stored title is in English ("Image 640x200", kept so for search); a row shows it in `language`.
std::string titleIn(const ClipboardHistoryIndexSnapshot& item, AppLanguage language) {
    // Flattened first, so only a title that is exactly "Image" or "Image <w>x<h>" after flattening
    // is translated; e.g. "Image 640x200" yields width 640 and height 200 for rowImageTitle.
    std::string title = ClipboardRowPresentation::singleLine(item.preview);
    if (item.contentType != ClipboardContentType::image) return title;
    if (title == "Image") return text(language, L10nKey::rowKindImage);
    constexpr std::string_view prefix = "Image ";
    if (!title.starts_with(prefix)) return title;
    const char* const end = title.data() + title.size();
    std::int64_t width = 0;
    std::int64_t height = 0;
    const auto [widthEnd, widthError] = std::from_chars(title.data() + prefix.size(), end, width);
    // widthEnd == end is checked before dereferencing it, so "Image 640" is returned unchanged
    // instead of reading past the end.
    if (widthError != std::errc() || widthEnd == end || *widthEnd != 'x') return title;
    const auto [heightEnd, heightError] = std::from_chars(widthEnd + 1, end, height);
    // Any trailing text, as in "Image 640x200 px", leaves the English title as it is.
    if (heightError != std::errc() || heightEnd != end) return title;
    const L10nArgument arguments[] = {L10nArgument(width), L10nArgument(height)};
    return L10n::textIn(language, L10nKey::rowImageTitle, arguments);
}

}  // namespace

// Images get the photo icon and no bundle identifier; every other type shows its source
// application's icon, looked up by bundleIdentifier.
ClipboardRowPresentation ClipboardRowPresentation::entry(const ClipboardHistoryIndexSnapshot& item, Date now,
                                                         AppLanguage language) {
    ClipboardRowPresentation row;
    if (item.contentType == ClipboardContentType::image) {
        row.icon = ClipboardRowIcon::photo;
    } else {
        row.icon = ClipboardRowIcon::applicationIcon;
        row.bundleIdentifier = item.bundleIdentifier;
    }
    row.title = titleIn(item, language);
    // The subtitle is the kind, a middle dot, then the age, e.g. the localized text kind followed
    // by "5 minutes ago" in the language's wording.
    row.subtitle = kindText(item, language) + " · " + relativeTimeText(item.sortAt(), now, language);
    return row;
}

std::string ClipboardRowPresentation::spokenName(const ClipboardHistoryIndexSnapshot& item, Date now,
                                                 AppLanguage language, std::string_view applicationName,
                                                 std::string_view timeZoneId) {
    std::string title = titleIn(item, language);
    // Text entries are spoken as their title alone; only images get the time and source added.
    if (item.contentType != ClipboardContentType::image) return title;
    // Pictures copied within a minute of each other would sound alike without the time to the second.
    const std::string time = relativeTimeText(item.sortAt(), now, language, timeZoneId) + " (" +
                             formattedDate(item.sortAt(), language, timeZoneId, u"jms", u"h:mm:ss a") + ")";
    // Without an application name a separate template is used, so the spoken text has no empty
    // slot.
    if (applicationName.empty()) {
        const L10nArgument arguments[] = {L10nArgument(title), L10nArgument(time)};
        return L10n::textIn(language, L10nKey::rowImageSpokenNameWithoutApplication, arguments);
    }
    const L10nArgument arguments[] = {L10nArgument(title), L10nArgument(time), L10nArgument(applicationName)};
    return L10n::textIn(language, L10nKey::rowImageSpokenName, arguments);
}

// A filter suggestion shows a tag icon, its display name, and a subtitle built around the token it
// inserts into the search.
ClipboardRowPresentation ClipboardRowPresentation::suggestion(const ClipboardFilterSuggestion& suggestion,
                                                              AppLanguage language) {
    ClipboardRowPresentation row;
    row.icon = ClipboardRowIcon::tag;
    row.title = suggestion.displayName;
    const L10nArgument argument(suggestion.insertToken);
    row.subtitle =
        L10n::textIn(language, L10nKey::rowTypeFilterSubtitle, std::span<const L10nArgument>(&argument, 1));
    return row;
}

// Only icon and title are set; the subtitle is left empty.
ClipboardRowPresentation ClipboardRowPresentation::showMore(AppLanguage language) {
    ClipboardRowPresentation row;
    row.icon = ClipboardRowIcon::ellipsis;
    row.title = text(language, L10nKey::rowShowMore);
    return row;
}

std::string ClipboardRowPresentation::kindText(const ClipboardHistoryIndexSnapshot& item,
                                               AppLanguage language) {
    // A non-empty classification wins; an empty one counts as none and falls back to the localized
    // image or text kind.
    if (item.classification && !item.classification->empty()) return *item.classification;
    return text(language, item.contentType == ClipboardContentType::image ? L10nKey::rowKindImage
                                                                          : L10nKey::rowKindText);
}

// Every run of line breaks and tabs becomes one space: "a\r\n\tb" gives "a b". Ordinary spaces are
// kept, so "a \nb" gives "a  b", and a leading break leaves a leading space. Working byte by byte
// keeps UTF-8 intact, since these ASCII bytes never occur inside a multi-byte character.
std::string ClipboardRowPresentation::singleLine(std::string_view input) {
    std::string out;
    out.reserve(std::min<std::size_t>(input.size(), 512));
    bool inBreak = false;
    for (const char c : input) {
        if (c == '\n' || c == '\r' || c == '\t') {
            if (!inBreak) out += ' ';
            inBreak = true;
            continue;
        }
        inBreak = false;
        out += c;
    }
    return out;
}

std::string ClipboardRowPresentation::relativeTimeText(Date date, Date now, AppLanguage language,
                                                       std::string_view timeZoneId) {
    // Anything under a minute, a date in the future included since its difference is negative,
    // reads as just now.
    const double seconds = now.timeIntervalSince(date);
    if (seconds < 60) return text(language, L10nKey::rowJustNow);
    if (seconds < 3600) {
        // Whole minutes are truncated: 150 s gives 2, and 60 to 119 s takes the singular wording.
        const auto minutes = static_cast<std::int64_t>(seconds / 60);
        return minutes == 1 ? text(language, L10nKey::rowOneMinuteAgo)
                            : text(language, L10nKey::rowMinutesAgo, minutes);
    }
    if (seconds < 86400) {
        // 7199 s is still one hour; 7200 s gives 2.
        const auto hours = static_cast<std::int64_t>(seconds / 3600);
        return hours == 1 ? text(language, L10nKey::rowOneHourAgo)
                          : text(language, L10nKey::rowHoursAgo, hours);
    }
    // Yesterday means 24 to 48 hours elapsed, not the previous calendar day.
    if (seconds < 172800) return text(language, L10nKey::rowYesterday);
    if (seconds < 604800) {
        // Days are truncated: 200000 s gives 2.
        return text(language, L10nKey::rowDaysAgo, static_cast<std::int64_t>(seconds / 86400));
    }
    // From a week on, the date itself is shown with the default month, day and time skeleton.
    return formattedDate(date, language, timeZoneId);
}

}  // namespace quorvane
