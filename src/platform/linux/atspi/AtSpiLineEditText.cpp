#include "platform/linux/atspi/AtSpiLineEditText.h"

#include <cmath>

namespace quorvane {

std::optional<double> AtSpiLineEditText::shift(const ScreenRect& box, std::int64_t character, int left,
                                               int right, const OffsetAt& offsetAt) {
    if (!box.isFinite() || box.width <= 0 || character < 0 || right <= left) return std::nullopt;
    const auto past = [&](int x) -> std::optional<bool> {
        const auto offset = offsetAt(x);
        if (!offset) return std::nullopt;
        return *offset > character;
    };
    // The offsets grow left to right: the first point past the character lies between the two ends.
    const auto atLeft = past(left);
    const auto atRight = past(right);
    if (!atLeft || !atRight || *atLeft || !*atRight) return std::nullopt;
    int before = left;
    int after = right;
    while (after - before > 1) {
        const int middle = before + (after - before) / 2;
        const auto isPast = past(middle);
        if (!isPast) return std::nullopt;
        (*isPast ? after : before) = middle;
    }
    // The drawn middle lies in [after - 1, after); the boxes are whole units, and so is their distance
    // from the drawn ones.
    return std::floor(after - 0.5 - box.midX());
}

}  // namespace quorvane
