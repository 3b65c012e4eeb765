/*
 * Tests ClipboardHistoryAutoCleanupRunner against a recording repository, a fake clock and
 * in-memory defaults. Each content type's own policy setting decides the expiry cutoff. An
 * unforced run waits out the interval separately for each type, while a forced run skips the wait
 * and starts it again. Only runs that delete items are logged.
 */
#include <gtest/gtest.h>

#include <memory>

#include "capture/ClipboardHistoryAutoCleanupRunner.h"
#include "capture/support/RecordingClipboardHistoryRepository.h"
#include "platform/memory/FakeClock.h"
#include "platform/memory/InMemoryUserDefaults.h"
#include "preferences/SettingsAccessors.h"
#include "support/LogCapture.h"

namespace quorvane {
namespace {

class ClipboardHistoryAutoCleanupRunnerTest : public ::testing::Test {
protected:
    FakeClock clock_;
    InMemoryUserDefaults defaults_;
    std::shared_ptr<testing::RecordingClipboardHistoryRepository> repository_ =
        std::make_shared<testing::RecordingClipboardHistoryRepository>();
    testing::LogCapture log_;
    // The runner gets an interval of 3600 s and reads the fake clock through the lambda, so
    // clock_.advance() moves the runner's idea of now.
    ClipboardHistoryAutoCleanupRunner runner_{repository_, defaults_, 3600, [this] { return clock_.now(); }};
};

TEST_F(ClipboardHistoryAutoCleanupRunnerTest, NeverPolicyDeletesNothingAndRecordsNoRunEvenWhenForced) {
    // With no policy set, even a forced run does nothing and returns false.
    EXPECT_FALSE(runner_.runIfNeeded(ClipboardContentType::text, true));
    defaults_.set(SettingsKey::imageAutoCleanupPolicy, "fortnight");  // unrecognised: never
    EXPECT_FALSE(runner_.runIfNeeded(ClipboardContentType::image, true));
    EXPECT_TRUE(repository_->expiryRequests.empty());
    EXPECT_EQ(runner_.lastCleanupDate(ClipboardContentType::text), std::nullopt);
    EXPECT_EQ(runner_.lastCleanupDate(ClipboardContentType::image), std::nullopt);
}

TEST_F(ClipboardHistoryAutoCleanupRunnerTest, CutoffIsNowMinusThePeriodOfTheTypesOwnPolicy) {
    defaults_.set(SettingsKey::textAutoCleanupPolicy, "ninetyDays");
    defaults_.set(SettingsKey::imageAutoCleanupPolicy, "sevenDays");
    runner_.runIfNeeded(ClipboardContentType::text, false);
    runner_.runIfNeeded(ClipboardContentType::image, false);
    ASSERT_EQ(repository_->expiryRequests.size(), 2u);
    // ninetyDays gives 90 × 86 400 = 7 776 000 s before now, and sevenDays gives 7 × 86 400 = 604
    // 800 s.
    EXPECT_EQ(repository_->expiryRequests[0].olderThan, clock_.now().addingTimeInterval(-7'776'000));
    EXPECT_EQ(repository_->expiryRequests[0].contentType, ClipboardContentType::text);
    EXPECT_EQ(repository_->expiryRequests[1].olderThan, clock_.now().addingTimeInterval(-604'800));
    EXPECT_EQ(repository_->expiryRequests[1].contentType, ClipboardContentType::image);
}

TEST_F(ClipboardHistoryAutoCleanupRunnerTest, UnforcedRunsWaitTheIntervalPerTypeAndForcedOnesDoNot) {
    defaults_.set(SettingsKey::textAutoCleanupPolicy, "oneDay");
    defaults_.set(SettingsKey::imageAutoCleanupPolicy, "oneDay");
    runner_.runIfNeeded(ClipboardContentType::text, false);
    clock_.advance(600);
    // 600 s is below the 3600 s interval, so the unforced text run is skipped and no second
    // request is made.
    EXPECT_FALSE(runner_.runIfNeeded(ClipboardContentType::text, false));
    EXPECT_EQ(repository_->expiryRequests.size(), 1u);
    // The image type has its own clock.
    runner_.runIfNeeded(ClipboardContentType::image, false);
    EXPECT_EQ(repository_->expiryRequests.size(), 2u);

    repository_->expiredCount = 2;
    EXPECT_TRUE(runner_.runIfNeeded(ClipboardContentType::text, true));
    EXPECT_EQ(repository_->expiryRequests.size(), 3u);
    // The forced run restarted the wait.
    clock_.advance(3599);
    EXPECT_FALSE(runner_.runIfNeeded(ClipboardContentType::text, false));
    // 3599 s after the forced run is still too early, and 3600 s is enough, so the wait ends at
    // exactly the interval.
    clock_.advance(1);
    EXPECT_TRUE(runner_.runIfNeeded(ClipboardContentType::text, false));
    EXPECT_EQ(repository_->expiryRequests.size(), 4u);
}

TEST_F(ClipboardHistoryAutoCleanupRunnerTest, RunThatDeletesNothingStillStartsTheWaitAndLogsNothing) {
    defaults_.set(SettingsKey::textAutoCleanupPolicy, "thirtyDays");
    // A forced run with nothing to delete still returns true and records its date.
    EXPECT_TRUE(runner_.runIfNeeded(ClipboardContentType::text, true));
    EXPECT_EQ(runner_.lastCleanupDate(ClipboardContentType::text), std::optional<Date>(clock_.now()));
    EXPECT_TRUE(log_.lines().empty());
    clock_.advance(60);
    runner_.runIfNeeded(ClipboardContentType::text, false);
    // The run 60 s later falls inside the restarted wait, so there is still only the one request.
    EXPECT_EQ(repository_->expiryRequests.size(), 1u);
}

TEST_F(ClipboardHistoryAutoCleanupRunnerTest, DeletionsAreLoggedWithCountAndType) {
    defaults_.set(SettingsKey::imageAutoCleanupPolicy, "oneDay");
    repository_->expiredCount = 3;
    EXPECT_TRUE(runner_.runIfNeeded(ClipboardContentType::image, true));
    EXPECT_TRUE(log_.contains("INFO", "[ClipboardAutoCleanup] Auto-cleaned 3 image history items"));
    // The only log line is the INFO line carrying the count and the type.
    EXPECT_EQ(log_.lines().size(), 1u);
}

}  // namespace
}  // namespace quorvane
