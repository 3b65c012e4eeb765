/*
 * Computes the SHA-256 hex fingerprints of copied text and images.
 */
#include "history/ClipboardHistoryFingerprint.h"

#include "base/Sha256.h"

namespace quorvane {

std::string clipboardTextFingerprint(std::string_view text) {
    Sha256 digest;
    // The explicit length 5 keeps the NUL byte in the hashed prefix.
    digest.update(std::string_view("text\0", 5));
    digest.update(text);
    return digest.finalHex();
}

std::string clipboardImageFingerprint(const std::vector<std::uint8_t>& imageData) {
    return sha256Hex(imageData);
}

}  // namespace quorvane
