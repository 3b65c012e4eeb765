// The JSON reader behind detection, titles and layout: events stay balanced, and what it lays out reads
// again.

#include <variant>

#include "FuzzSupport.h"
#include "classification/JsonReader.h"
#include "classification/formatting/JsonReindenter.h"

namespace {

using quorvane::JsonReader;

// Counts open containers and decodes every key, as the classification's key search does.
class BalanceHandler final : public JsonReader::Handler {
public:
    // Each begin raises depth and each end lowers it, so a balanced event stream ends at zero. A
    // container left open leaves depth above zero.
    void beginObject() override { ++depth; }
    void endObject() override { --depth; }
    void beginArray() override { ++depth; }
    void endArray() override { --depth; }
    void key(std::string_view raw) override { (void)JsonReader::decodedString(raw); }
    void scalar(std::string_view raw) override {
        // Only scalars starting with a quote are strings, so numbers, literals and the like are
        // not decoded.
        if (!raw.empty() && raw.front() == '"') (void)JsonReader::decodedString(raw);
    }
    long depth = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace quorvane;
    const auto text = fuzz::asText(data, size);
    // Runs twice, once accepting only an object or array at the top level and once accepting any
    // value.
    for (const auto topLevel : {JsonReader::TopLevel::containerOnly, JsonReader::TopLevel::anyValue}) {
        BalanceHandler handler;
        const auto error = JsonReader::read(text, topLevel, handler);
        // Both must agree, either the same error or none, since validate is expected to give the
        // same answer as a full read.
        fuzz::require(error == JsonReader::validate(text, topLevel), "read and validate disagree");
        if (!error) fuzz::require(handler.depth == 0, "a whole document left a container open");
        // The offset may equal the text's size, for a fault found at the end of the text, such as
        // an unclosed container.
        if (error) fuzz::require(error->offset <= text.size(), "fault offset beyond the text");
    }
    // A laid-out string requires that both the input and the output are documents. A reader error
    // requires that the input is not one.
    const auto laidOut = JsonReindenter::reindent(text);
    if (const auto* layout = std::get_if<std::string>(&laidOut)) {
        fuzz::require(JsonReader::isDocument(text), "laid out a text that is no document");
        fuzz::require(JsonReader::isDocument(*layout), "the layout is no longer a document");
    } else if (std::holds_alternative<JsonReader::Error>(laidOut)) {
        fuzz::require(!JsonReader::isDocument(text), "refused to lay out a document");
    }
    return 0;
}
