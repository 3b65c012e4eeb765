/*
 * Draws check boxes and item-view check indicators as a rounded box in the field colour with a
 * one-pixel outline, and a tick or a bar in the text colour; every other element goes to the
 * wrapped style.
 */
#include "ui/OutlinedIndicatorStyle.h"

#include <QPainter>
#include <QPainterPath>
#include <QStyleOption>
#include <algorithm>

#include "ui/UiColors.h"

namespace quorvane {

OutlinedIndicatorStyle::OutlinedIndicatorStyle(QStyle* base) : QProxyStyle(base) {}

void OutlinedIndicatorStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option,
                                           QPainter* painter, const QWidget* widget) const {
    if (element != PE_IndicatorCheckBox && element != PE_IndicatorItemViewItemCheck) {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        return;
    }
    const QPalette& palette = option->palette;
    // The highlight outline shows only when focus arrived by keyboard, not after a click.
    const bool keyboardFocus =
        (option->state & State_HasFocus) && (option->state & State_KeyboardFocusChange);
    // A square in the middle of the rectangle, whole pixels, so a 1 px border stays sharp.
    const int side = std::min(option->rect.width(), option->rect.height());
    const QRect square =
        QStyle::alignedRect(option->direction, Qt::AlignCenter, QSize(side, side), option->rect);
    // Inset by half a pixel: a 16 px square at x 0 gives edges at 0.5 and 15.5, so the 1 px pen
    // covers exactly one pixel column on each side.
    const QRectF box = QRectF(square).adjusted(0.5, 0.5, -0.5, -0.5);

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(
        QPen(keyboardFocus ? palette.color(QPalette::Highlight) : UiColors::controlOutline(palette), 1));
    painter->setBrush(palette.color(QPalette::Base));
    painter->drawRoundedRect(box, 2, 2);

    const QColor mark = palette.color(QPalette::Text);
    const double width = box.width();
    if (option->state & State_On) {
        QPainterPath check;
        // The tick points are fractions of the box width, so the tick scales with the indicator
        // size.
        check.moveTo(box.left() + width * 0.22, box.top() + width * 0.52);
        check.lineTo(box.left() + width * 0.42, box.top() + width * 0.72);
        check.lineTo(box.left() + width * 0.78, box.top() + width * 0.28);
        // The pen is an eighth of the box width, at least 1.5: a 15.0 box gets 1.875, an 11.0 box
        // gets 1.5.
        painter->setPen(QPen(mark, std::max(1.5, width / 8), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter->setBrush(Qt::NoBrush);
        painter->drawPath(check);
    } else if (option->state & State_NoChange) {
        painter->setPen(Qt::NoPen);
        painter->setBrush(mark);
        painter->drawRect(QRectF(box.left() + width * 0.25, box.center().y() - 1, width * 0.5, 2));
    }
    painter->restore();
}

}  // namespace quorvane
