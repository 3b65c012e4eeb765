#pragma once

// The detail pane's plain-text layout with each block aligned to the side its own text starts from: a Hebrew
// or Arabic paragraph at the right, others at the left. Qt's plain-text layout gives every block the
// document's one alignment, and a leading alignment is not mirrored for right-to-left blocks. Made on any
// thread with its document; used on the document's thread.

#include <QPlainTextDocumentLayout>

namespace quorvane {

class ParagraphDirectionLayout : public QPlainTextDocumentLayout {
public:
    using QPlainTextDocumentLayout::QPlainTextDocumentLayout;

    // Every reader of a block's lines (painting, the cursor, hit tests) asks for its rectangle first, after
    // which the block's alignment follows its direction.
    QRectF blockBoundingRect(const QTextBlock& block) const override;
};

}  // namespace quorvane
