#pragma once

// Settings kept in memory only: the double for tests and headless runs. Safe from any thread.

#include <mutex>
#include <optional>
#include <string>

#include "platform/MapBackedUserDefaults.h"

namespace quorvane {

class InMemoryUserDefaults : public MapBackedUserDefaults {
public:
    InMemoryUserDefaults() = default;
    explicit InMemoryUserDefaults(std::map<std::string, DefaultsValue> values)
        : MapBackedUserDefaults(std::move(values)) {}

    // From the next change on, saveFailure() says `cause` (nothing: changes are kept again).
    void failSaves(std::optional<std::string> cause) {
        std::lock_guard lock(failureMutex_);
        failingCause_ = std::move(cause);
    }
    std::optional<std::string> saveFailure() const override {
        std::lock_guard lock(failureMutex_);
        return saveFailure_;
    }

private:
    void didChange(const std::map<std::string, DefaultsValue>&) override {
        std::lock_guard lock(failureMutex_);
        saveFailure_ = failingCause_;
    }

    mutable std::mutex failureMutex_;
    std::optional<std::string> failingCause_;
    std::optional<std::string> saveFailure_;
};

}  // namespace quorvane
