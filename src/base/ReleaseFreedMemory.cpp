#include "base/ReleaseFreedMemory.h"

#include <malloc.h>

namespace quorvane {

void releaseFreedMemory() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

void returnLargeBlocksToTheSystem() {
#if defined(__GLIBC__)
    constexpr int largeBlockBytes = 1 << 20;
    // Setting either bound also keeps the allocator from moving both.
    mallopt(M_MMAP_THRESHOLD, largeBlockBytes);
    mallopt(M_TRIM_THRESHOLD, 2 * largeBlockBytes);
#endif
}

}  // namespace quorvane
