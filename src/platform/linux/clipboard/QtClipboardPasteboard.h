#pragma once

// The pasteboard on the X11 CLIPBOARD selection. Another program's copies are followed by an
// X11ClipboardWatcher, which reads each one the moment it is made; each copy then becomes the current item
// on the main queue, in order, moving the change count and being announced to observers, so a reader that
// reads when told reads that copy even when newer ones are already on their way. Reads never ask the X
// server. The item found at start arrives the same way, later, without moving the count; representations
// larger than the item size limit arrive as oversized(). Our own writes go through Qt's clipboard and move
// the count by one before they return; a text is taken over (or shared) without a copy, and what Qt serves
// of it, or a picture's PNG form, is built on a thread of the pasteboard's own. Once that is built the
// pasteboard lets go of the text's bytes, so a big entry is held once. Another program pasting a big text of
// ours is served on a thread of its own (see QtSelectionRequestFilter), never on the main thread. A write
// that another program's newer-stamped copy kept from the clipboard or the primary selection is made again
// (isWriteBuilt() is false until the X server has made the write the owner; see QtSelectionTaker). Without
// the XFIXES extension it falls back to Qt's clipboard for reading and reports no changes. Create and use on
// the main thread of a QGuiApplication.

#include <QMetaObject>
#include <QObject>
#include <functional>
#include <memory>

#include "base/SerialQueue.h"
#include "platform/Pasteboard.h"
#include "platform/linux/clipboard/QtSelectionTaker.h"
#include "platform/linux/clipboard/X11ClipboardItem.h"
#include "platform/linux/qt/QtJobReceiver.h"

class QClipboard;
class QMimeData;

namespace quorvane {

class QtPasteboardMimeData;
class QtSelectionRequestFilter;
class X11ClipboardWatcher;

class QtClipboardPasteboard final : public Pasteboard {
public:
    // The item size limit in bytes; asked on another thread before each copy is read.
    using ByteLimit = std::function<std::uint64_t()>;

    // Uses the application's clipboard when none is given; without a limit only the watcher's own bound
    // applies.
    explicit QtClipboardPasteboard(QClipboard* clipboard = nullptr, ByteLimit itemByteLimit = {});
    ~QtClipboardPasteboard() override;
    QtClipboardPasteboard(const QtClipboardPasteboard&) = delete;
    QtClipboardPasteboard& operator=(const QtClipboardPasteboard&) = delete;

    std::int64_t changeCount() const override { return changeCount_; }
    bool reportsChanges() const override { return watcher_ != nullptr; }
    bool holdsOwnItem() const override;
    std::vector<std::string> types() const override;
    std::optional<std::string> string() const override;
    bool hasString() const override;
    // While changes are followed: the representations capture reads (HTML, RTF, file URLs, PNG, else TIFF
    // or the first other image type); other types give nothing.
    std::optional<Data> data(const std::string& type) const override;
    std::optional<OversizedRepresentation> oversized(const std::string& type) const override;
    std::optional<std::string> takeString() override;
    std::shared_ptr<const std::string> sharedString() const override;
    bool writeText(const std::string& plainText, const std::optional<Data>& rtfData,
                   const std::optional<Data>& htmlData) override;
    // Takes the bytes over (or shares them); Qt's copy of them is built on a thread of the pasteboard's own.
    bool writeTextTaking(std::string&& plainText, std::optional<Data>&& rtfData,
                         std::optional<Data>&& htmlData) override;
    bool writeSharedText(std::shared_ptr<const std::string> plainText, std::shared_ptr<const Data> rtfData,
                         std::shared_ptr<const Data> htmlData) override;
    // Reads only the picture's header here; its PNG form is converted on the pasteboard's thread.
    bool writeImage(const Data& imageData, const std::string& type) override;
    bool writePrimarySelection(const std::string& text) override;
    bool writeTextToPrimarySelection() override;
    bool isWriteBuilt() const override;
    // True once the item found at start has been read (or given up) and handed over.
    bool hasReadStartItem() const { return startItemRead_; }

private:
    // The bytes of a text we wrote, shared with the item Qt serves.
    struct OwnText {
        std::shared_ptr<const std::string> text;
        std::shared_ptr<const Data> rtf;
        std::shared_ptr<const Data> html;
    };
    const QMimeData* currentItem() const;
    void replaceItem(QtPasteboardMimeData* item, X11ClipboardItem written, OwnText own);
    // Puts an item serving what `served` serves on the selection of `mode`.
    void take(QClipboard::Mode mode, const std::shared_ptr<const QtPasteboardMimeData>& served);
    // What Qt serves (or will serve) of our last write.
    const QtPasteboardMimeData* ownServed() const { return ownData_.get(); }
    // Told on the main thread that what Qt serves of the write that made change `changeCount` is built.
    void writeBuilt(std::int64_t changeCount);
    // What a build calls on the writer's thread once done; made just before the write it belongs to.
    std::function<void()> builtNotice();
    // Frees what `held` holds on the writer's thread (unless someone else still shares it).
    template <class Held>
    void releaseOnWriter(Held&& held);
    void takeCopy(X11ClipboardItem item);
    // Makes a copy read by the watcher the current item.
    void adopt(X11ClipboardItem item);

    // Hears from the writer's builds on the main thread; it outlives the writer, whose jobs post to it.
    std::unique_ptr<QtJobReceiver> builtReceiver_;
    // Builds what Qt serves of our writes; declared early so it goes late, after the items that use it.
    SerialQueue writer_;
    QClipboard* clipboard_;
    // Serves other programs' requests for our big texts off the main thread; it outlives the taker, which
    // tells it what each selection serves.
    std::unique_ptr<QtSelectionRequestFilter> requests_;
    // Makes our writes the selections' owner; it asks the X server only while changes are followed.
    std::unique_ptr<QtSelectionTaker> taker_;
    QMetaObject::Connection changedConnection_;
    std::int64_t changeCount_ = 0;
    // The followed item is our last write (the watcher skips our own owners, so only writes set it).
    bool ownItem_ = false;
    // Set once a copy or our own write replaced the item: the item found at start, arriving later, is stale.
    bool itemReplaced_ = false;
    bool startItemRead_ = false;
    X11ClipboardItem item_;
    // The current item's text when another program copied it, held apart from item_ so it can be shared
    // and taken without a copy.
    std::shared_ptr<std::string> text_;
    // Our own write: its text (until what Qt serves of it is built), its rich forms, and an item serving
    // what Qt serves of it (Qt's own items are made from it and deleted by Qt once replaced).
    std::shared_ptr<const std::string> ownText_;
    std::shared_ptr<const QtPasteboardMimeData> ownData_;
    std::shared_ptr<const Data> ownRtf_;
    std::shared_ptr<const Data> ownHtml_;
    // Receives the watcher's copies on the main thread; pending ones go with it.
    std::unique_ptr<QtJobReceiver> receiver_;
    std::unique_ptr<X11ClipboardWatcher> watcher_;
};

}  // namespace quorvane
