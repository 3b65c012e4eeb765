#pragma once

// Where a monitor stopped on the pasteboard: the change count it had checked and the repeat test's
// fingerprint of the last item it captured or took as seen. A monitor that takes over from another starts
// from it, so that a copy made while one stopped and the other started is captured, not taken as seen.
// Plain value.

#include <cstdint>
#include <optional>
#include <string>

namespace quorvane {

struct ClipboardChangePosition {
    std::int64_t changeCount = 0;
    std::optional<std::string> fingerprint;
};

}  // namespace quorvane
