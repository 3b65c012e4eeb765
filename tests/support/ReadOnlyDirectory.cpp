/*
 * Locks a directory and the named files against writes for the object's life, and undoes it when
 * the object goes away. The constructor makes each file mode 0444 and immutable, then the
 * directory 0555 and, as root, immutable, and only then probes by creating a file in it. The
 * destructor clears the attributes before resetting the modes, since an immutable inode refuses
 * mode changes as well.
 */
#include "support/ReadOnlyDirectory.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <fstream>

namespace quorvane::testing {

namespace fs = std::filesystem;

namespace {

// Reads the inode flags, changes only FS_IMMUTABLE_FL and writes them back, so every other flag
// keeps its value; false when the open or either ioctl fails, as on a file system without the
// attribute.
bool setImmutable(const fs::path& path, bool immutable) {
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_NONBLOCK);
    if (descriptor < 0) return false;
    int flags = 0;
    bool done = ::ioctl(descriptor, FS_IOC_GETFLAGS, &flags) == 0;
    if (done) {
        flags = immutable ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        done = ::ioctl(descriptor, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(descriptor);
    return done;
}

}  // namespace

ReadOnlyDirectory::ReadOnlyDirectory(fs::path directory, std::vector<fs::path> files)
    : directory_(std::move(directory)), files_(std::move(files)) {
    constexpr fs::perms readable = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
    for (const fs::path& file : files_) {
        fs::permissions(file, readable);
        // Only files whose attribute took are recorded, so the destructor clears it just there,
        // and any file missing from this list makes the object ineffective.
        if (setImmutable(file, true)) immutableFiles_.push_back(file);
    }
    fs::permissions(directory_,
                    readable | fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec);
    // immutable_ records whether the directory's attribute took, so the destructor clears only
    // what was set.
    if (::geteuid() == 0) immutable_ = setImmutable(directory_, true);
    const fs::path probe = directory_ / "probe-of-the-read-only-directory";
    std::ofstream file(probe);
    // A descriptor opened before would still write a file that only its mode protects.
    effective_ = !file.is_open() && immutableFiles_.size() == files_.size();
    // A probe that was created is closed and removed so it does not stay in the directory; the
    // error code keeps a failed remove from throwing.
    if (!effective_) {
        file.close();
        std::error_code ignored;
        fs::remove(probe, ignored);
    }
}

// Attributes come off before the modes change back, because an immutable directory or file refuses
// the chmod.
ReadOnlyDirectory::~ReadOnlyDirectory() {
    if (immutable_) setImmutable(directory_, false);
    std::error_code ignored;
    fs::permissions(directory_, fs::perms::owner_all, ignored);
    for (const fs::path& file : immutableFiles_) setImmutable(file, false);
    for (const fs::path& file : files_)
        fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write, ignored);
}

}  // namespace quorvane::testing
