#pragma once

// LibreOffice (toolkit "VCL") reports the panes below its window's own menu bar from the top of the window,
// as if the menu bar took no room: its root pane has the size of the area it fills but that area's parent's
// origin one menu bar higher, and so has every text and caret inside it (25 units in Writer, at a scale of 1
// or 2, maximized or not). The area around it is reported where it is drawn. On its GTK 3 plugin (toolkit
// "gtk") the root pane is the window's child: with the window's width, but one menu bar shorter and at the
// window's top, where the X server has the menu bar, and the window itself is reported with a height of its
// own. There the root pane, which fills the window below the menu bar, gives the units. Plain functions.

#include <optional>
#include <vector>

#include "platform/DevicePixels.h"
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
    // The program's units for a root pane reported as `rootPane` in a window the X server has at `client`
    // (its pixels), when the pane is that window's width, at its top and shorter by a menu bar: the pane's
    // bottom-left corner is the window's. Nothing otherwise.
    static std::optional<ProgramUnits> unitsBelowMenuBar(const ScreenRect& rootPane,
                                                         const ScreenRect& client);
};

}  // namespace quorvane
