/*
 * Measures text in Qt's general system font; a point size of zero or below keeps that font's own
 * size, and empty text is 0 without building a font.
 */
#include "platform/linux/qt/QtTextWidthMeasurer.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QString>

namespace quorvane {

double QtTextWidthMeasurer::width(std::string_view text, double pointSize) const {
    if (text.empty()) return 0;
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    if (pointSize > 0) font.setPointSizeF(pointSize);
    return QFontMetricsF(font).horizontalAdvance(
        QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
}

}  // namespace quorvane
