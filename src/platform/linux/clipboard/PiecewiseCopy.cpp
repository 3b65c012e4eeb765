#include "platform/linux/clipboard/PiecewiseCopy.h"

#include <algorithm>
#include <cstring>
#include <system_error>
#include <thread>
#include <vector>

namespace quorvane {

PiecewiseCopy::PiecewiseCopy(const char* from, char* into, std::size_t size, std::size_t pieceBytes)
    : from_(from),
      into_(into),
      size_(size),
      pieceBytes_(std::max<std::size_t>(pieceBytes, 1)),
      pieces_((size + pieceBytes_ - 1) / pieceBytes_) {}

void PiecewiseCopy::copyWithHelpers(unsigned threads) {
    std::vector<std::thread> helpers;
    for (unsigned helper = 1; helper < threads; ++helper) {
        try {
            helpers.emplace_back([this] { help(); });
        } catch (const std::system_error&) {
            // No thread to be had: the others take its pieces.
            break;
        }
    }
    help();
    {
        std::unique_lock lock(mutex_);
        done_.wait(lock, [this] { return copied_ == pieces_; });
    }
    for (std::thread& helper : helpers) helper.join();
}

void PiecewiseCopy::help() {
    for (std::size_t piece = next_++; piece < pieces_; piece = next_++) {
        const std::size_t offset = piece * pieceBytes_;
        std::memcpy(into_ + offset, from_ + offset, std::min(pieceBytes_, size_ - offset));
        if (++copied_ == pieces_) {
            // Under the lock, so that a waiter between its check and its wait cannot miss it.
            std::lock_guard lock(mutex_);
            done_.notify_all();
        }
    }
}

}  // namespace quorvane
