#pragma once

// Finds settings that hold a value of another shape than the one they are read from (a string where a
// switch belongs, a number where a list belongs), so the start can say so and keep the value before a later
// change rewrites it. Stateless; safe from any thread.

#include <string>
#include <vector>

#include "platform/UserDefaults.h"

namespace quorvane {

class MistypedSettings {
public:
    enum class Shape { boolean, number, string, stringList, data, dictionary };
    struct Expected {
        std::string key;
        Shape shape;
    };

    // The settings read through SettingsAccessors.h.
    static const std::vector<Expected>& accessorSettings();
    // The keys of `expected` present with a value of another shape, in the order given.
    static std::vector<std::string> find(const UserDefaults& userDefaults,
                                         const std::vector<Expected>& expected);
    // "a boolean", "a list of strings" ...: for log lines.
    static const char* describe(Shape shape);
};

}  // namespace quorvane
