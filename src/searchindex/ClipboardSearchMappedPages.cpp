#include "searchindex/ClipboardSearchMappedPages.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <system_error>

#include "base/Logger.h"

namespace quorvane {
namespace {

std::int64_t budgetFor(const std::filesystem::path& path) {
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    using Pages = ClipboardSearchMappedPages;
    const auto share =
        error ? 0 : (static_cast<std::int64_t>(size) - Pages::kFileAllowance) / Pages::kFileShare;
    return std::max(Pages::kLeastBudgetBytes, share);
}

}  // namespace

ClipboardSearchMappedPages::ClipboardSearchMappedPages(std::filesystem::path path)
    : path_(std::move(path)), budgetBytes_(budgetFor(path_)), baseline_(residentSharedBytes()) {}

std::int64_t ClipboardSearchMappedPages::residentSharedBytes() {
    // The third field of statm: resident pages backed by a file or shared memory. Read with one system call;
    // it runs after every search.
    const int fd = ::open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return -1;
    char buffer[128];
    const ssize_t length = ::read(fd, buffer, sizeof buffer - 1);
    ::close(fd);
    if (length <= 0) return -1;
    buffer[length] = '\0';
    long long size = 0;
    long long resident = 0;
    long long shared = 0;
    if (std::sscanf(buffer, "%lld %lld %lld", &size, &resident, &shared) != 3) return -1;
    return shared * static_cast<std::int64_t>(::sysconf(_SC_PAGESIZE));
}

bool ClipboardSearchMappedPages::afterRead() {
    const auto now = residentSharedBytes();
    if (now < 0 || baseline_ < 0) {
        baseline_ = now;
        return false;
    }
    // Shared libraries and the other files of the process count too; they only make a release come early.
    if (now - baseline_ <= budgetBytes_) {
        // Pages given back by the system lower the count: growth is counted from the lowest seen.
        baseline_ = std::min(baseline_, now);
        return false;
    }
    release();
    baseline_ = residentSharedBytes();
    // A fill may have grown the file since the open.
    budgetBytes_ = budgetFor(path_);
    return true;
}

bool ClipboardSearchMappedPages::release() {
    struct stat file {};
    if (::stat(path_.c_str(), &file) != 0) return false;
    // The file is told by its device and inode, as /proc names it, whatever path it was opened by.
    std::ifstream maps("/proc/self/maps");
    bool found = false;
    for (std::string line; std::getline(maps, line);) {
        unsigned long start = 0;
        unsigned long end = 0;
        unsigned int major = 0;
        unsigned int minor = 0;
        unsigned long long inode = 0;
        char permissions[8] = {};
        unsigned long long offset = 0;
        if (std::sscanf(line.c_str(), "%lx-%lx %7s %llx %x:%x %llu", &start, &end, permissions, &offset,
                        &major, &minor, &inode) != 7) {
            continue;
        }
        if (inode != file.st_ino || major != ::major(file.st_dev) || minor != ::minor(file.st_dev)) continue;
        // SQLite maps the file shared and read-only: dropping the pages loses nothing, the next touch reads
        // them back from the system's cache.
        if (::madvise(reinterpret_cast<void*>(start), end - start, MADV_DONTNEED) != 0) {
            Logger::warning("Failed to release mapped clipboard search index pages", "SQLiteSearch");
            continue;
        }
        found = true;
    }
    return found;
}

}  // namespace quorvane
