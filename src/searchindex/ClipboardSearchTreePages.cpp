#include "searchindex/ClipboardSearchTreePages.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <limits>
#include <optional>
#include <set>
#include <utility>

#include "sqlite/SQLiteDatabase.h"

namespace quorvane {
namespace {

// The interior b-tree page kinds of the file format; the first page's header follows the file's own 100
// bytes.
constexpr std::uint8_t kIndexInterior = 0x02;
constexpr std::uint8_t kTableInterior = 0x05;
constexpr std::size_t kFileHeaderBytes = 100;
constexpr std::size_t kInteriorHeaderBytes = 12;
constexpr std::int64_t kLargest = std::numeric_limits<std::int64_t>::max();
constexpr std::size_t kPagesPerRead = 64;
// Levels a tree of this file has at most (a billion pages take six); more is a damaged file's loop.
constexpr std::size_t kDeepest = 20;

// A page of a tree, with the rowids it may hold when the tree is a table.
struct Node {
    std::int64_t page;
    std::size_t tree;
    std::int64_t from = std::numeric_limits<std::int64_t>::min();
    std::int64_t to = kLargest;

    friend bool operator<(const Node& a, const Node& b) { return a.page < b.page; }
};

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

    // The children of the interior page read last, left to right, each with the rowids it holds when the
    // page is a table's and its own are `from` to `to`.
    std::vector<Node> children(const Node& parent) const {
        std::vector<Node> found;
        if (header_ + kInteriorHeaderBytes > page_.size()) return found;
        const bool table = page_[header_] == kTableInterior;
        std::int64_t from = parent.from;
        const std::size_t cells = bigEndian(&page_[header_ + 3], 2);
        for (std::size_t i = 0; i < cells; ++i) {
            const std::size_t pointer = header_ + kInteriorHeaderBytes + 2 * i;
            if (pointer + 2 > page_.size()) break;
            const std::size_t cell = bigEndian(&page_[pointer], 2);
            if (cell + 4 > page_.size()) continue;
            // A table's cell: the child, then the largest rowid it holds.
            const auto key = table ? varint(cell + 4) : std::nullopt;
            const std::int64_t to = key ? std::min(*key, parent.to) : parent.to;
            found.push_back({bigEndian(&page_[cell], 4), parent.tree, from, to});
            if (key) from = std::max(from, *key + (*key < kLargest ? 1 : 0));
        }
        found.push_back({bigEndian(&page_[header_ + 8], 4), parent.tree, from, parent.to});
        // Page 1 is no tree's child.
        std::erase_if(found, [this](const Node& child) { return child.page < 2 || !holds(child.page); });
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

    // Reads the pages, runs of neighbours at once, into one buffer used over: so the walk ends once they are
    // in the system's cache, without this process keeping them.
    void load(std::vector<std::int64_t> pages, const std::atomic<bool>& stop) const {
        std::sort(pages.begin(), pages.end());
        std::vector<std::uint8_t> buffer(static_cast<std::size_t>(kPagesPerRead * pageSize_));
        for (std::size_t i = 0; i < pages.size() && !stop;) {
            std::size_t end = i + 1;
            while (end < pages.size() && end - i < kPagesPerRead && pages[end] <= pages[end - 1] + 1) ++end;
            const auto bytes = (pages[end - 1] - pages[i] + 1) * pageSize_;
            if (::pread(fd_, buffer.data(), static_cast<std::size_t>(bytes), (pages[i] - 1) * pageSize_) < 0)
                return;
            i = end;
        }
    }

private:
    // The variable-length integer at `at`; nothing when it runs past the page.
    std::optional<std::int64_t> varint(std::size_t at) const {
        std::uint64_t value = 0;
        for (std::size_t i = 0; i < 9; ++i) {
            if (at + i >= page_.size()) return std::nullopt;
            const std::uint8_t byte = page_[at + i];
            if (i == 8) return static_cast<std::int64_t>((value << 8) | byte);
            value = (value << 7) | (byte & 0x7f);
            if ((byte & 0x80) == 0) break;
        }
        return static_cast<std::int64_t>(value);
    }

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

void ClipboardSearchTreePages::start(std::int64_t pageSize, std::vector<std::int64_t> roots,
                                     std::vector<std::int64_t> wholly, Rows rows) {
    queue_.async([this, pageSize, roots = std::move(roots), wholly = std::move(wholly),
                  rows = std::move(rows)] { readInterior(path_, pageSize, roots, wholly, stop_, rows); });
}

void ClipboardSearchTreePages::wait() {
    queue_.drain();
}

ClipboardSearchTreePages::Walk ClipboardSearchTreePages::readInterior(
    const std::filesystem::path& path, std::int64_t pageSize, const std::vector<std::int64_t>& roots,
    const std::vector<std::int64_t>& wholly, const std::atomic<bool>& stop, Rows rows) {
    FileReader file(path, pageSize);
    Walk walk;
    std::sort(rows.rowids.begin(), rows.rowids.end());
    const auto holdsRows = [&](const Node& node) {
        const auto first = std::lower_bound(rows.rowids.begin(), rows.rowids.end(), node.from);
        return node.from <= node.to && first != rows.rowids.end() && *first <= node.to;
    };
    auto& interior = walk.interior;
    // The levels of interior pages of each tree, down its leftmost branch: a tree's leaves all lie at one
    // depth, so the children of its last interior level are leaves, kept only where they are wanted.
    std::vector<std::size_t> depth(roots.size(), 0);
    std::vector<Node> level;
    for (std::size_t tree = 0; tree < roots.size() && !stop; ++tree) {
        if (!file.holds(roots[tree])) continue;
        Node node{roots[tree], tree};
        while (depth[tree] < kDeepest && isInterior(file.read(node.page))) {
            ++depth[tree];
            const auto children = file.children(node);
            if (children.empty()) break;
            node = children.front();
        }
        if (depth[tree] > 0) level.push_back({roots[tree], tree});
    }
    // A damaged file may point back up a tree: no page is read twice.
    std::set<std::int64_t> seen;
    for (std::size_t down = 0; !level.empty() && !stop; ++down) {
        std::sort(level.begin(), level.end());
        std::vector<std::int64_t> pages;
        for (const auto& node : level) pages.push_back(node.page);
        file.announce(pages);
        std::vector<Node> next;
        std::vector<std::int64_t> leaves;
        for (const auto& node : level) {
            if (stop) break;
            if (!seen.insert(node.page).second || !isInterior(file.read(node.page))) continue;
            interior.push_back(node.page);
            const bool last = down + 1 >= depth[node.tree];
            const std::int64_t root = roots[node.tree];
            const bool whole = std::find(wholly.begin(), wholly.end(), root) != wholly.end();
            for (const auto& child : file.children(node)) {
                if (!last) {
                    next.push_back(child);
                } else if (whole || (root == rows.root && holdsRows(child))) {
                    leaves.push_back(child.page);
                }
            }
        }
        file.announce(leaves);
        walk.leaves.insert(walk.leaves.end(), leaves.begin(), leaves.end());
        level = std::move(next);
    }
    file.load(walk.leaves, stop);
    return walk;
}

void ClipboardSearchTreePages::startFor(SQLiteDatabase& db) {
    // The documents whose rows are read: some tens of megabytes, where the first pages of most searches lie.
    constexpr std::int64_t newestDocumentsRead = 10'000;
    auto size = db.prepare("PRAGMA page_size;");
    if (!size.step()) return;
    std::vector<std::int64_t> roots;
    std::vector<std::int64_t> wholly;
    // A candidate's rank row and signature, and the term index of each full-text table.
    auto trees = db.prepare(
        "SELECT rootpage, name IN ('document_ranks', 'sqlite_autoindex_document_ranks_1', "
        "'document_grams') OR name LIKE 'search\\_%\\_idx' ESCAPE '\\'\n"
        "FROM sqlite_master WHERE rootpage > 0;");
    while (trees.step()) {
        roots.push_back(trees.columnInt64(0));
        if (trees.columnInt64(1) != 0) wholly.push_back(roots.back());
    }
    Rows newest{0, {}};
    auto documents = db.prepare("SELECT rootpage FROM sqlite_master WHERE name = 'documents';");
    if (documents.step()) newest.root = documents.columnInt64(0);
    auto ids = db.prepare("SELECT doc_id FROM document_ranks ORDER BY rank LIMIT ?;");
    ids.bindInt64(1, newestDocumentsRead);
    while (ids.step()) newest.rowids.push_back(ids.columnInt64(0));
    start(size.columnInt64(0), std::move(roots), std::move(wholly), std::move(newest));
}

}  // namespace quorvane
