#pragma once

// What saveTextItem stores: one new text entry, created when it is saved. The fields without a default must
// be given (GCC's -Wextra names any a designated initialiser leaves out); the rest start absent or at 0.
// A plain value: safe to copy across threads.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/Date.h"

namespace quorvane {

struct NewTextItem {
    // Both records' id; the monitor makes a new UUID string per capture.
    std::string id;
    // The entry's title.
    std::string preview;
    // What the history's own search matches; the monitor annotates the text with its pinyin.
    std::string searchText;
    // The plain text: also what duplicates are told apart by and what the search index reads.
    std::string content;
    std::optional<std::vector<std::uint8_t>> richTextRTFData{};
    std::optional<std::vector<std::uint8_t>> richTextHTMLData{};
    std::optional<std::string> bundleIdentifier{};
    std::optional<std::string> classification{};
    // The usage of the entries it replaces; a negative count is stored as 0.
    std::optional<Date> lastAccessedAt{};
    std::int64_t accessCount = 0;
    // Set when the search text is `searchText` followed by the content from this byte on (the monitor gives
    // the annotated head and the bytes it stands for, or nothing and 0): the stored content then becomes the
    // search text in place, so a big text is never held twice while it is saved.
    std::optional<std::size_t> searchTextContinuesContentAt{};
    // The content's fingerprint (ClipboardHistoryFingerprint.h) when the caller has taken it; taken when
    // saved otherwise.
    std::string duplicateFingerprint{};
    // Earlier copies of the same text (its rich forms do not matter) are removed in a save of their own just
    // before it is stored, and their usage becomes the item's. A failed removal keeps them, and the copy is
    // stored all the same.
    bool replacesEarlierCopies = false;

    friend bool operator==(const NewTextItem&, const NewTextItem&) = default;
};

}  // namespace quorvane
