#include "capture/RtfPlainText.h"

#include <unicode/ucnv.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/Logger.h"
#include "base/Utf8.h"

namespace quorvane {

namespace {

constexpr const char* kLogCategory = "Capture";

// Groups whose text is no part of the document.
constexpr std::array<std::string_view, 26> hiddenDestinations{
    "fonttbl", "colortbl",  "stylesheet", "info",      "pict",         "header",
    "headerl", "headerr",   "headerf",    "footer",    "footerl",      "footerr",
    "footerf", "object",    "fldinst",    "xmlnstbl",  "listtable",    "listoverridetable",
    "rsidtbl", "generator", "themedata",  "datastore", "latentstyles", "colorschememapping",
    "filetbl", "revtbl"};

// Windows-1252 for the bytes 0x80 to 0x9F; the others are Latin-1.
constexpr std::array<std::uint16_t, 32> windows1252High{
    0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD, 0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};

// Bytes in this code page are mapped through windows1252High without ICU, and it stands in for any
// code page ICU cannot open.
constexpr int windows1252 = 1252;

// The Windows code page of a font's \fcharset; 0 when it is the document's own.
int charsetCodePage(long charset) {
    // Charsets not listed give 0, so codePage() uses the document's code page for such a font.
    switch (charset) {
        case 77:
            return 10000;
        case 128:
            return 932;
        case 129:
            return 949;
        case 134:
            return 936;
        case 136:
            return 950;
        case 161:
            return 1253;
        case 162:
            return 1254;
        case 163:
            return 1258;
        case 177:
            return 1255;
        case 178:
            return 1256;
        case 186:
            return 1257;
        case 204:
            return 1251;
        case 222:
            return 874;
        case 238:
            return 1250;
        case 254:
            return 437;
        case 255:
            return 850;
        default:
            return 0;
    }
}

struct GroupState {
    bool hidden = false;
    bool fontTable = false;
    int unicodeSkip = 1;  // fallback characters after each \u
    long font = -1;       // the font in use, -1 before any \f
};

struct ConverterCloser {
    void operator()(UConverter* converter) const { ucnv_close(converter); }
};

// Accumulates the output as UTF-8. Bytes waiting for a multi-byte conversion stay in pending_ and
// are written before any later code point, so the output keeps the input's order.
class Writer {
public:
    void codePoint(std::uint32_t value) {
        flushBytes();
        if (value >= 0xD800 && value <= 0xDBFF) {
            highSurrogate_ = value;
            return;
        }
        if (value >= 0xDC00 && value <= 0xDFFF) {
            value = highSurrogate_ ? 0x10000 + ((highSurrogate_ - 0xD800) << 10) + (value - 0xDC00) : 0xFFFD;
        }
        highSurrogate_ = 0;
        appendUtf8(text_, value);
    }
    // Bytes of other code pages are gathered, so that a double-byte character (Shift-JIS, GBK) is read whole.
    void codePageByte(std::uint8_t byte, int codePage) {
        // A code page ICU cannot open, whose cached converter is null, is read as Windows-1252
        // instead.
        if (codePage != windows1252 && !converter(codePage)) codePage = windows1252;
        if (codePage == windows1252) {
            codePoint(byte >= 0x80 && byte <= 0x9F ? windows1252High[byte - 0x80] : byte);
            return;
        }
        // A byte of a different code page ends the gathered run, which is converted first.
        if (codePage != pendingCodePage_) flushBytes();
        pendingCodePage_ = codePage;
        pending_.push_back(static_cast<char>(byte));
    }
    // Only trailing newlines are trimmed; leading ones and tabs stay.
    std::string finish() {
        flushBytes();
        while (!text_.empty() && text_.back() == '\n') text_.pop_back();
        return std::move(text_);
    }

private:
    // A failed open is cached as null too, so each code page is tried once, and only the first
    // failure of the Writer is logged.
    UConverter* converter(int codePage) {
        const auto found = converters_.find(codePage);
        if (found != converters_.end()) return found->second.get();
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<UConverter, ConverterCloser> opened(
            ucnv_open(("windows-" + std::to_string(codePage)).c_str(), &status));
        if (U_FAILURE(status)) {
            opened.reset();
            // Once per document: a hostile one may name thousands.
            if (!unknownCodePageLogged_) {
                Logger::warning("RTF code page " + std::to_string(codePage) +
                                    " is unknown; its characters are read as Windows-1252",
                                kLogCategory);
            }
            unknownCodePageLogged_ = true;
        }
        return converters_.emplace(codePage, std::move(opened)).first->second.get();
    }
    // Converted bytes come between any held high surrogate and what follows, so the surrogate is
    // dropped; bytes that fail to convert are dropped as well.
    void flushBytes() {
        if (pending_.empty()) return;
        highSurrogate_ = 0;
        UErrorCode status = U_ZERO_ERROR;
        const icu::UnicodeString decoded(pending_.data(), static_cast<int32_t>(pending_.size()),
                                         converter(pendingCodePage_), status);
        pending_.clear();
        if (U_SUCCESS(status)) text_ += toUtf8(decoded);
    }

    std::string text_;
    std::uint32_t highSurrogate_ = 0;
    std::string pending_;
    int pendingCodePage_ = 0;
    bool unknownCodePageLogged_ = false;
    std::map<int, std::unique_ptr<UConverter, ConverterCloser>> converters_;
};

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::string rtfPlainText(std::string_view rtf) {
    Writer out;
    // The bottom entry is never popped, so a stray '}' cannot empty the stack.
    std::vector<GroupState> groups{GroupState{}};
    int documentCodePage = windows1252;
    std::map<long, int> fontCodePages;  // font number to the code page of its \fcharset
    long definedFont = -1;              // the font table entry being read
    long defaultFont = -1;
    // The group's font, or \deff when the group has set none, selects the code page; a font with
    // no entry, or whose \fcharset mapped to 0, uses \ansicpg's.
    const auto codePage = [&] {
        const long font = groups.back().font >= 0 ? groups.back().font : defaultFont;
        const auto found = fontCodePages.find(font);
        return found != fontCodePages.end() && found->second ? found->second : documentCodePage;
    };
    bool nextGroupIsOptional = false;  // after "\*": an unknown destination is hidden
    bool atGroupStart = false;
    int fallbackToSkip = 0;
    std::size_t i = 0;

    // Hidden groups write nothing and do not use up the fallback count; otherwise a pending
    // fallback character is consumed instead of written.
    const auto emit = [&](auto&& write) {
        if (groups.back().hidden) return;
        if (fallbackToSkip > 0) {
            --fallbackToSkip;
            return;
        }
        write();
    };

    while (i < rtf.size()) {
        const char c = rtf[i];
        if (c == '{') {
            groups.push_back(groups.back());
            atGroupStart = true;
            ++i;
            continue;
        }
        if (c == '}') {
            if (groups.size() > 1) groups.pop_back();
            // Leaving a group ends any fallback still pending.
            fallbackToSkip = 0;
            atGroupStart = false;
            ++i;
            continue;
        }
        // Raw line breaks are formatting only; \par and an escaped line break make the newlines.
        if (c == '\r' || c == '\n') {
            ++i;
            continue;
        }
        if (c != '\\') {
            emit([&] { out.codePageByte(static_cast<std::uint8_t>(c), codePage()); });
            atGroupStart = false;
            ++i;
            continue;
        }
        // A control symbol or word.
        ++i;
        if (i >= rtf.size()) break;
        const char symbol = rtf[i];
        // A control symbol: the backslash and one character that is not a letter, or "\'" with two
        // hex digits.
        if (!std::isalpha(static_cast<unsigned char>(symbol))) {
            ++i;
            switch (symbol) {
                case '\\':
                case '{':
                case '}':
                    emit([&] { out.codePoint(static_cast<unsigned char>(symbol)); });
                    break;
                case '~':
                    emit([&] { out.codePoint(0xA0); });
                    break;
                case '_':
                    emit([&] { out.codePoint(0x2011); });
                    break;
                case '\n':
                case '\r':
                    emit([&] { out.codePoint('\n'); });
                    break;
                case '*':
                    // \* counts only as the first thing in a group, where it marks the destination
                    // optional; `continue` keeps atGroupStart set so the next word is still
                    // checked as the destination.
                    if (atGroupStart) nextGroupIsOptional = true;
                    continue;  // still at the start of the group
                case '\'': {
                    // Without two hex digits the \' is ignored and the characters after it are
                    // read as text.
                    const int high = i < rtf.size() ? hexDigit(rtf[i]) : -1;
                    const int low = i + 1 < rtf.size() ? hexDigit(rtf[i + 1]) : -1;
                    if (high >= 0 && low >= 0) {
                        i += 2;
                        emit([&] {
                            out.codePageByte(static_cast<std::uint8_t>(high * 16 + low), codePage());
                        });
                    }
                    break;
                }
                default:
                    break;  // optional hyphen and the like
            }
            atGroupStart = false;
            continue;
        }
        // Words stop at 32 letters and parameters at 10 digits; further letters or digits are then
        // read as text.
        const std::size_t wordStart = i;
        while (i < rtf.size() && std::isalpha(static_cast<unsigned char>(rtf[i])) && i - wordStart < 32) ++i;
        const std::string_view word = rtf.substr(wordStart, i - wordStart);
        bool hasParameter = false;
        long parameter = 0;
        bool negative = false;
        if (i < rtf.size() && rtf[i] == '-') {
            negative = true;
            ++i;
        }
        const std::size_t digitsStart = i;
        while (i < rtf.size() && std::isdigit(static_cast<unsigned char>(rtf[i])) && i - digitsStart < 10) {
            parameter = parameter * 10 + (rtf[i] - '0');
            hasParameter = true;
            ++i;
        }
        if (negative) parameter = -parameter;
        if (i < rtf.size() && rtf[i] == ' ') ++i;  // the delimiter belongs to the word

        const bool wasGroupStart = atGroupStart;
        atGroupStart = false;
        const bool hiddenWord =
            std::find(hiddenDestinations.begin(), hiddenDestinations.end(), word) != hiddenDestinations.end();
        // Only a word right after '{', or after "{\*", names a destination.
        if (wasGroupStart && (hiddenWord || nextGroupIsOptional)) {
            // Known hidden destinations, and unknown ones marked optional, are skipped with their group.
            const bool known = hiddenWord || word == "fldrslt" || word == "field";
            if (hiddenWord || !known) groups.back().hidden = true;
            if (word == "fonttbl") groups.back().fontTable = true;
            nextGroupIsOptional = false;
            continue;
        }
        nextGroupIsOptional = false;
        // \binN is followed by N raw bytes, skipped whole; N is clamped to what is left of the
        // input.
        if (word == "bin" && hasParameter) {
            i += static_cast<std::size_t>(std::clamp<long>(parameter, 0, static_cast<long>(rtf.size() - i)));
        } else if (word == "ansicpg" && hasParameter && parameter > 0) {
            documentCodePage = static_cast<int>(parameter);
        } else if (word == "mac" || word == "pc" || word == "pca") {
            documentCodePage = word == "mac" ? 10000 : word == "pc" ? 437 : 850;
        } else if (word == "f" && hasParameter) {
            (groups.back().fontTable ? definedFont : groups.back().font) = parameter;
        } else if (word == "deff" && hasParameter) {
            defaultFont = parameter;
        } else if (word == "fcharset" && hasParameter && groups.back().fontTable && definedFont >= 0) {
            fontCodePages[definedFont] = charsetCodePage(parameter);
        } else if (word == "par" || word == "line" || word == "sect" || word == "row") {
            emit([&] { out.codePoint('\n'); });
        } else if (word == "tab" || word == "cell") {
            emit([&] { out.codePoint('\t'); });
        } else if (word == "uc" && hasParameter) {
            groups.back().unicodeSkip = static_cast<int>(std::clamp<long>(parameter, 0, 10));
        } else if (word == "u" && hasParameter) {
            const auto unit = static_cast<std::uint32_t>(parameter < 0 ? parameter + 65536 : parameter);
            emit([&] { out.codePoint(unit & 0xFFFF); });
            // The count is set only in visible groups, since a hidden group writes nothing anyway.
            if (!groups.back().hidden) fallbackToSkip = groups.back().unicodeSkip;
        } else if (word == "emdash") {
            emit([&] { out.codePoint(0x2014); });
        } else if (word == "endash") {
            emit([&] { out.codePoint(0x2013); });
        } else if (word == "bullet") {
            emit([&] { out.codePoint(0x2022); });
        } else if (word == "lquote") {
            emit([&] { out.codePoint(0x2018); });
        } else if (word == "rquote") {
            emit([&] { out.codePoint(0x2019); });
        } else if (word == "ldblquote") {
            emit([&] { out.codePoint(0x201C); });
        } else if (word == "rdblquote") {
            emit([&] { out.codePoint(0x201D); });
        } else if (word == "emspace" || word == "enspace" || word == "qmspace") {
            emit([&] { out.codePoint(' '); });
        }
    }
    return out.finish();
}

}  // namespace quorvane
