/*
 * Reads and writes the remembered list width as a number in the settings, treating a missing,
 * non-numeric, infinite or non-positive value as absent, and clamps it into the split view's room.
 */
#include "panel/model/ClipboardSplitDividerPlacement.h"

#include <algorithm>
#include <cmath>

#include "platform/UserDefaults.h"

namespace quorvane {

std::optional<double> ClipboardSplitDividerPlacement::savedListWidth(const UserDefaults& userDefaults) {
    const auto stored = userDefaults.object(defaultsKey);
    if (!stored) return std::nullopt;
    const auto width = stored->numberValue();
    if (!width || !std::isfinite(*width) || *width <= 0) return std::nullopt;
    return width;
}

void ClipboardSplitDividerPlacement::saveListWidth(UserDefaults& userDefaults, double width) {
    userDefaults.set(defaultsKey, DefaultsValue(width));
}

std::optional<int> ClipboardSplitDividerPlacement::listWidth(std::optional<double> remembered, int width,
                                                             int currentListWidth) {
    if (remembered && *remembered > 0) {
        // The ceiling leaves the detail pane its minimum but never drops below the list's: with
        // width 300 it is max(100, 150) = 150, so a remembered 400 gives 150; with width 600 a
        // remembered 100 rises to 150.
        const double upper = std::max<double>(width - minimumDetailWidth, minimumListWidth);
        return static_cast<int>(std::min(std::max(*remembered, double(minimumListWidth)), upper));
    }
    // A list this narrow was never placed.
    if (currentListWidth < 10) return defaultListWidth;
    // A list already placed keeps its width when nothing is remembered.
    return std::nullopt;
}

}  // namespace quorvane
