#pragma once

// Brings the interior pages of the index file's b-trees into the system's cache behind a start. After a
// reboot or once the system has dropped the file, a search descends each tree from its root through pages
// read from the disk one after another, three or four reads a row; with the interior pages cached a row
// costs the read of its leaf at most. The pages are read with pread() into one page's buffer on a thread of
// its own, a level of every tree at a time and announced to the system first, so its reads run side by
// side; nothing stays mapped or held in this process, and no search waits for the walk. Leaves are not
// read (apart from one per level to learn the tree's depth): they are most of the file. The file is read as
// it is on disk: pages still only in the write-ahead log are read in their older form, which costs a wasted
// read at most. start(), wait() and the destructor are safe from any thread.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <vector>

#include "base/SerialQueue.h"

namespace quorvane {

class ClipboardSearchTreePages {
public:
    explicit ClipboardSearchTreePages(std::filesystem::path path);
    // Stops a walk under way after the page it reads.
    ~ClipboardSearchTreePages();
    ClipboardSearchTreePages(const ClipboardSearchTreePages&) = delete;
    ClipboardSearchTreePages& operator=(const ClipboardSearchTreePages&) = delete;

    // Queues the walk of the trees rooted at `roots` of a file of `pageSize` bytes a page.
    void start(std::int64_t pageSize, std::vector<std::int64_t> roots);
    // Waits until the walks started so far ended. For tests and benchmarks.
    void wait();

    // Reads the interior pages of the trees of the file at `path`; returns the pages read that were interior
    // ones. Pages that are not b-tree pages (a damaged or changing file) end their branch. Stops early once
    // `stop` is set.
    static std::vector<std::int64_t> readInterior(const std::filesystem::path& path, std::int64_t pageSize,
                                                  const std::vector<std::int64_t>& roots,
                                                  const std::atomic<bool>& stop);

private:
    std::filesystem::path path_;
    std::atomic<bool> stop_{false};
    // Last: destroyed first, so a walk it runs ends before what it reads goes.
    SerialQueue queue_{"ClipboardSearchTreePages"};
};

}  // namespace quorvane
