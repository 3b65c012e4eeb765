#pragma once

// What one poll read from the pasteboard: a text with its rich forms or an image with its header's
// dimensions, together with the monitor's fingerprint of it (the repeat test) and the one it is stored
// with. Plain value.

#include <string>
#include <variant>

#include "capture/ClipboardTextPayload.h"
#include "platform/ImageProbe.h"

namespace quorvane {

struct ClipboardImagePayload {
    Data imageData;              // the bytes to store: PNG, or the copied file's own format
    ImageDimensions dimensions;  // as the bytes' header declares them, for the entry's title

    bool operator==(const ClipboardImagePayload&) const = default;
};

// What capture takes from the pasteboard, before any fingerprint is taken of it.
using ClipboardPayloadContent = std::variant<ClipboardTextPayload, ClipboardImagePayload>;

struct ClipboardMonitoredPayload {
    ClipboardPayloadContent content;
    std::string fingerprint;  // 64 lower-case hexadecimal digits
    // What the entry is stored with and duplicates are matched on (ClipboardHistoryFingerprint.h): the
    // image's, or the plain text's alone, whatever its rich forms.
    std::string duplicateFingerprint;

    const ClipboardTextPayload* text() const { return std::get_if<ClipboardTextPayload>(&content); }
    const ClipboardImagePayload* image() const { return std::get_if<ClipboardImagePayload>(&content); }

    bool operator==(const ClipboardMonitoredPayload&) const = default;
};

}  // namespace quorvane
