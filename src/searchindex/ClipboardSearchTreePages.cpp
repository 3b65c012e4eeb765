#include "searchindex/ClipboardSearchTreePages.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <set>
#include <utility>

namespace quorvane {
namespace {

// The interior b-tree page kinds of the file format; the first page's header follows the file's own 100
// bytes.
constexpr std::uint8_t kIndexInterior = 0x02;
constexpr std::uint8_t kTableInterior = 0x05;
constexpr std::size_t kFileHeaderBytes = 100;
constexpr std::size_t kInteriorHeaderBytes = 12;

std::uint32_t bigEndian(const std::uint8_t* bytes, std::size_t count) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < count; ++i) value = (value << 8) | bytes[i];
    return value;
}

class FileReader {
public:
    FileReader(const std::filesystem::path& path, std::int64_t pageSize)
        : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)), pageSize_(pageSize) {
        struct stat status {};
        if (fd_ >= 0 && pageSize_ > 0 && ::fstat(fd_, &status) == 0) pageCount_ = status.st_size / pageSize_;
        page_.resize(static_cast<std::size_t>(std::max<std::int64_t>(pageSize_, 0)));
    }
    ~FileReader() {
        if (fd_ >= 0) ::close(fd_);
    }
    FileReader(const FileReader&) = delete;
    FileReader& operator=(const FileReader&) = delete;

    bool holds(std::int64_t number) const { return number >= 1 && number <= pageCount_; }

    // Reads page `number`; its kind, or 0 when it could not be read.
    std::uint8_t read(std::int64_t number) {
        if (!holds(number)) return 0;
        const auto got = ::pread(fd_, page_.data(), page_.size(), (number - 1) * pageSize_);
        if (got != static_cast<ssize_t>(page_.size())) return 0;
        header_ = number == 1 ? kFileHeaderBytes : 0;
        return page_[header_];
    }

    // The children of the interior page read last, left to right.
    std::vector<std::int64_t> children() const {
        std::vector<std::int64_t> found;
        if (header_ + kInteriorHeaderBytes > page_.size()) return found;
        const std::size_t cells = bigEndian(&page_[header_ + 3], 2);
        for (std::size_t i = 0; i < cells; ++i) {
            const std::size_t pointer = header_ + kInteriorHeaderBytes + 2 * i;
            if (pointer + 2 > page_.size()) break;
            const std::size_t cell = bigEndian(&page_[pointer], 2);
            if (cell + 4 > page_.size()) continue;
            found.push_back(bigEndian(&page_[cell], 4));
        }
        found.push_back(bigEndian(&page_[header_ + 8], 4));
        // Page 1 is no tree's child.
        std::erase_if(found, [this](std::int64_t child) { return child < 2 || !holds(child); });
        return found;
    }

    // Tells the system the pages will be read soon, so it reads them side by side (runs of neighbours as
    // one range).
    void announce(std::vector<std::int64_t> pages) const {
        std::sort(pages.begin(), pages.end());
        for (std::size_t i = 0; i < pages.size();) {
            std::size_t end = i + 1;
            while (end < pages.size() && pages[end] <= pages[end - 1] + 1) ++end;
            ::posix_fadvise(fd_, (pages[i] - 1) * pageSize_, (pages[end - 1] - pages[i] + 1) * pageSize_,
                            POSIX_FADV_WILLNEED);
            i = end;
        }
    }

private:
    int fd_;
    std::int64_t pageSize_;
    std::int64_t pageCount_ = 0;
    std::vector<std::uint8_t> page_;
    std::size_t header_ = 0;
};

bool isInterior(std::uint8_t kind) {
    return kind == kIndexInterior || kind == kTableInterior;
}

}  // namespace

ClipboardSearchTreePages::ClipboardSearchTreePages(std::filesystem::path path) : path_(std::move(path)) {}

ClipboardSearchTreePages::~ClipboardSearchTreePages() {
    stop_ = true;
}

void ClipboardSearchTreePages::start(std::int64_t pageSize, std::vector<std::int64_t> roots) {
    queue_.async([this, pageSize, roots = std::move(roots)] { readInterior(path_, pageSize, roots, stop_); });
}

void ClipboardSearchTreePages::wait() {
    queue_.drain();
}

std::vector<std::int64_t> ClipboardSearchTreePages::readInterior(const std::filesystem::path& path,
                                                                 std::int64_t pageSize,
                                                                 const std::vector<std::int64_t>& roots,
                                                                 const std::atomic<bool>& stop) {
    FileReader file(path, pageSize);
    std::vector<std::int64_t> interior;
    // A damaged file may point back up a tree: no page is read twice.
    std::set<std::int64_t> seen;
    // The pages of one level of every tree, each with the tree it belongs to: a tree's leaves all lie at
    // one depth, so one child tells whether the level below is interior.
    std::vector<std::pair<std::int64_t, std::size_t>> level;
    for (std::size_t tree = 0; tree < roots.size(); ++tree) {
        if (file.holds(roots[tree])) level.emplace_back(roots[tree], tree);
    }
    while (!level.empty() && !stop) {
        std::sort(level.begin(), level.end());
        std::vector<std::int64_t> pages;
        for (const auto& [page, tree] : level) pages.push_back(page);
        file.announce(pages);
        std::map<std::size_t, std::vector<std::int64_t>> below;
        for (const auto& [page, tree] : level) {
            if (stop) break;
            if (!seen.insert(page).second || !isInterior(file.read(page))) continue;
            interior.push_back(page);
            auto& children = below[tree];
            const auto found = file.children();
            children.insert(children.end(), found.begin(), found.end());
        }
        level.clear();
        for (const auto& [tree, children] : below) {
            if (stop || children.empty()) continue;
            if (!isInterior(file.read(children.front()))) continue;
            for (const auto child : children) level.emplace_back(child, tree);
        }
    }
    return interior;
}

}  // namespace quorvane
