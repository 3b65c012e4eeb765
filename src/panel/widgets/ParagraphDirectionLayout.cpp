#include "panel/widgets/ParagraphDirectionLayout.h"

#include <QTextBlock>
#include <QTextLayout>

namespace quorvane {

QRectF ParagraphDirectionLayout::blockBoundingRect(const QTextBlock& block) const {
    const QRectF rect = QPlainTextDocumentLayout::blockBoundingRect(block);
    QTextLayout* layout = block.isValid() ? block.layout() : nullptr;
    if (!layout) return rect;
    // Laying the block out again puts the document's option back; the lines keep their breaks either way.
    const Qt::Alignment side = block.textDirection() == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft;
    QTextOption option = layout->textOption();
    if ((option.alignment() & Qt::AlignHorizontal_Mask) != side) {
        option.setAlignment(side | Qt::AlignAbsolute);
        layout->setTextOption(option);
    }
    return rect;
}

}  // namespace quorvane
