#pragma once

// The reading side of capture: turns the pasteboard's current item into one text or image payload with its
// fingerprint, or into nothing. It decides which representation wins (a copied image file, PNG, TIFF, other
// image data, then RTF, HTML and plain text), applies the capture switches and the size limit, and never
// decodes or reads more than the limit allows: image sizes come from headers, copied files are checked with
// stat() before they are opened. Main queue only (it reads the pasteboard).

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "capture/ClipboardMonitoredPayload.h"
#include "platform/ImageDecoder.h"
#include "platform/ImageProbe.h"
#include "platform/Pasteboard.h"

namespace quorvane {

class ClipboardPayloadReader {
public:
    // The largest item any size setting allows (500 MB): the bound for fingerprints taken without a limit.
    static constexpr std::int64_t largestItemBytes = 500ll * 1024 * 1024;

    // An image found on the pasteboard that is larger than the limit: its format name for the warning.
    struct OversizedImage {
        std::string formatName;
        std::uint64_t byteCount = 0;
    };
    // Result of the image step: an image, an oversized image, or neither.
    struct ImageRead {
        std::optional<ClipboardImagePayload> image;
        std::optional<OversizedImage> oversized;
    };

    // Both must outlive the reader.
    ClipboardPayloadReader(const ImageProbe& probe, const ImageDecoder& decoder)
        : probe_(probe), decoder_(decoder) {}

    // The item as capture takes it: an image when image capture is on and the item has one (an oversized
    // image yields nothing, with a warning, and its text is not taken instead), else a non-blank text of
    // no copied files within the limit (a warning when it is larger), else nothing.
    // The text is taken from the pasteboard (Pasteboard::takeString()).
    std::optional<ClipboardMonitoredPayload> readMonitoredPayload(Pasteboard& pasteboard,
                                                                  std::int64_t maxBytes, bool textEnabled,
                                                                  bool imageEnabled) const;
    // readMonitoredPayload() without the fingerprints, which take long for a big item: the monitor takes
    // them off the main thread with fingerprinted().
    std::optional<ClipboardPayloadContent> readMonitoredContent(Pasteboard& pasteboard, std::int64_t maxBytes,
                                                                bool textEnabled, bool imageEnabled) const;
    static ClipboardMonitoredPayload fingerprinted(ClipboardPayloadContent content);
    // What the repeat test fingerprints of an item taken as seen: its image, else its non-blank text when no
    // files were copied; nothing otherwise. Ignores the capture switches; items beyond largestItemBytes give
    // nothing.
    std::optional<ClipboardPayloadContent> readFingerprintedContent(const Pasteboard& pasteboard) const;
    // The repeat test's fingerprint of what was read.
    static std::string repeatFingerprint(const ClipboardPayloadContent& content);
    // The repeat test's fingerprint of the item readFingerprintedContent() reads, taken when the returned
    // function runs, on any thread: a text is shared with the pasteboard rather than copied, and a picture
    // that capture would convert to PNG is converted then, so taking a big item (our own write of an entry)
    // as seen costs the main thread nothing. The function is called once, and must not outlive the reader.
    std::function<std::optional<std::string>()> seenFingerprint(const Pasteboard& pasteboard) const;

    // Picture bytes chosen by their header, still to be converted to PNG; kept as they are when `keep` and
    // the conversion fails.
    struct PendingConversion {
        Data bytes;
        ImageDimensions dimensions;
        bool keep = false;
    };
    // With `later`, a picture that needs converting is left there, unconverted, and nothing is returned.
    ImageRead readImagePayload(const Pasteboard& pasteboard, std::int64_t maxBytes,
                               std::optional<PendingConversion>* later = nullptr) const;
    // The conversion readImagePayload() left for later; from any thread.
    ImageRead converted(PendingConversion pending, std::int64_t maxBytes) const;
    // The item's text: the plain text, else the RTF's text, else the HTML's text (possibly empty); the rich
    // forms are carried as read. Nothing when the item has none of the three.
    std::optional<ClipboardTextPayload> readTextPayload(const Pasteboard& pasteboard) const;
    // A copied image file: a regular file (checked with stat() before it is opened, so a FIFO or device
    // never blocks) whose type is an image type the decoder reads. A format known by its signature keeps the
    // file's bytes; any other is converted to PNG (its own bytes when it decodes but cannot be encoded).
    ImageRead imageFromFile(const std::filesystem::path& path, std::int64_t maxBytes) const;

    static std::vector<std::filesystem::path> readFileURLs(const Pasteboard& pasteboard);
    // The repeat test's fingerprint of a text and its rich forms, built on the plain text's stored
    // fingerprint (clipboardTextFingerprint()) so that the text is read once for both.
    static std::string textPayloadFingerprint(const ClipboardTextPayload& payload,
                                              std::string_view textFingerprint);
    static std::string oversizedImageMessage(std::string_view formatName, std::uint64_t actualBytes,
                                             std::int64_t maxBytes);

private:
    // readTextPayload() with the plain text already fetched.
    std::optional<ClipboardTextPayload> textPayload(const Pasteboard& pasteboard,
                                                    std::optional<std::string> plain) const;
    // Image data offered under `type` when its header states at least 2 by 2 pixels.
    std::optional<ImageDimensions> usableDimensions(const Data& imageData) const;
    // Data that must be converted to PNG: checked against the limit before it is decoded and after.
    ImageRead convertedToPng(const Data& imageData, const ImageDimensions& dimensions,
                             std::int64_t maxBytes) const;

    const ImageProbe& probe_;
    const ImageDecoder& decoder_;
};

}  // namespace quorvane
