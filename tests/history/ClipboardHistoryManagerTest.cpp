/*
 * Runs the history manager against a real repository stored in a temporary directory, checks that
 * capture suspension restores the monitor's flag, and checks that the empty manager and repository
 * answer only on a later loop turn. The fixture builds a directory manager, a repository with no
 * search index, and a manager over that repository and a WatchingMonitor. Tests save entries with
 * the fake clock one second apart so that the listing order is fixed. They then turn the manual
 * loop until each callback has answered.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

#include "history/ClipboardHistoryManager.h"
#include "history/ClipboardHistoryRepository.h"
#include "history/EmptyClipboardHistoryManager.h"
#include "history/EmptyClipboardHistoryRepository.h"
#include "platform/memory/InMemoryUserDefaults.h"
#include "platform/memory/ManualRunLoop.h"
#include "platform/memory/RecordingWorkspaceOpener.h"
#include "support/TemporaryDirectory.h"

namespace quorvane {
namespace {

// Capture that only knows whether it is watching.
class WatchingMonitor final : public CaptureSuspension {
public:
    // Clears the flag for the body, then puts back the earlier value whether the body returns or
    // throws, and rethrows so the caller still sees the error.
    void runWithCaptureSuspended(const std::function<void()>& body) override {
        const bool wasWatching = std::exchange(watching, false);
        try {
            body();
        } catch (...) {
            watching = wasWatching;
            throw;
        }
        watching = wasWatching;
    }

    bool watching = true;
};

class ClipboardHistoryManagerTest : public ::testing::Test {
protected:
    // The members are built in declaration order, so the clock, loop, centre, defaults and
    // directories all exist before the repository takes them, and the monitor exists before the
    // manager.
    ClipboardHistoryManagerTest()
        : loop_(clock_),
          center_(loop_),
          directories_(defaults_, workspace_,
                       [this](const std::string& name) -> std::optional<std::string> {
                           // Points storage into the temporary directory; any other variable is
                           // reported as unset.
                           if (name == "QUORVANE_STORAGE_DIRECTORY") return directory_.path().string();
                           return std::nullopt;
                       }),
          repository_(std::make_shared<ClipboardHistoryRepository>(directories_, nullptr, loop_, center_,
                                                                   defaults_, clock_)),
          manager_(repository_, monitor_) {}

    // The snapshots may answer on the loop or from another thread, so the loop keeps turning until
    // the callback has run. The optional is filled even for an empty page, so an empty history
    // still ends the wait.
    std::vector<std::string> listedIDs(ClipboardHistoryManagerProtocol& manager, const std::string& query) {
        std::optional<std::vector<std::string>> ids;
        manager.getHistorySnapshots(query, std::nullopt, [&](auto snapshots) {
            ids.emplace();
            for (const auto& snapshot : snapshots) ids->push_back(snapshot.id);
        });
        while (!ids) {
            loop_.runUntilIdle();
            std::this_thread::yield();
        }
        return *ids;
    }
    void save(const std::string& id, const std::string& text) {
        // Each save is one second later than the last, so the newest-first listing of A, B, C is
        // C, B, A.
        clock_.advance(1);
        repository_->saveTextItem({.id = id, .preview = id, .searchText = text, .content = text});
    }

    testing::TemporaryDirectory directory_;
    FakeClock clock_;
    ManualRunLoop loop_;
    NotificationCenter center_;
    InMemoryUserDefaults defaults_;
    RecordingWorkspaceOpener workspace_;
    DataDirectoryManager directories_;
    std::shared_ptr<ClipboardHistoryRepository> repository_;
    std::shared_ptr<WatchingMonitor> monitor_ = std::make_shared<WatchingMonitor>();
    ClipboardHistoryManager manager_;
};

TEST_F(ClipboardHistoryManagerTest, HistoryOperationsReachTheRepository) {
    save("A", "alpha");
    save("B", "beta");
    save("C", "gamma");
    EXPECT_EQ(listedIDs(manager_, ""), (std::vector<std::string>{"C", "B", "A"}));
    EXPECT_EQ(listedIDs(manager_, "bet"), std::vector<std::string>{"B"});
    // Use recorded a second after the last save makes A the most recent, so it comes first in the
    // listing.
    clock_.advance(1);
    manager_.recordUsage("A");
    EXPECT_EQ(listedIDs(manager_, "").front(), "A");
    manager_.deleteItem("B");
    EXPECT_EQ(listedIDs(manager_, ""), (std::vector<std::string>{"A", "C"}));
    std::optional<std::optional<ClipboardHistoryContentSnapshot>> content;
    manager_.getContentSnapshotById("C", [&](auto snapshot) { content = snapshot; });
    while (!content) {
        loop_.runUntilIdle();
        std::this_thread::yield();
    }
    EXPECT_EQ((*content)->content, "gamma");
    // The listing right after the clear finds nothing, with no loop turns or waits in between.
    manager_.clearHistory();
    EXPECT_TRUE(listedIDs(manager_, "").empty());
}

TEST_F(ClipboardHistoryManagerTest, SuspendedWorkRunsWhileTheMonitorIsNotWatching) {
    // The body's result is returned, and it shows the monitor was not watching while the body ran.
    const bool watchingInside = manager_.performWithCaptureSuspended([&] { return monitor_->watching; });
    EXPECT_FALSE(watchingInside);
    EXPECT_TRUE(monitor_->watching);
    // A throwing body's exception passes through unchanged, and watching is restored afterwards.
    EXPECT_THROW(manager_.performWithCaptureSuspended([] { throw std::runtime_error("pasteboard busy"); }),
                 std::runtime_error);
    EXPECT_TRUE(monitor_->watching);
}

TEST(EmptyClipboardHistoryManagerTest, ListsNothingOnALaterTurnChangesNothingAndRunsWorkAtOnce) {
    FakeClock clock;
    auto loop = std::make_shared<ManualRunLoop>(clock);
    EmptyClipboardHistoryManager manager(loop);
    int calls = 0;
    manager.getHistorySnapshots("x", 3, [&](auto snapshots) {
        ++calls;
        EXPECT_TRUE(snapshots.empty());
    });
    manager.getContentSnapshotById("x", [&](auto snapshot) {
        ++calls;
        EXPECT_EQ(snapshot, std::nullopt);
    });
    // Like the real manager: never before the call returns.
    EXPECT_EQ(calls, 0);
    loop->runUntilIdle();
    EXPECT_EQ(calls, 2);
    manager.deleteItem("x");
    manager.clearHistory();
    manager.recordUsage("x");
    // With no monitor, the work still runs at once, and its value or its exception comes back to
    // the caller.
    EXPECT_EQ(manager.performWithCaptureSuspended([] { return 7; }), 7);
    EXPECT_THROW(manager.performWithCaptureSuspended([] { throw std::logic_error("x"); }), std::logic_error);
}

TEST(EmptyClipboardHistoryRepositoryTest, RemovalsRemoveNothingAndReadsAreEmptySuccesses) {
    FakeClock clock;
    auto loop = std::make_shared<ManualRunLoop>(clock);
    EmptyClipboardHistoryRepository repository(loop);
    repository.saveTextItem({.id = "A", .preview = "a", .searchText = "a", .content = "a", .accessCount = 5});
    std::optional<std::int64_t> expired;
    // Even a cutoff far in the future reports zero items removed, because nothing was stored.
    repository.deleteExpiredItems(Date(1e12), ClipboardContentType::text,
                                  [&](auto removed) { expired = removed; });
    EXPECT_EQ(expired, std::optional<std::int64_t>(0));
    std::optional<std::optional<std::vector<ClipboardSearchSourceDocument>>> documents;
    repository.getSearchSourceDocuments([&](auto result) { documents = result; });
    int reads = 0;
    repository.getHistorySnapshots("", std::nullopt, [&](auto snapshots) { reads += snapshots.empty(); });
    repository.getContentSnapshotById("A", [&](auto snapshot) { reads += !snapshot.has_value(); });
    // None of the reads has answered yet; all of them answer on the next loop turn.
    EXPECT_FALSE(documents.has_value());
    EXPECT_EQ(reads, 0);
    loop->runUntilIdle();
    EXPECT_EQ(reads, 2);
    ASSERT_TRUE(documents.has_value());
    ASSERT_TRUE(documents->has_value());
    // The source documents arrive as an empty list rather than as no result.
    EXPECT_TRUE((*documents)->empty());
}

}  // namespace
}  // namespace quorvane
