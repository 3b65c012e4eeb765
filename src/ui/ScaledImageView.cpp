/*
 * Paints an optional translucent fill first, then either the placeholder text or the image, scaled
 * to fit and centred.
 */
#include "ui/ScaledImageView.h"

#include <QPainter>

#include "ui/UiColors.h"

namespace quorvane {

void ScaledImageView::setImage(QImage image) {
    image_ = std::move(image);
    update();
}

void ScaledImageView::setPlaceholder(QString text) {
    placeholder_ = std::move(text);
    update();
}

void ScaledImageView::setBackgroundShade(qreal alpha) {
    backgroundShade_ = alpha;
    update();
}

void ScaledImageView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // The label colour at the given alpha, painted first so the image or text sits on top of it.
    if (backgroundShade_ > 0) painter.fillRect(rect(), UiColors::label(palette(), backgroundShade_));
    if (image_.isNull()) {
        painter.setPen(UiColors::secondaryLabel(palette()));
        painter.drawText(rect(), Qt::AlignCenter, placeholder_);
        return;
    }
    // Example: a 400×200 image in a 100×100 widget scales to 100×50 and is placed at (0, 25).
    const QSize scaled = image_.size().scaled(size(), Qt::KeepAspectRatio);
    const QRect target(QPoint((width() - scaled.width()) / 2, (height() - scaled.height()) / 2), scaled);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, image_);
}

}  // namespace quorvane
