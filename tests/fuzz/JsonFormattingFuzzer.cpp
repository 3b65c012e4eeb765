// The detail pane's JSON and JSON Lines views: formatting and colouring any text the detectors let through.

#include <memory>

#include "ColoredTextChecks.h"
#include "classification/formatting/JSONLinesSyntaxHighlighter.h"
#include "classification/formatting/JSONSyntaxHighlighter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace quorvane;
    const auto text = fuzz::asText(data, size);
    // Both highlighters are static and built once per run. The JSON Lines highlighter owns its own
    // JSON highlighter through the unique_ptr.
    static const JSONSyntaxHighlighter json(SyntaxColorTheme::json());
    static const JSONLinesSyntaxHighlighter jsonLines(
        std::make_unique<JSONSyntaxHighlighter>(SyntaxColorTheme::json()));
    // Both highlighters are used through the shared SyntaxHighlighting interface. For each, plain
    // highlighting and format-then-highlight must both give sound ranges.
    for (const SyntaxHighlighting* highlighter : {static_cast<const SyntaxHighlighting*>(&json),
                                                  static_cast<const SyntaxHighlighting*>(&jsonLines)}) {
        // JsonSyntaxError and FormattingError mean the text was refused, which is allowed. Any
        // other exception escapes, and libFuzzer reports it as a crash.
        try {
            fuzz::requireSoundRanges(highlighter->highlight(text));
            fuzz::requireSoundRanges(highlighter->formatAndHighlight(text));
        } catch (const JsonSyntaxError&) {
        } catch (const FormattingError&) {
        }
    }
    return 0;
}
