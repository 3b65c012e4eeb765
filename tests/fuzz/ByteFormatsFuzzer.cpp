// The byte-level readers: UTF-8 characters, Base64, image formats by their first bytes.

#include <fuzzer/FuzzedDataProvider.h>

#include <span>

#include "FuzzSupport.h"
#include "base/Base64.h"
#include "base/Utf8.h"
#include "platform/ImageFormat.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace quorvane;
    const auto text = fuzz::asText(data, size);

    // Characters: cut and counted alike, never losing a byte.
    const auto characters = splitCharacters(text);
    std::string joined;
    for (const auto character : characters) {
        fuzz::require(!character.empty(), "an empty character");
        joined += character;
    }
    fuzz::require(joined == text, "the characters do not make up the text");
    fuzz::require(characterCount(text) == characters.size(), "count and split disagree");
    const std::size_t limit = size % 17;
    fuzz::require(characterCountUpTo(text, limit) == std::min(limit, characters.size()),
                  "bounded count wrong");
    const auto prefix = characterPrefix(text, limit);
    fuzz::require(text.substr(0, prefix.size()) == prefix, "the prefix is not the text's start");
    fuzz::require(isValidUtf8(toUtf8(toUnicodeString(text))), "conversion gave invalid UTF-8");
    if (isValidUtf8(text)) fuzz::require(toUtf8(toUnicodeString(text)) == text, "valid UTF-8 changed");

    // Base64: whatever decodes encodes back to text that decodes alike; any bytes survive the round trip.
    if (const auto bytes = base64Decode(text)) {
        fuzz::require(base64Decode(base64Encode(*bytes)) == bytes, "decoded bytes do not round-trip");
    }
    const std::vector<std::uint8_t> raw(data, data + size);
    fuzz::require(base64Decode(base64Encode(raw)) == raw, "bytes do not round-trip through Base64");

    if (const auto format = ImageFormat::detect(std::span<const std::uint8_t>(data, size))) {
        fuzz::require(!format->name().empty() && !format->utType().empty(), "a format without a name");
    }
    return 0;
}
