// The search field's text: filter tokens, their suggestions and their removal, with user classification
// aliases from the settings.

#include <fuzzer/FuzzedDataProvider.h>

#include "FuzzSupport.h"
#include "base/Utf8.h"
#include "platform/memory/InMemoryUserDefaults.h"
#include "search/ClipboardSearchQueryParser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace quorvane;
    using Parser = ClipboardSearchQueryParser;
    FuzzedDataProvider input(data, size);
    // The cursor range starts at -2 and runs far past most queries, so negative and past-the-end
    // cursors reach filterSuggestionContext.
    const auto cursor = input.ConsumeIntegralInRange<std::ptrdiff_t>(-2, 300);
    const std::string query = input.ConsumeRemainingBytesAsString();
    static const InMemoryUserDefaults defaults;

    (void)Parser::parse(query, defaults);
    // Every filter token is removed by its source text from the whole query. Non-filter tokens are
    // skipped.
    for (const auto& token : Parser::tokenize(query, defaults)) {
        if (!token.filter) continue;
        (void)Parser::removingFilterToken(token.sourceToken, query, defaults);
    }
    if (const auto context = Parser::filterSuggestionContext(query, cursor)) {
        for (const auto& suggestion : Parser::filterSuggestions(context->prefix, defaults)) {
            // The UTF-8 check applies only when the query itself is valid UTF-8. Invalid bytes in
            // the query may pass through into the result.
            const std::string applied = Parser::applySuggestion(suggestion, query, context->replacementRange);
            if (isValidUtf8(query)) fuzz::require(isValidUtf8(applied), "a suggestion broke the text");
        }
    }
    return 0;
}
