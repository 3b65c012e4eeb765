#include "platform/linux/clipboard/QtClipboardPasteboard.h"

#include <xcb/xcb.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <utility>

#include "base/Logger.h"
#include "platform/linux/clipboard/ByteExactUtf8.h"
#include "platform/linux/clipboard/QtPasteboardMimeData.h"
#include "platform/linux/clipboard/QtSelectionRequestFilter.h"
#include "platform/linux/clipboard/X11ClipboardWatcher.h"
#include "platform/linux/clipboard/X11SelectionServer.h"
#include "platform/linux/images/QtImageDecoder.h"
#include "platform/linux/images/QtImageProbe.h"
#include "platform/linux/qt/QtJobReceiver.h"

namespace quorvane {

namespace {

constexpr const char* kLogCategory = "Pasteboard";

QByteArray toByteArray(const Data& data) {
    return QByteArray(reinterpret_cast<const char*>(data.data()), static_cast<qsizetype>(data.size()));
}

Data toData(const QByteArray& bytes) {
    return Data(bytes.begin(), bytes.end());
}

// Qt's own connection.
xcb_connection_t* qtConnection() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

}  // namespace

QtClipboardPasteboard::QtClipboardPasteboard(QClipboard* clipboard, ByteLimit itemByteLimit)
    : builtReceiver_(std::make_unique<QtJobReceiver>()),
      writer_("Quorvane.Pasteboard.Writer"),
      clipboard_(clipboard ? clipboard : QGuiApplication::clipboard()),
      receiver_(std::make_unique<QtJobReceiver>()) {
    if (xcb_connection_t* connection = qtConnection()) {
        std::string failure;
        QtJobReceiver* receiver = receiver_.get();
        watcher_ = X11ClipboardWatcher::start(
            "", X11ClientResources::of(connection), std::move(itemByteLimit),
            [this, receiver](X11ClipboardItem item) {
                auto copy = std::make_shared<X11ClipboardItem>(std::move(item));
                receiver->post([this, copy] { takeCopy(std::move(*copy)); });
            },
            failure);
        if (watcher_) {
            if (auto server = X11SelectionServer::start("", failure)) {
                requests_ = std::make_unique<QtSelectionRequestFilter>(connection, std::move(server));
            } else {
                // Qt still serves everything, on the main thread.
                Logger::error("Failed to serve big copies apart from the main thread: " + failure,
                              kLogCategory);
            }
            taker_ = std::make_unique<QtSelectionTaker>(clipboard_, connection, requests_.get());
            return;
        }
        Logger::error("Failed to follow the clipboard's owners: " + failure, kLogCategory);
    }
    taker_ = std::make_unique<QtSelectionTaker>(clipboard_, nullptr);
    // Qt hears of other programs' copies only through XFIXES; without it nothing is reported.
    changedConnection_ = QObject::connect(clipboard_, &QClipboard::changed, [this](QClipboard::Mode mode) {
        // Our own write already moved the count; the signal Qt sends for it (now or once the X server
        // confirms our ownership) must not move it again.
        if (mode != QClipboard::Clipboard || taker_->isSetting() || clipboard_->ownsClipboard()) return;
        ++changeCount_;
        announceChange();
    });
}

QtClipboardPasteboard::~QtClipboardPasteboard() {
    QObject::disconnect(changedConnection_);
    watcher_.reset();
}

template <class Held>
void QtClipboardPasteboard::releaseOnWriter(Held&& held) {
    // Giving back hundreds of megabytes takes the kernel tens of milliseconds: not on the main thread.
    writer_.async(
        [held = std::make_shared<std::decay_t<Held>>(std::forward<Held>(held))]() mutable { held.reset(); });
}

void QtClipboardPasteboard::takeCopy(X11ClipboardItem item) {
    if (item.foundAtStart) {
        startItemRead_ = true;
        if (!itemReplaced_) adopt(std::move(item));
        return;
    }
    itemReplaced_ = true;
    changeCount_ += item.changes;
    adopt(std::move(item));
    ownItem_ = false;
    announceChange();
}

void QtClipboardPasteboard::adopt(X11ClipboardItem item) {
    releaseOnWriter(
        std::make_tuple(std::move(text_), std::move(ownText_), std::move(ownRtf_), std::move(ownHtml_)));
    // The text's buffer is taken over, not copied.
    text_ = item.text ? std::make_shared<std::string>(std::move(*item.text)) : nullptr;
    item.text.reset();
    ownText_.reset();
    ownData_.reset();
    // A newer copy wins over a write of ours still waiting to take the clipboard.
    taker_->giveUp(QClipboard::Clipboard);
    ownRtf_.reset();
    ownHtml_.reset();
    // Swapped, not move-assigned: a small item moved onto a big one keeps the big one's buffers, so the
    // memory of a big copy stayed taken until the program ended. The old item goes with `item`.
    std::swap(item_, item);
}

std::optional<std::string> QtClipboardPasteboard::takeString() {
    // A short text stays: pasting it into the search field reads it here.
    constexpr std::size_t largeTextBytes = 1'048'576;
    if (!watcher_ || !text_ || text_->size() < largeTextBytes) return string();
    std::shared_ptr<std::string> taken = std::move(text_);
    text_.reset();
    // Still shared with a fingerprint being taken: copied. Only this thread hands out shares, so a single
    // one cannot grow meanwhile.
    if (taken.use_count() > 1) return *taken;
    return std::move(*taken);
}

std::shared_ptr<const std::string> QtClipboardPasteboard::sharedString() const {
    if (!watcher_) return Pasteboard::sharedString();
    if (text_) return text_;
    if (ownText_) return ownText_;
    // Our own text, let go of once Qt's form was built: copied back from that (seldom asked for).
    const QtPasteboardMimeData* own = ownServed();
    if (!ownItem_ || !own) return nullptr;
    const auto bytes = own->builtText();
    if (!bytes) return nullptr;
    return std::make_shared<const std::string>(bytes->constData(), static_cast<std::size_t>(bytes->size()));
}

bool QtClipboardPasteboard::hasString() const {
    if (!watcher_) return Pasteboard::hasString();
    const QtPasteboardMimeData* own = ownServed();
    return text_ || ownText_ || (ownItem_ && own && own->hasText());
}

bool QtClipboardPasteboard::holdsOwnItem() const {
    if (watcher_) return ownItem_;
    return clipboard_->ownsClipboard();
}

const QMimeData* QtClipboardPasteboard::currentItem() const {
    return clipboard_->mimeData(QClipboard::Clipboard);
}

std::vector<std::string> QtClipboardPasteboard::types() const {
    if (watcher_) return item_.types;
    std::vector<std::string> result;
    const QMimeData* item = currentItem();
    if (!item) return result;
    for (const QString& format : item->formats()) result.push_back(format.toStdString());
    return result;
}

std::optional<std::string> QtClipboardPasteboard::string() const {
    if (watcher_) {
        const auto text = sharedString();
        return text ? std::optional<std::string>(*text) : std::nullopt;
    }
    const QMimeData* item = currentItem();
    if (!item || !item->hasText()) return std::nullopt;
    return item->text().toStdString();
}

std::optional<Data> QtClipboardPasteboard::data(const std::string& type) const {
    if (watcher_) {
        if (type == PasteboardType::rtf && ownRtf_) return *ownRtf_;
        if (type == PasteboardType::html && ownHtml_) return *ownHtml_;
        const auto found = item_.representations.find(type);
        if (found == item_.representations.end()) return std::nullopt;
        return found->second;
    }
    const QMimeData* item = currentItem();
    const QString format = QString::fromStdString(type);
    if (!item || !item->hasFormat(format)) return std::nullopt;
    return toData(item->data(format));
}

std::optional<OversizedRepresentation> QtClipboardPasteboard::oversized(const std::string& type) const {
    const auto found = item_.oversized.find(type);
    if (found == item_.oversized.end()) return std::nullopt;
    return found->second;
}

bool QtClipboardPasteboard::writeText(const std::string& plainText, const std::optional<Data>& rtfData,
                                      const std::optional<Data>& htmlData) {
    std::string text = plainText;
    std::optional<Data> rtf = rtfData;
    std::optional<Data> html = htmlData;
    return writeTextTaking(std::move(text), std::move(rtf), std::move(html));
}

bool QtClipboardPasteboard::writeTextTaking(std::string&& plainText, std::optional<Data>&& rtfData,
                                            std::optional<Data>&& htmlData) {
    std::shared_ptr<const Data> rtf = rtfData ? std::make_shared<const Data>(std::move(*rtfData)) : nullptr;
    std::shared_ptr<const Data> html =
        htmlData ? std::make_shared<const Data>(std::move(*htmlData)) : nullptr;
    return writeSharedText(std::make_shared<const std::string>(std::move(plainText)), std::move(rtf),
                           std::move(html));
}

bool QtClipboardPasteboard::writeSharedText(std::shared_ptr<const std::string> plainText,
                                            std::shared_ptr<const Data> rtfData,
                                            std::shared_ptr<const Data> htmlData) {
    if (!plainText) return false;
    // Nothing is copied or converted here: Qt's bytes are built on the writer's thread.
    X11ClipboardItem written;
    written.types = {"text/plain", PasteboardType::plainText};
    if (rtfData) written.types.push_back(PasteboardType::rtf);
    if (htmlData) written.types.push_back(PasteboardType::html);
    auto* item = QtPasteboardMimeData::text(plainText, rtfData, htmlData, writer_, builtNotice());
    replaceItem(item, std::move(written), {std::move(plainText), std::move(rtfData), std::move(htmlData)});
    return true;
}

bool QtClipboardPasteboard::writePrimarySelection(const std::string& text) {
    if (!clipboard_->supportsSelection()) return false;
    taker_->take(QClipboard::Selection, [text = byteExactUtf8(text)] {
        auto* item = new QMimeData;
        item->setText(text);
        return item;
    });
    return true;
}

bool QtClipboardPasteboard::writeTextToPrimarySelection() {
    // Our own text is served from the bytes built for the clipboard, never converted again.
    const QtPasteboardMimeData* own = ownServed();
    if (!watcher_ || !ownItem_ || !own) return Pasteboard::writeTextToPrimarySelection();
    if (!own->hasText() || !clipboard_->supportsSelection()) return false;
    take(QClipboard::Selection, ownData_);
    return true;
}

bool QtClipboardPasteboard::isWriteBuilt() const {
    if (!taker_->isTaken(QClipboard::Clipboard) || !taker_->isTaken(QClipboard::Selection)) return false;
    return !ownData_ || ownData_->isBuilt();
}

bool QtClipboardPasteboard::writeImage(const Data& imageData, const std::string& type) {
    // Only the header is read here, so that data that is no image leaves the clipboard as it was; the
    // pixels are decoded, and converted to PNG where needed, on the writer's thread.
    if (!QtImageProbe().dimensions(imageData)) return false;
    auto shared = std::make_shared<const Data>(imageData);
    const QString format = QString::fromStdString(type);
    const QString png = QString::fromLatin1(PasteboardType::png);
    const bool converted = type != PasteboardType::png;
    QStringList formats{format};
    if (converted) formats.append(png);
    auto build = [shared, format, png, converted, type] {
        QtPasteboardMimeData::Forms forms{{format, toByteArray(*shared)}};
        if (!converted) return forms;
        if (const auto pngData = QtImageDecoder().pngData(*shared)) {
            forms.emplace_back(png, toByteArray(*pngData));
        } else {
            Logger::warning(
                "Failed to convert the image written to the clipboard to PNG; it is offered as " + type,
                kLogCategory);
        }
        return forms;
    };
    X11ClipboardItem written;
    written.types = {type};
    written.representations.emplace(type, imageData);
    replaceItem(new QtPasteboardMimeData(std::move(formats), std::move(build), writer_, builtNotice()),
                std::move(written), {});
    return true;
}

void QtClipboardPasteboard::replaceItem(QtPasteboardMimeData* item, X11ClipboardItem written, OwnText own) {
    ++changeCount_;
    itemReplaced_ = true;
    std::swap(item_, written);
    releaseOnWriter(
        std::make_tuple(std::move(text_), std::move(ownText_), std::move(ownRtf_), std::move(ownHtml_)));
    text_.reset();
    ownText_ = std::move(own.text);
    ownRtf_ = std::move(own.rtf);
    ownHtml_ = std::move(own.html);
    ownItem_ = true;
    ownData_.reset(item);
    take(QClipboard::Clipboard, ownData_);
}

void QtClipboardPasteboard::take(QClipboard::Mode mode,
                                 const std::shared_ptr<const QtPasteboardMimeData>& served) {
    // Qt deletes its item once it is replaced, or when another program takes the selection; ours stays.
    taker_->take(mode, [served] { return served->sharingBytes(); });
}

std::function<void()> QtClipboardPasteboard::builtNotice() {
    // The count after the write that is about to be made.
    return [this, receiver = builtReceiver_.get(), write = changeCount_ + 1] {
        receiver->post([this, write] { writeBuilt(write); });
    };
}

void QtClipboardPasteboard::writeBuilt(std::int64_t changeCount) {
    // Qt serves its own form now; the text's bytes were held only to build it and to be read here, which
    // the built form answers too. A later write or copy has let go of them already.
    if (!ownItem_ || changeCount != changeCount_) return;
    releaseOnWriter(std::move(ownText_));
    ownText_.reset();
}

}  // namespace quorvane
