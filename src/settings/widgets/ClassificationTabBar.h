#pragma once

// The classification window's tab bar: the style draws the tabs, then the current one is filled in the
// accent's hue (UiColors::selection), so it stands out at 3:1 from the other tabs and the window. The styles'
// own current tab is a shade lighter than the rest, next to invisible in dark palettes. Main thread only.

#include <QTabBar>

namespace quorvane {

class ClassificationTabBar : public QTabBar {
    Q_OBJECT

public:
    explicit ClassificationTabBar(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace quorvane
