#pragma once

// A big copy cut into pieces that whichever thread is free takes next: the thread that made it, a few
// helpers of its own, and any other thread that would otherwise only wait for the copy (the main thread,
// when another program pastes the text being copied). Most of a big copy's time is the page faults of the
// new memory, which threads take in parallel. help() is safe from any thread while the copy exists.

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <mutex>

namespace quorvane {

class PiecewiseCopy {
public:
    static constexpr std::size_t defaultPieceBytes = 4u << 20;
    // Smaller copies are made in one go.
    static constexpr std::size_t worthFromBytes = 16u << 20;

    // Copies `size` bytes of `from` into `into`; both stay valid until copyWithHelpers() returns.
    PiecewiseCopy(const char* from, char* into, std::size_t size, std::size_t pieceBytes = defaultPieceBytes);
    PiecewiseCopy(const PiecewiseCopy&) = delete;
    PiecewiseCopy& operator=(const PiecewiseCopy&) = delete;

    // Copies everything, with up to `threads` - 1 helper threads (fewer when no more can be had); returns
    // once every piece is copied, those other threads took included.
    void copyWithHelpers(unsigned threads);
    // Copies pieces until none is left to take (at once when the copy is done).
    void help();

private:
    const char* from_;
    char* into_;
    std::size_t size_;
    std::size_t pieceBytes_;
    std::size_t pieces_;
    std::atomic<std::size_t> next_{0};
    std::atomic<std::size_t> copied_{0};
    std::mutex mutex_;
    std::condition_variable done_;
};

}  // namespace quorvane
