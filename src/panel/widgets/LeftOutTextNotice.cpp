/*
 * A plain-text, word-wrapped, non-interactive label in a smaller font. It paints a rounded accent
 * tint behind its text and hides itself while it has no text. Its text colour is taken from the
 * parent's palette whenever the palette or the parent changes.
 */
#include "panel/widgets/LeftOutTextNotice.h"

#include <QEvent>
#include <QPainter>

#include "ui/UiColors.h"

namespace quorvane {

LeftOutTextNotice::LeftOutTextNotice(QWidget* parent) : QLabel(parent) {
    setWordWrap(true);
    setContentsMargins(8, 4, 8, 4);
    setTextFormat(Qt::PlainText);
    setTextInteractionFlags(Qt::NoTextInteraction);
    QFont noticeFont = font();
    noticeFont.setPointSizeF(8.5);
    setFont(noticeFont);
    // Called with null to set the text colour once at construction; the null check in changeEvent
    // skips the base handler in that case.
    changeEvent(nullptr);
    hide();
}

void LeftOutTextNotice::setNotice(const QString& text) {
    setText(text);
    setVisible(!text.isEmpty());
}

void LeftOutTextNotice::changeEvent(QEvent* event) {
    if (!event || event->type() == QEvent::PaletteChange || event->type() == QEvent::ParentChange) {
        // From the window's colours, not our own: ours already hold the secondary colour.
        const QPalette window = parentWidget() ? parentWidget()->palette() : palette();
        QPalette colours = palette();
        colours.setColor(QPalette::WindowText, UiColors::secondaryLabel(window));
        // The comparison stops the loop: setPalette sends a PaletteChange, which re-enters this
        // handler, computes the same colours and then leaves the palette alone.
        if (colours != palette()) setPalette(colours);
    }
    if (event) QLabel::changeEvent(event);
}

void LeftOutTextNotice::paintEvent(QPaintEvent* event) {
    {
        // The painter is scoped so that it ends before QLabel's own painter draws the text over
        // the tint on the same widget.
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(UiColors::accent(parentWidget() ? parentWidget()->palette() : palette(), 0.12));
        // The half-pixel inset keeps the antialiased edge inside the widget.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 5, 5);
    }
    QLabel::paintEvent(event);
}

}  // namespace quorvane
