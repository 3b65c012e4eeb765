#pragma once

// The application's style: the desktop's own (or the one given), except that check boxes, in forms and in
// list and table cells, are drawn with a border that stands out from the window and field backgrounds in
// light and dark palettes (UiColors::controlOutline); Fusion darkens the window colour for it, which a dark
// palette leaves invisible. Main thread only.

#include <QProxyStyle>

namespace quorvane {

class OutlinedIndicatorStyle final : public QProxyStyle {
    Q_OBJECT

public:
    // Takes `base`; without one, the desktop's style.
    explicit OutlinedIndicatorStyle(QStyle* base = nullptr);

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
};

}  // namespace quorvane
