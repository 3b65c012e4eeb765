// The one normal form of search text, its pinyin forms, and the titles the capture makes for entries.

#include <fuzzer/FuzzedDataProvider.h>

#include "FuzzSupport.h"
#include "base/Utf8.h"
#include "model/ClipboardEntryTitle.h"
#include "model/SearchTextNormalizer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace quorvane;
    FuzzedDataProvider input(data, size);
    // Limits from -1 up let a negative limit reach ClipboardEntryTitle::make. The check below
    // counts a negative limit as zero.
    const int limit = input.ConsumeIntegralInRange<int>(-1, 120);
    const std::string text = input.ConsumeRemainingBytesAsString();

    const std::string normal = SearchTextNormalizer::normalize(text);
    fuzz::require(isValidUtf8(normal), "normal form is not UTF-8");
    // The normal form must have no run of two blanks and no blank at either end. For example, two
    // spaces become one, and a leading space is dropped.
    fuzz::require(normal.find("  ") == std::string::npos, "normal form keeps a run of blanks");
    fuzz::require(normal.empty() || (normal.front() != ' ' && normal.back() != ' '), "normal form untrimmed");
    (void)SearchTextNormalizer::withoutInvisibleCharacters(text);
    const auto latin = SearchTextNormalizer::latinTransliteration(text);
    fuzz::require(latin.compact.find(' ') == std::string::npos, "compact pinyin holds a blank");
    (void)SearchTextNormalizer::pinyinAnnotatedText(text);
    // Only the first eight characters are tested as ideographs, which keeps each input's cost
    // small.
    for (const auto character : splitCharacters(characterPrefix(text, 8)))
        (void)SearchTextNormalizer::isChineseIdeograph(character);

    // For example, with a limit of 10 the title may have up to 13 characters. With a limit of -1
    // it may have up to 3, the cut marker alone.
    if (const auto title = ClipboardEntryTitle::make(text, limit)) {
        // The cut marker is three characters at most.
        fuzz::require(characterCount(*title) <= static_cast<std::size_t>(std::max(limit, 0)) + 3,
                      "a title longer than its limit");
    }
    (void)ClipboardEntryTitle::isJsonContainer(text);
    return 0;
}
