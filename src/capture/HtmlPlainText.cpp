/*
 * Converts HTML from the pasteboard to plain text much as a browser would show it. A byte-order
 * mark selects UTF-16, which is converted to UTF-8, or is dropped for UTF-8. One pass over the
 * bytes then decodes entities, copies text through TextBuilder, skips comments and the contents of
 * script-like elements, and turns block, line-break and cell tags into newlines and tabs.
 * TextBuilder owns the white-space rules; the pass itself tracks only how deep it is inside pre.
 * Malformed input is read as far as it goes: an unfinished tag or an unclosed script-like element
 * ends the text.
 */
#include "capture/HtmlPlainText.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <utility>

#include "base/Utf8.h"

namespace quorvane {

namespace {

// Reads 16-bit units starting after the two-byte mark; a trailing odd byte is dropped. Example:
// little-endian "FF FE 41 00" gives the unit 0x0041, "A".
std::string fromUtf16(std::string_view bytes, bool littleEndian) {
    std::u16string units;
    units.reserve(bytes.size() / 2);
    for (std::size_t i = 2; i + 1 < bytes.size(); i += 2) {
        const auto first = static_cast<unsigned char>(bytes[i]);
        const auto second = static_cast<unsigned char>(bytes[i + 1]);
        units.push_back(static_cast<char16_t>(littleEndian ? (second << 8 | first) : (first << 8 | second)));
    }
    return toUtf8(icu::UnicodeString(units.data(), static_cast<int32_t>(units.size())));
}

// Only these names are decoded; any other name leaves its '&' as a literal character.
constexpr std::array<std::pair<std::string_view, std::uint32_t>, 24> namedEntities{{
    {"amp", '&'},      {"lt", '<'},       {"gt", '>'},       {"quot", '"'},     {"apos", '\''},
    {"nbsp", 0xA0},    {"copy", 0xA9},    {"reg", 0xAE},     {"trade", 0x2122}, {"hellip", 0x2026},
    {"mdash", 0x2014}, {"ndash", 0x2013}, {"lsquo", 0x2018}, {"rsquo", 0x2019}, {"ldquo", 0x201C},
    {"rdquo", 0x201D}, {"bull", 0x2022},  {"middot", 0xB7},  {"times", 0xD7},   {"euro", 0x20AC},
    {"laquo", 0xAB},   {"raquo", 0xBB},   {"deg", 0xB0},     {"shy", 0xAD},
}};

bool isHtmlSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

std::string lowerAscii(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

bool isOneOf(const std::string& name, std::initializer_list<std::string_view> names) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

// Builds the text with browser-like white space: runs collapse to one blank, blocks start new lines.
class TextBuilder {
public:
    // A lone ASCII blank outside pre is not written but remembered, and only when the text so far
    // is non-empty and does not end in a newline; the next visible character writes it as one
    // space. So "a \n  b" gives "a b", and blanks at the start of a line vanish.
    void character(std::string_view utf8, bool preformatted) {
        if (!preformatted && utf8.size() == 1 && isHtmlSpace(utf8[0])) {
            pendingSpace_ = !text_.empty() && text_.back() != '\n';
            return;
        }
        flushSpace();
        text_.append(utf8);
    }
    void codePoint(std::uint32_t value) {
        flushSpace();
        appendUtf8(text_, value);
    }
    // A br always adds a newline, even right after another one, so consecutive br tags make blank
    // lines; blockBoundary() never doubles one.
    void lineBreak() {
        pendingSpace_ = false;
        text_.push_back('\n');
    }
    void blockBoundary() {
        pendingSpace_ = false;
        if (!text_.empty() && text_.back() != '\n') text_.push_back('\n');
    }
    // A cell is preceded by a tab unless it begins a line or follows another tab, so a row's cells
    // are tab-separated without a leading tab.
    void cellBoundary() {
        pendingSpace_ = false;
        if (!text_.empty() && text_.back() != '\n' && text_.back() != '\t') text_.push_back('\t');
    }
    // Drops leading newlines and trailing newlines and tabs: "\nab\t\n" gives "ab", and text of
    // newlines only gives an empty string.
    std::string finish() {
        const auto first = text_.find_first_not_of('\n');
        if (first == std::string::npos) return {};
        const auto last = text_.find_last_not_of("\n\t");
        return text_.substr(first, last - first + 1);
    }

private:
    void flushSpace() {
        if (pendingSpace_) text_.push_back(' ');
        pendingSpace_ = false;
    }
    std::string text_;
    bool pendingSpace_ = false;
};

// Decodes the entity at html[start] == '&'; returns the characters consumed (0 when it is no entity).
std::size_t decodeEntity(std::string_view html, std::size_t start, TextBuilder& out) {
    // Entities are short: looking further would make a run of ampersands quadratic.
    const auto semicolon = html.substr(start + 1, 12).find(';');
    // With no ';' among the next 12 characters, the caller writes the '&' literally.
    if (semicolon == std::string_view::npos) return 0;
    const std::size_t end = start + 1 + semicolon;
    const std::string_view body = html.substr(start + 1, end - start - 1);
    // Numeric entities: "&#233;" and "&#xE9;" both give U+00E9. Any character that is not a digit
    // makes the whole thing literal; capping at 0x110000 while accumulating keeps a long digit run
    // from overflowing the 32-bit value.
    if (body.size() >= 2 && body[0] == '#') {
        const bool hex = body[1] == 'x' || body[1] == 'X';
        const std::string_view digits = body.substr(hex ? 2 : 1);
        if (digits.empty()) return 0;
        std::uint32_t value = 0;
        for (char c : digits) {
            const int digit = std::isdigit(static_cast<unsigned char>(c)) ? c - '0'
                              : hex && std::isxdigit(static_cast<unsigned char>(c))
                                  ? std::tolower(c) - 'a' + 10
                                  : -1;
            if (digit < 0) return 0;
            value = std::min<std::uint32_t>(value * (hex ? 16 : 10) + static_cast<std::uint32_t>(digit),
                                            0x110000);
        }
        out.codePoint(value);
        // The length through the ';': 5 for "&amp;".
        return end - start + 1;
    }
    for (const auto& [name, value] : namedEntities) {
        if (body == name) {
            out.codePoint(value);
            return end - start + 1;
        }
    }
    return 0;
}

// The '>' that ends the tag opened before `from`: one inside a quoted attribute value belongs to the value.
std::size_t tagEnd(std::string_view html, std::size_t from) {
    // Scans from just after '<'; returns npos when the input ends first.
    char quote = 0;
    char previous = 0;  // the last character outside blanks, to tell a value's quote from a stray one
    for (std::size_t i = from; i < html.size(); ++i) {
        const char c = html[i];
        if (quote) {
            if (c == quote) quote = 0;
            continue;
        }
        if (c == '>') return i;
        // A quote opens a value only right after '=', with blanks allowed between them, so an
        // apostrophe elsewhere in the tag cannot hide its '>'. In <a title="x>y">, the first '>'
        // lies inside the value and the second ends the tag.
        if ((c == '"' || c == '\'') && previous == '=') {
            quote = c;
            continue;
        }
        if (!isHtmlSpace(c)) previous = c;
    }
    return std::string_view::npos;
}

}  // namespace

// `converted` owns the UTF-16 result, and `html` then views it, so it must stay alive for the
// whole pass.
std::string htmlPlainText(std::string_view html) {
    std::string converted;
    if (html.size() >= 2 && static_cast<unsigned char>(html[0]) == 0xFF &&
        static_cast<unsigned char>(html[1]) == 0xFE) {
        converted = fromUtf16(html, true);
        html = converted;
    } else if (html.size() >= 2 && static_cast<unsigned char>(html[0]) == 0xFE &&
               static_cast<unsigned char>(html[1]) == 0xFF) {
        converted = fromUtf16(html, false);
        html = converted;
    } else if (html.starts_with("\xEF\xBB\xBF")) {
        html.remove_prefix(3);
    }

    TextBuilder out;
    int preformattedDepth = 0;
    std::size_t i = 0;
    while (i < html.size()) {
        const char c = html[i];
        if (c == '&') {
            if (const auto used = decodeEntity(html, i, out)) {
                i += used;
                continue;
            }
            // An '&' that begins no decodable entity is kept as text.
            out.character("&", preformattedDepth > 0);
            ++i;
            continue;
        }
        if (c != '<') {
            // Copy one UTF-8 sequence whole; invalid bytes go through as they are.
            std::size_t length = 1;
            while (i + length < html.size() &&
                   (static_cast<unsigned char>(html[i + length]) & 0xC0) == 0x80 && length < 4) {
                ++length;
            }
            out.character(html.substr(i, length), preformattedDepth > 0);
            i += length;
            continue;
        }
        // A comment is skipped whole; one with no "-->" swallows the rest of the input.
        if (html.substr(i, 4) == "<!--") {
            const auto end = html.find("-->", i + 4);
            i = end == std::string_view::npos ? html.size() : end + 3;
            continue;
        }
        const auto end = tagEnd(html, i + 1);
        if (end == std::string_view::npos) break;  // an unfinished tag ends the text
        std::string_view tag = html.substr(i + 1, end - i - 1);
        i = end + 1;
        const bool closing = !tag.empty() && tag[0] == '/';
        if (closing) tag.remove_prefix(1);
        std::size_t nameLength = 0;
        while (nameLength < tag.size() && (std::isalnum(static_cast<unsigned char>(tag[nameLength]))))
            ++nameLength;
        if (nameLength == 0) continue;  // <!DOCTYPE>, <?xml?> and the like
        const std::string name = lowerAscii(tag.substr(0, nameLength));

        // These elements never contribute text, even when their content contains tag-like text.
        if (!closing &&
            isOneOf(name, {"script", "style", "head", "title", "template", "noscript", "textarea"})) {
            // Skip to the matching end tag, case-insensitively, without looking inside.
            const std::string endTag = "</" + name;
            std::size_t search = i;
            std::size_t found = std::string_view::npos;
            while (search < html.size()) {
                // Each "</" is compared case-insensitively with the end tag, so </SCRIPT> closes
                // <script>.
                const auto candidate = html.find("</", search);
                if (candidate == std::string_view::npos) break;
                if (lowerAscii(html.substr(candidate, endTag.size())) == endTag) {
                    found = candidate;
                    break;
                }
                search = candidate + 2;
            }
            // With no end tag, the rest of the input is dropped.
            if (found == std::string_view::npos) break;
            const auto close = html.find('>', found);
            i = close == std::string_view::npos ? html.size() : close + 1;
            continue;
        }
        if (name == "br") {
            out.lineBreak();
        } else if (name == "pre") {
            out.blockBoundary();
            // Nested pre tags are counted, and a stray closing tag cannot push the depth below
            // zero; while it is positive, blanks are copied as they are.
            preformattedDepth = std::max(0, preformattedDepth + (closing ? -1 : 1));
        } else if (name == "td" || name == "th") {
            // Only the opening tag of a cell inserts the tab; closing cell tags add nothing.
            if (!closing) out.cellBoundary();
        } else if (isOneOf(name,
                           {"p",      "div",        "li",         "tr",      "ul",     "ol",  "dl",    "dt",
                            "dd",     "table",      "blockquote", "h1",      "h2",     "h3",  "h4",    "h5",
                            "h6",     "section",    "article",    "header",  "footer", "nav", "aside", "main",
                            "figure", "figcaption", "hr",         "address", "body"})) {
            // Opening and closing block tags both end the current line. Tags on none of these
            // lists, such as b or span, are dropped without a break, so "<b>a</b>b" gives "ab".
            out.blockBoundary();
        }
    }
    return out.finish();
}

}  // namespace quorvane
