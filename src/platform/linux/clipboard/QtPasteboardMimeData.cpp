#include "platform/linux/clipboard/QtPasteboardMimeData.h"

#include <condition_variable>
#include <mutex>

#include "platform/Pasteboard.h"

namespace quorvane {

namespace {

QByteArray byteArrayOf(const char* bytes, std::size_t size) {
    return QByteArray(bytes, static_cast<qsizetype>(size));
}

QByteArray byteArrayOf(const std::shared_ptr<const Data>& data) {
    if (!data) return {};
    return byteArrayOf(reinterpret_cast<const char*>(data->data()), data->size());
}

}  // namespace

struct QtPasteboardMimeData::Built {
    std::mutex mutex;
    std::condition_variable done;
    bool ready = false;
    QByteArray text;
    QByteArray rtf;
    QByteArray html;
};

QtPasteboardMimeData::QtPasteboardMimeData(std::shared_ptr<const std::string> text,
                                           std::shared_ptr<const Data> rtfData,
                                           std::shared_ptr<const Data> htmlData, JobQueue& builder)
    : built_(std::make_shared<Built>()) {
    // Qt offers "text/plain" as UTF8_STRING, STRING and TEXT too.
    formats_ = {QStringLiteral("text/plain"), QString::fromLatin1(PasteboardType::plainText)};
    if (rtfData) formats_.append(QString::fromLatin1(PasteboardType::rtf));
    if (htmlData) formats_.append(QString::fromLatin1(PasteboardType::html));
    builder.async(
        [built = built_, text = std::move(text), rtf = std::move(rtfData), html = std::move(htmlData)] {
            QByteArray textBytes = text ? byteArrayOf(text->data(), text->size()) : QByteArray();
            QByteArray rtfBytes = byteArrayOf(rtf);
            QByteArray htmlBytes = byteArrayOf(html);
            std::lock_guard lock(built->mutex);
            built->text = std::move(textBytes);
            built->rtf = std::move(rtfBytes);
            built->html = std::move(htmlBytes);
            built->ready = true;
            built->done.notify_all();
        });
}

// The build may still run: it holds its own share of what it fills.
QtPasteboardMimeData::~QtPasteboardMimeData() = default;

QStringList QtPasteboardMimeData::formats() const {
    return formats_;
}

bool QtPasteboardMimeData::hasFormat(const QString& type) const {
    return formats_.contains(type);
}

QVariant QtPasteboardMimeData::retrieveData(const QString& type, QMetaType preferredType) const {
    (void)preferredType;
    if (!hasFormat(type)) return {};
    std::unique_lock lock(built_->mutex);
    built_->done.wait(lock, [this] { return built_->ready; });
    // Shared with Qt, not copied: a byte array's copy only counts a reference.
    if (type == QLatin1String(PasteboardType::rtf)) return built_->rtf;
    if (type == QLatin1String(PasteboardType::html)) return built_->html;
    return built_->text;
}

}  // namespace quorvane
