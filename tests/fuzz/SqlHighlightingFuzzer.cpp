// The detail pane's SQL view: clause breaks and colours over any text.

#include "ColoredTextChecks.h"
#include "classification/formatting/SQLSyntaxHighlighter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace quorvane;
    const auto text = fuzz::asText(data, size);
    static const SQLSyntaxHighlighter sql(SyntaxColorTheme::sql(),
                                          SQLSyntaxHighlighter::defaultClauseKeywordPatterns());
    try {
        fuzz::requireSoundRanges(sql.highlight(text));
        fuzz::requireSoundRanges(sql.formatAndHighlight(text));
    } catch (const FormattingError&) {
    }
    return 0;
}
