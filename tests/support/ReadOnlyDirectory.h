#pragma once

// Makes an existing directory refuse new entries for as long as the object lives, also for root (the tests
// run as root): mode 0555 and, where the file system allows it, the immutable attribute. Files of it named
// too refuse writes as well, also through descriptors a program already has open (as on a file system
// remounted read-only): mode 0444 and the immutable attribute, which only root can set.

#include <filesystem>
#include <vector>

namespace quorvane::testing {

class ReadOnlyDirectory {
public:
    explicit ReadOnlyDirectory(std::filesystem::path directory,
                               std::vector<std::filesystem::path> files = {});
    ~ReadOnlyDirectory();
    ReadOnlyDirectory(const ReadOnlyDirectory&) = delete;
    ReadOnlyDirectory& operator=(const ReadOnlyDirectory&) = delete;

    // False when this process could still create a file in it (root on a file system without the
    // attribute) or write one of the files named: the caller skips its test then.
    bool isEffective() const { return effective_; }

private:
    std::filesystem::path directory_;
    std::vector<std::filesystem::path> files_;
    bool immutable_ = false;
    std::vector<std::filesystem::path> immutableFiles_;
    bool effective_ = false;
};

}  // namespace quorvane::testing
