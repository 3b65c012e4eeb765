/*
 * Exercises the folder state as a chain of setter calls, each followed by reads of condition,
 * refusal, open failure, save failure and history closure. It also checks when takeRecheckTurn
 * grants a recheck as a fake clock moves. Notifications are counted by an observer the fixture
 * registers, but they arrive only when the manual run loop runs. Each check therefore pairs a
 * batch of setters with one toldSinceLastLook call. The access tests change real modes in a
 * temporary directory and run the probe only while WithoutFileModeOverride is in scope.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <utility>

#include "platform/memory/FakeClock.h"
#include "platform/memory/ManualRunLoop.h"
#include "support/TemporaryDirectory.h"
#include "support/WithoutFileModeOverride.h"
#include "system/StorageFolderAccess.h"
#include "system/StorageFolderState.h"

namespace quorvane {
namespace {

namespace fs = std::filesystem;
using Condition = StorageFolderState::Condition;
using OpenFailure = StorageFolderState::OpenFailure;

class StorageFolderStateTest : public ::testing::Test {
protected:
    StorageFolderStateTest() {
        // Registered in the constructor, so every test counts from its first setter call; the
        // callback only bumps told_.
        observation_ = center_.addObserver(StorageFolderState::didChangeNotification, [this] { ++told_; });
    }

    // How many change notifications arrived since the last call.
    int toldSinceLastLook() {
        // Delivery is queued: setRefused leaves told_ at 0 until this runs, and only then does the
        // count become 1.
        loop_.runUntilIdle();
        // Resetting to 0 makes each call report only the changes since the previous look.
        return std::exchange(told_, 0);
    }

    // Built with the same arguments every time, so a second setRefused equals the first and yields
    // no notification.
    static StoragePrivacyError writableByOthers(const fs::path& folder) {
        return StoragePrivacyError(StoragePrivacyError::Problem::writableByOthers, folder, "mode 0777");
    }

    // No file is created at this path in the state tests; it only labels the folder handed to the
    // setters.
    const fs::path folder_ = "/home/ann/.local/share/Quorvane/QuorvaneData";
    FakeClock clock_;
    ManualRunLoop loop_{clock_};
    NotificationCenter center_{loop_};
    StorageFolderState state_{center_, clock_};
    NotificationObservation observation_;
    int told_ = 0;
};

TEST_F(StorageFolderStateTest, EachBuildReplacesWhatTheLastFoundAndObserversHearOfRealChangesOnly) {
    EXPECT_EQ(state_.condition(), Condition::open);
    state_.setRefused(folder_, writableByOthers(folder_));
    EXPECT_EQ(told_, 0) << "told inside the call";
    EXPECT_EQ(toldSinceLastLook(), 1);
    EXPECT_EQ(state_.condition(), Condition::refused);
    EXPECT_TRUE(state_.isHistoryClosed());

    // The same refusal found again by the next build is no news.
    state_.setRefused(folder_, writableByOthers(folder_));
    EXPECT_EQ(toldSinceLastLook(), 0);

    // ofError maps EROFS to Kind::readOnly and keeps the lock file's path, which openFailure
    // reports instead of the folder.
    const auto readOnly = OpenFailure::ofError(folder_ / "quorvane.lock", EROFS);
    EXPECT_EQ(readOnly.kind, OpenFailure::Kind::readOnly);
    state_.setCannotOpen(folder_, readOnly);
    EXPECT_EQ(state_.condition(), Condition::cannotOpen);
    EXPECT_FALSE(state_.refusal()) << "an earlier build's refusal outlived the next build";
    EXPECT_EQ(state_.openFailure()->path, folder_ / "quorvane.lock");
    EXPECT_EQ(toldSinceLastLook(), 1);

    state_.setOpened(folder_);
    EXPECT_EQ(state_.condition(), Condition::open);
    EXPECT_FALSE(state_.openFailure());
    EXPECT_FALSE(state_.isHistoryClosed());
    EXPECT_EQ(toldSinceLastLook(), 1);
    state_.setOpened(folder_);
    EXPECT_EQ(toldSinceLastLook(), 0);

    // A history damaged at the open is closed; one found damaged later stays open.
    state_.setDamagedAtOpen(folder_);
    EXPECT_TRUE(state_.isHistoryClosed());
    state_.setOpened(folder_);
    state_.setDamagedSinceOpen();
    EXPECT_EQ(state_.condition(), Condition::damaged);
    EXPECT_FALSE(state_.isHistoryClosed());
    // setDamagedAtOpen, setOpened and setDamagedSinceOpen are each a change, so one look delivers
    // all 3.
    EXPECT_EQ(toldSinceLastLook(), 3);
}

TEST_F(StorageFolderStateTest, AMoveAndAReopeningOutrankTheCauseTheyHideAndGiveItBackAfterwards) {
    state_.setOpened(folder_);
    EXPECT_EQ(toldSinceLastLook(), 1);
    state_.setSaveFailure(StorageFolderState::SaveFailure{true, "database or disk is full"});
    EXPECT_EQ(state_.condition(), Condition::full);
    state_.setSaveFailure(StorageFolderState::SaveFailure{true, "database or disk is full"});
    // The second identical save failure adds nothing, so only the first counts.
    EXPECT_EQ(toldSinceLastLook(), 1) << "the same failure twice is one change";

    state_.setMoving(true);
    EXPECT_EQ(state_.condition(), Condition::moving);
    state_.setMoving(false);
    // Clearing the move gives back full because the save failure was kept underneath it.
    EXPECT_EQ(state_.condition(), Condition::full);

    state_.setRefused(folder_, writableByOthers(folder_));
    EXPECT_FALSE(state_.saveFailure()) << "a closed history has no failing saves";
    state_.setReopening(true);
    EXPECT_EQ(state_.condition(), Condition::reopening);
    EXPECT_TRUE(state_.isHistoryClosed());
    state_.setOpened(folder_);
    EXPECT_EQ(state_.condition(), Condition::open) << "the open ends the reopening";
    // Counted since the last look: moving on, moving off, refusal, reopening and the open, which
    // makes 5.
    EXPECT_EQ(toldSinceLastLook(), 5);
}

TEST_F(StorageFolderStateTest, AClosedFolderIsRecheckedAtEveryActionAnOpenOneOncePerInterval) {
    state_.setRefused(folder_, writableByOthers(folder_));
    EXPECT_TRUE(state_.takeRecheckTurn());
    EXPECT_TRUE(state_.takeRecheckTurn()) << "the user who just mended it waits for nothing";
    state_.setReopening(true);
    // While a reopening runs no turn is given, even though the folder is still refused.
    EXPECT_FALSE(state_.takeRecheckTurn()) << "checked twice while the first check runs";

    // The open starts the interval: the hot key that follows touches no disk.
    state_.setOpened(folder_);
    // The open starts the interval at the clock's current time, so the first ask after it gets no
    // turn.
    EXPECT_FALSE(state_.takeRecheckTurn());
    clock_.advance(StorageFolderState::openFolderRecheckIntervalSeconds - 1);
    EXPECT_FALSE(state_.takeRecheckTurn());
    clock_.advance(1);
    // Reaching the full interval (one second short, then one more) grants a turn; taking it
    // restarts the interval, hence the false right after.
    EXPECT_TRUE(state_.takeRecheckTurn());
    EXPECT_FALSE(state_.takeRecheckTurn());

    // A clock set back does not hold the checks off for the time it went back.
    clock_.advance(-3600);
    // Moving the clock back an hour still grants a turn at once.
    EXPECT_TRUE(state_.takeRecheckTurn());

    state_.setMoving(true);
    clock_.advance(StorageFolderState::openFolderRecheckIntervalSeconds);
    // During a move no turn is given, even after a full interval.
    EXPECT_FALSE(state_.takeRecheckTurn()) << "a moving folder's files are the move's";

    state_.setMoving(false);
    state_.setCannotOpen(folder_, OpenFailure::ofError(folder_, EACCES));
    // A folder that cannot open gets a turn at every ask, like a refused one.
    EXPECT_TRUE(state_.takeRecheckTurn());
}

// ---- What keeps a folder from opening ----

class StorageFolderAccessTest : public ::testing::Test {
protected:
    fs::path folder() const { return directory_ / "QuorvaneData"; }
    std::optional<OpenFailure> failure() {
        // The probe runs only while asAUser is in scope; the mode checks below rely on that.
        testing::WithoutFileModeOverride asAUser;
        return StorageFolderAccess::findOpenFailure(folder());
    }

    testing::TemporaryDirectory directory_;
};

TEST_F(StorageFolderAccessTest, AFolderTheUserMayNotWriteIsFoundAndItsMendingSeen) {
    // A missing folder whose parent is writable is not a failure.
    EXPECT_EQ(failure(), std::nullopt) << "a folder the next build makes";
    fs::create_directories(folder());
    std::ofstream(folder() / "clipboard_history.sqlite") << "history";
    EXPECT_EQ(failure(), std::nullopt);

    // Mode 0500 takes away write: the failure names the folder itself, with kind permissionDenied
    // and the system's EACCES words.
    ASSERT_EQ(::chmod(folder().c_str(), 0500), 0);
    auto found = failure();
    ASSERT_TRUE(found);
    EXPECT_EQ(found->kind, OpenFailure::Kind::permissionDenied);
    EXPECT_EQ(found->path, folder());
    EXPECT_EQ(found->cause, std::strerror(EACCES));

    ASSERT_EQ(::chmod(folder().c_str(), 0700), 0);
    EXPECT_EQ(failure(), std::nullopt);

    // A lock file another run left that this user may not open, then the parent of a missing folder.
    std::ofstream(folder() / "quorvane.lock");
    ASSERT_EQ(::chmod((folder() / "quorvane.lock").c_str(), 0400), 0);
    found = failure();
    ASSERT_TRUE(found);
    EXPECT_EQ(found->path, folder() / "quorvane.lock");
    EXPECT_EQ(found->kind, OpenFailure::Kind::permissionDenied);
    fs::remove_all(folder());
    // With the folder removed and its parent made unwritable, the failure names the parent.
    ASSERT_EQ(::chmod(directory_.path().c_str(), 0500), 0);
    found = failure();
    ::chmod(directory_.path().c_str(), 0700);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->path, directory_.path());
}

TEST_F(StorageFolderAccessTest, AHistoryFileThatIsALinkOrAFileInTheFoldersPlaceIsFound) {
    fs::create_directories(folder());
    std::ofstream(directory_ / "elsewhere.sqlite") << "someone else's";
    // A history file that is a symlink is reported as Kind::link at the link's own path, not its
    // target.
    fs::create_symlink(directory_ / "elsewhere.sqlite", folder() / "clipboard_history.sqlite");
    auto found = failure();
    ASSERT_TRUE(found);
    EXPECT_EQ(found->kind, OpenFailure::Kind::link);
    EXPECT_EQ(found->path, folder() / "clipboard_history.sqlite");

    fs::remove_all(folder());
    // A plain file where the folder belongs gives Kind::other with the ENOTDIR words.
    std::ofstream(folder()) << "a file";
    found = failure();
    ASSERT_TRUE(found);
    EXPECT_EQ(found->kind, OpenFailure::Kind::other);
    EXPECT_EQ(found->cause, std::strerror(ENOTDIR));
}

}  // namespace
}  // namespace quorvane
