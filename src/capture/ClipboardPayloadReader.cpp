#include "capture/ClipboardPayloadReader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "base/Logger.h"
#include "base/Sha256.h"
#include "base/ThreadRule.h"
#include "base/WhitespaceTrimming.h"
#include "capture/HtmlPlainText.h"
#include "capture/RtfPlainText.h"
#include "history/ClipboardHistoryFingerprint.h"
#include "platform/ImageFormat.h"

namespace quorvane {

namespace {

constexpr const char* kLogCategory = "ClipboardMonitor";
// Enough of a copied file for the MIME database's content rules.
constexpr std::size_t fileTypeSniffBytes = 4096;

bool hasAtLeastTwoByTwoPixels(const ImageDimensions& dimensions) {
    // The first representation with a pixel size decides, as for the entry's title.
    for (const auto& size : dimensions.representations) {
        if (size.width > 0 && size.height > 0) return size.width >= 2 && size.height >= 2;
    }
    return static_cast<std::int64_t>(dimensions.widthInPoints) >= 2 &&
           static_cast<std::int64_t>(dimensions.heightInPoints) >= 2;
}

std::string_view formatNameOf(const Data& bytes) {
    return ImageFormat::nameOf(ImageFormat::detect(bytes));
}

// An image the pasteboard gave up reading for its size.
std::optional<ClipboardPayloadReader::OversizedImage> oversizedImage(const Pasteboard& pasteboard,
                                                                     const std::string& type) {
    auto oversized = pasteboard.oversized(type);
    if (!oversized) return std::nullopt;
    return ClipboardPayloadReader::OversizedImage{std::string(formatNameOf(oversized->head)),
                                                  oversized->byteCount};
}

// True when a text form was given up for its size: the forms count together, so the text cannot be taken.
bool textFormOversized(const Pasteboard& pasteboard) {
    for (const char* type : {PasteboardType::itemText, PasteboardType::rtf, PasteboardType::html}) {
        if (pasteboard.oversized(type)) return true;
    }
    return false;
}

bool isImageSignature(std::span<const std::uint8_t> header) {
    const auto format = ImageFormat::detect(header);
    return format && format->value != ImageFormat::pdf;
}

// Owns one file descriptor.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

// Reads up to `count` bytes from the start of the file; fewer when it is shorter.
Data readPrefix(int fd, std::size_t count) {
    Data bytes(count);
    std::size_t filled = 0;
    while (filled < count) {
        const ssize_t got = pread(fd, bytes.data() + filled, count - filled, static_cast<off_t>(filled));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        filled += static_cast<std::size_t>(got);
    }
    bytes.resize(filled);
    return bytes;
}

}  // namespace

std::string ClipboardPayloadReader::textPayloadFingerprint(const ClipboardTextPayload& payload,
                                                           std::string_view textFingerprint) {
    Sha256 digest;
    const char separator = '\0';
    digest.update("text");
    digest.update(&separator, 1);
    digest.update(textFingerprint);
    digest.update(&separator, 1);
    if (payload.rtfData) digest.update(payload.rtfData->data(), payload.rtfData->size());
    digest.update(&separator, 1);
    if (payload.htmlData) digest.update(payload.htmlData->data(), payload.htmlData->size());
    return digest.finalHex();
}

std::string ClipboardPayloadReader::oversizedImageMessage(std::string_view formatName,
                                                          std::uint64_t actualBytes, std::int64_t maxBytes) {
    return "Ignored clipboard image larger than limit: imageType=" + std::string(formatName) +
           ", actualBytes=" + std::to_string(actualBytes) + ", maxBytes=" + std::to_string(maxBytes);
}

std::vector<std::filesystem::path> ClipboardPayloadReader::readFileURLs(const Pasteboard& pasteboard) {
    return pasteboard.fileURLs();
}

std::optional<ImageDimensions> ClipboardPayloadReader::usableDimensions(const Data& imageData) const {
    if (imageData.empty()) return std::nullopt;
    auto dimensions = probe_.dimensions(imageData);
    if (!dimensions || !hasAtLeastTwoByTwoPixels(*dimensions)) return std::nullopt;
    return dimensions;
}

ClipboardPayloadReader::ImageRead ClipboardPayloadReader::convertedToPng(const Data& imageData,
                                                                         const ImageDimensions& dimensions,
                                                                         std::int64_t maxBytes) const {
    if (static_cast<std::int64_t>(imageData.size()) > maxBytes) {
        return {std::nullopt, OversizedImage{std::string(formatNameOf(imageData)), imageData.size()}};
    }
    auto png = decoder_.pngData(imageData);
    if (!png || png->empty()) return {};
    if (static_cast<std::int64_t>(png->size()) > maxBytes) {
        return {std::nullopt, OversizedImage{"png", png->size()}};
    }
    return {ClipboardImagePayload{std::move(*png), dimensions}, std::nullopt};
}

ClipboardPayloadReader::ImageRead ClipboardPayloadReader::imageFromFile(const std::filesystem::path& path,
                                                                        std::int64_t maxBytes) const {
    // stat() first: opening a FIFO or a device could block the main queue, and only regular files are images.
    struct stat status {};
    if (stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode) || status.st_size <= 0) return {};
    FileDescriptor file(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    // The path may have been swapped for something else since; what counts is what was opened.
    if (file.get() < 0 || fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode) ||
        status.st_size <= 0) {
        return {};
    }
    const auto size = static_cast<std::uint64_t>(status.st_size);
    // The file's type, not its first bytes, makes it an image: a text file may start with "BM", an icon or
    // a drawing has no signature we know. Only types we can decode count.
    const Data header = readPrefix(file.get(), fileTypeSniffBytes);
    const std::string contentType = decoder_.fileContentType(path.filename().string(), header);
    if (!decoder_.canDecode(contentType)) return {};
    if (size > static_cast<std::uint64_t>(maxBytes)) {
        return {std::nullopt, OversizedImage{std::string(formatNameOf(header)), size}};
    }
    Data bytes = readPrefix(file.get(), static_cast<std::size_t>(size));
    if (bytes.empty()) return {};
    if (isImageSignature(bytes)) {
        // A format we know by its signature is stored as the file holds it.
        if (auto dimensions = probe_.dimensions(bytes)) {
            return {ClipboardImagePayload{std::move(bytes), std::move(*dimensions)}, std::nullopt};
        }
    }
    auto converted = decoder_.convertedToPng(bytes, contentType);
    if (!converted) return {};
    // Decoded but not encodable as PNG: the file's own bytes are kept.
    if (converted->png.empty()) {
        return {ClipboardImagePayload{std::move(bytes), std::move(converted->dimensions)}, std::nullopt};
    }
    if (static_cast<std::int64_t>(converted->png.size()) > maxBytes) {
        return {std::nullopt, OversizedImage{"png", converted->png.size()}};
    }
    return {ClipboardImagePayload{std::move(converted->png), std::move(converted->dimensions)}, std::nullopt};
}

ClipboardPayloadReader::ImageRead ClipboardPayloadReader::converted(PendingConversion pending,
                                                                    std::int64_t maxBytes) const {
    auto result = convertedToPng(pending.bytes, pending.dimensions, maxBytes);
    if (result.image || result.oversized || !pending.keep) return result;
    // PNG encoding failed: the bytes are stored as they are.
    return {ClipboardImagePayload{std::move(pending.bytes), std::move(pending.dimensions)}, std::nullopt};
}

ClipboardPayloadReader::ImageRead ClipboardPayloadReader::readImagePayload(
    const Pasteboard& pasteboard, std::int64_t maxBytes, std::optional<PendingConversion>* later) const {
    const auto convert = [&](PendingConversion pending) -> ImageRead {
        if (!later) return converted(std::move(pending), maxBytes);
        *later = std::move(pending);
        return {};
    };
    const auto files = pasteboard.copiedFiles();
    if (files.paths.size() == 1 && files.refused.empty()) return imageFromFile(files.paths.front(), maxBytes);
    if (!files.empty()) return {};

    for (const char* type : {PasteboardType::png, PasteboardType::tiff}) {
        if (auto oversized = oversizedImage(pasteboard, type)) return {std::nullopt, std::move(oversized)};
    }
    if (auto png = pasteboard.data(PasteboardType::png)) {
        if (auto dimensions = usableDimensions(*png)) {
            if (static_cast<std::int64_t>(png->size()) > maxBytes) {
                return {std::nullopt, OversizedImage{std::string(formatNameOf(*png)), png->size()}};
            }
            return {ClipboardImagePayload{std::move(*png), std::move(*dimensions)}, std::nullopt};
        }
    }
    if (auto tiff = pasteboard.data(PasteboardType::tiff)) {
        if (auto dimensions = usableDimensions(*tiff)) {
            if (static_cast<std::int64_t>(tiff->size()) > maxBytes) {
                return {std::nullopt, OversizedImage{std::string(formatNameOf(*tiff)), tiff->size()}};
            }
            return convert({std::move(*tiff), std::move(*dimensions), true});
        }
    }
    // Image data in any other format: only the first offered one is tried.
    for (const auto& type : pasteboard.types()) {
        if (!type.starts_with("image/") || type == PasteboardType::png || type == PasteboardType::tiff)
            continue;
        if (auto oversized = oversizedImage(pasteboard, type)) return {std::nullopt, std::move(oversized)};
        auto bytes = pasteboard.data(type);
        if (!bytes) continue;
        auto dimensions = usableDimensions(*bytes);
        if (!dimensions) return {};
        return convert({std::move(*bytes), std::move(*dimensions), false});
    }
    return {};
}

std::optional<ClipboardTextPayload> ClipboardPayloadReader::readTextPayload(
    const Pasteboard& pasteboard) const {
    return textPayload(pasteboard, pasteboard.string());
}

std::optional<ClipboardTextPayload> ClipboardPayloadReader::textPayload(
    const Pasteboard& pasteboard, std::optional<std::string> plain) const {
    ClipboardTextPayload payload;
    payload.rtfData = pasteboard.data(PasteboardType::rtf);
    payload.htmlData = pasteboard.data(PasteboardType::html);
    // LibreOffice ends both rich forms with a NUL, as a C string: it ends the document, it is no text in it.
    const auto asText = [](const Data& data) {
        std::string_view text(reinterpret_cast<const char*>(data.data()), data.size());
        while (!text.empty() && text.back() == '\0') text.remove_suffix(1);
        return text;
    };
    if (plain && !plain->empty()) {
        payload.plainText = std::move(*plain);
    } else if (std::string rtfText = payload.rtfData ? rtfPlainText(asText(*payload.rtfData)) : "";
               !rtfText.empty()) {
        payload.plainText = std::move(rtfText);
    } else if (payload.htmlData) {
        payload.plainText = htmlPlainText(asText(*payload.htmlData));
    } else if (!plain && !payload.rtfData) {
        return std::nullopt;
    }
    return payload;
}

std::optional<ClipboardMonitoredPayload> ClipboardPayloadReader::readMonitoredPayload(
    Pasteboard& pasteboard, std::int64_t maxBytes, bool textEnabled, bool imageEnabled) const {
    auto content = readMonitoredContent(pasteboard, maxBytes, textEnabled, imageEnabled);
    if (!content) return std::nullopt;
    return fingerprinted(std::move(*content));
}

ClipboardMonitoredPayload ClipboardPayloadReader::fingerprinted(ClipboardPayloadContent content) {
    if (const auto* image = std::get_if<ClipboardImagePayload>(&content)) {
        std::string fingerprint = clipboardImageFingerprint(image->imageData);
        std::string duplicateFingerprint = fingerprint;
        return {std::move(content), std::move(fingerprint), std::move(duplicateFingerprint)};
    }
    const auto& text = std::get<ClipboardTextPayload>(content);
    std::string duplicateFingerprint = clipboardTextFingerprint(text.plainText);
    std::string fingerprint = textPayloadFingerprint(text, duplicateFingerprint);
    return {std::move(content), std::move(fingerprint), std::move(duplicateFingerprint)};
}

std::optional<ClipboardPayloadContent> ClipboardPayloadReader::readMonitoredContent(Pasteboard& pasteboard,
                                                                                    std::int64_t maxBytes,
                                                                                    bool textEnabled,
                                                                                    bool imageEnabled) const {
    QUORVANE_EXPECT_THREAD(thread_rule::onMainThreadIfMarked(), "main thread only");
    // Files were copied, but not all of them can be named: neither the picture nor the text is taken.
    if (const auto refused = pasteboard.copiedFiles().refused; !refused.empty()) {
        std::string addresses;
        for (const auto& address : refused) addresses += (addresses.empty() ? "" : ", ") + address;
        Logger::warning("Ignored copied files whose address names no file: " + addresses, kLogCategory);
        return std::nullopt;
    }
    if (imageEnabled) {
        auto read = readImagePayload(pasteboard, maxBytes);
        if (read.oversized) {
            Logger::warning(
                oversizedImageMessage(read.oversized->formatName, read.oversized->byteCount, maxBytes),
                kLogCategory);
            return std::nullopt;
        }
        if (read.image && !read.image->imageData.empty()) return std::move(*read.image);
    }
    if (!textEnabled) return std::nullopt;
    if (textFormOversized(pasteboard)) {
        if (!pasteboard.copiedFiles().empty()) return std::nullopt;
        Logger::warning("Ignored clipboard item larger than limit", kLogCategory);
        return std::nullopt;
    }
    auto text = textPayload(pasteboard, pasteboard.takeString());
    if (!text) return std::nullopt;
    // Copied files are never captured as text, whatever names or paths the item also offers.
    if (!pasteboard.copiedFiles().empty()) return std::nullopt;
    if (trimmedWhitespaceAndNewlines(text->plainText).empty()) return std::nullopt;
    if (static_cast<std::int64_t>(text->byteCount()) > maxBytes) {
        Logger::warning("Ignored clipboard item larger than limit", kLogCategory);
        return std::nullopt;
    }
    return std::move(*text);
}

std::optional<ClipboardPayloadContent> ClipboardPayloadReader::readFingerprintedContent(
    const Pasteboard& pasteboard) const {
    QUORVANE_EXPECT_THREAD(thread_rule::onMainThreadIfMarked(), "main thread only");
    auto read = readImagePayload(pasteboard, largestItemBytes);
    if (read.image && !read.image->imageData.empty()) return std::move(*read.image);
    if (!pasteboard.copiedFiles().empty() || textFormOversized(pasteboard)) return std::nullopt;
    auto text = readTextPayload(pasteboard);
    if (!text || trimmedWhitespaceAndNewlines(text->plainText).empty()) return std::nullopt;
    return std::move(*text);
}

std::function<std::optional<std::string>()> ClipboardPayloadReader::seenFingerprint(
    const Pasteboard& pasteboard) const {
    QUORVANE_EXPECT_THREAD(thread_rule::onMainThreadIfMarked(), "main thread only");
    const auto nothing = [] { return std::optional<std::string>(); };
    std::optional<PendingConversion> later;
    auto read = readImagePayload(pasteboard, largestItemBytes, &later);
    if (later) {
        // Decoding a big TIFF or JPEG and encoding it as PNG takes long: done where the function runs.
        return [this, pending = std::move(*later)]() mutable -> std::optional<std::string> {
            const auto image = converted(std::move(pending), largestItemBytes).image;
            if (!image || image->imageData.empty()) return std::nullopt;
            return clipboardImageFingerprint(image->imageData);
        };
    }
    if (read.image && !read.image->imageData.empty()) {
        return [image = std::move(read.image->imageData)] {
            return std::optional<std::string>(clipboardImageFingerprint(image));
        };
    }
    if (!pasteboard.copiedFiles().empty() || textFormOversized(pasteboard)) return nothing;
    std::shared_ptr<const std::string> text = pasteboard.sharedString();
    // A rich form alone gives the text: readTextPayload() reads it.
    if (!text || text->empty()) {
        auto content = readFingerprintedContent(pasteboard);
        if (!content) return nothing;
        return
            [fingerprint = repeatFingerprint(*content)] { return std::optional<std::string>(fingerprint); };
    }
    ClipboardTextPayload forms;
    forms.rtfData = pasteboard.data(PasteboardType::rtf);
    forms.htmlData = pasteboard.data(PasteboardType::html);
    return [text = std::move(text), forms = std::move(forms)]() -> std::optional<std::string> {
        if (trimmedWhitespaceAndNewlines(*text).empty()) return std::nullopt;
        return textPayloadFingerprint(forms, clipboardTextFingerprint(*text));
    };
}

std::string ClipboardPayloadReader::repeatFingerprint(const ClipboardPayloadContent& content) {
    if (const auto* image = std::get_if<ClipboardImagePayload>(&content))
        return clipboardImageFingerprint(image->imageData);
    const auto& text = std::get<ClipboardTextPayload>(content);
    return textPayloadFingerprint(text, clipboardTextFingerprint(text.plainText));
}

}  // namespace quorvane
