#pragma once

// A bound on the pages of the index file that the read connection's memory map keeps in this process. A
// page a search touches through the map stays resident for as long as the process runs, and the system maps
// its neighbours with it (64 KB a fault), so a few dozen searches of a large index would keep a hundred
// megabytes resident that no later search may need. Once the process's file-backed resident memory has
// grown by more than the budget since the last release, the map's pages are dropped from the process; the
// system's cache keeps them, so the searches after it take them back by a minor fault each. Used on the read
// connection's queue; not thread-safe.

#include <sys/types.h>

#include <cstdint>
#include <filesystem>

namespace quorvane {

class ClipboardSearchMappedPages {
public:
    // Resident pages of the index past which they are dropped. A larger index's searches touch more of it
    // (longer lists, candidates spread over more pages), and dropping what the next search needs again makes
    // it pay the faults of a first one: at 1,000,000 entries (3.2 GB) the pages of four two-word searches
    // outgrew a sixteenth of the file and made them slower. So the budget stays at kLeastBudgetBytes up to
    // kFileAllowance of file and grows by one byte in kFileShare past it.
    static constexpr std::int64_t kLeastBudgetBytes = 32 * 1024 * 1024;
    static constexpr std::int64_t kFileAllowance = 512 * 1024 * 1024;
    static constexpr std::int64_t kFileShare = 4;

    explicit ClipboardSearchMappedPages(std::filesystem::path path);

    // After a read: drops the file's mapped pages when they may have grown past the budget; true when so.
    bool afterRead();
    // Drops the pages of every mapping of the file in this process; false when none was found.
    bool release();
    std::int64_t budgetBytes() const { return budgetBytes_; }

    // The process's resident file-backed and shared pages, in bytes; -1 when /proc cannot tell.
    static std::int64_t residentSharedBytes();

private:
    std::filesystem::path path_;
    std::int64_t budgetBytes_;
    // The resident shared bytes after the last release (or at the start), from which growth is counted.
    std::int64_t baseline_;
};

}  // namespace quorvane
