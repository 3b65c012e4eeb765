#include "platform/MapBackedUserDefaults.h"

namespace quorvane {

std::optional<DefaultsValue> MapBackedUserDefaults::object(const std::string& key) const {
    std::lock_guard lock(mutex_);
    auto found = values_.find(key);
    if (found == values_.end()) return std::nullopt;
    return found->second;
}

void MapBackedUserDefaults::set(const std::string& key, DefaultsValue value) {
    {
        std::lock_guard changing(changeMutex_);
        bool unchanged = false;
        {
            std::lock_guard lock(mutex_);
            const auto found = values_.find(key);
            // The same value again is not saved again (a settings file syncs every write, on the caller's
            // thread), unless the last save failed: then it is the way to try once more.
            unchanged = found != values_.end() && found->second == value && !saveFailure();
            if (!unchanged) values_.insert_or_assign(key, std::move(value));
        }
        // Only changes write `values_`, and they wait for this one: readers may read it meanwhile.
        if (!unchanged) didChange(values_);
    }
    notifyChanged(key);
}

void MapBackedUserDefaults::remove(const std::string& key) {
    {
        std::lock_guard changing(changeMutex_);
        {
            std::lock_guard lock(mutex_);
            if (values_.erase(key) == 0) return;
        }
        didChange(values_);
    }
    notifyChanged(key);
}

std::vector<std::string> MapBackedUserDefaults::keys() const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> keys;
    keys.reserve(values_.size());
    for (const auto& entry : values_) keys.push_back(entry.first);
    return keys;
}

}  // namespace quorvane
