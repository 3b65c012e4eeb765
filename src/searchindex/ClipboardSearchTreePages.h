#pragma once

// Brings the pages a start's first searches read into the system's cache behind the start. After a reboot or
// once the system has dropped the file, a search descends each tree from its root through pages read from
// the disk one after another, three or four reads a row; with the interior pages cached a row costs the
// read of its leaf at most. So the interior pages of every tree are read, a level of every tree at a time,
// each level announced to the system first so that its reads run side by side; then the leaves of the few
// small tables read for every candidate, and those holding the newest documents. Other leaves, most of the
// file, are left alone (but one per level, to learn a tree's depth). Everything is read with pread() into a
// buffer used over, on a thread of its own: nothing stays mapped or held in this process, and no search
// waits for it. The file is read as it is on disk: pages still only in the write-ahead log are read in
// their older form, which costs a wasted read at most. start(), wait() and the destructor are safe from any
// thread.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <vector>

#include "base/SerialQueue.h"

namespace quorvane {

class SQLiteDatabase;

class ClipboardSearchTreePages {
public:
    explicit ClipboardSearchTreePages(std::filesystem::path path);
    // Stops a walk under way after the page it reads.
    ~ClipboardSearchTreePages();
    ClipboardSearchTreePages(const ClipboardSearchTreePages&) = delete;
    ClipboardSearchTreePages& operator=(const ClipboardSearchTreePages&) = delete;

    // Some rows of one table: the rows `rowids` of the table rooted at `root`.
    struct Rows {
        std::int64_t root;
        std::vector<std::int64_t> rowids;
    };
    // Queues the walk of the trees rooted at `roots` of a file of `pageSize` bytes a page; the leaves of the
    // trees rooted at `wholly` (small tables every search reads a row of per candidate) are read too, and
    // of the table of `rows` the leaves that hold them.
    void start(std::int64_t pageSize, std::vector<std::int64_t> roots, std::vector<std::int64_t> wholly = {},
               Rows rows = {});
    // Starts the walk of the index file `db` has open: every tree, wholly the small tables a search reads a
    // row of per candidate (ranks, signatures, the full-text tables' term indexes), and the newest documents.
    void startFor(SQLiteDatabase& db);
    // Waits until the walks started so far ended. For tests and benchmarks.
    void wait();

    struct Walk {
        // The pages read that were interior ones.
        std::vector<std::int64_t> interior;
        // The leaves of the trees read wholly and those holding the rows.
        std::vector<std::int64_t> leaves;
    };
    // Reads the interior pages of the trees of the file at `path` (see start()). Pages that are not b-tree
    // pages (a damaged or changing file) end their branch. Stops early once `stop` is set.
    static Walk readInterior(const std::filesystem::path& path, std::int64_t pageSize,
                             const std::vector<std::int64_t>& roots, const std::vector<std::int64_t>& wholly,
                             const std::atomic<bool>& stop, Rows rows = {});

private:
    std::filesystem::path path_;
    std::atomic<bool> stop_{false};
    // Last: destroyed first, so a walk it runs ends before what it reads goes.
    SerialQueue queue_{"ClipboardSearchTreePages"};
};

}  // namespace quorvane
