/*
 * Checks that mapped pages of a file are given back to the system once they pass a budget and read
 * back unchanged, and kept when within it. `MappedFile` writes a file whose bytes follow from
 * their offsets and maps it the way SQLite maps the index, so any byte read wrong after pages were
 * dropped is counted. The tests read every page, measure resident shared memory through
 * `ClipboardSearchMappedPages::residentSharedBytes`, call `afterRead` or `release`, and measure
 * again. The last test runs the same drop under a real store and compares search results before
 * and after.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <vector>

#include "platform/memory/InMemoryUserDefaults.h"
#include "searchindex/ClipboardSearchMappedPages.h"
#include "searchindex/SQLiteClipboardSearchIndexStore.h"
#include "support/TemporaryDirectory.h"

namespace quorvane {
namespace {

constexpr std::int64_t kMegabyte = 1024 * 1024;

// A file of `megabytes` whose every byte is told apart by its offset, mapped shared and read-only as
// SQLite maps the index.
class MappedFile {
public:
    MappedFile(const std::filesystem::path& path, std::int64_t megabytes) : size_(megabytes * kMegabyte) {
        {
            std::ofstream out(path, std::ios::binary);
            std::vector<char> block(kMegabyte);
            for (std::int64_t m = 0; m < megabytes; ++m) {
                // Each byte comes from its absolute offset, so a page read back from the wrong
                // place or zeroed shows up as a mismatch.
                for (std::int64_t i = 0; i < kMegabyte; ++i) block[i] = byteAt(m * kMegabyte + i);
                out.write(block.data(), static_cast<std::streamsize>(block.size()));
            }
        }
        const int fd = ::open(path.c_str(), O_RDONLY);
        data_ = static_cast<const char*>(::mmap(nullptr, size_, PROT_READ, MAP_SHARED, fd, 0));
        ::close(fd);
    }
    ~MappedFile() { ::munmap(const_cast<char*>(data_), size_); }

    // The offset / 4096 term adds the 4096-byte block number, so equal places in different blocks
    // differ: offset 0 gives 0, offset 4096 gives (28672 + 1) & 0xff = 1.
    static char byteAt(std::int64_t offset) { return static_cast<char>((offset * 7 + offset / 4096) & 0xff); }

    // Reads every page; the bytes that differ from what was written.
    std::int64_t touchAndCountWrongBytes() const {
        std::int64_t wrong = 0;
        // Stepping by 512 reads at least one byte of every 4096-byte page, 196608 reads for 96 MB,
        // which faults each page into memory.
        for (std::int64_t offset = 0; offset < size_; offset += 512) wrong += data_[offset] != byteAt(offset);
        return wrong;
    }

private:
    std::int64_t size_;
    const char* data_;
};

TEST(ClipboardSearchMappedPagesTest, PagesPastTheBudgetAreGivenBackAndReadAgainUnchanged) {
    testing::TemporaryDirectory directory;
    const auto path = directory.path() / "mapped.bin";
    MappedFile file(path, 96);
    ClipboardSearchMappedPages pages(path);
    // A 96 MB file is small enough that its budget stays at the least one, which the 80 MB read
    // below exceeds.
    ASSERT_EQ(pages.budgetBytes(), ClipboardSearchMappedPages::kLeastBudgetBytes);

    const auto before = ClipboardSearchMappedPages::residentSharedBytes();
    ASSERT_GE(before, 0);
    EXPECT_EQ(file.touchAndCountWrongBytes(), 0);
    const auto touched = ClipboardSearchMappedPages::residentSharedBytes();
    // Proves the reads made the pages resident; otherwise the drop measured next would show
    // nothing.
    ASSERT_GT(touched - before, 80 * kMegabyte);

    EXPECT_TRUE(pages.afterRead());
    // Dropping must free most of the 96 MB, not just trim the budget's excess.
    EXPECT_LT(ClipboardSearchMappedPages::residentSharedBytes(), touched - 64 * kMegabyte);
    // The pages come back from the file as they were.
    EXPECT_EQ(file.touchAndCountWrongBytes(), 0);
}

TEST(ClipboardSearchMappedPagesTest, PagesWithinTheBudgetStay) {
    testing::TemporaryDirectory directory;
    const auto path = directory.path() / "mapped.bin";
    MappedFile file(path, 8);
    ClipboardSearchMappedPages pages(path);
    EXPECT_EQ(file.touchAndCountWrongBytes(), 0);
    const auto touched = ClipboardSearchMappedPages::residentSharedBytes();

    EXPECT_FALSE(pages.afterRead());
    // The 8 MB file fits the budget, so residency may only fall by noise below 4 MB.
    EXPECT_GT(ClipboardSearchMappedPages::residentSharedBytes(), touched - 4 * kMegabyte);
}

TEST(ClipboardSearchMappedPagesTest, BudgetGrowsWithALargeFile) {
    testing::TemporaryDirectory directory;
    const auto path = directory.path() / "large.bin";
    // The comma expression creates the empty file first, then passes its path to be extended to
    // 1024 MB.
    std::filesystem::resize_file((std::ofstream(path), path), 1024 * kMegabyte);
    EXPECT_EQ(ClipboardSearchMappedPages(path).budgetBytes(),
              (1024 * kMegabyte - ClipboardSearchMappedPages::kFileAllowance) /
                  ClipboardSearchMappedPages::kFileShare);
    // Nothing maps it: there is nothing to drop.
    EXPECT_FALSE(ClipboardSearchMappedPages(path).release());
}

TEST(ClipboardSearchMappedPagesTest, SearchesFindTheSameRowsAfterTheIndexPagesAreDropped) {
    testing::TemporaryDirectory directory;
    const auto path = directory.path() / "clipboard_search.sqlite";
    std::vector<ClipboardSearchIndexDocument> documents;
    const std::vector<std::string> texts = {"Grüße aus Köln", "会议记录 北京 项目", "merge branch main",
                                            "emerge branches now", "naïve café ☕ order"};
    for (int i = 0; i < 400; ++i) {
        ClipboardSearchSourceDocument source;
        source.id = "entry-" + std::to_string(i);
        source.preview = texts[i % texts.size()];
        source.searchableText = texts[i % texts.size()] + " " + std::to_string(i);
        source.createdAt = Date(1'700'000'000.0 + i);
        documents.push_back(ClipboardSearchIndexDocument::make(source, 8192, 4096, true));
    }
    // Closed once, so the rows are in the file rather than in its log.
    SQLiteClipboardSearchIndexStore(path, std::make_shared<InMemoryUserDefaults>()).rebuild(documents);
    SQLiteClipboardSearchIndexStore store(path, std::make_shared<InMemoryUserDefaults>());
    // Searches are timed against a warmed connection so the first query does not differ from the
    // later ones for that reason alone.
    store.waitUntilWarm();

    auto ids = [&](const std::string& text) {
        std::vector<std::string> result;
        for (const auto& item : store.search(ClipboardSearchQueryText(text), {}, 50, 0).items)
            result.push_back(item.id);
        return result;
    };
    const std::vector<std::string> queries = {"merge branch", "会议", "café", "köln"};
    std::vector<std::vector<std::string>> before;
    for (const auto& query : queries) before.push_back(ids(query));
    // An empty result would match trivially after the drop, so each query must find rows first.
    for (const auto& found : before) ASSERT_FALSE(found.empty());

    // The read connection maps the file; its pages go, and the searches read them back.
    EXPECT_TRUE(ClipboardSearchMappedPages(path).release());
    for (std::size_t i = 0; i < queries.size(); ++i) EXPECT_EQ(ids(queries[i]), before[i]) << queries[i];
}

}  // namespace
}  // namespace quorvane
