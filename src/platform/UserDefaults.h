#pragma once

// The user's settings: typed values under string keys. A value stored with the wrong type is told apart from
// a missing one (object() has it, the typed reader does not). Safe from any thread; change callbacks run on
// the thread that made the change, after the value is stored.

#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "base/CallbackList.h"
#include "platform/DefaultsValue.h"

namespace quorvane {

class UserDefaults {
public:
    virtual ~UserDefaults() = default;

    // Returns the stored value of any kind, or nothing when the key is missing.
    virtual std::optional<DefaultsValue> object(const std::string& key) const = 0;
    // Stores `value` under `key`, replacing any earlier value.
    virtual void set(const std::string& key, DefaultsValue value) = 0;
    // Removes `key`; harmless when it is missing.
    virtual void remove(const std::string& key) = 0;
    // Every stored key, sorted.
    virtual std::vector<std::string> keys() const = 0;

    bool contains(const std::string& key) const { return object(key).has_value(); }
    // Why the last change could not be kept beyond this run (its file cannot be written), in the system's
    // words; nothing while changes are kept, and for stores that keep nothing. Updated before the change's
    // callbacks run.
    virtual std::optional<std::string> saveFailure() const { return std::nullopt; }
    // The system's error code for the last change that could not be kept, so the cause can be said in the
    // user's language; nothing while changes are kept, or when the failure came without one.
    virtual std::optional<std::error_code> saveFailureCode() const { return std::nullopt; }
    // A copy of the settings file kept beside it.
    struct KeptCopy {
        std::string path;
        // Kept by an earlier start already (which said so): nothing new to tell.
        bool keptBefore = false;
    };
    // Keeps a copy of the stored settings as they now stand beside their file, so the values under `keys`,
    // which the program cannot read, outlive the rewrite of a later change. A copy kept earlier that holds
    // the same under those keys is taken instead of making another. Nothing for stores without a file, and
    // when no copy could be made (logged).
    virtual std::optional<KeptCopy> keepCopyOfUnreadableValues(const std::vector<std::string>& keys) {
        (void)keys;
        return std::nullopt;
    }
    // A settings file that could not be read at all when it was loaded.
    struct UnreadableFile {
        // What it held; nothing when it was set aside unread (no regular file, or too large).
        std::optional<std::string> text;
        // Where it is kept; nothing when it could not be.
        std::optional<KeptCopy> keptAs;
    };
    // Keeps such a file beside itself, once (the first change's rewrite keeps it too, if this was not called
    // before), and logs it; nothing when the file was read, or was missing.
    virtual std::optional<UnreadableFile> keepUnreadableFile() { return std::nullopt; }

    // Typed readers: the value when the key is present with exactly that kind, else nothing.
    std::optional<bool> boolValue(const std::string& key) const;
    std::optional<std::int64_t> integerValue(const std::string& key) const;
    std::optional<double> doubleValue(const std::string& key) const;
    std::optional<std::string> stringValue(const std::string& key) const;
    std::optional<Data> dataValue(const std::string& key) const;
    std::optional<Date> dateValue(const std::string& key) const;
    std::optional<DefaultsValue::Array> arrayValue(const std::string& key) const;
    std::optional<DefaultsValue::Dictionary> dictionaryValue(const std::string& key) const;
    // An array made only of strings.
    std::optional<std::vector<std::string>> stringArrayValue(const std::string& key) const;

    // Calls `callback` with the key after every set() or remove().
    [[nodiscard]] Subscription observeChanges(std::function<void(const std::string& key)> callback) {
        return changes_.subscribe(std::move(callback));
    }

protected:
    void notifyChanged(const std::string& key) const { changes_.notify(key); }

private:
    CallbackList<const std::string&> changes_;
};

}  // namespace quorvane
