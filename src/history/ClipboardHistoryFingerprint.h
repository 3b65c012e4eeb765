#pragma once

// The fingerprints duplicate removal matches stored entries on, as SHA-256 in lower-case hex: a text's is
// taken over "text", one NUL byte and the text's UTF-8 bytes, an image's over its bytes as stored. Taken once
// per copy and handed along, since a large item costs a pass over all of it. Safe from any thread.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quorvane {

std::string clipboardTextFingerprint(std::string_view text);
std::string clipboardImageFingerprint(const std::vector<std::uint8_t>& imageData);

}  // namespace quorvane
