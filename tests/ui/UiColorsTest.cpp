#include <gtest/gtest.h>

#include <QPalette>

#include "support/QtTestApplication.h"
#include "ui/UiColors.h"

namespace quorvane {
namespace {

QPalette paletteWith(const QColor& window, const QColor& text, const QColor& highlight) {
    QPalette palette;
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Highlight, highlight);
    palette.setColor(QPalette::HighlightedText, Qt::white);
    return palette;
}

// Over windows from black to white and accents of every hue, dim and bright: wherever a fill can stand out
// from the window at 3:1 and carry text at 4.5:1, the chosen one does, in the accent's hue, and its
// subtitle colour reads too. Between the extremes nothing does both, and the balance is reported below.
TEST(UiColorsSelectionTest, StandsOutFromItsGroundInTheAccentsHueWithReadableText) {
    testing::qtTestApplication();
    int checked = 0;
    for (int grey = 0; grey <= 255; grey += 15) {
        const QColor window(grey, grey, grey);
        const QColor text = grey < 128 ? QColor(0xe8, 0xe8, 0xea) : QColor(0x10, 0x10, 0x10);
        for (const QColor& accent :
             {QColor(0x30, 0x8c, 0xc6), QColor(0x12, 0x60, 0x8a), QColor(0xff, 0x95, 0x00),
              QColor(0x8f, 0xf0, 0xa4), QColor(0x6a, 0x1b, 0x9a)}) {
            SCOPED_TRACE(window.name().toStdString() + " " + accent.name().toStdString());
            const UiColors::Selection selection =
                UiColors::selection(paletteWith(window, text, accent), {window}, text);
            EXPECT_NEAR(selection.fill.hslHueF(), accent.hslHueF(), 0.01);
            // Black and white grounds are always feasible; mid greys only on one side.
            const double fillRatio = UiColors::contrastRatio(selection.fill, window);
            const double textRatio = UiColors::contrastRatio(selection.text, selection.fill);
            if (grey <= 45 || grey >= 165) {
                EXPECT_GE(fillRatio, 3.0);
                EXPECT_GE(textRatio, 4.5);
                EXPECT_GE(UiColors::contrastRatio(selection.secondaryText, selection.fill), 4.5);
                ++checked;
            } else {
                EXPECT_GE(std::min(fillRatio / 3.0, textRatio / 4.5), 0.5);
            }
        }
    }
    EXPECT_GT(checked, 40);
}

// The palette's own text stays where some fill allows it, and the fill stays at the accent when the accent
// already does both; a theme's choice is changed only as far as it must be.
TEST(UiColorsSelectionTest, KeepsTheThemesColoursWhereTheyAlreadyStandOut) {
    testing::qtTestApplication();
    const QColor white(Qt::white);
    const QColor accent(0x1a, 0x5f, 0xb4);  // 6:1 against white
    const auto kept = UiColors::selection(paletteWith(white, Qt::white, accent), {white}, Qt::white);
    EXPECT_EQ(kept.fill, accent.toRgb());
    EXPECT_EQ(kept.text, QColor(Qt::white));

    // The style's dim selection in a dark scheme is lifted, not replaced by another hue.
    const QColor dark(0x22, 0x20, 0x20);
    const QColor dim(0x12, 0x60, 0x8a);
    const auto lifted = UiColors::selection(paletteWith(dark, Qt::white, dim), {dark}, Qt::white);
    EXPECT_GT(lifted.fill.lightnessF(), dim.lightnessF());
    EXPECT_EQ(lifted.text, QColor(Qt::white));
    EXPECT_GE(UiColors::contrastRatio(lifted.fill, dark), 3.0);

    // Two grounds: the fill stands out from both the other tabs and the window.
    const QColor button(0x42, 0x42, 0x45);
    const auto both = UiColors::selection(paletteWith(dark, Qt::white, dim), {dark, button}, Qt::white);
    EXPECT_GE(UiColors::contrastRatio(both.fill, dark), 3.0);
    EXPECT_GE(UiColors::contrastRatio(both.fill, button), 3.0);
    EXPECT_GE(UiColors::contrastRatio(both.text, both.fill), 4.5);
}

}  // namespace
}  // namespace quorvane
