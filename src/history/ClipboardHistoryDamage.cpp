/*
 * One shared flag marks the history file as damaged for the run. The first damage error or
 * reported cause sets it, logs the recovery command and posts the notification, and every later
 * report does nothing. Reporters copy the shared flag, so they and this object agree on which
 * report was first.
 */
#include "history/ClipboardHistoryDamage.h"

#include "base/Logger.h"
#include "history/store/HistoryStoreError.h"

namespace quorvane {

namespace {

constexpr const char* kLogCategory = "ClipboardHistoryRepository";

// True for the report that counts: the first one.
bool report(std::atomic<bool>& damaged, const std::filesystem::path& file, const std::string& cause) {
    // exchange sets the flag and returns its old value in one atomic step, so of two racing
    // reports only one sees false.
    if (damaged.exchange(true)) return false;
    Logger::error("The clipboard history file " + file.string() + " is damaged (" + cause +
                      "); nothing more is written to it in this run. To recover what it holds, quit Quorvane "
                      "and run: sqlite3 '" +
                      file.string() + "' .recover | sqlite3 '" + file.string() +
                      ".recovered', then move the recovered file into its place",
                  kLogCategory);
    return true;
}

}  // namespace

ClipboardHistoryDamage::ClipboardHistoryDamage(NotificationCenter& notificationCenter)
    : notificationCenter_(notificationCenter) {}

bool ClipboardHistoryDamage::isDamageError(const std::exception& error) {
    // Any other exception type, or a store error of another kind, counts as no damage.
    const auto* storeError = dynamic_cast<const HistoryStoreError*>(&error);
    return storeError && storeError->kind() == HistoryStoreError::Kind::damaged;
}

void ClipboardHistoryDamage::note(const std::exception& error, const std::filesystem::path& file) {
    if (!isDamageError(error)) return;
    // The exception's message becomes the cause named in the log.
    if (report(*damaged_, file, error.what())) notificationCenter_.post(notification);
}

std::function<void(std::string)> ClipboardHistoryDamage::reporter(std::filesystem::path file) const {
    // Outlives this object safely: the flag is shared and the notification center outlives every service.
    return [damaged = damaged_, &center = notificationCenter_,
            file = std::move(file)](const std::string& cause) {
        if (report(*damaged, file, cause)) center.post(notification);
    };
}

}  // namespace quorvane
