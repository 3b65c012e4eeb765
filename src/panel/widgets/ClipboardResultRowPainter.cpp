/*
 * Paints one list row into a given rectangle. paint() may fill a rounded selection background and
 * choose the ink, then places the icon and the labels from left to right in that ink. The icon
 * slot is 18 pixels square in compact rows and 24 otherwise, set 8 pixels in from the left and
 * centred vertically. The labels start 6 pixels after the icon and keep 8 pixels clear of the
 * right edge. All state comes from the constructor, so one painter can draw any number of rows
 * with the same palette, font and style.
 */
#include "panel/widgets/ClipboardResultRowPainter.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

#include "panel/widgets/ClipboardAppIconProvider.h"
#include "ui/UiColors.h"
#include "ui/UiSymbols.h"

namespace quorvane {

ClipboardResultRowPainter::ClipboardResultRowPainter(const QPalette& palette, const QFont& font,
                                                     qreal devicePixelRatio,
                                                     ClipboardResultListRowStyle style,
                                                     ClipboardAppIconProvider* icons)
    : palette_(palette),
      font_(font),
      devicePixelRatio_(devicePixelRatio),
      compact_(style == ClipboardResultListRowStyle::compact),
      icons_(icons) {}

void ClipboardResultRowPainter::paint(QPainter& painter, const ClipboardRowPresentation& row,
                                      const QRect& rect, bool highlighted) const {
    // The rows sit on the panel's window colour.
    Ink ink{UiColors::label(palette_), UiColors::secondaryLabel(palette_)};
    // The selection colours are worked out against the window colour, and the ink switches to the
    // selection's own text colours so the labels and symbols stay readable on the fill.
    if (highlighted) {
        const UiColors::Selection selection =
            UiColors::selection(palette_, {palette_.color(QPalette::Window)}, UiColors::label(palette_));
        QPainterPath path;
        path.addRoundedRect(QRectF(rect), 8, 8);
        painter.fillPath(path, selection.fill);
        ink = {selection.text, selection.secondaryText};
    }
    const int iconSize = compact_ ? 18 : 24;
    // Example: a 40-pixel row whose top is 100, with a 24-pixel icon, puts the icon's top at 100 +
    // (40 − 24) / 2 = 108.
    const QRect iconRect(rect.left() + 8, rect.top() + (rect.height() - iconSize) / 2, iconSize, iconSize);
    paintIcon(painter, row, iconRect, ink);
    // The labels start after the 8-pixel margin, the icon and a 6-pixel gap: a row at left 0 in
    // the full style gives 0 + 8 + 24 + 6 = 38.
    paintLabels(painter, row, rect, rect.left() + 8 + iconSize + 6, ink);
}

void ClipboardResultRowPainter::paintIcon(QPainter& painter, const ClipboardRowPresentation& row,
                                          const QRect& iconRect, const Ink& ink) const {
    // Symbols are tinted with the secondary ink at the painter's device pixel ratio, so they
    // follow the selection and stay sharp on high-density screens.
    const auto symbol = [&](UiSymbol which) {
        painter.drawPixmap(iconRect,
                           UiSymbols::tinted(which, iconRect.size(), ink.secondary, devicePixelRatio_));
    };
    switch (row.icon) {
        case ClipboardRowIcon::applicationIcon: {
            const QIcon icon =
                icons_ ? icons_->icon(row.bundleIdentifier) : UiSymbols::icon(UiSymbol::clipboard);
            // The icon is drawn as it is only when the row names a bundle and the icon's cache key
            // differs from the clipboard symbol's. Otherwise the clipboard symbol is drawn tinted,
            // like the other symbols.
            const bool isSymbol =
                !row.bundleIdentifier || icon.cacheKey() == UiSymbols::icon(UiSymbol::clipboard).cacheKey();
            if (isSymbol) {
                symbol(UiSymbol::clipboard);
            } else {
                icon.paint(&painter, iconRect);
            }
            break;
        }
        case ClipboardRowIcon::photo:
            symbol(UiSymbol::photo);
            break;
        case ClipboardRowIcon::ellipsis:
            symbol(UiSymbol::more);
            break;
        case ClipboardRowIcon::tag:
            symbol(UiSymbol::tag);
            break;
    }
}

void ClipboardResultRowPainter::paintLabels(QPainter& painter, const ClipboardRowPresentation& row,
                                            const QRect& rect, int labelX, const Ink& ink) const {
    // Clamped at zero so that a row narrower than the icon and its margins elides its labels to
    // nothing instead of receiving a negative width.
    const int labelWidth = std::max(0, rect.right() - labelX - 8);
    QFont titleFont = font_;
    titleFont.setPointSizeF(10);
    QFont subtitleFont = font_;
    subtitleFont.setPointSizeF(8.5);
    const QFontMetrics titleMetrics(titleFont);
    const QFontMetrics subtitleMetrics(subtitleFont);
    const QString title =
        titleMetrics.elidedText(QString::fromStdString(row.title), Qt::ElideRight, labelWidth);
    const int titleHeight = titleMetrics.height();
    // Compact rows and rows without a subtitle draw only the title, centred vertically in the row.
    if (compact_ || row.subtitle.empty()) {
        painter.setFont(titleFont);
        painter.setPen(ink.primary);
        painter.drawText(
            QRect(labelX, rect.top() + (rect.height() - titleHeight) / 2, labelWidth, titleHeight),
            Qt::AlignLeft | Qt::AlignVCenter, title);
        return;
    }
    const int subtitleHeight = subtitleMetrics.height();
    // The title, a 2-pixel gap and the subtitle are centred as one block. Example: a 44-pixel row
    // with 16- and 13-pixel lines gives blockTop = top + (44 − 31) / 2 = top + 6.
    const int blockTop = rect.top() + (rect.height() - (titleHeight + 2 + subtitleHeight)) / 2;
    painter.setFont(titleFont);
    painter.setPen(ink.primary);
    painter.drawText(QRect(labelX, blockTop, labelWidth, titleHeight), Qt::AlignLeft | Qt::AlignVCenter,
                     title);
    painter.setFont(subtitleFont);
    painter.setPen(ink.secondary);
    painter.drawText(
        QRect(labelX, blockTop + titleHeight + 2, labelWidth, subtitleHeight),
        Qt::AlignLeft | Qt::AlignVCenter,
        subtitleMetrics.elidedText(QString::fromStdString(row.subtitle), Qt::ElideRight, labelWidth));
}

}  // namespace quorvane
