#include "settings/model/StorageSettingsFormatting.h"

#include <unicode/measunit.h>
#include <unicode/numberformatter.h>

#include <iterator>
#include <string>

#include "base/Logger.h"
#include "base/Utf8.h"
#include "l10n/L10n.h"
#include "panel/model/ClipboardDetailMetadata.h"

namespace quorvane {
namespace {

constexpr const char* kLogCategory = "StorageSettings";

// A byte count's unit: used from the first value that would not round below 1 of it.
struct ByteUnit {
    double limit;  // the first value shown in the next unit; 0 for the last unit
    double divisor;
};
constexpr ByteUnit kByteUnits[] = {{1e3, 1}, {999.5e3, 1e3}, {999.95e6, 1e6}, {0, 1e9}};
constexpr std::size_t kByteUnitCount = std::size(kByteUnits);

// A language's formatters, made once: making one resolves the locale's data, which the storage page's
// progress would otherwise read again for every figure it shows while a move keeps the disk busy. ICU's
// localized formatters are immutable and may be used from any thread.
struct Formatters {
    explicit Formatters(AppLanguage language)
        : count(icu::number::NumberFormatter::withLocale(localeOf(language))
                    .grouping(UNUM_GROUPING_AUTO)
                    .precision(icu::number::Precision::integer())),
          bytes{unitFormatter(language, icu::MeasureUnit::getByte(), 0, UNUM_UNIT_WIDTH_FULL_NAME),
                unitFormatter(language, icu::MeasureUnit::getKilobyte(), 0, UNUM_UNIT_WIDTH_SHORT),
                unitFormatter(language, icu::MeasureUnit::getMegabyte(), 1, UNUM_UNIT_WIDTH_SHORT),
                unitFormatter(language, icu::MeasureUnit::getGigabyte(), 2, UNUM_UNIT_WIDTH_SHORT)} {}

    static icu::Locale localeOf(AppLanguage language) {
        return icu::Locale(std::string(language.localeIdentifier()).c_str());
    }
    static icu::number::LocalizedNumberFormatter unitFormatter(AppLanguage language,
                                                               const icu::MeasureUnit& unit,
                                                               int fractionDigits, UNumberUnitWidth width) {
        return icu::number::NumberFormatter::withLocale(localeOf(language))
            .unit(unit)
            .unitWidth(width)
            .precision(icu::number::Precision::maxFraction(fractionDigits));
    }

    icu::number::LocalizedNumberFormatter count;
    icu::number::LocalizedNumberFormatter bytes[kByteUnitCount];
};

const Formatters& formattersFor(AppLanguage language) {
    // One per language, made on first use (a function's statics are made once, whichever thread comes first).
    if (language == AppLanguage::simplifiedChinese) {
        static const Formatters chinese(AppLanguage::simplifiedChinese);
        return chinese;
    }
    static const Formatters english(AppLanguage::english);
    return english;
}

// `value` formatted by `formatter`; nothing when ICU fails (logged).
std::optional<std::string> format(const icu::number::LocalizedNumberFormatter& formatter, double value) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::UnicodeString text = formatter.formatDouble(value, status).toString(status);
    if (U_FAILURE(status)) {
        Logger::error(std::string("Failed to format a storage figure: ") + u_errorName(status), kLogCategory);
        return std::nullopt;
    }
    return toUtf8(text);
}

}  // namespace

std::string StorageSettingsFormatting::countText(std::int64_t count, AppLanguage language) {
    return format(formattersFor(language).count, static_cast<double>(count)).value_or(std::to_string(count));
}

std::string StorageSettingsFormatting::byteCountText(std::int64_t bytes, AppLanguage language) {
    if (bytes <= 0) return L10n::textIn(language, L10nKey::storageZeroBytes, {});
    const double value = static_cast<double>(bytes);
    std::size_t unit = 0;
    while (kByteUnits[unit].limit != 0 && value >= kByteUnits[unit].limit) ++unit;
    if (auto text = format(formattersFor(language).bytes[unit], value / kByteUnits[unit].divisor))
        return *text;
    return std::to_string(bytes) + " bytes";
}

std::string StorageSettingsFormatting::relativeTimeText(Date date, Date now, AppLanguage language) {
    return ClipboardDetailMetadata::abbreviatedRelativeTime(date, now, language);
}

}  // namespace quorvane
