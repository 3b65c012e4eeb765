#include "model/SearchTextNormalizer.h"

#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/translit.h>
#include <unicode/uchar.h>
#include <unicode/uscript.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "base/Logger.h"
#include "base/Utf8.h"
#include "base/WhitespaceTrimming.h"

namespace quorvane {
namespace {

constexpr std::string_view kLogCategory = "SearchTextNormalizer";

// An accent is a nonspacing mark with the Diacritic property. Vowel signs of Thai or Devanagari are
// nonspacing marks too, but they carry the word, so they stay.
bool isAccent(UChar32 c) {
    return c >= 0x300 && u_charType(c) == U_NON_SPACING_MARK && u_hasBinaryProperty(c, UCHAR_DIACRITIC);
}

// Zero-width spaces and joiners, soft hyphens, byte-order marks, variation selectors and their kin: they
// show as nothing, so a word with one inside must be found by the word typed without it.
bool isInvisible(UChar32 c) {
    return c >= 0xAD && u_hasBinaryProperty(c, UCHAR_DEFAULT_IGNORABLE_CODE_POINT);
}

// Drops the accents of `text` (canonically decomposed, then recomposed) and, for the search form, also the
// invisible characters, and makes every run of whitespace one blank with none left at either end. One pass
// over the text: normalising runs on every search document and query.
void removeAccents(icu::UnicodeString& text, bool searchForm) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* decompose = icu::Normalizer2::getNFDInstance(status);
    const icu::Normalizer2* compose = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status)) return;
    const icu::UnicodeString decomposed = decompose->normalize(text, status);
    if (U_FAILURE(status)) return;
    const char16_t* source = decomposed.getBuffer();
    const int32_t length = decomposed.length();
    icu::UnicodeString kept;
    char16_t* target = kept.getBuffer(length);
    int32_t written = 0;
    bool pendingBlank = false;
    for (int32_t i = 0; i < length;) {
        int32_t start = i;
        UChar32 c;
        U16_NEXT(source, i, length, c);
        if (searchForm && isUnicodeWhitespace(c)) {
            pendingBlank = written > 0;
            continue;
        }
        if (isAccent(c) || (searchForm && isInvisible(c))) continue;
        if (pendingBlank) target[written++] = u' ';
        pendingBlank = false;
        while (start < i) target[written++] = source[start++];
    }
    kept.releaseBuffer(written);
    icu::UnicodeString composed = compose->normalize(kept, status);
    if (U_SUCCESS(status)) text = std::move(composed);
}

icu::UnicodeString trimmedWhitespace(const icu::UnicodeString& text) {
    int32_t start = 0;
    int32_t end = text.length();
    while (start < end && isUnicodeWhitespace(text.char32At(start)))
        start += U16_LENGTH(text.char32At(start));
    while (end > start) {
        const int32_t last = text.moveIndex32(end, -1);
        if (!isUnicodeWhitespace(text.char32At(last))) break;
        end = last;
    }
    return icu::UnicodeString(text, start, end - start);
}

bool containsHan(const icu::UnicodeString& text) {
    for (int32_t i = 0; i < text.length();) {
        const UChar32 c = text.char32At(i);
        UErrorCode status = U_ZERO_ERROR;
        if (uscript_getScript(c, &status) == USCRIPT_HAN) return true;
        i += U16_LENGTH(c);
    }
    return false;
}

// ICU's Han-Latin transliterator takes about a hundred milliseconds to build and is not safe to share
// unguarded: one instance is built on a worker thread (at start, or at the first use) and every call goes
// through the lock.
class HanLatin {
public:
    static HanLatin& shared() {
        static HanLatin instance;
        return instance;
    }

    ~HanLatin() {
        if (builder_.joinable()) builder_.join();
    }

    void prepare() {
        std::lock_guard lock(mutex_);
        startBuilding();
    }

    // Whether the transliterator can be used now; with `wait`, after waiting for it to be built.
    bool ready(bool wait) {
        std::unique_lock lock(mutex_);
        startBuilding();
        if (wait) built_.wait(lock, [this] { return state_ == State::ready; });
        if (state_ != State::ready) return false;
        // Built: the builder let go of the lock and only returns. Joined now rather than at the exit, where
        // the sanitizer may look for threads nobody joined before this object's destructor ran.
        if (builder_.joinable()) builder_.join();
        return true;
    }

    // The toneless lower-case syllable of one character, or none when ICU gives no romanisation. Only
    // once ready().
    std::optional<std::string> syllable(std::string_view character) {
        icu::UnicodeString text = toUnicodeString(character);
        {
            std::lock_guard lock(mutex_);
            if (!transliterator_) return std::nullopt;
            transliterator_->transliterate(text);
        }
        removeAccents(text, false);
        text = trimmedWhitespace(text);
        text.toLower(icu::Locale::getRoot());
        // An ideograph ICU has no reading for comes back as itself: that is not a syllable.
        if (text.isEmpty() || containsHan(text)) return std::nullopt;
        return toUtf8(text);
    }

private:
    enum class State { idle, building, ready };

    HanLatin() = default;

    // Under the lock.
    void startBuilding() {
        if (state_ != State::idle) return;
        state_ = State::building;
        builder_ = std::thread([this] {
            UErrorCode status = U_ZERO_ERROR;
            std::unique_ptr<icu::Transliterator> made(
                icu::Transliterator::createInstance("Han-Latin", UTRANS_FORWARD, status));
            if (U_FAILURE(status) || !made) {
                made.reset();
                Logger::error(
                    std::string("Failed to create the Han-Latin transliterator: ") + u_errorName(status),
                    kLogCategory);
            }
            std::lock_guard lock(mutex_);
            transliterator_ = std::move(made);
            state_ = State::ready;
            built_.notify_all();
        });
    }

    std::mutex mutex_;
    std::condition_variable built_;
    State state_ = State::idle;
    std::unique_ptr<icu::Transliterator> transliterator_;
    std::thread builder_;
};

bool headHasIdeograph(std::string_view head) {
    for (const std::string_view character : splitCharacters(head))
        if (SearchTextNormalizer::isChineseIdeograph(character)) return true;
    return false;
}

std::string joined(const std::vector<std::string>& parts, std::string_view separator) {
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) out += separator;
        out += parts[i];
    }
    return out;
}

// Calls `onIdeograph(character, syllable)` for each ideograph of `head` that has a syllable and
// `onOther(character)` for every other character, in order.
template <class OnIdeograph, class OnOther>
void walkHead(std::string_view head, OnIdeograph&& onIdeograph, OnOther&& onOther) {
    for (const std::string_view character : splitCharacters(head)) {
        if (SearchTextNormalizer::isChineseIdeograph(character)) {
            if (auto syllable = HanLatin::shared().syllable(character)) {
                onIdeograph(character, std::move(*syllable));
                continue;
            }
        }
        onOther(character);
    }
}

}  // namespace

bool SearchTextNormalizer::isChineseIdeograph(std::string_view character) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(character.data());
    const int32_t length = static_cast<int32_t>(std::min<std::size_t>(character.size(), 4));
    int32_t index = 0;
    UChar32 c = -1;
    if (length > 0) U8_NEXT(bytes, index, length, c);
    return (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x20000 && c <= 0x2A6DF) ||
           (c >= 0x2A700 && c <= 0x2B73F);
}

std::string SearchTextNormalizer::withoutInvisibleCharacters(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    const auto length = static_cast<int32_t>(text.size());
    for (int32_t i = 0; i < length;) {
        const int32_t start = i;
        UChar32 c;
        U8_NEXT(text.data(), i, length, c);
        // Bytes that are no UTF-8 stay as they are.
        if (c >= 0 && isInvisible(c)) continue;
        out.append(text.substr(start, i - start));
    }
    return out;
}

namespace {

bool isASCIIWhitespace(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

bool isASCII(char c) {
    return static_cast<unsigned char>(c) < 0x80;
}

// Where the word at `start` ends, and whether it is ASCII.
std::pair<std::size_t, bool> wordEnd(std::string_view text, std::size_t start) {
    bool ascii = true;
    std::size_t end = start;
    while (end < text.size() && !isASCIIWhitespace(text[end])) {
        ascii &= isASCII(text[end]);
        ++end;
    }
    return {end, ascii};
}

std::size_t skipWhitespace(std::string_view text, std::size_t at) {
    while (at < text.size() && isASCIIWhitespace(text[at])) ++at;
    return at;
}

}  // namespace

std::string SearchTextNormalizer::normalize(std::string_view text) {
    // Word by word between ASCII whitespace: nothing of the normal form reaches across whitespace (case
    // folding comes before lower-casing, so no final sigma is left to look at its neighbours, and nothing
    // composes with a blank), so the words normalised apart and joined with one blank are the text
    // normalised whole. ASCII words fold letter by letter and only runs of the others go through ICU: the
    // history's own search normalises every entry on every search, and most words are ASCII.
    if (text.size() > static_cast<std::size_t>(INT32_MAX)) return normalizedWhole(text);
    std::string out;
    out.resize(text.size());
    std::size_t written = 0;
    for (std::size_t start = skipWhitespace(text, 0); start < text.size();) {
        auto [end, ascii] = wordEnd(text, start);
        if (ascii) {
            if (written > 0) out[written++] = ' ';
            for (std::size_t i = start; i < end; ++i) {
                const char c = text[i];
                out[written++] = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
            }
            start = skipWhitespace(text, end);
            continue;
        }
        // The run of words up to the next ASCII word, through ICU at once.
        std::size_t next = skipWhitespace(text, end);
        while (next < text.size()) {
            const auto [after, nextASCII] = wordEnd(text, next);
            if (nextASCII) break;
            end = after;
            next = skipWhitespace(text, after);
        }
        // Invisible characters alone normalise to nothing, and take no blank.
        const std::string normalized = normalizedWhole(text.substr(start, end - start));
        if (!normalized.empty()) {
            // ICU may lengthen a text (ß folds to ss): room for the rest as it stands.
            out.resize(std::max(out.size(), written + 1 + normalized.size() + (text.size() - end)));
            if (written > 0) out[written++] = ' ';
            out.replace(written, normalized.size(), normalized);
            written += normalized.size();
        }
        start = next;
    }
    out.resize(written);
    return out;
}

namespace {

// Whether `word` holds only ASCII, CJK unified ideographs (the basic block and extension A) and their
// punctuation: ICU leaves such a word as it is but for the ASCII letters' case, and the history's Chinese
// texts are mostly such words (an ideograph run carries its pinyin right after it, "北京(beijing"; a Latin
// word takes the full-width comma after it).
bool isASCIIAndIdeographs(std::string_view word) {
    for (std::size_t i = 0; i < word.size();) {
        const auto lead = static_cast<unsigned char>(word[i]);
        if (lead < 0x80) {
            ++i;
            continue;
        }
        if ((lead & 0xF0) != 0xE0 || i + 2 >= word.size()) return false;
        const auto second = static_cast<unsigned char>(word[i + 1]);
        const auto third = static_cast<unsigned char>(word[i + 2]);
        if ((second & 0xC0) != 0x80 || (third & 0xC0) != 0x80) return false;
        const char32_t code = ((lead & 0x0Fu) << 12) | ((second & 0x3Fu) << 6) | (third & 0x3Fu);
        const bool ideograph = (code >= 0x3400 && code <= 0x4DBF) || (code >= 0x4E00 && code <= 0x9FFF);
        // Their punctuation: the ideographic comma, stops, brackets and the full-width signs before the
        // full-width letters, none of which has a case or a canonical decomposition.
        const bool punctuation = (code >= 0x3001 && code <= 0x3003) || (code >= 0x3008 && code <= 0x3011) ||
                                 (code >= 0xFF01 && code <= 0xFF20);
        if (!ideograph && !punctuation) return false;
        i += 3;
    }
    return true;
}

}  // namespace

void SearchTextNormalizer::normalizeWithoutBlanks(std::string_view text, std::string& out) {
    const auto lowered = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    out.resize(text.size());
    std::size_t written = 0;
    // ASCII in one pass while it lasts; from the word where it ends, word by word as normalize() goes.
    std::size_t start = 0;
    std::size_t writtenAtStart = 0;
    std::size_t at = 0;
    for (; at < text.size(); ++at) {
        const char c = text[at];
        if (isASCIIWhitespace(c)) {
            start = at + 1;
            writtenAtStart = written;
        } else if (!isASCII(c)) {
            break;
        } else {
            out[written++] = lowered(c);
        }
    }
    if (at < text.size()) written = writtenAtStart;
    for (start = at < text.size() ? start : text.size(); start < text.size();) {
        const std::size_t end = wordEnd(text, start).first;
        const std::string_view word = text.substr(start, end - start);
        if (isASCIIAndIdeographs(word)) {
            for (const char c : word) out[written++] = lowered(c);
        } else {
            std::string normalized = normalizedWhole(word);
            std::erase(normalized, ' ');
            // Folding may lengthen a word (ß to ss).
            out.resize(std::max(out.size(), written + normalized.size() + (text.size() - end)));
            out.replace(written, normalized.size(), normalized);
            written += normalized.size();
        }
        start = skipWhitespace(text, end);
    }
    out.resize(written);
}

std::string SearchTextNormalizer::normalizedWhole(std::string_view text) {
    icu::UnicodeString folded = toUnicodeString(text);
    // The root locale, so stored text and later queries fold alike whatever the user's language.
    folded.foldCase(U_FOLD_CASE_DEFAULT);
    removeAccents(folded, true);
    folded.toLower(icu::Locale::getRoot());
    return toUtf8(folded);
}

void SearchTextNormalizer::prepareTransliteration() {
    HanLatin::shared().prepare();
}

SearchTextNormalizer::LatinTransliteration SearchTextNormalizer::latinTransliteration(std::string_view text) {
    const std::string_view head = characterPrefix(text, transliterationLimit);
    if (!headHasIdeograph(head)) return {};
    HanLatin::shared().ready(true);
    std::vector<std::string> syllables;
    walkHead(
        head, [&](std::string_view, std::string syllable) { syllables.push_back(std::move(syllable)); },
        [](std::string_view) {});
    return {joined(syllables, ""), joined(syllables, " ")};
}

std::string SearchTextNormalizer::pinyinAnnotatedText(std::string_view text, TransliterationWait wait) {
    std::optional<AnnotatedHead> head = pinyinAnnotatedHead(text, wait);
    if (!head) return std::string(text);
    head->text += text.substr(head->replacedBytes);
    return std::move(head->text);
}

std::optional<SearchTextNormalizer::AnnotatedHead> SearchTextNormalizer::pinyinAnnotatedHead(
    std::string_view text, TransliterationWait wait) {
    const std::string_view head = characterPrefix(text, transliterationLimit);
    if (!headHasIdeograph(head)) return std::nullopt;
    if (!HanLatin::shared().ready(wait == TransliterationWait::untilReady)) {
        Logger::info("Pinyin transliteration is still being prepared; text kept without pinyin annotation",
                     kLogCategory);
        return std::nullopt;
    }
    std::string out;
    std::string run;
    std::vector<std::string> syllables;
    const auto closeRun = [&] {
        if (run.empty()) return;
        out += run;
        out += '(';
        out += joined(syllables, "");
        out += ' ';
        out += joined(syllables, " ");
        out += ')';
        run.clear();
        syllables.clear();
    };
    walkHead(
        head,
        [&](std::string_view character, std::string syllable) {
            run += character;
            syllables.push_back(std::move(syllable));
        },
        [&](std::string_view character) {
            closeRun();
            out += character;
        });
    closeRun();
    return AnnotatedHead{std::move(out), head.size()};
}

}  // namespace quorvane
