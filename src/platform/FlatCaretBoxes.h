#pragma once

// The caret of an editor whose character boxes have no height and stand off by its view's own border, as
// KDE's editor view reports them: the boxes' tops and spacing still tell the line, and where the caret's line
// starts against the view's left edge tells the border counted twice. Plain functions.

#include <optional>

#include "platform/ScreenGeometry.h"

namespace quorvane {

// What such an editor says around the caret, all in the same pixels.
struct FlatCaretReadings {
    // A point on the caret's line where the caret stands (its left edge and the line's top).
    ScreenPoint caret;
    // The left edge of the first character of the caret's line.
    std::optional<double> lineStartX;
    // The text view's frame and its parent's.
    ScreenRect view;
    std::optional<ScreenRect> viewParent;
    // The tops of the lines just above and below the caret's, where there are such lines.
    std::optional<double> lineAboveY;
    std::optional<double> lineBelowY;
    // A character's width on the caret's line, for a line's height when no other line tells it.
    double characterWidth = 0;
};

// Whether a character box is such a flat one: wide, but of no height.
bool isFlatCharacterBox(const ScreenRect& box);

// The caret's rectangle, zero wide; nothing when the readings give no line height.
std::optional<ScreenRect> caretFromFlatBoxes(const FlatCaretReadings& readings);

}  // namespace quorvane
