#pragma once

#include "platform/LaunchAtLoginManaging.h"

namespace quorvane {

// Stands in when the desktop gives no autostart folder: the status is unknown and turning it on fails.
class UnavailableLaunchAtLoginManager final : public LaunchAtLoginManaging {
public:
    LaunchAtLoginStatus status() const override { return LaunchAtLoginStatus::unknown; }
    void setEnabled(bool) override { throw LaunchAtLoginManagerError(); }
};

}  // namespace quorvane
