#pragma once

// Rectangles that other programs report, put first into the X server's pixels and then into Qt's global
// coordinates. A program reports in its own units: scaled by its own factor (GDK_SCALE, QT_SCALE_FACTOR),
// and GTK 4 relative to its window; what the X server says of the program's window against what the program
// reports of it gives both. With a scale factor Qt keeps each screen's top-left corner where the X server has
// it and divides distances from there by the screen's pixel ratio. Plain functions.

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/ScreenGeometry.h"
#include "platform/ScreenProvider.h"

namespace quorvane {

// A program's top-level window as the X server has it, in its pixels.
struct ProgramWindowPlacement {
    std::optional<std::int64_t> processIdentifier;
    // The program's own window, and the window manager's frame around it (the same without one).
    ScreenRect client;
    ScreenRect frame;
    // Where the program draws its window inside its own, when it says so (GTK's frame extents, round a
    // shadow of its own drawing).
    std::optional<ScreenRect> content;

    bool operator==(const ProgramWindowPlacement&) const = default;
};

// How one program's units turn into the X server's pixels: its window as it reports it has its top-left
// corner at `deviceOrigin`, and each unit is `scale` pixels.
struct ProgramUnits {
    ScreenRect reportedWindow;
    ScreenPoint deviceOrigin;
    double scale = 1;

    // A rectangle reported in the same units (and relative to the same origin) as the window.
    ScreenRect devicePixels(const ScreenRect& reported) const;
};

// The units of a program that reports its window as `reportedWindow`, placed on screen as `placement` says:
// the client or the framed window, whichever the reported one matches in shape (centred in it when a little
// smaller). Nothing when it matches neither (another window, or an empty one).
std::optional<ProgramUnits> programUnits(const ScreenRect& reportedWindow,
                                         const ProgramWindowPlacement& placement);

// The screen's area in the X server's pixels.
ScreenRect devicePixelFrame(const ScreenDescription& screen);

// `rect` (X server pixels) in device-independent pixels, scaled about the screen that holds its middle (the
// primary one when none does); unchanged without screens.
ScreenRect deviceIndependentRect(const ScreenRect& rect, const std::vector<ScreenDescription>& screens);

}  // namespace quorvane
