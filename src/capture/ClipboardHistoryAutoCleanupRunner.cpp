/*
 * Deletes one content type's expired history entries on request. It reads the image or text
 * retention policy from the settings, turns its period into a cutoff before now, and asks the
 * repository to delete anything older, logging the count from the repository's callback. Each
 * type's last run time is kept only in memory, so unforced calls within minimumCleanupInterval_
 * return false.
 */
#include "capture/ClipboardHistoryAutoCleanupRunner.h"

#include <string>
#include <utility>

#include "base/Logger.h"
#include "base/ThreadRule.h"
#include "preferences/SettingsAccessors.h"

namespace quorvane {

ClipboardHistoryAutoCleanupRunner::ClipboardHistoryAutoCleanupRunner(
    std::shared_ptr<ClipboardHistoryRepositoryProtocol> repository, UserDefaults& userDefaults,
    double minimumCleanupInterval, DateProvider dateProvider)
    : repository_(std::move(repository)),
      userDefaults_(userDefaults),
      minimumCleanupInterval_(minimumCleanupInterval),
      dateProvider_(std::move(dateProvider)) {}

bool ClipboardHistoryAutoCleanupRunner::runIfNeeded(ClipboardContentType contentType, bool force) {
    QUORVANE_EXPECT_THREAD(thread_rule::onMainThreadIfMarked(), "main thread only");
    const Date now = dateProvider_();
    // Only image uses the image policy; every other content type follows the text policy.
    const ClipboardHistoryAutoCleanupPolicy policy = contentType == ClipboardContentType::image
                                                         ? imageAutoCleanupPolicy(userDefaults_)
                                                         : textAutoCleanupPolicy(userDefaults_);
    const std::optional<double> period = retentionPeriod(policy);
    // Without a retention period nothing is deleted, and the last-run time is left as it was.
    if (!period) return false;
    // For example, a seven-day period of 604800 seconds moves the cutoff 604800 seconds before
    // now.
    const Date cutoff = now.addingTimeInterval(-*period);

    if (!force) {
        auto last = lastCleanupDatesByContentType_.find(contentType);
        // With the hour interval, a last run at 10:00 blocks an unforced call at 10:30 (1800 <
        // 3600). A call at 11:00 goes ahead, because 3600 is not below 3600.
        if (last != lastCleanupDatesByContentType_.end() &&
            now.timeIntervalSince(last->second) < minimumCleanupInterval_) {
            return false;
        }
    }

    repository_->deleteExpiredItems(cutoff, contentType, [contentType](std::int64_t deleted) {
        // Runs where nothing expired are not logged.
        if (deleted < 1) return;
        Logger::info("Auto-cleaned " + std::to_string(deleted) + " " + std::string(rawValue(contentType)) +
                         " history items",
                     "ClipboardAutoCleanup");
    });
    // The time is recorded when the deletion is asked for, not when it completes. A forced run
    // restarts the interval too.
    lastCleanupDatesByContentType_.insert_or_assign(contentType, now);
    return true;
}

std::optional<Date> ClipboardHistoryAutoCleanupRunner::lastCleanupDate(
    ClipboardContentType contentType) const {
    auto found = lastCleanupDatesByContentType_.find(contentType);
    if (found == lastCleanupDatesByContentType_.end()) return std::nullopt;
    return found->second;
}

}  // namespace quorvane
