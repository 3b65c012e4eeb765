#pragma once

// A picture scaled to fit the widget with its proportions kept, centred and smoothly drawn; a line of text in
// the secondary colour in its place while there is none. The pin and text-recognition windows show their
// pictures this way. Main thread only.

#include <QImage>
#include <QString>
#include <QWidget>

namespace quorvane {

class ScaledImageView : public QWidget {
public:
    explicit ScaledImageView(QWidget* parent = nullptr) : QWidget(parent) {}

    void setImage(QImage image);
    // The picture's size in pixels; empty without one.
    QSize imagePixels() const { return image_.isNull() ? QSize() : image_.size(); }
    // Shown centred while there is no picture.
    void setPlaceholder(QString text);
    // Fills the whole widget behind the picture with the label colour at this opacity (0: no fill).
    void setBackgroundShade(qreal alpha);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage image_;
    QString placeholder_;
    qreal backgroundShade_ = 0;
};

}  // namespace quorvane
