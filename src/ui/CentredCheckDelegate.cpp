/*
 * Draws a cell that has a check state as the style's usual background plus a lone check box
 * centred in the cell. A left click anywhere inside the cell flips that state through the model.
 * Cells with no check state keep the default painting and event handling.
 */
#include "ui/CentredCheckDelegate.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>

namespace quorvane {

namespace {

QStyle* styleOf(const QStyleOptionViewItem& option) {
    // The view's own style when there is one, so the box matches the rest of the view; otherwise
    // the application's.
    return option.widget ? option.widget->style() : QApplication::style();
}

}  // namespace

QRect CentredCheckDelegate::checkRect(const QStyleOptionViewItem& option) const {
    QStyle* style = styleOf(option);
    const QSize size(style->pixelMetric(QStyle::PM_IndicatorWidth, &option, option.widget),
                     style->pixelMetric(QStyle::PM_IndicatorHeight, &option, option.widget));
    // Centred in the whole cell, at the style's indicator size and in the cell's layout direction.
    return QStyle::alignedRect(option.direction, Qt::AlignCenter, size, option.rect);
}

void CentredCheckDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                 const QModelIndex& index) const {
    QStyleOptionViewItem cell = option;
    initStyleOption(&cell, index);
    const QVariant state = index.data(Qt::CheckStateRole);
    if (!state.isValid()) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    // The cell's background and selection as the style draws them, then the box alone in the middle.
    cell.features &= ~QStyleOptionViewItem::HasCheckIndicator;
    QStyle* style = styleOf(option);
    style->drawControl(QStyle::CE_ItemViewItem, &cell, painter, option.widget);
    QStyleOptionViewItem box = cell;
    box.rect = checkRect(option);
    box.state &= ~QStyle::State_HasFocus;
    // Only Checked draws as on; a partially checked cell shows an empty box.
    box.state |= state.value<Qt::CheckState>() == Qt::Checked ? QStyle::State_On : QStyle::State_Off;
    style->drawPrimitive(QStyle::PE_IndicatorItemViewItemCheck, &box, painter, option.widget);
}

bool CentredCheckDelegate::editorEvent(QEvent* event, QAbstractItemModel* model,
                                       const QStyleOptionViewItem& option, const QModelIndex& index) {
    const Qt::ItemFlags flags = model->flags(index);
    const bool checkable = (flags & Qt::ItemIsUserCheckable) && (flags & Qt::ItemIsEnabled) &&
                           index.data(Qt::CheckStateRole).isValid();
    const auto type = event->type();
    if (!checkable || (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease &&
                       type != QEvent::MouseButtonDblClick)) {
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    }
    const auto* mouse = static_cast<QMouseEvent*>(event);
    // Returning false leaves other buttons, and clicks outside the cell, to the view.
    if (mouse->button() != Qt::LeftButton || !option.rect.contains(mouse->position().toPoint())) return false;
    // The press still selects the row; only the release turns the check over, once.
    if (type != QEvent::MouseButtonRelease) return type == QEvent::MouseButtonDblClick;
    // Any state but Checked becomes Checked, so a partially checked cell turns checked on the
    // first click.
    const bool checked = index.data(Qt::CheckStateRole).value<Qt::CheckState>() == Qt::Checked;
    // The model's answer is returned, so a refused setData leaves the event unhandled.
    return model->setData(index, checked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
}

}  // namespace quorvane
