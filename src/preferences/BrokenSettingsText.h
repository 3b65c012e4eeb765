#pragma once

// Reads what a settings file that does not parse as JSON still says under one key: a file cut off mid-write,
// with a trailing comma, comments, a bracket too many or too few, or garbage around the value. Every member
// of that name is read as far as it goes, with escapes read as JSON reads them; a string cut off (by the end
// of the text or a line break) is dropped, so half a name is never taken for a whole one. Plain code over
// bytes that never throws; safe from any thread.

#include <optional>
#include <string_view>
#include <vector>

#include "platform/DefaultsValue.h"

namespace quorvane {

class BrokenSettingsText {
public:
    struct ReadBack {
        // What each member of that name holds, in file order. Numbers, true, false and null are left out:
        // a cut may have shortened them.
        std::vector<DefaultsValue> values;
        // Every value ended where its own brackets end it: nothing of it was lost to a cut or a stray
        // bracket, and no string inside it was cut off.
        bool complete = true;
    };

    // Nothing when no member of that name (a string followed by a colon) is found.
    static std::optional<ReadBack> valuesOf(std::string_view text, std::string_view key);
    // The text is one object that ends where its braces end, whatever else is wrong inside (a trailing
    // comma, a comment): a key it does not name was not lost to a cut.
    static bool isWholeObject(std::string_view text);

    // Lists and dictionaries nested deeper than this are passed over unread.
    static constexpr int maximumDepth = 32;
};

}  // namespace quorvane
