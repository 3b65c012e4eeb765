#include "platform/linux/atspi/AtSpiMisplacedPane.h"

#include <cmath>

namespace quorvane {

namespace {
// Sizes are whole units; a unit either way is rounding of a scaled window.
constexpr double kSizeTolerance = 1;
// No menu bar is taller than this share of its window: a larger offset is another layout, not this fault.
constexpr double kMostShiftShare = 0.25;
}  // namespace

std::optional<ScreenPoint> AtSpiMisplacedPane::shift(const ScreenRect& parent, const ScreenRect& child) {
    if (!parent.isFinite() || !child.isFinite() || !(parent.width > 0 && parent.height > 0))
        return std::nullopt;
    if (std::abs(parent.width - child.width) > kSizeTolerance ||
        std::abs(parent.height - child.height) > kSizeTolerance)
        return std::nullopt;
    const ScreenPoint by{parent.x - child.x, parent.y - child.y};
    if (by.x == 0 && by.y == 0) return std::nullopt;
    if (std::abs(by.x) > kMostShiftShare * parent.width || std::abs(by.y) > kMostShiftShare * parent.height)
        return std::nullopt;
    return by;
}

std::optional<ScreenPoint> AtSpiMisplacedPane::shiftAlong(const std::vector<ScreenRect>& chain) {
    for (std::size_t i = 1; i < chain.size(); ++i) {
        if (auto by = shift(chain[i], chain[i - 1])) return by;
    }
    return std::nullopt;
}

std::optional<ProgramUnits> AtSpiMisplacedPane::unitsBelowMenuBar(const ScreenRect& rootPane,
                                                                  const ScreenRect& client) {
    if (!rootPane.isFinite() || !client.isFinite() || !(rootPane.width > 0 && rootPane.height > 0) ||
        !(client.width > 0 && client.height > 0))
        return std::nullopt;
    // Whole scales only (GDK_SCALE); the program's global units are the X server's pixels over it.
    const double scale = std::round(client.width / rootPane.width);
    if (scale < 1) return std::nullopt;
    const double tolerance = kSizeTolerance * scale;
    if (std::abs(rootPane.width * scale - client.width) > tolerance ||
        std::abs(rootPane.x * scale - client.x) > tolerance ||
        std::abs(rootPane.y * scale - client.y) > tolerance)
        return std::nullopt;
    const double menuBar = client.height - rootPane.height * scale;
    if (menuBar <= tolerance || menuBar > kMostShiftShare * client.height) return std::nullopt;
    // The window's area in the program's units, so placed that the pane's bottom is the window's.
    const ScreenRect window{rootPane.x, rootPane.maxY() - client.height / scale, client.width / scale,
                            client.height / scale};
    return ProgramUnits{window, client.origin(), scale};
}

}  // namespace quorvane
