#include <gtest/gtest.h>

#include <QImage>

#include "support/QtTestApplication.h"
#include "ui/ScaledImageView.h"

namespace quorvane {
namespace {

QImage drawn(ScaledImageView& view) {
    return view.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// A wide picture in a square view: full width, centred vertically, its proportions kept; the bands above
// and below show what lies behind it.
TEST(ScaledImageViewTest, APictureFitsCentredWithItsProportions) {
    testing::qtTestApplication();
    QImage picture(40, 20, QImage::Format_RGB32);
    picture.fill(QColor(200, 0, 0));
    ScaledImageView view;
    view.resize(80, 80);
    view.setImage(picture);
    EXPECT_EQ(view.imagePixels(), QSize(40, 20));

    const QImage out = drawn(view);
    const QColor red(200, 0, 0);
    EXPECT_EQ(out.pixelColor(0, 40), red);
    EXPECT_EQ(out.pixelColor(79, 40), red);
    EXPECT_EQ(out.pixelColor(40, 21), red);
    EXPECT_EQ(out.pixelColor(40, 58), red);
    EXPECT_NE(out.pixelColor(40, 10), red);
    EXPECT_NE(out.pixelColor(40, 70), red);
}

TEST(ScaledImageViewTest, WithoutAPictureItShowsItsPlaceholderOnItsShade) {
    testing::qtTestApplication();
    ScaledImageView view;
    view.resize(160, 60);
    EXPECT_EQ(view.imagePixels(), QSize());
    const QImage empty = drawn(view);

    view.setPlaceholder(QStringLiteral("No Image"));
    const QImage withText = drawn(view);
    EXPECT_NE(withText, empty);
    // The text sits in the middle; the corners stay as they were.
    EXPECT_EQ(withText.pixelColor(1, 1), empty.pixelColor(1, 1));

    view.setBackgroundShade(0.5);
    EXPECT_NE(drawn(view).pixelColor(1, 1), empty.pixelColor(1, 1));

    // A picture replaces the placeholder.
    QImage picture(10, 10, QImage::Format_RGB32);
    picture.fill(QColor(0, 0, 255));
    view.setImage(picture);
    EXPECT_EQ(drawn(view).pixelColor(80, 30), QColor(0, 0, 255));
}

}  // namespace
}  // namespace quorvane
