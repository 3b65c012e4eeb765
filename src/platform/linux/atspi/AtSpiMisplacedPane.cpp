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

}  // namespace quorvane
