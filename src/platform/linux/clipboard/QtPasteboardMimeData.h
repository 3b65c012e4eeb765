#pragma once

// The text item our own writes put on the clipboard, as Qt serves it to other programs. Qt asks an item for
// its bytes whenever a program pastes it, and converts a text set as a string to UTF-8 on every request; this
// item instead holds Qt byte arrays of the text and its forms, built once on a worker thread from the shared
// bytes, and hands them out as they are, without conversion or copy. So a big entry stops the main loop
// neither when it is written nor when another program pastes it, which Qt then sends in parts (INCR).
// Created and asked on the main thread; the build runs on `builder`, and a request that comes before the
// build is done waits for it.

#include <QMimeData>
#include <memory>
#include <optional>
#include <string>

#include "base/JobQueue.h"
#include "platform/DefaultsValue.h"

namespace quorvane {

class QtPasteboardMimeData final : public QMimeData {
public:
    QtPasteboardMimeData(std::shared_ptr<const std::string> text, std::shared_ptr<const Data> rtfData,
                         std::shared_ptr<const Data> htmlData, JobQueue& builder);
    ~QtPasteboardMimeData() override;

    QStringList formats() const override;
    bool hasFormat(const QString& type) const override;

protected:
    QVariant retrieveData(const QString& type, QMetaType preferredType) const override;

private:
    struct Built;
    std::shared_ptr<Built> built_;
    QStringList formats_;
};

}  // namespace quorvane
