/*
 * Tests moving the clipboard storage folder with DataDirectoryMigrator and clearing the history,
 * all against a real AppAssembler. The migrator does not get the assembler itself but
 * ObservedServices, which forwards tear-down and build to it. ObservedServices can also run test
 * code once the services have closed, and records the target folder's contents just before the
 * services reopen. changeTo scripts the fake alerts and folder picker, starts a change, then waits
 * for closes, copies and idle loop work in that order. It returns the reported outcome. The
 * file-level helpers list a folder or search its files for raw bytes.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "app/AppAssembler.h"
#include "history/ClipboardHistoryRepository.h"
#include "model/SearchTextNormalizer.h"
#include "platform/memory/FakeFolderPicker.h"
#include "support/LogCapture.h"
#include "support/ProgramFixture.h"
#include "system/DataDirectoryMigrator.h"

namespace quorvane {
namespace {

namespace fs = std::filesystem;
using testing::LogCapture;

// Lists only the immediate entries of a folder; the error-code overload makes a missing folder
// give an empty set instead of throwing.
std::set<std::string> names(const fs::path& directory) {
    std::set<std::string> result;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(directory, error))
        result.insert(entry.path().filename().string());
    return result;
}

// Whether any file below `directory` holds `needle` byte for byte, as `strings` over the folder would show.
bool anyFileHolds(const fs::path& directory, const std::string& needle) {
    for (const auto& entry : fs::recursive_directory_iterator(directory)) {
        if (!entry.is_regular_file()) continue;
        std::ifstream file(entry.path(), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        if (bytes.find(needle) != std::string::npos) return true;
    }
    return false;
}

// The container's tear-down and build, with a look at the target right before the services reopen.
class ObservedServices final : public ClipboardServicesLifecycle {
public:
    ObservedServices(AppAssembler& assembler, fs::path target)
        : assembler_(assembler), target_(std::move(target)) {}
    // Wraps the caller's callback so afterTearDown runs first, while the history is closed. Either
    // callback may be empty and is then skipped.
    void tearDownClipboardServices(std::function<void()> closed) override {
        assembler_.tearDownClipboardServices([this, closed = std::move(closed)] {
            if (afterTearDown) afterTearDown();
            if (closed) closed();
        });
    }
    // Runs while the copy is about to start, the history closed.
    std::function<void()> afterTearDown;
    // The snapshot is taken before the assembler reopens anything, so it shows only what the copy
    // put in the target.
    void buildClipboardServices() override {
        targetBeforeBuild = names(target_);
        assembler_.buildClipboardServices();
    }
    std::set<std::string> targetBeforeBuild;

private:
    AppAssembler& assembler_;
    fs::path target_;
};

class StorageMoveTest : public ::testing::Test, protected testing::ProgramFixture {
protected:
    // The constructor order matters: the target exists before the migrator is made, and the
    // migrator gets services_ so every tear-down and build passes through the observer.
    StorageMoveTest() : ProgramFixture(std::nullopt) {
        fs::create_directories(chosen());
        assembler_ = makeAssembler();
        services_ = std::make_unique<ObservedServices>(*assembler_, chosenStorage());
        migrator_ = std::make_unique<DataDirectoryMigrator>(dataDirectory_, *services_, alerts_, picker_,
                                                            *loop_, fakeClock_);
        tick();
    }

    fs::path oldStorage() const { return storage(); }
    fs::path chosen() const { return directory_ / "media" / "clips"; }
    // The data lands in a subfolder of the chosen folder; the first test checks that
    // storageDirectoryURL points there.
    fs::path chosenStorage() const { return chosen() / "QuorvaneData"; }

    // Answers the two alerts in order and picks folder. The result stays empty if the migrator
    // never reported.
    std::optional<bool> changeTo(const fs::path& folder) {
        alerts_.script({"Choose Directory", "Confirm Migration"});
        picker_.script({folder});
        std::optional<bool> outcome;
        migrator_->changeStorageDirectory(nullptr, [&outcome](bool switched) { outcome = switched; });
        // The copy starts once the closer has closed the history.
        assembler_->waitForCloses();
        // Copies run off the loop; waiting for them and then running the loop to idle lets the
        // completion callback fire before outcome is read.
        migrator_->waitForCopies();
        loop_->runUntilIdle();
        return outcome;
    }

    std::optional<std::vector<std::string>> search(const std::string& query) {
        return ProgramFixture::search(*assembler_, query);
    }

    FakeFolderPicker picker_;
    std::unique_ptr<AppAssembler> assembler_;
    std::unique_ptr<ObservedServices> services_;
    std::unique_ptr<DataDirectoryMigrator> migrator_;
};

TEST_F(StorageMoveTest, ChangeMovesTheHistoryAndBothDatabasesOpenWithEveryEntrySearchable) {
    for (int i = 0; i < 6; ++i) copyTextAndPoll("moved entry number " + std::to_string(i));
    assembler_->waitForSearchIndexJobs();
    ASSERT_EQ(historyRows(oldStorage()), 6);

    // Six entries were indexed in the old folder first, so the move has both full databases to
    // carry.
    ASSERT_EQ(changeTo(chosen()), true);

    EXPECT_EQ(dataDirectory_.storageDirectoryURL(), chosenStorage());
    // Both databases were closed before the copy: no log files travelled with them.
    EXPECT_EQ(services_->targetBeforeBuild,
              (std::set<std::string>{DataDirectoryManager::databaseFileName,
                                     DataDirectoryManager::searchIndexFileName}));
    EXPECT_TRUE(intact(chosenStorage() / "clipboard_history.sqlite"));
    EXPECT_TRUE(intact(chosenStorage() / DataDirectoryManager::searchIndexFileName));
    EXPECT_NE(dynamic_cast<ClipboardHistoryRepository*>(assembler_->clipboardHistoryRepository().get()),
              nullptr);
    // A shared phrase must find all six entries, and each number must find exactly its own,
    // proving the search index moved whole.
    const auto found = search("moved entry");
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->size(), 6u);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(search("number " + std::to_string(i)),
                  std::vector<std::string>{"moved entry number " + std::to_string(i)});
    }

    // New copies land in the new directory only; the old one keeps what it had.
    copyTextAndPoll("captured after the move");
    EXPECT_EQ(search("captured after"), std::vector<std::string>{"captured after the move"});
    assembler_->waitForSearchIndexJobs();
    // The new entry brings the new folder to 7 rows in both history and index, while the old
    // folder stays at 6.
    EXPECT_EQ(historyRows(chosenStorage()), 7);
    EXPECT_EQ(indexRows(chosenStorage()), 7);
    EXPECT_EQ(historyRows(oldStorage()), 6);
}

TEST_F(StorageMoveTest, FailedMoveLeavesTheApplicationWorkingOnTheOldDirectory) {
    copyTextAndPoll("kept before the failure");
    // A plain file chosen as the target makes the copy fail.
    std::ofstream(directory_ / "plain-file") << "not a folder";
    LogCapture log;

    EXPECT_EQ(changeTo(directory_ / "plain-file"), false);

    // The failure must be logged, and storage must stay on the old folder with both old and new
    // entries searchable. The result is 2 rows.
    EXPECT_TRUE(log.contains("ERROR", "Failed to migrate storage directory: "));
    EXPECT_EQ(dataDirectory_.storageDirectoryURL(), oldStorage());
    copyTextAndPoll("captured after the failure");
    EXPECT_EQ(search("captured after"), std::vector<std::string>{"captured after the failure"});
    EXPECT_EQ(search("kept before"), std::vector<std::string>{"kept before the failure"});
    EXPECT_EQ(historyRows(oldStorage()), 2);
}

TEST_F(StorageMoveTest, ClearingTheHistoryIsRefusedWhileAMoveRuns) {
    copyTextAndPoll("survives the refused clear");
    assembler_->waitForSearchIndexJobs();
    // The flow waits in its first alert.
    std::optional<bool> outcome;
    // Nothing is scripted for the alerts, so the reset flow stops at its first alert and stays "in
    // progress" while the clear is tried.
    migrator_->resetToDefaultDirectory(nullptr, [&outcome](bool switched) { outcome = switched; });
    LogCapture log;
    assembler_->clipboardHistoryManager()->clearHistory();
    EXPECT_TRUE(log.contains("ERROR", "Failed to clear clipboard history"));
    EXPECT_EQ(historyRows(oldStorage()), 1);

    // Cancelling ends the flow with false; only then does a clear go through and empty the old
    // history.
    ASSERT_TRUE(alerts_.answer("Cancel"));
    loop_->runUntilIdle();
    EXPECT_EQ(outcome, false);
    assembler_->clipboardHistoryManager()->clearHistory();
    EXPECT_TRUE(runQueuedWorkUntil(
        *assembler_, [&] { return !assembler_->clipboardHistoryManager()->isFinishingClear(); }));
    EXPECT_EQ(historyRows(oldStorage()), 0);
}

TEST_F(StorageMoveTest, ClearedTextsAreNoLongerReadableAnywhereInTheStorageFolder) {
    // Unusual words, so that no other byte run in the files matches by chance.
    std::vector<std::string> texts;
    // Forty texts numbered 1000 to 1039 give the files enough data for leftovers to show in raw
    // bytes.
    for (int i = 0; i < 40; ++i) texts.push_back("zebrafinch quokkamarker " + std::to_string(1000 + i));
    for (const auto& text : texts) copyTextAndPoll(text);
    assembler_->waitForSearchIndexJobs();
    ASSERT_EQ(historyRows(oldStorage()), 40);
    ASSERT_TRUE(anyFileHolds(oldStorage(), "quokkamarker"));

    // tryClearHistory reports nothing on success; the test then waits for the clear to finish and
    // for index jobs.
    ASSERT_EQ(assembler_->clipboardHistoryManager()->tryClearHistory(), std::nullopt);
    ASSERT_TRUE(runQueuedWorkUntil(
        *assembler_, [&] { return !assembler_->clipboardHistoryManager()->isFinishingClear(); }));
    assembler_->waitForSearchIndexJobs();

    EXPECT_EQ(historyRows(oldStorage()), 0);
    EXPECT_EQ(indexRows(oldStorage()), 0);
    // Neither marker word may survive in any file of the folder, sidecars included, after the
    // clear.
    EXPECT_FALSE(anyFileHolds(oldStorage(), "quokkamarker"));
    EXPECT_FALSE(anyFileHolds(oldStorage(), "zebrafinch"));
    // Both stores go on working afterwards.
    copyTextAndPoll("written after the clear");
    EXPECT_EQ(search("after the clear"), std::vector<std::string>{"written after the clear"});
    // Both stores must still pass their integrity checks after the clear has wiped them.
    EXPECT_TRUE(intact(oldStorage() / "clipboard_history.sqlite"));
    EXPECT_TRUE(intact(oldStorage() / DataDirectoryManager::searchIndexFileName));
}

TEST_F(StorageMoveTest, AFolderHoldingOneEntryIsSaidInTheSingular) {
    const fs::path other = directory_ / "other";
    fs::create_directories(other);
    copyTextAndPoll("the only entry");
    // Moving away and back leaves one entry in the chosen folder, so the third change meets an
    // existing history.
    ASSERT_EQ(changeTo(chosen()), true);
    ASSERT_EQ(changeTo(other), true);
    // The list is cleared so index 1 is the confirmation alert of the last change alone.
    alerts_.presented.clear();
    ASSERT_EQ(changeTo(chosen()), true);
    ASSERT_GE(alerts_.presented.size(), 2u);
    const std::string& said = alerts_.presented[1].informativeText;
    // With one entry the text says "1 entry, from" rather than "entries"; it must come before the
    // closing question.
    EXPECT_NE(said.find("This folder already holds a clipboard history (1 entry, from "), std::string::npos)
        << said;
    // Said before the question, which ends the confirmation.
    EXPECT_LT(said.find("This folder already holds"), said.find("Continue?")) << said;
    EXPECT_TRUE(said.ends_with("\n\nContinue?")) << said;
}

TEST_F(StorageMoveTest, MovingAgainIntoAFolderThatHeldAHistoryKeepsEveryBackupAndSaysSoFirst) {
    const fs::path other = directory_ / "other";
    fs::create_directories(other);
    copyTextAndPoll("first entry");
    copyTextAndPoll("second entry");
    ASSERT_EQ(changeTo(chosen()), true);
    // Counts backup database files, leaving out their -wal and -shm sidecars, so each backup is
    // counted once.
    const auto historyBackups = [&] {
        std::size_t count = 0;
        for (const auto& name : names(chosenStorage()))
            if (name.starts_with("clipboard_history.sqlite.backup_") && !name.ends_with("-wal") &&
                !name.ends_with("-shm"))
                ++count;
        return count;
    };
    // Each round moves away and back, so round n must leave exactly n backups; earlier ones are
    // never overwritten.
    for (int round = 1; round <= 2; ++round) {
        ASSERT_EQ(changeTo(other), true);
        alerts_.presented.clear();
        ASSERT_EQ(changeTo(chosen()), true);
        // The confirmation said what the folder holds before anything was moved aside.
        ASSERT_GE(alerts_.presented.size(), 2u);
        EXPECT_NE(alerts_.presented[1].informativeText.find(
                      "This folder already holds a clipboard history (2 entries, the newest from "),
                  std::string::npos)
            << alerts_.presented[1].informativeText;
        EXPECT_EQ(historyBackups(), static_cast<std::size_t>(round));
    }
    // Every backup is a whole history that opens.
    for (const auto& name : names(chosenStorage())) {
        if (!name.starts_with("clipboard_history.sqlite.backup_") || name.ends_with("-wal") ||
            name.ends_with("-shm"))
            continue;
        // historyRows expects a storage folder, so on a backup file it must give -1. The backup is
        // then queried directly and must hold both entries.
        EXPECT_EQ(historyRows(chosenStorage() / name), -1) << "opened as a folder: " << name;
        EXPECT_EQ(queryNumber(chosenStorage() / name, "SELECT count(*) FROM ClipboardHistoryIndex"), 2)
            << name;
    }
    EXPECT_EQ(historyRows(chosenStorage()), 2);
}

TEST_F(StorageMoveTest, CopiesMadeWhileTheMoveCopiesItsFilesAreInTheHistoryAfterwards) {
    // Held during the move with only its head annotated, and stored with its whole search text.
    const std::string chinese = "北京 copied during the move";
    // Waited for here, so the capture, which never waits, finds the pinyin tables ready.
    const std::string annotated = SearchTextNormalizer::pinyinAnnotatedText(chinese);
    ASSERT_NE(annotated, chinese);
    copyTextAndPoll("before the move");
    // Reported at once, as the desktop's clipboard does, so no poll is needed while the copy runs.
    pasteboard_.setAnnouncesChanges(true);
    // Runs once the old history has closed: a new text, a repeat of an existing entry and another
    // new text, all before the copy.
    services_->afterTearDown = [&] {
        pasteboard_.replaceItem({{PasteboardType::plainText, dataFromString(chinese)}});
        pasteboard_.replaceItem({{PasteboardType::plainText, dataFromString("before the move")}});
        pasteboard_.replaceItem({{PasteboardType::plainText, dataFromString("also during the move")}});
    };
    ASSERT_EQ(changeTo(chosen()), true);
    // Cleared so later changes in this test do not copy the same items again.
    services_->afterTearDown = nullptr;

    // Both copies made during the move are found, with the later one listed first.
    EXPECT_EQ(search("during the move"), (std::vector<std::string>{"also during the move", chinese}));
    const auto history = chosenStorage() / "clipboard_history.sqlite";
    // The index row keeps the pinyin-annotated search text, while the content row keeps the
    // original text, one row each.
    EXPECT_EQ(queryNumber(history, "SELECT count(*) FROM ClipboardHistoryIndex WHERE searchText = '" +
                                       annotated + "'"),
              1);
    EXPECT_EQ(queryNumber(history,
                          "SELECT count(*) FROM ClipboardHistoryContent WHERE content = '" + chinese + "'"),
              1);
    // A copy repeated during the move replaces its earlier entry, as any capture does.
    EXPECT_EQ(search("before the move"), std::vector<std::string>{"before the move"});
    assembler_->waitForSearchIndexJobs();
    // The repeat replaced its older entry, so the three copies made during the move add up to
    // three rows in all.
    EXPECT_EQ(historyRows(chosenStorage()), 3);
    EXPECT_EQ(indexRows(chosenStorage()), 3);

    // A failed move keeps them too: in the old history, still in use.
    services_->afterTearDown = [&] {
        pasteboard_.replaceItem({{PasteboardType::plainText, dataFromString("copied during a failed move")}});
    };
    std::ofstream(directory_ / "plain-file") << "not a folder";
    ASSERT_EQ(changeTo(directory_ / "plain-file"), false);
    EXPECT_EQ(search("failed move"), std::vector<std::string>{"copied during a failed move"});
    EXPECT_EQ(historyRows(chosenStorage()), 4);
}

}  // namespace
}  // namespace quorvane
