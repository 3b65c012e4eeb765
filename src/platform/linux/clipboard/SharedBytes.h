#pragma once

// Bytes shared with whoever else holds them, without a copy: `holder` keeps `view` alive for as long as the
// value lives. For handing a text we own to another thread that sends it.

#include <memory>
#include <string_view>

namespace quorvane {

struct SharedBytes {
    std::shared_ptr<const void> holder;
    std::string_view view;
};

}  // namespace quorvane
