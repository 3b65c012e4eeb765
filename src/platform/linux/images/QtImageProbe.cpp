/*
 * Reads an image's pixel size from its header alone: the format is detected from the data's
 * signature, PDF or unrecognised data gives nothing, and only Qt's reader for that format sees the
 * bytes.
 */
#include "platform/linux/images/QtImageProbe.h"

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>

#include "platform/ImageFormat.h"

namespace quorvane {

std::optional<ImageDimensions> QtImageProbe::dimensions(std::span<const std::uint8_t> data) const {
    // A format chosen by signature keeps other readers (SVG's XML parser, say) away from untrusted bytes.
    const std::optional<ImageFormat> format = ImageFormat::detect(data);
    if (!format || format->value == ImageFormat::pdf) return std::nullopt;

    // A view over `data` without copying, so `data` must outlive the buffer and reader.
    QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data.data()),
                                               static_cast<qsizetype>(data.size()));
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::ReadOnly)) return std::nullopt;
    QImageReader reader(&buffer,
                        QByteArray(format->name().data(), static_cast<qsizetype>(format->name().size())));
    // Without this, Qt could fall back to another reader when the named one fails.
    reader.setAutoDetectImageFormat(false);
    const QSize size = reader.size();  // header only
    // An unreadable or truncated header gives an invalid size.
    if (!size.isValid()) return std::nullopt;
    return ImageDimensions{{ImagePixelSize{size.width(), size.height()}}};
}

}  // namespace quorvane
