#include "platform/FlatCaretBoxes.h"

#include <cmath>

namespace quorvane {

namespace {

// How far the line's start may stand from the view's border width for the two to be the same offset: the
// view's own frame line and rounding.
constexpr double kBorderTolerance = 4;
// A monospaced line is about twice as tall as its characters are wide.
constexpr double kLineHeightPerCharacterWidth = 2;
// Taller than this is no one line of text.
constexpr double kTallestLine = 60;

std::optional<double> lineHeight(const FlatCaretReadings& readings) {
    const auto plausible = [](double height) { return height > 0 && height <= kTallestLine; };
    if (readings.lineAboveY && plausible(readings.caret.y - *readings.lineAboveY))
        return readings.caret.y - *readings.lineAboveY;
    if (readings.lineBelowY && plausible(*readings.lineBelowY - readings.caret.y))
        return *readings.lineBelowY - readings.caret.y;
    const double guess = readings.characterWidth * kLineHeightPerCharacterWidth;
    if (plausible(guess)) return guess;
    return std::nullopt;
}

}  // namespace

bool isFlatCharacterBox(const ScreenRect& box) {
    return box.isFinite() && box.width > 0 && box.height == 0;
}

std::optional<ScreenRect> caretFromFlatBoxes(const FlatCaretReadings& readings) {
    const auto height = lineHeight(readings);
    if (!height) return std::nullopt;
    double x = readings.caret.x;
    // The line starts inside the view by as much as the view is inside its parent: the view's border, which
    // the editor counts once more. A line that starts elsewhere (scrolled, centred) is taken as it is.
    if (readings.lineStartX && readings.viewParent) {
        const double indent = *readings.lineStartX - readings.view.x;
        const double border = readings.view.x - readings.viewParent->x;
        if (indent > 0 && border > 0 && std::abs(indent - border) <= kBorderTolerance) x -= indent;
    }
    return ScreenRect{x, readings.caret.y, 0, *height};
}

}  // namespace quorvane
