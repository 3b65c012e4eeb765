#pragma once

// How much of a file the system keeps in memory, and dropping it from there, for measuring what a program
// does on files not read since the machine started (a start after a reboot, or after other programs pushed
// them out).

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <filesystem>
#include <vector>

namespace bench {

// Writes the file's pages out and asks the system to forget them; pages another process holds mapped stay.
inline void dropFromCache(const std::filesystem::path& file) {
    const int descriptor = ::open(file.c_str(), O_RDONLY);
    if (descriptor < 0) return;
    ::fdatasync(descriptor);
    ::posix_fadvise(descriptor, 0, 0, POSIX_FADV_DONTNEED);
    ::close(descriptor);
}

// The share of the file's pages in the system's cache, 0 to 1; -1 when it cannot be told.
inline double cachedShare(const std::filesystem::path& file) {
    const int descriptor = ::open(file.c_str(), O_RDONLY);
    if (descriptor < 0) return -1;
    const off_t size = ::lseek(descriptor, 0, SEEK_END);
    double share = -1;
    if (size > 0) {
        void* mapped = ::mmap(nullptr, std::size_t(size), PROT_READ, MAP_SHARED, descriptor, 0);
        if (mapped != MAP_FAILED) {
            const long page = ::sysconf(_SC_PAGESIZE);
            std::vector<unsigned char> resident(std::size_t((size + page - 1) / page));
            if (::mincore(mapped, std::size_t(size), resident.data()) == 0) {
                std::size_t cached = 0;
                for (const unsigned char pageState : resident) cached += pageState & 1;
                share = double(cached) / double(resident.size());
            }
            ::munmap(mapped, std::size_t(size));
        }
    }
    ::close(descriptor);
    return share;
}

}  // namespace bench
