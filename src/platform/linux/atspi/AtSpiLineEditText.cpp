#include "platform/linux/atspi/AtSpiLineEditText.h"

#include <cmath>

namespace quorvane {

std::optional<double> AtSpiLineEditText::shift(const ScreenRect& box, std::int64_t character, int left,
                                               int right, const OffsetAt& offsetAt,
                                               std::optional<double> expected) {
    if (!box.isFinite() || box.width <= 0 || character < 0 || right <= left) return std::nullopt;
    const auto past = [&](int x) -> std::optional<bool> {
        const auto offset = offsetAt(x);
        if (!offset) return std::nullopt;
        return *offset > character;
    };
    // The drawn middle lies in [after - 1, after); the boxes are whole units, and so is their distance
    // from the drawn ones.
    const auto shiftFor = [&](int after) { return std::floor(after - 0.5 - box.midX()); };
    // The offsets grow left to right: the first point past the character lies in (before, after], once
    // `before` is known not past it and `after` past it.
    std::optional<int> before;
    std::optional<int> after;
    if (expected && std::isfinite(*expected)) {
        // The one point whose shift is the expected one.
        const double guess = std::ceil(*expected + 0.5 + box.midX());
        if (guess > left && guess <= right) {
            const auto atGuess = past(int(guess));
            if (!atGuess) return std::nullopt;
            (*atGuess ? after : before) = int(guess);
            const int neighbour = *atGuess ? int(guess) - 1 : int(guess) + 1;
            if (neighbour >= left && neighbour <= right) {
                const auto atNeighbour = past(neighbour);
                if (!atNeighbour) return std::nullopt;
                if (*atNeighbour) {
                    if (!after || neighbour < *after) after = neighbour;
                } else if (!before || neighbour > *before) {
                    before = neighbour;
                }
            }
            if (before && after && *after - *before == 1) return shiftFor(*after);
        }
    }
    if (!before) {
        const auto atLeft = past(left);
        if (!atLeft || *atLeft) return std::nullopt;
        before = left;
    }
    if (!after) {
        const auto atRight = past(right);
        if (!atRight || !*atRight) return std::nullopt;
        after = right;
    }
    while (*after - *before > 1) {
        const int middle = *before + (*after - *before) / 2;
        const auto isPast = past(middle);
        if (!isPast) return std::nullopt;
        (*isPast ? after : before) = middle;
    }
    return shiftFor(*after);
}

}  // namespace quorvane
