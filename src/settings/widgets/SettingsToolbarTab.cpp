#include "settings/widgets/SettingsToolbarTab.h"

#include <QPainter>
#include <QPainterPath>
#include <QStyleOptionButton>

#include "ui/UiColors.h"

namespace quorvane {
namespace {

constexpr qreal kRadius = 5;

// `rect` with only the corners on the rounded sides rounded.
QPainterPath segmentPath(const QRectF& rect, bool roundLeft, bool roundRight) {
    QPainterPath path;
    path.addRoundedRect(rect, kRadius, kRadius);
    QRectF square = rect;
    if (roundLeft) square.setLeft(rect.center().x());
    if (roundRight) square.setRight(rect.center().x());
    if (roundLeft && roundRight) return path;
    QPainterPath corners;
    corners.addRect(square);
    return path.united(corners).simplified();
}

}  // namespace

SettingsToolbarTab::SettingsToolbarTab(const QString& title, QWidget* parent) : QPushButton(title, parent) {
    setCheckable(true);
}

void SettingsToolbarTab::setPosition(Position position) {
    position_ = position;
    update();
}

void SettingsToolbarTab::paintEvent(QPaintEvent*) {
    const bool roundLeft = position_ == Position::only || position_ == Position::first;
    const bool roundRight = position_ == Position::only || position_ == Position::last;
    // An inner segment's left border lies outside it, under its neighbour's right border, so the row has
    // one line between segments.
    const QRectF outline = QRectF(rect()).adjusted(roundLeft ? 0.5 : -0.5, 0.5, -0.5, -0.5);
    const QPalette& colours = palette();

    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPainterPath path = segmentPath(outline, roundLeft, roundRight);
    // The chosen tab is told from the others by its fill: 3:1 against theirs and the window's, whatever
    // the theme's own highlight is.
    const UiColors::Selection chosen =
        UiColors::selection(colours, {colours.color(QPalette::Button), colours.color(QPalette::Window)},
                            colours.color(QPalette::ButtonText));
    QColor fill = isChecked() ? chosen.fill : colours.color(QPalette::Button);
    if (isDown()) fill = UiColors::isDark(colours) ? fill.lighter(125) : fill.darker(112);
    painter.fillPath(path, fill);
    painter.strokePath(path, QPen(UiColors::controlOutline(colours), 1));

    if (hasFocus()) {
        QStyleOptionButton option;
        initStyleOption(&option);
        if (option.state & QStyle::State_KeyboardFocusChange) {
            const QColor ring = isChecked() ? chosen.text : colours.color(QPalette::Highlight);
            painter.strokePath(segmentPath(outline.adjusted(2, 2, -2, -2), roundLeft, roundRight),
                               QPen(ring, 1.5));
        }
    }
    painter.setPen(isChecked() ? chosen.text : colours.color(QPalette::ButtonText));
    painter.setFont(font());
    painter.drawText(rect(), Qt::AlignCenter | Qt::TextShowMnemonic, text());
}

}  // namespace quorvane
