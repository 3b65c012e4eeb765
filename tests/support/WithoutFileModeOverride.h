#pragma once

// Root's overriding of file modes (CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER) dropped from the
// calling thread's effective set for the object's life, so file modes hold as a normal user meets them
// (the tests run as root). Threads started meanwhile keep the reduced set. Does nothing where the set
// cannot be changed.

#include <linux/capability.h>

namespace quorvane::testing {

class WithoutFileModeOverride {
public:
    WithoutFileModeOverride();
    ~WithoutFileModeOverride();
    WithoutFileModeOverride(const WithoutFileModeOverride&) = delete;
    WithoutFileModeOverride& operator=(const WithoutFileModeOverride&) = delete;

private:
    __user_cap_header_struct header_{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct saved_[2]{};
    bool dropped_ = false;
};

}  // namespace quorvane::testing
