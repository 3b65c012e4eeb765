#pragma once

// Draws a checkable cell's box in the middle of the cell, under its column's title, and turns the check over
// on a left click anywhere in the cell, so a click where the box is seen always lands on it. Keys and screen
// readers toggle as before. Main thread only.

#include <QStyledItemDelegate>

namespace quorvane {

class CentredCheckDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Where the box of the cell `option` describes is drawn.
    QRect checkRect(const QStyleOptionViewItem& option) const;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

protected:
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;
};

}  // namespace quorvane
