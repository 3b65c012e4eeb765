#pragma once

// Another program that takes the clipboard with one text on a thread of its own and serves it until released
// or until `serving` is over. `setUp` makes it the owner a test needs before it takes the clipboard.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>

#include "desktop/support/TestSelectionOwner.h"

namespace quorvane::testing {

class OwnerThread {
public:
    OwnerThread(std::function<void(TestSelectionOwner&)> setUp, std::string text, std::string html,
                std::chrono::seconds serving)
        : thread_([this, setUp = std::move(setUp), text = std::move(text), html = std::move(html), serving] {
              TestSelectionOwner owner;
              if (setUp) setUp(owner);
              owner.take(text, html);
              owner.serveFor(serving, [this] { return released_.load(); });
              piecesSent_ = owner.piecesSent();
              textRequests_ = owner.textRequests();
              refusals_ = owner.refusals();
          }) {}
    OwnerThread(std::function<void(TestSelectionOwner&)> setUp, std::string text)
        : OwnerThread(std::move(setUp), std::move(text), {}, std::chrono::seconds(20)) {}
    ~OwnerThread() { release(); }
    OwnerThread(const OwnerThread&) = delete;
    OwnerThread& operator=(const OwnerThread&) = delete;

    // Ends the serving and waits for the thread: what the owner counted is read only after this.
    void release() {
        released_ = true;
        if (thread_.joinable()) thread_.join();
    }
    std::uint64_t piecesSent() const { return piecesSent_; }
    int textRequests() const { return textRequests_; }
    int refusals() const { return refusals_; }

private:
    std::atomic<bool> released_{false};
    std::uint64_t piecesSent_ = 0;
    int textRequests_ = 0;
    int refusals_ = 0;
    // Last, so that it starts once the rest is there.
    std::thread thread_;
};

}  // namespace quorvane::testing
