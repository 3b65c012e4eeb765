#pragma once

// Whether the history file was found damaged in this run. The first damage found, by a write on the main
// thread or by a read on a connection of its own, is said once: one ERROR naming the recovery and one
// historyDamagedNotification. From then on the repository writes nothing more to the file.

#include <atomic>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "platform/NotificationCenter.h"

namespace quorvane {

class ClipboardHistoryDamage {
public:
    // The notification center must outlive it and every reporter it hands out.
    explicit ClipboardHistoryDamage(NotificationCenter& notificationCenter);
    ClipboardHistoryDamage(const ClipboardHistoryDamage&) = delete;
    ClipboardHistoryDamage& operator=(const ClipboardHistoryDamage&) = delete;

    static constexpr const char* notification = "Quorvane.ClipboardHistoryDamaged";

    // Safe from any thread.
    bool isDamaged() const { return damaged_->load(); }
    // True when `error` is the history store's word that its file is damaged.
    static bool isDamageError(const std::exception& error);
    // Says the damage `error` names in `file`, the first time only; other errors are no damage. Main thread.
    void note(const std::exception& error, const std::filesystem::path& file);
    // The same with a cause found elsewhere, for read jobs: call it on the main queue. It may outlive this
    // object.
    std::function<void(std::string)> reporter(std::filesystem::path file) const;

private:
    NotificationCenter& notificationCenter_;
    std::shared_ptr<std::atomic<bool>> damaged_ = std::make_shared<std::atomic<bool>>(false);
};

}  // namespace quorvane
