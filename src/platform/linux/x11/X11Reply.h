#pragma once

// xcb hands every reply, event and error over in memory of its own that the caller frees with free(): one
// owner for all of them, so no path forgets one.

#include <cstdlib>
#include <memory>

namespace quorvane {

struct XcbFree {
    void operator()(void* memory) const { std::free(memory); }
};

template <typename T>
using XcbReply = std::unique_ptr<T, XcbFree>;

template <typename T>
XcbReply<T> xcbReply(T* reply) {
    return XcbReply<T>(reply);
}

}  // namespace quorvane
