#include "settings/widgets/ClassificationTabBar.h"

#include <QPainter>
#include <QPainterPath>
#include <QStyleOptionTab>

#include "ui/UiColors.h"

namespace quorvane {

ClassificationTabBar::ClassificationTabBar(QWidget* parent) : QTabBar(parent) {}

void ClassificationTabBar::paintEvent(QPaintEvent* event) {
    QTabBar::paintEvent(event);
    const int current = currentIndex();
    if (current < 0) return;
    QStyleOptionTab option;
    initStyleOption(&option, current);
    const QPalette& colours = palette();
    // Styles shade the other tabs a little darker than the window.
    const QColor window = colours.color(QPalette::Window);
    const UiColors::Selection chosen =
        UiColors::selection(colours, {window, window.darker(115), colours.color(QPalette::Button)},
                            colours.color(QPalette::WindowText));

    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Inside the style's border, which stays as the style drew it; the bottom meets the bar's base line.
    QPainterPath path;
    path.addRoundedRect(QRectF(option.rect).adjusted(1.5, 1.5, -1.5, 2), 3, 3);
    painter.setClipRect(option.rect.adjusted(0, 0, 0, -1));
    painter.fillPath(path, chosen.fill);
    painter.setClipping(false);
    option.palette.setColor(QPalette::WindowText, chosen.text);
    option.palette.setColor(QPalette::ButtonText, chosen.text);
    option.palette.setColor(QPalette::Text, chosen.text);
    style()->drawControl(QStyle::CE_TabBarTabLabel, &option, &painter, this);
}

}  // namespace quorvane
