#include "platform/linux/clipboard/QtPasteboardMimeData.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/Pasteboard.h"
#include "platform/linux/clipboard/PiecewiseCopy.h"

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
    mutable std::mutex mutex;
    std::condition_variable done;
    bool ready = false;
    Forms forms;
    // The text written, until its form is built.
    std::shared_ptr<const std::string> source;
    // A big text's copy under way, which a request waiting for the build helps with.
    std::shared_ptr<PiecewiseCopy> copying;

    // The bytes as a Qt byte array: a big text is copied in pieces, with the help of a few threads of its
    // own and of requests that come meanwhile. For 300 MB on a loaded machine, four threads took 80-135 ms
    // where one took 200-260 ms.
    QByteArray copied(const char* bytes, std::size_t size) {
        constexpr unsigned mostThreads = 4;
        if (size < PiecewiseCopy::worthFromBytes) return byteArrayOf(bytes, size);
        QByteArray copy(static_cast<qsizetype>(size), Qt::Uninitialized);
        auto pieces = std::make_shared<PiecewiseCopy>(bytes, copy.data(), size);
        {
            std::lock_guard lock(mutex);
            copying = pieces;
        }
        pieces->copyWithHelpers(std::clamp(std::thread::hardware_concurrency(), 1u, mostThreads));
        std::lock_guard lock(mutex);
        copying.reset();
        return copy;
    }
};

QtPasteboardMimeData::QtPasteboardMimeData(QStringList formats, std::function<Forms()> build,
                                           JobQueue& builder, std::function<void()> built)
    : QtPasteboardMimeData(
          std::move(formats), [build = std::move(build)](Built&) { return build(); }, builder,
          std::move(built)) {}

QtPasteboardMimeData::QtPasteboardMimeData(QStringList formats, std::function<Forms(Built&)> build,
                                           JobQueue& builder, std::function<void()> built)
    : QtPasteboardMimeData(std::move(formats), std::make_shared<Built>()) {
    builder.async([state = built_, build = std::move(build), built = std::move(built)]() mutable {
        Forms forms = build(*state);
        // What the build read goes before anyone hears it is done.
        build = nullptr;
        {
            std::lock_guard lock(state->mutex);
            state->forms = std::move(forms);
            state->ready = true;
            // The form serves from now on; the text may go once its other holders let go of it.
            state->source.reset();
            state->done.notify_all();
        }
        if (built) built();
    });
}

QtPasteboardMimeData::QtPasteboardMimeData(QStringList formats, std::shared_ptr<Built> built)
    : built_(std::move(built)), formats_(std::move(formats)) {}

// The build may still run: it holds its own share of what it fills.
QtPasteboardMimeData::~QtPasteboardMimeData() = default;

QtPasteboardMimeData* QtPasteboardMimeData::text(std::shared_ptr<const std::string> text,
                                                 std::shared_ptr<const Data> rtf,
                                                 std::shared_ptr<const Data> html, JobQueue& builder,
                                                 std::function<void()> built) {
    const QString plain = QStringLiteral("text/plain");
    const QString utf8 = QString::fromLatin1(PasteboardType::plainText);
    QStringList formats{plain, utf8};
    if (rtf) formats.append(QString::fromLatin1(PasteboardType::rtf));
    if (html) formats.append(QString::fromLatin1(PasteboardType::html));
    auto build = [text, rtf = std::move(rtf), html = std::move(html), plain, utf8](Built& state) {
        const QByteArray bytes = text ? state.copied(text->data(), text->size()) : QByteArray();
        // A byte array's copy only counts a reference: both text types share one.
        Forms forms{{plain, bytes}, {utf8, bytes}};
        if (rtf) forms.emplace_back(QString::fromLatin1(PasteboardType::rtf), byteArrayOf(rtf));
        if (html) forms.emplace_back(QString::fromLatin1(PasteboardType::html), byteArrayOf(html));
        return forms;
    };
    auto* item = new QtPasteboardMimeData(std::move(formats), std::move(build), builder, std::move(built));
    std::lock_guard lock(item->built_->mutex);
    // Unless the build is done already.
    if (!item->built_->ready) item->built_->source = std::move(text);
    return item;
}

QtPasteboardMimeData* QtPasteboardMimeData::sharingBytes() const {
    return new QtPasteboardMimeData(formats_, built_);
}

bool QtPasteboardMimeData::isBuilt() const {
    std::lock_guard lock(built_->mutex);
    return built_->ready;
}

std::optional<QByteArray> QtPasteboardMimeData::builtText() const {
    std::lock_guard lock(built_->mutex);
    if (!built_->ready) return std::nullopt;
    for (const auto& [format, bytes] : built_->forms) {
        if (format == QLatin1String(PasteboardType::plainText)) return bytes;
    }
    return std::nullopt;
}

std::optional<SharedBytes> QtPasteboardMimeData::servedText() const {
    std::lock_guard lock(built_->mutex);
    if (built_->source) return SharedBytes{built_->source, *built_->source};
    if (!built_->ready) return std::nullopt;
    for (const auto& [format, bytes] : built_->forms) {
        if (format != QLatin1String(PasteboardType::plainText)) continue;
        auto held = std::make_shared<const QByteArray>(bytes);
        const std::string_view view(held->constData(), static_cast<std::size_t>(held->size()));
        return SharedBytes{std::move(held), view};
    }
    return std::nullopt;
}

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
    if (!built_->ready && built_->copying) {
        // Copies pieces of the text itself rather than only waiting for the builder.
        const std::shared_ptr<PiecewiseCopy> copying = built_->copying;
        lock.unlock();
        copying->help();
        lock.lock();
    }
    built_->done.wait(lock, [this] { return built_->ready; });
    // Shared with Qt, not copied.
    for (const auto& [format, bytes] : built_->forms) {
        if (format == type) return bytes;
    }
    return {};
}

}  // namespace quorvane
