#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "searchindex/ClipboardSearchTreePages.h"
#include "sqlite/SQLiteDatabase.h"
#include "support/TemporaryDirectory.h"

namespace quorvane {
namespace {

class ClipboardSearchTreePagesTest : public ::testing::Test {
protected:
    // Small pages, so a few thousand rows make trees four levels deep: a table keyed by rowid, one by text
    // without rowid, and an index, each with its own page kinds.
    void SetUp() override {
        SQLiteDatabase db(path_);
        db.execute("PRAGMA page_size = 512;");
        db.execute("CREATE TABLE rows (id INTEGER PRIMARY KEY, text TEXT NOT NULL);");
        db.execute("CREATE TABLE keyed (key TEXT PRIMARY KEY, value INTEGER) WITHOUT ROWID;");
        db.execute("CREATE INDEX rows_text ON rows(text);");
        db.execute("BEGIN;");
        for (int i = 0; i < 12'000; ++i) {
            const std::string text = "\xe5\x89\xaa\xe8\xb4\xb4 row " + std::to_string(i * 7919 % 12'000) +
                                     std::string(static_cast<std::size_t>(i % 60), 'x');
            auto insert = db.prepare("INSERT INTO rows (id, text) VALUES (?, ?);");
            insert.bindInt64(1, i);
            insert.bindText(2, text);
            insert.stepDone();
            auto keyed = db.prepare("INSERT INTO keyed (key, value) VALUES (?, ?);");
            keyed.bindText(1, text + "-" + std::to_string(i));
            keyed.bindInt64(2, i);
            keyed.stepDone();
        }
        db.execute("COMMIT;");
        auto roots = db.prepare("SELECT rootpage, name FROM sqlite_master WHERE rootpage > 0;");
        while (roots.step()) {
            roots_.push_back(roots.columnInt64(0));
            if (roots.columnText(1) == "keyed") keyedRoot_ = roots_.back();
            if (roots.columnText(1) == "rows") rowsRoot_ = roots_.back();
        }
        auto leaves = db.prepare("SELECT pageno FROM dbstat WHERE pagetype = 'leaf' AND name = 'keyed';");
        while (leaves.step()) keyedLeaves_.insert(leaves.columnInt64(0));
        auto rowLeaves =
            db.prepare("SELECT pageno FROM dbstat WHERE pagetype = 'leaf' AND name = 'rows' ORDER BY path;");
        while (rowLeaves.step()) rowLeaves_.push_back(rowLeaves.columnInt64(0));
        // What SQLite itself says the interior pages of those trees are.
        auto interior = db.prepare(
            "SELECT pageno, path FROM dbstat WHERE pagetype = 'internal' AND name != 'sqlite_schema';");
        while (interior.step()) {
            interior_.insert(interior.columnInt64(0));
            const std::string path = interior.columnText(1).value_or("");
            deepest_ = std::max(deepest_, static_cast<int>(std::count(path.begin(), path.end(), '/')));
        }
        auto pages = db.prepare("PRAGMA page_count;");
        pages.step();
        pageCount_ = pages.columnInt64(0);
    }

    ClipboardSearchTreePages::Walk walk(const std::vector<std::int64_t>& roots,
                                        const std::vector<std::int64_t>& wholly = {},
                                        ClipboardSearchTreePages::Rows rows = {}) {
        return ClipboardSearchTreePages::readInterior(path_, 512, roots, wholly, stop_, std::move(rows));
    }

    testing::TemporaryDirectory directory_;
    std::filesystem::path path_ = directory_ / "trees.sqlite";
    std::vector<std::int64_t> roots_;
    std::set<std::int64_t> interior_;
    std::int64_t keyedRoot_ = 0;
    std::set<std::int64_t> keyedLeaves_;
    std::int64_t rowsRoot_ = 0;
    // In rowid order.
    std::vector<std::int64_t> rowLeaves_;
    int deepest_ = 0;
    std::int64_t pageCount_ = 0;
    std::atomic<bool> stop_{false};
};

TEST_F(ClipboardSearchTreePagesTest, ReadsEveryInteriorPageOfEveryTreeOnceAndNoLeaf) {
    // Interior pages two levels below a root: the walk must go down more than one level.
    ASSERT_GE(deepest_, 2);
    ASSERT_GT(pageCount_, static_cast<std::int64_t>(interior_.size()) * 4);
    const auto read = walk(roots_).interior;
    EXPECT_EQ(read.size(), interior_.size()) << "a page read twice or a leaf taken for interior";
    EXPECT_EQ(std::set<std::int64_t>(read.begin(), read.end()), interior_);
    EXPECT_TRUE(walk(roots_).leaves.empty());

    // A tree read wholly has every leaf announced, once, and no other tree's.
    const auto leaves = walk(roots_, {keyedRoot_}).leaves;
    ASSERT_GT(keyedLeaves_.size(), 100u);
    EXPECT_EQ(leaves.size(), keyedLeaves_.size());
    EXPECT_EQ(std::set<std::int64_t>(leaves.begin(), leaves.end()), keyedLeaves_);

    // Through the queue: started, waited for, and stopped with its owner.
    ClipboardSearchTreePages pages(path_);
    pages.start(512, roots_);
    pages.wait();
}

TEST_F(ClipboardSearchTreePagesTest, OfSomeRowsOnlyTheLeavesHoldingThemAreAnnounced) {
    ASSERT_GT(rowLeaves_.size(), 1000u);
    const auto leavesOf = [&](std::vector<std::int64_t> rowids) {
        auto leaves = walk(roots_, {}, {rowsRoot_, std::move(rowids)}).leaves;
        std::sort(leaves.begin(), leaves.end());
        return leaves;
    };
    // The first and the last row, each alone on the tree's first and last leaf, and none of the rows.
    EXPECT_EQ(leavesOf({0}), std::vector<std::int64_t>{rowLeaves_.front()});
    EXPECT_EQ(leavesOf({11'999}), std::vector<std::int64_t>{rowLeaves_.back()});
    EXPECT_TRUE(leavesOf({}).empty());
    // A run of rows lies on a run of neighbouring leaves.
    const auto run = leavesOf({6000, 6001, 6002, 6003, 6004, 6005, 6006, 6007, 6008, 6009});
    ASSERT_FALSE(run.empty());
    EXPECT_LE(run.size(), 4u);
    for (const auto page : run)
        EXPECT_NE(std::find(rowLeaves_.begin(), rowLeaves_.end(), page), rowLeaves_.end());
    // Every row: every leaf.
    std::vector<std::int64_t> all(12'000);
    for (std::int64_t i = 0; i < 12'000; ++i) all[static_cast<std::size_t>(i)] = i;
    auto expected = rowLeaves_;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(leavesOf(all), expected);
}

TEST_F(ClipboardSearchTreePagesTest, DamagedPagesRootsPastTheEndAndAStopEndTheWalkQuietly) {
    // A stop before the walk reads nothing.
    stop_ = true;
    EXPECT_TRUE(walk(roots_, roots_).interior.empty());
    stop_ = false;

    // Roots that are no pages of the file, and a file cut short of the pages its interior pages name.
    auto roots = roots_;
    roots.push_back(pageCount_ + 10);
    roots.push_back(0);
    roots.push_back(-3);
    std::filesystem::resize_file(path_, static_cast<std::uintmax_t>(pageCount_ / 2) * 512);
    const auto cut = walk(roots, roots);
    for (const auto page : cut.interior) EXPECT_LE(page, pageCount_ / 2);
    for (const auto page : cut.leaves) EXPECT_LE(page, pageCount_ / 2);

    // Every page overwritten as an interior page whose one child is page 2, itself included: the walk
    // ends, reading each page once.
    {
        std::fstream file(path_, std::ios::in | std::ios::out | std::ios::binary);
        for (std::int64_t n = 1; n <= pageCount_ / 2; ++n) {
            std::string page(512, '\0');
            const std::size_t header = n == 1 ? 100 : 0;
            page[header] = '\x05';
            page[header + 11] = '\x02';
            file.seekp((n - 1) * 512);
            file.write(page.data(), static_cast<std::streamsize>(page.size()));
        }
    }
    auto looped = walk(roots_, roots_).interior;
    std::sort(looped.begin(), looped.end());
    EXPECT_EQ(std::adjacent_find(looped.begin(), looped.end()), looped.end());
    EXPECT_TRUE(std::binary_search(looped.begin(), looped.end(), 2));
    EXPECT_TRUE(
        ClipboardSearchTreePages::readInterior(directory_ / "missing.sqlite", 512, roots_, roots_, stop_)
            .interior.empty());
}

}  // namespace
}  // namespace quorvane
