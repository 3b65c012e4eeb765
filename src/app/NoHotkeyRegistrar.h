#pragma once

#include <cstdint>

#include "platform/HotkeyRegistrar.h"

namespace quorvane {

// Stands in when the platform gives no hot-key registrar: nothing is grabbed, every registration fails.
class NoHotkeyRegistrar final : public HotkeyRegistrar {
public:
    Result registerHotkey(std::uint16_t, std::uint64_t, std::uint32_t) override {
        return {statusNoDisplay, 0};
    }
    void unregisterHotkey(HotkeyRef) override {}
    Subscription installPressHandler(PressHandler) override { return {}; }
};

}  // namespace quorvane
