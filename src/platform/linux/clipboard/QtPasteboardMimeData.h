#pragma once

// An item our own writes put on the clipboard, as Qt serves it to other programs. Qt asks an item for its
// bytes whenever a program pastes it, and converts a text set as a string to UTF-8 on every request; this
// item instead holds Qt byte arrays of each form, built once on a worker thread (a text from the shared
// bytes, a big one with the help of a few short-lived threads; a picture's PNG form by converting it there),
// and hands them out as they are, without conversion or copy. So a big entry stops the main loop neither
// when it is written nor when another program pastes it, which Qt then sends in parts (INCR). Created and
// asked on the main thread; the build runs on `builder`, and a request that comes before the build is done
// waits for it.

#include <QMimeData>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/JobQueue.h"
#include "platform/DefaultsValue.h"
#include "platform/linux/clipboard/SharedBytes.h"

namespace quorvane {

class QtPasteboardMimeData final : public QMimeData {
public:
    // Each offered format with its bytes; a format left out or given no bytes is refused when asked.
    using Forms = std::vector<std::pair<QString, QByteArray>>;

    // Offers `formats`, whose bytes `build` makes on `builder`; it runs once, even if the item goes first.
    // `built` (may be empty) is called on the builder's thread once they are.
    QtPasteboardMimeData(QStringList formats, std::function<Forms()> build, JobQueue& builder,
                         std::function<void()> built = {});
    ~QtPasteboardMimeData() override;

    // A text and its rich forms, offered as "text/plain" (which Qt also offers as UTF8_STRING, STRING and
    // TEXT), PasteboardType::plainText, and the rich types given.
    static QtPasteboardMimeData* text(std::shared_ptr<const std::string> text,
                                      std::shared_ptr<const Data> rtf, std::shared_ptr<const Data> html,
                                      JobQueue& builder, std::function<void()> built = {});
    // A second item serving the same bytes, built once for both (the primary selection beside the
    // clipboard).
    QtPasteboardMimeData* sharingBytes() const;

    // True once every form is built: requests are then answered without waiting.
    bool isBuilt() const;
    // The text's bytes as built; nothing before the build is done or when the item holds no text.
    std::optional<QByteArray> builtText() const;
    // The bytes served as the text, shared and never waited for: the text written until Qt's form is built,
    // that form after. Nothing when the item holds no text. Safe from any thread.
    std::optional<SharedBytes> servedText() const;

    QStringList formats() const override;
    bool hasFormat(const QString& type) const override;

protected:
    QVariant retrieveData(const QString& type, QMetaType preferredType) const override;

private:
    struct Built;
    // As the public constructor, with a build that is handed what it fills (a text's copy is helped there).
    QtPasteboardMimeData(QStringList formats, std::function<Forms(Built&)> build, JobQueue& builder,
                         std::function<void()> built);
    QtPasteboardMimeData(QStringList formats, std::shared_ptr<Built> built);

    std::shared_ptr<Built> built_;
    QStringList formats_;
};

}  // namespace quorvane
