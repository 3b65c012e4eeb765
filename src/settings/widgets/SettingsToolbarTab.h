#pragma once

// One segment of the settings toolbar: a checkable push button drawn as part of a joined row, the chosen
// one filled in the accent's hue (UiColors::selection), every border from UiColors::controlOutline, so the
// row and the chosen tab both stand out at 3:1 in light and dark palettes. Main thread only.

#include <QPushButton>

namespace quorvane {

class SettingsToolbarTab : public QPushButton {
    Q_OBJECT

public:
    // Where the segment sits in its row: the ends are rounded, inner segments share their left border.
    enum class Position { only, first, middle, last };

    explicit SettingsToolbarTab(const QString& title, QWidget* parent = nullptr);

    void setPosition(Position position);
    Position position() const { return position_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Position position_ = Position::only;
};

}  // namespace quorvane
