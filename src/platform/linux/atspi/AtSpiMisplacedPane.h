#pragma once

// LibreOffice (toolkit "VCL") reports the panes below its window's own menu bar from the top of the window,
// as if the menu bar took no room: its root pane has the size of the area it fills but that area's parent's
// origin one menu bar higher, and so has every text and caret inside it (25 units in Writer, at a scale of 1
// or 2, maximized or not). The area around it is reported where it is drawn. Plain functions.

#include <optional>
#include <vector>

#include "platform/ScreenGeometry.h"

namespace quorvane {

class AtSpiMisplacedPane {
public:
    AtSpiMisplacedPane() = delete;

    // How far everything inside `child` must move to be where it is drawn, when `child` is reported with the
    // size of `parent` (to a unit) but not at its origin; nothing otherwise.
    static std::optional<ScreenPoint> shift(const ScreenRect& parent, const ScreenRect& child);
    // The first such shift along `chain`, the reported extents from an element up to its window.
    static std::optional<ScreenPoint> shiftAlong(const std::vector<ScreenRect>& chain);
};

}  // namespace quorvane
