#include "platform/linux/atspi/AtSpiFocusMemory.h"

#include <algorithm>
#include <cmath>

namespace quorvane {

std::int64_t AtSpiFocusMemory::nowMilliseconds() const {
    return std::llround(clock_.now().timeIntervalSince1970 * 1000.0);
}

void AtSpiFocusMemory::report(const AccessibleElement& element, bool focused) {
    auto known = std::find_if(reported_.begin(), reported_.end(),
                              [&](const ReportedFocus& reported) { return reported.element == element; });
    if (focused) {
        if (known != reported_.end()) reported_.erase(known);
        reported_.insert(reported_.begin(), ReportedFocus{element, std::nullopt});
    } else if (known != reported_.end()) {
        if (!known->lostAtMilliseconds) known->lostAtMilliseconds = nowMilliseconds();
    } else {
        // An element losing the focus had it until now, even when its gain came before the port listened (a
        // program focused before ours started): when a grab takes it just then, it is the best guess.
        reported_.push_back(ReportedFocus{element, nowMilliseconds()});
    }
    if (reported_.size() > reportedFocusLimit) reported_.resize(reportedFocusLimit);
}

std::optional<AccessibleElement> AtSpiFocusMemory::recall(
    const std::function<Standing(const AccessibleElement&)>& standing) {
    for (ReportedFocus& reported : reported_) {
        if (reported.lostAtMilliseconds &&
            nowMilliseconds() - *reported.lostAtMilliseconds > recentFocusMilliseconds) {
            continue;
        }
        const Standing now = standing(reported.element);
        if (now == Standing::passedOver) continue;
        if (now == Standing::focused) {
            reported.lostAtMilliseconds.reset();
        } else if (!reported.lostAtMilliseconds) {
            // Its loss not reported yet: lost now, as far as the port can tell.
            reported.lostAtMilliseconds = nowMilliseconds();
        }
        return reported.element;
    }
    return std::nullopt;
}

}  // namespace quorvane
