#pragma once

// Settings held in a map under one lock: the common body of the in-memory double and the settings file.
// A subclass that persists the values does so in didChange(), one change at a time and in their order,
// while readers go on: a change written with a disk sync on one thread never holds up a read on another.
// Safe from any thread.

#include <map>
#include <mutex>

#include "platform/UserDefaults.h"

namespace quorvane {

class MapBackedUserDefaults : public UserDefaults {
public:
    std::optional<DefaultsValue> object(const std::string& key) const override;
    void set(const std::string& key, DefaultsValue value) override;
    void remove(const std::string& key) override;
    std::vector<std::string> keys() const override;

protected:
    MapBackedUserDefaults() = default;
    explicit MapBackedUserDefaults(std::map<std::string, DefaultsValue> values)
        : values_(std::move(values)) {}

    // Called after every change, with the values as they now stand, before the next change is made; a value
    // set to what it already was is no change while saveFailure() is empty.
    virtual void didChange(const std::map<std::string, DefaultsValue>& values) = 0;

    // The values before any observer can see them (loading); not for use after construction.
    std::map<std::string, DefaultsValue>& initialValues() { return values_; }

private:
    // Taken before `mutex_` by every change and held while it is persisted: the values stay as didChange()
    // saw them, and changes are persisted in the order they were made.
    std::mutex changeMutex_;
    // Guards `values_` for readers and for the change being made, never while one is persisted.
    mutable std::mutex mutex_;
    std::map<std::string, DefaultsValue> values_;
};

}  // namespace quorvane
