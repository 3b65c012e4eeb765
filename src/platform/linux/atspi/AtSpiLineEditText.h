#pragma once

// Qt's line edit (toolkit "Qt") answers its characters' boxes from its own left edge, as if its text began
// there and never scrolled: they leave out its frame and margin, an action's icon before the text (25 units
// more) and how far a long text has scrolled. Its offset at a point is taken from the text as drawn, as a
// click's is, so where the offsets pass a character tells how far the boxes are off. Plain functions, safe
// from any thread.

#include <cstdint>
#include <functional>
#include <optional>

#include "platform/ScreenGeometry.h"

namespace quorvane {

class AtSpiLineEditText {
public:
    AtSpiLineEditText() = delete;

    // The offset the program answers for the point at `x` on the text's line; nothing when it does not.
    using OffsetAt = std::function<std::optional<std::int64_t>(int x)>;

    // How far right of its reported `box` the text draws `character` (negative when scrolled), in the
    // program's units: found by the first point in [left, right] whose offset lies past the character, a
    // point past a character's middle belonging after it. Nothing when the offsets do not pass it there (the
    // character is not shown, the text runs right to left, the program did not answer). `expected`, the
    // field's shift found before, is tried first: two points confirm it where the field has not moved or
    // scrolled since, instead of a halving search over its width.
    static std::optional<double> shift(const ScreenRect& box, std::int64_t character, int left, int right,
                                       const OffsetAt& offsetAt, std::optional<double> expected = {});
};

}  // namespace quorvane
