#pragma once

// The one normal form of search text (entry text, queries, filter values, application names) and the pinyin
// forms of Chinese ideographs that make entries findable by Latin letters. Used by the history store, the
// search index, the query parser and the panels. Safe from any thread; no operation fails.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace quorvane {

class SearchTextNormalizer {
public:
    SearchTextNormalizer() = delete;

    // Pinyin of the ideographs in a text, for the search index's pinyin columns.
    struct LatinTransliteration {
        std::string compact;  // syllables joined without separator ("beijing")
        std::string spaced;   // syllables joined with one blank ("bei jing")

        friend bool operator==(const LatinTransliteration&, const LatinTransliteration&) = default;
    };

    // Only this many characters at the start of a text are transliterated, so the cost stays bounded.
    static constexpr std::size_t transliterationLimit = 100;

    // Case and diacritics folded (root locale, width kept), invisible characters (the default-ignorable code
    // points: zero-width space, joiners, soft hyphen, byte-order mark, variation selectors, ...) dropped,
    // every whitespace run made one blank, trimmed, lower-cased. An empty or all-whitespace text gives "".
    static std::string normalize(std::string_view text);
    // normalize() with every blank left out, written over `out` (kept by the caller, so a scan of many texts
    // allocates nothing): what a match that ignores blanks compares. ASCII text is folded in one pass.
    static void normalizeWithoutBlanks(std::string_view text, std::string& out);
    // normalize() of the whole text at once through ICU, word boundaries and all; the same result.
    static std::string normalizedWhole(std::string_view text);
    // `text` without its invisible characters, everything else byte for byte; for texts normalised before
    // normalize() dropped them.
    static std::string withoutInvisibleCharacters(std::string_view text);

    // The syllables of the ideographs among the first `transliterationLimit` characters; every other
    // character, and every ideograph that has no syllable, is dropped. Waits for the transliteration to be
    // prepared: for worker threads.
    static LatinTransliteration latinTransliteration(std::string_view text);

    // Whether a caller that meets Chinese text before the transliteration is prepared waits for it (about
    // a tenth of a second) or goes on without pinyin; the main thread never waits.
    enum class TransliterationWait { untilReady, never };

    // Prepares the transliteration on a worker thread; call at start, so that the first Chinese text does
    // not pay for it. Later calls do nothing.
    static void prepareTransliteration();

    // The text with each run of ideographs in its first `transliterationLimit` characters followed by
    // "(<compact> <spaced>)"; the rest of the text is kept unchanged. With `never`, a text is returned
    // unannotated while the transliteration is still being prepared.
    static std::string pinyinAnnotatedText(std::string_view text,
                                           TransliterationWait wait = TransliterationWait::untilReady);
    // The annotated text's start: the head annotated, which stands for the text's first `replacedBytes`
    // bytes; the rest of the annotated text is the rest of the text.
    struct AnnotatedHead {
        std::string text;
        std::size_t replacedBytes = 0;
    };
    // The head of pinyinAnnotatedText(), or nothing when the annotated text would be the text itself (no
    // ideograph in its head, or the transliteration not ready with `never`): a caller holding a big text
    // need never copy it whole.
    static std::optional<AnnotatedHead> pinyinAnnotatedHead(
        std::string_view text, TransliterationWait wait = TransliterationWait::untilReady);

    // True when the character's first code point is a CJK unified ideograph (the basic block or
    // extensions A, B, C).
    static bool isChineseIdeograph(std::string_view character);
};

}  // namespace quorvane
