/*
 * A horizontal splitter whose handles are 11 pixels wide, never painted, and show the split
 * cursor. Its panes cannot be collapsed.
 */
#include "panel/widgets/CustomSplitView.h"

#include <QPainter>

namespace quorvane {
namespace {

// A handle that can be dragged but shows nothing.
class InvisibleSplitterHandle : public QSplitterHandle {
public:
    InvisibleSplitterHandle(Qt::Orientation orientation, QSplitter* parent)
        : QSplitterHandle(orientation, parent) {
        setCursor(orientation == Qt::Horizontal ? Qt::SplitHCursor : Qt::SplitVCursor);
    }

protected:
    void paintEvent(QPaintEvent*) override {}
};

}  // namespace

CustomSplitView::CustomSplitView(QWidget* parent) : QSplitter(Qt::Horizontal, parent) {
    setHandleWidth(grabWidth);
    // Dragging the handle can never shrink a pane to nothing.
    setChildrenCollapsible(false);
}

QSplitterHandle* CustomSplitView::createHandle() {
    return new InvisibleSplitterHandle(orientation(), this);
}

}  // namespace quorvane
