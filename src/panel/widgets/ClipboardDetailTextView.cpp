#include "panel/widgets/ClipboardDetailTextView.h"

#include <QMimeData>

namespace quorvane {

QMimeData* ClipboardDetailTextView::createMimeDataFromSelection() const {
    if (!selectionText) return QPlainTextEdit::createMimeDataFromSelection();
    auto* data = new QMimeData;
    data->setText(selectionText());
    return data;
}

}  // namespace quorvane
