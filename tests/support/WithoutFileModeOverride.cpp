/*
 * Saves the thread's capability sets, clears three bits from the effective set, and restores the
 * saved sets on destruction only when the clearing call succeeded.
 */
#include "support/WithoutFileModeOverride.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <initializer_list>

namespace quorvane::testing {

WithoutFileModeOverride::WithoutFileModeOverride() {
    if (::syscall(SYS_capget, &header_, saved_) != 0) return;
    __user_cap_data_struct dropped[2] = {saved_[0], saved_[1]};
    // All three capabilities are numbered below 32, so their bits lie in the first data word.
    for (int capability : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER})
        dropped[0].effective &= ~(1u << capability);
    dropped_ = ::syscall(SYS_capset, &header_, dropped) == 0;
}

WithoutFileModeOverride::~WithoutFileModeOverride() {
    if (dropped_) ::syscall(SYS_capset, &header_, saved_);
}

}  // namespace quorvane::testing
