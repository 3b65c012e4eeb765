#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>

#include "platform/memory/FakeClock.h"
#include "platform/memory/InMemoryUserDefaults.h"
#include "platform/memory/ManualRunLoop.h"
#include "platform/memory/RecordingWorkspaceOpener.h"
#include "support/LogCapture.h"
#include "support/TemporaryDirectory.h"
#include "support/WithoutFileModeOverride.h"
#include "system/StorageFolderKeeper.h"

namespace quorvane {
namespace {

namespace fs = std::filesystem;
using testing::LogCapture;
using Condition = StorageFolderState::Condition;
using OpenFailure = StorageFolderState::OpenFailure;

constexpr const char* kOpenFailure = "Failed to initialize clipboard services: ";

// Holds a worker until the test lets it go.
class Gate {
public:
    void open() {
        std::lock_guard lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }
    // Waits until the gate opens or `stop` is set.
    void pass(const std::atomic<bool>* stop = nullptr) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return open_ || (stop && stop->load()); });
    }
    // Wakes a waiter to look at its stop flag again.
    void nudge() {
        std::lock_guard lock(mutex_);
        changed_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool open_ = false;
};

// The container's side, as it answers the keeper: an open that does as it is told, closes and reopens that
// go back through the keeper as the container's do, and a damage check held at a gate.
class FakeFolderServices final : public StorageFolderServices {
public:
    enum class Next { open, damaged, fail };

    void openHistory(const fs::path& folder) override {
        ++opens;
        openedIn = folder;
        if (next == Next::damaged) throw DamagedHistory("the history file is damaged");
        if (next == Next::fail) throw std::runtime_error("disk I/O error");
    }
    void closeHistory() override {
        ++closes;
        keeper->letGo();
    }
    void reopenHistory() override {
        ++reopens;
        keeper->open();
    }
    bool isDamageCheckDue(const fs::path& historyFile) const override {
        checkedFile = historyFile;
        return damageCheckDue;
    }
    void checkForDamage(const fs::path&, const std::atomic<bool>& stop) override {
        checkThread = std::this_thread::get_id();
        checkStarted = true;
        checkGate.pass(&stop);
        ++checksDone;
    }
    void interruptDamageChecks(const std::atomic<bool>& stop) override {
        stopWasSet = stop.load();
        checkGate.nudge();
    }

    StorageFolderKeeper* keeper = nullptr;
    Next next = Next::open;
    int opens = 0;
    int closes = 0;
    int reopens = 0;
    fs::path openedIn;
    bool damageCheckDue = false;
    mutable fs::path checkedFile;
    Gate checkGate;
    std::atomic<bool> checkStarted{false};
    std::atomic<int> checksDone{0};
    std::thread::id checkThread;
    bool stopWasSet = false;
};

class StorageFolderKeeperTest : public ::testing::Test {
protected:
    StorageFolderKeeperTest() { services_.keeper = &keeper_; }

    fs::path storage() const { return directory_ / "storage"; }

    // Whether another holder (as a second process would) could lock the folder now.
    bool lockable() const {
        try {
            const auto lock = StorageDirectoryLock::acquire(storage());
            return lock != nullptr;
        } catch (const StorageDirectoryLockError& error) {
            EXPECT_TRUE(error.heldElsewhere()) << error.what();
            return false;
        }
    }

    // Turns the main loop until `done` holds; what it waits for is posted by the keeper's own threads.
    template <typename Done>
    bool runLoopUntil(Done done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            loop_.runUntilIdle();
            std::this_thread::yield();
        }
        return true;
    }

    testing::TemporaryDirectory directory_;
    InMemoryUserDefaults defaults_;
    RecordingWorkspaceOpener workspace_;
    DataDirectoryManager manager_{
        defaults_, workspace_, [this](const std::string& name) {
            if (name != DataDirectoryManager::storageDirectoryOverrideEnvironmentKey)
                return std::optional<std::string>();
            return std::optional<std::string>(storage().string());
        }};
    FakeClock clock_;
    ManualRunLoop loop_{clock_};
    NotificationCenter center_{loop_};
    FakeFolderServices services_;
    StorageFolderKeeper keeper_{manager_, services_, center_, loop_, clock_};
};

TEST_F(StorageFolderKeeperTest, TheHistoryOpensInAPrivateLockedFolderAndAFailedOpenLetsGoOfIt) {
    LogCapture log;
    ASSERT_TRUE(keeper_.open());
    EXPECT_EQ(services_.openedIn, storage());
    struct stat info {};
    ASSERT_EQ(::stat(storage().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0700u);
    EXPECT_EQ(keeper_.state().condition(), Condition::open);
    EXPECT_FALSE(lockable()) << "open, but not locked against a second process";
    EXPECT_EQ(log.count("ERROR"), 0u);

    // The next build closes the services first; an open that fails leaves the folder to others.
    keeper_.letGo();
    services_.next = FakeFolderServices::Next::damaged;
    EXPECT_FALSE(keeper_.open());
    EXPECT_EQ(keeper_.state().condition(), Condition::damaged);
    EXPECT_TRUE(keeper_.state().isHistoryClosed());
    EXPECT_TRUE(log.contains("ERROR", std::string(kOpenFailure) + "the history file is damaged"));
    EXPECT_TRUE(lockable());

    services_.next = FakeFolderServices::Next::fail;
    EXPECT_FALSE(keeper_.open());
    ASSERT_EQ(keeper_.state().condition(), Condition::cannotOpen);
    EXPECT_EQ(keeper_.state().openFailure()->kind, OpenFailure::Kind::other);
    EXPECT_EQ(keeper_.state().openFailure()->cause, "disk I/O error");
    EXPECT_FALSE(keeper_.isInUseElsewhere());
    EXPECT_TRUE(lockable());
}

// Nothing of a folder others may write to is opened at all, and a folder another process holds is said to be
// in use, which tells the start that another instance runs.
TEST_F(StorageFolderKeeperTest, AFolderOthersCanWriteIsNeverOpenedAndAHeldOneIsInUse) {
    fs::create_directories(storage());
    ASSERT_EQ(::chmod(storage().c_str(), 0777), 0);
    LogCapture log;
    EXPECT_FALSE(keeper_.open());
    EXPECT_EQ(services_.opens, 0);
    EXPECT_EQ(keeper_.state().condition(), Condition::refused);
    EXPECT_EQ(keeper_.state().refusal()->problem(), StoragePrivacyError::Problem::writableByOthers);
    EXPECT_TRUE(log.contains("ERROR", kOpenFailure));

    ASSERT_EQ(::chmod(storage().c_str(), 0700), 0);
    {
        const auto otherProcess = StorageDirectoryLock::acquire(storage());
        EXPECT_FALSE(keeper_.open());
        EXPECT_EQ(services_.opens, 0);
        EXPECT_TRUE(keeper_.isInUseElsewhere());
        ASSERT_EQ(keeper_.state().condition(), Condition::cannotOpen);
        EXPECT_EQ(keeper_.state().openFailure()->kind, OpenFailure::Kind::inUse);
    }
    EXPECT_TRUE(keeper_.open());
    EXPECT_FALSE(keeper_.isInUseElsewhere());
    EXPECT_EQ(services_.opens, 1);
}

// A folder this user may not write to is taken back at the first check after it is mended; an open one that
// others may write to now is closed at the first check after the interval, and taken back once narrowed.
TEST_F(StorageFolderKeeperTest, ARecheckTakesAMendedFolderBackAndClosesOneOpenedToOthers) {
    testing::WithoutFileModeOverride asAUser;
    fs::create_directories(storage());
    ASSERT_EQ(::chmod(storage().c_str(), 0500), 0);
    EXPECT_FALSE(keeper_.open());
    ASSERT_EQ(keeper_.state().condition(), Condition::cannotOpen);
    EXPECT_EQ(keeper_.state().openFailure()->kind, OpenFailure::Kind::permissionDenied);
    EXPECT_FALSE(keeper_.recheck()) << "nothing mended yet";
    EXPECT_EQ(services_.reopens, 0);

    ASSERT_EQ(::chmod(storage().c_str(), 0700), 0);
    LogCapture log;
    EXPECT_TRUE(keeper_.recheck());
    EXPECT_EQ(services_.reopens, 1);
    EXPECT_EQ(keeper_.state().condition(), Condition::open);
    EXPECT_TRUE(log.contains("INFO", "can be used now; opening the clipboard history"));

    ASSERT_EQ(::chmod(storage().c_str(), 0777), 0);
    EXPECT_FALSE(keeper_.recheck()) << "an open folder is looked at once per interval";
    clock_.advance(StorageFolderState::openFolderRecheckIntervalSeconds);
    EXPECT_TRUE(keeper_.recheck());
    EXPECT_EQ(services_.closes, 1);
    EXPECT_EQ(keeper_.state().condition(), Condition::refused);
    EXPECT_TRUE(log.contains("ERROR", "Failed to keep the clipboard history open"));
    EXPECT_TRUE(lockable()) << "the closed folder is still locked";
    EXPECT_FALSE(keeper_.recheck()) << "still open to others";

    ASSERT_EQ(::chmod(storage().c_str(), 0700), 0);
    EXPECT_TRUE(keeper_.recheck());
    EXPECT_EQ(services_.reopens, 2);
    EXPECT_EQ(keeper_.state().condition(), Condition::open);
}

// The history a run that died left is read whole before it opens: on the checker, not on the main thread that
// asked, and once however often the user asks meanwhile.
TEST_F(StorageFolderKeeperTest, AHistoryARunThatDiedLeftIsCheckedBehindThenOpened) {
    fs::create_directories(storage());
    ASSERT_EQ(::chmod(storage().c_str(), 0777), 0);
    EXPECT_FALSE(keeper_.open());
    ASSERT_EQ(keeper_.state().condition(), Condition::refused);
    ASSERT_EQ(::chmod(storage().c_str(), 0700), 0);
    services_.damageCheckDue = true;

    EXPECT_FALSE(keeper_.recheck());
    EXPECT_EQ(services_.checkedFile, manager_.databaseFileURL());
    EXPECT_EQ(keeper_.state().condition(), Condition::reopening);
    EXPECT_TRUE(keeper_.state().isHistoryClosed());
    EXPECT_FALSE(keeper_.recheck());
    ASSERT_TRUE(runLoopUntil([&] { return services_.checkStarted.load(); }));
    EXPECT_NE(services_.checkThread, std::this_thread::get_id());
    EXPECT_EQ(services_.reopens, 0);

    services_.checkGate.open();
    ASSERT_TRUE(runLoopUntil([&] { return keeper_.state().condition() == Condition::open; }));
    EXPECT_EQ(services_.checksDone.load(), 1);
    EXPECT_EQ(services_.reopens, 1);
}

TEST_F(StorageFolderKeeperTest, TheEndStopsARunningCheckAndNothingOpensAfterIt) {
    fs::create_directories(storage());
    ASSERT_EQ(::chmod(storage().c_str(), 0777), 0);
    EXPECT_FALSE(keeper_.open());
    ASSERT_EQ(::chmod(storage().c_str(), 0700), 0);
    services_.damageCheckDue = true;
    EXPECT_FALSE(keeper_.recheck());
    ASSERT_TRUE(runLoopUntil([&] { return services_.checkStarted.load(); }));

    keeper_.closeForEnd();
    EXPECT_TRUE(services_.stopWasSet) << "interrupted before the stop was set";
    EXPECT_TRUE(keeper_.isClosed());
    EXPECT_FALSE(keeper_.isClosedForMove());
    ASSERT_TRUE(runLoopUntil([&] { return keeper_.state().condition() != Condition::reopening; }));
    EXPECT_EQ(services_.checksDone.load(), 1);
    EXPECT_EQ(services_.reopens, 0);
    EXPECT_FALSE(keeper_.recheck());
}

// The services closed for a move finish behind; the folder stays locked until they are done, and only then is
// the move told it may copy.
TEST_F(StorageFolderKeeperTest, AMoveKeepsTheFolderLockedUntilTheServicesClosedBehindAreDone) {
    ASSERT_TRUE(keeper_.open());
    auto services = std::make_shared<int>(1);
    const std::weak_ptr<int> kept = services;
    Gate closing;
    std::atomic<bool> closed{false};
    keeper_.closeBehind(std::move(services), [&] {
        closing.pass();
        closed = true;
    });
    keeper_.closeForMove();
    int told = 0;
    keeper_.whenClosed([&] { ++told; });

    EXPECT_TRUE(keeper_.isClosedForMove());
    EXPECT_EQ(keeper_.state().condition(), Condition::moving);
    clock_.advance(StorageFolderState::openFolderRecheckIntervalSeconds);
    EXPECT_FALSE(keeper_.recheck()) << "a moving folder is left alone";
    loop_.runUntilIdle();
    EXPECT_EQ(told, 0);
    EXPECT_FALSE(lockable()) << "let go of before the services closed";
    EXPECT_FALSE(kept.expired());

    closing.open();
    ASSERT_TRUE(runLoopUntil([&] { return told == 1; }));
    EXPECT_TRUE(closed.load());
    EXPECT_TRUE(kept.expired()) << "the closed services are still held";
    EXPECT_TRUE(lockable());
    // Nothing closes any more: a waiter is told at once.
    keeper_.whenClosed([&] { ++told; });
    EXPECT_EQ(told, 2);

    ASSERT_TRUE(keeper_.open());
    EXPECT_FALSE(keeper_.isClosed());
    EXPECT_EQ(keeper_.state().condition(), Condition::open);
}

// Something of the closed services that records where and in which order it ended. One with a gate is held
// up there as it ends off the main thread (a database folding its log back as it closes).
struct Ending {
    using Record = std::pair<std::thread::id, int>;
    explicit Ending(std::atomic<int>& ended, Gate* gate = nullptr) : ended(ended), gate(gate) {}
    ~Ending() {
        if (gate && std::this_thread::get_id() != mainThread) gate->pass();
        *record = {std::this_thread::get_id(), ++ended};
    }
    std::atomic<int>& ended;
    Gate* gate;
    const std::thread::id mainThread = std::this_thread::get_id();
    const std::shared_ptr<Record> record = std::make_shared<Record>();
};

// The part that may block as it ends (the index) ends on the closer after the services ended on the main
// thread, which turns its loop meanwhile; the folder stays locked and the move untold until it has ended.
// Waiting for the closes waits for it too.
TEST_F(StorageFolderKeeperTest, WhatEndsBehindTheServicesEndsOffTheMainThreadBeforeTheFolderIsLetGo) {
    ASSERT_TRUE(keeper_.open());
    std::atomic<int> ended{0};
    Gate folding;
    auto services = std::make_shared<Ending>(ended);
    auto index = std::make_shared<Ending>(ended, &folding);
    const auto servicesEnd = services->record;
    const auto indexEnd = index->record;
    std::atomic<bool> closed{false};
    keeper_.closeBehind(
        std::move(services), [&] { closed = true; }, std::move(index));
    keeper_.closeForMove();
    int told = 0;
    keeper_.whenClosed([&] { ++told; });

    ASSERT_TRUE(runLoopUntil([&] { return servicesEnd->second != 0; }));
    EXPECT_TRUE(closed.load());
    EXPECT_EQ(servicesEnd->first, std::this_thread::get_id()) << "the services end on the main thread";
    EXPECT_EQ(indexEnd->second, 0) << "the main thread waited for what ends behind";
    loop_.runUntilIdle();
    EXPECT_EQ(told, 0) << "told before what ends behind had ended";
    EXPECT_FALSE(lockable()) << "let go of while the index was still closing";

    folding.open();
    ASSERT_TRUE(runLoopUntil([&] { return told == 1; }));
    EXPECT_EQ(indexEnd->second, 2) << "ended before the services";
    EXPECT_NE(indexEnd->first, std::this_thread::get_id());
    EXPECT_TRUE(lockable());

    // The same closed and waited for at once, as the end of the program does.
    ASSERT_TRUE(keeper_.open());
    keeper_.closeBehind(
        std::make_shared<Ending>(ended), [] {}, std::make_shared<Ending>(ended));
    keeper_.waitForCloses();
    EXPECT_EQ(ended.load(), 4);
    EXPECT_EQ(told, 1);
    EXPECT_TRUE(lockable());
}

// What joins a worker as it ends is let go of on the closer, behind the closes queued before it, while the
// main loop goes on; the next open waits for it.
TEST_F(StorageFolderKeeperTest, PartsEndedBehindEndOnTheCloserAfterTheClosesBeforeThemAndBeforeTheNextOpen) {
    ASSERT_TRUE(keeper_.open());
    std::atomic<int> ended{0};
    Gate closing;
    auto services = std::make_shared<Ending>(ended);
    const auto servicesEnd = services->record;
    keeper_.closeBehind(std::move(services), [&] { closing.pass(); });
    Gate joining;
    auto queue = std::make_shared<Ending>(ended, &joining);
    const auto queueEnd = queue->record;
    keeper_.endBehind(std::move(queue));
    keeper_.endBehind(nullptr);

    loop_.runUntilIdle();
    EXPECT_EQ(queueEnd->second, 0) << "ended before the close queued ahead of it";
    closing.open();
    ASSERT_TRUE(runLoopUntil([&] { return servicesEnd->second != 0; }));
    EXPECT_EQ(queueEnd->second, 0) << "the main thread waited for the part ended behind";

    joining.open();
    ASSERT_TRUE(keeper_.open());
    EXPECT_EQ(queueEnd->second, 2) << "opened before the part ended behind had ended";
    EXPECT_NE(queueEnd->first, std::this_thread::get_id());
}

}  // namespace
}  // namespace quorvane
