#pragma once

// Draws one row of a result list: the rounded fill of the selected row (UiColors::selection), the
// application icon or a tinted symbol, and the title with the subtitle below it (the title alone in compact
// rows), each cut short with an ellipsis. Main thread only.

#include <QFont>
#include <QPalette>
#include <QRect>

#include "panel/model/ClipboardResultListModes.h"
#include "panel/model/ClipboardRowPresentation.h"

class QPainter;

namespace quorvane {

class ClipboardAppIconProvider;

class ClipboardResultRowPainter {
public:
    // `icons` may be null (the clipboard symbol stands in); it must outlive the painter.
    ClipboardResultRowPainter(const QPalette& palette, const QFont& font, qreal devicePixelRatio,
                              ClipboardResultListRowStyle style, ClipboardAppIconProvider* icons);

    void paint(QPainter& painter, const ClipboardRowPresentation& row, const QRect& rect,
               bool highlighted) const;

private:
    // The title's colour and the subtitle's and symbols' colour: the labels', or the selection's own.
    struct Ink {
        QColor primary;
        QColor secondary;
    };
    void paintIcon(QPainter& painter, const ClipboardRowPresentation& row, const QRect& iconRect,
                   const Ink& ink) const;
    void paintLabels(QPainter& painter, const ClipboardRowPresentation& row, const QRect& rect, int labelX,
                     const Ink& ink) const;

    QPalette palette_;
    QFont font_;
    qreal devicePixelRatio_;
    bool compact_;
    ClipboardAppIconProvider* icons_;
};

}  // namespace quorvane
