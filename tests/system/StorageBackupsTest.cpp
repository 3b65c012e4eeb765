#include <gtest/gtest.h>

#include <fstream>

#include "support/TemporaryDirectory.h"
#include "system/StorageBackups.h"

namespace quorvane {
namespace {

namespace fs = std::filesystem;

class StorageBackupsTest : public ::testing::Test {
protected:
    void put(const std::string& name, std::size_t bytes) {
        std::ofstream(directory_.path() / name) << std::string(bytes, 'x');
    }
    testing::TemporaryDirectory directory_;
};

TEST_F(StorageBackupsTest, EachMoveCountsOnceWhateverItSetAsideAndEachDamagedIndexOnce) {
    // Three moves into this folder: each set aside the history and the index with their logs, the third in
    // the same second as the second one.
    for (const std::string stamp : {"1700000000", "1710000000", "1710000000_2"}) {
        for (const std::string database : {"clipboard_history.sqlite", "clipboard_search.sqlite"}) {
            put(database + ".backup_" + stamp, 100);
            put(database + ".backup_" + stamp + "-wal", 10);
        }
    }
    put("clipboard_history.clearing.backup_1710000000", 1);
    EXPECT_EQ(StorageBackups::summarize(directory_.path()), (StorageBackups::Summary{3, 661}));

    // Two damaged index files set aside, one with its log; the user's own file is no backup.
    put("clipboard_search.sqlite.corrupt-20250101T000000Z", 5);
    put("clipboard_search.sqlite.corrupt-20250101T000000Z-wal", 5);
    put("clipboard_search.sqlite.corrupt-20250101T000000Z-1", 5);
    put("notes.txt", 1000);
    EXPECT_EQ(StorageBackups::summarize(directory_.path()), (StorageBackups::Summary{5, 676}));

    EXPECT_EQ(StorageBackups::removeAll(directory_.path()), std::vector<fs::path>{});
    EXPECT_EQ(StorageBackups::summarize(directory_.path()), (StorageBackups::Summary{0, 0}));
    EXPECT_TRUE(fs::exists(directory_.path() / "notes.txt"));
}

}  // namespace
}  // namespace quorvane
