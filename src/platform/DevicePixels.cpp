#include "platform/DevicePixels.h"

#include <cmath>

namespace quorvane {

namespace {

double ratioOf(const ScreenDescription& screen) {
    // A ratio the screen cannot have means no scaling rather than a division by nothing.
    return screen.devicePixelRatio > 0 ? screen.devicePixelRatio : 1;
}

// How far apart the widths' and heights' ratios may be for a reported window to match one on screen: the
// rounding of a scaled window's size, never a title bar's height.
constexpr double kShapeTolerance = 0.03;

// Toolkits scale by quarters at the finest; a ratio that rounding put near one is that one.
double snappedScale(double scale) {
    const double quarters = std::round(scale * 4) / 4;
    return quarters > 0 && std::abs(quarters - scale) < 0.02 ? quarters : scale;
}

// The most a toolkit's own frame (resize margins, shadow) adds all round, as a share of the window's width.
constexpr double kMostMarginShare = 0.1;

// The scale of a program whose window is drawn inside `window` with the same margin all round, in the
// server's pixels (GTK 4 keeps one for resizing round its own title bar): the difference of width and height
// is free of the margin, where the sizes' ratios are not. Nothing when no such margin explains the window.
std::optional<double> scaleWithinMargin(const ScreenRect& reported, const ScreenRect& window) {
    const double sidesApart = reported.width - reported.height;
    if (std::abs(sidesApart) < 0.2 * std::max(reported.width, reported.height)) return std::nullopt;
    const double scale = (window.width - window.height) / sidesApart;
    // Only a scale a toolkit can have: otherwise the window is not the reported one with a margin.
    const double quarters = std::round(scale * 4) / 4;
    if (!(quarters > 0) || std::abs(quarters - scale) >= 0.02) return std::nullopt;
    const double margin = (window.width - reported.width * quarters) / 2;
    if (margin < 0 || margin > kMostMarginShare * window.width) return std::nullopt;
    return quarters;
}

}  // namespace

ScreenRect ProgramUnits::devicePixels(const ScreenRect& reported) const {
    return {deviceOrigin.x + (reported.x - reportedWindow.x) * scale,
            deviceOrigin.y + (reported.y - reportedWindow.y) * scale, reported.width * scale,
            reported.height * scale};
}

std::optional<ProgramUnits> programUnits(const ScreenRect& reportedWindow,
                                         const ProgramWindowPlacement& placement) {
    if (!(reportedWindow.width > 0 && reportedWindow.height > 0) || !reportedWindow.isFinite())
        return std::nullopt;
    std::optional<ProgramUnits> best;
    double bestMismatch = kShapeTolerance;
    // What the program says of its shadow first: the margin it makes need not be the same all round.
    std::vector<ScreenRect> windows{placement.client, placement.frame};
    if (placement.content) windows.insert(windows.begin(), *placement.content);
    for (const ScreenRect& window : windows) {
        if (!(window.width > 0 && window.height > 0)) continue;
        const auto withinMargin = scaleWithinMargin(reportedWindow, window);
        const double across = window.width / reportedWindow.width;
        const double down = window.height / reportedWindow.height;
        // A margin explains the window fully; a small window's margin alone could make its shape differ.
        const double mismatch = withinMargin ? 0 : std::abs(across - down) / std::max(across, down);
        if (mismatch >= bestMismatch) continue;
        bestMismatch = mismatch;
        const double scale = withinMargin.value_or(
            snappedScale((window.width + window.height) / (reportedWindow.width + reportedWindow.height)));
        // A window a little smaller than the X window sits in its middle.
        best = ProgramUnits{reportedWindow,
                            {window.x + (window.width - reportedWindow.width * scale) / 2,
                             window.y + (window.height - reportedWindow.height * scale) / 2},
                            scale};
    }
    return best;
}

ScreenRect devicePixelFrame(const ScreenDescription& screen) {
    const double ratio = ratioOf(screen);
    return {screen.frame.x, screen.frame.y, screen.frame.width * ratio, screen.frame.height * ratio};
}

ScreenRect deviceIndependentRect(const ScreenRect& rect, const std::vector<ScreenDescription>& screens) {
    if (screens.empty()) return rect;
    const ScreenDescription* holder = &screens.front();
    for (const ScreenDescription& screen : screens) {
        if (devicePixelFrame(screen).contains(rect.mid())) {
            holder = &screen;
            break;
        }
    }
    const double ratio = ratioOf(*holder);
    const ScreenPoint corner = holder->frame.origin();
    return {corner.x + (rect.x - corner.x) / ratio, corner.y + (rect.y - corner.y) / ratio,
            rect.width / ratio, rect.height / ratio};
}

}  // namespace quorvane
