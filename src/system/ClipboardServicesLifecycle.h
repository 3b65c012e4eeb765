#pragma once

// What a storage move asks of whoever owns the clipboard services (the service container): close them
// before the storage directory is copied, and build them again on whatever directory is in force afterwards.
// Call on the main queue only.

#include <functional>

namespace quorvane {

class ClipboardServicesLifecycle {
public:
    virtual ~ClipboardServicesLifecycle() = default;

    // Stops capture and puts null objects in place until the next build; the queued writes and index jobs
    // finish and both databases close behind it, without the main thread waiting. `closed`, when given, runs
    // on the main queue once nothing writes into the storage directory any more.
    virtual void tearDownClipboardServices(std::function<void()> closed) = 0;
    // Builds the services on the storage directory as it resolves now. Never throws.
    virtual void buildClipboardServices() = 0;
};

}  // namespace quorvane
