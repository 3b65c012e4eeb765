/*
 * Shows one search filter as a rounded chip with its title and a small remove button at its right
 * end. Clicking the button hands the chip's filter to the onDelete callback.
 * ClipboardFilterChipsPresentation sets the background alpha from whether the filter is implicit
 * and whether the pointer is over the chip; enter and leave events toggle that hover state. Titles
 * are rebuilt on a language change and the button's tinted icon on a palette change. The size hint
 * is the title's width plus the presentation's fixed extra width.
 */
#include "panel/widgets/ClipboardSearchFilterChipView.h"

#include <QEnterEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>

#include "l10n/L10n.h"
#include "panel/model/ClipboardFilterChipsPresentation.h"
#include "ui/UiColors.h"
#include "ui/UiSymbols.h"

namespace quorvane {
namespace {

// labelWidth() and paintEvent() both use this, so the measured width and the drawn text come from
// the same font.
QFont chipFont(const QFont& base) {
    QFont font = base;
    font.setPointSizeF(8.5);
    font.setWeight(QFont::Medium);
    return font;
}

}  // namespace

ClipboardSearchFilterChipView::ClipboardSearchFilterChipView(
    ClipboardSearchFilter filter, std::function<void(const ClipboardSearchFilter&)> onDelete, QWidget* parent)
    : QWidget(parent),
      filter_(std::move(filter)),
      onDelete_(std::move(onDelete)),
      deleteButton_(new QToolButton(this)) {
    setAttribute(Qt::WA_Hover);
    deleteButton_->setAutoRaise(true);
    // The remove button never takes keyboard focus, so clicking it leaves focus where it was.
    deleteButton_->setFocusPolicy(Qt::NoFocus);
    deleteButton_->setFixedSize(14, 14);
    deleteButton_->setIconSize(QSize(9, 9));
    deleteButton_->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; }"));
    // Runs before anything measures the chip, because sizeHint() depends on title_.
    refreshTexts();
    // An unset onDelete makes the click do nothing.
    connect(deleteButton_, &QToolButton::clicked, this, [this] {
        if (onDelete_) onDelete_(filter_);
    });
    refreshButton();
}

int ClipboardSearchFilterChipView::labelWidth() const {
    return QFontMetrics(chipFont(font())).horizontalAdvance(title_);
}

QSize ClipboardSearchFilterChipView::sizeHint() const {
    return QSize(labelWidth() + static_cast<int>(ClipboardFilterChipsPresentation::chipExtraWidth),
                 static_cast<int>(ClipboardFilterChipsPresentation::chipHeight));
}

void ClipboardSearchFilterChipView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double alpha = ClipboardFilterChipsPresentation::backgroundAlpha(filter_.isImplicit, hovered_);
    const QColor background =
        filter_.isImplicit ? UiColors::systemBlue(palette(), alpha) : UiColors::label(palette(), alpha);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 4, 4);
    painter.fillPath(path, background);
    painter.setFont(chipFont(font()));
    painter.setPen(filter_.isImplicit ? UiColors::systemBlue(palette()) : UiColors::label(palette()));
    // The title is drawn 6 pixels in, without eliding, in a box one pixel wider than its measured
    // width.
    painter.drawText(QRect(6, 0, labelWidth() + 1, height()), Qt::AlignLeft | Qt::AlignVCenter, title_);
}

void ClipboardSearchFilterChipView::enterEvent(QEnterEvent* event) {
    hovered_ = true;
    update();
    QWidget::enterEvent(event);
}

void ClipboardSearchFilterChipView::leaveEvent(QEvent* event) {
    hovered_ = false;
    update();
    QWidget::leaveEvent(event);
}

void ClipboardSearchFilterChipView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Pins the button 4 pixels from the right edge, centred vertically: a 20-pixel chip with the
    // 14-pixel button gives y = 3.
    deleteButton_->move(width() - 4 - deleteButton_->width(), (height() - deleteButton_->height()) / 2);
}

void ClipboardSearchFilterChipView::changeEvent(QEvent* event) {
    // A palette change re-tints only the button icon; the background and text colours are read
    // from the palette on each paint.
    if (event->type() == QEvent::PaletteChange) refreshButton();
    if (event->type() == QEvent::LanguageChange) refreshTexts();
    QWidget::changeEvent(event);
}

void ClipboardSearchFilterChipView::refreshTexts() {
    title_ =
        QString::fromStdString(ClipboardFilterChipsPresentation::chipTitle(filter_, AppLanguage::current()));
    // Screen readers name the chip by its filter; its remove button says what it removes.
    setAccessibleName(title_);
    deleteButton_->setAccessibleName(QString::fromStdString(L10n::text(L10nKey::itemActionRemove)));
    deleteButton_->setToolTip(deleteButton_->accessibleName());
    // The title's width feeds sizeHint(), so layouts must measure again after the text changes.
    updateGeometry();
    update();
}

void ClipboardSearchFilterChipView::refreshButton() {
    // The button's tint follows the chip's text: blue for an implicit filter, the secondary label
    // colour otherwise.
    const QColor tint =
        filter_.isImplicit ? UiColors::systemBlue(palette()) : UiColors::secondaryLabel(palette());
    deleteButton_->setIcon(
        QIcon(UiSymbols::tinted(UiSymbol::remove, QSize(9, 9), tint, devicePixelRatioF())));
}

}  // namespace quorvane
