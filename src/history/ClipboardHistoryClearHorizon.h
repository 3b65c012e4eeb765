#pragma once

// The time up to which a Clear All History being erased has cleared: entries created then or before are gone
// for every reader, although the writer still deletes them a step at a time. Safe from any thread.

#include <atomic>
#include <cmath>
#include <limits>
#include <optional>

#include "base/Date.h"

namespace quorvane {

class ClipboardHistoryClearHorizon {
public:
    void set(Date clearedUpTo) { seconds_ = clearedUpTo.timeIntervalSince1970; }
    void reset() { seconds_ = std::numeric_limits<double>::quiet_NaN(); }
    // Nothing while no clear is being erased.
    std::optional<Date> clearedUpTo() const {
        const double seconds = seconds_.load();
        if (std::isnan(seconds)) return std::nullopt;
        return Date(seconds);
    }

private:
    std::atomic<double> seconds_{std::numeric_limits<double>::quiet_NaN()};
};

}  // namespace quorvane
