#pragma once

// How much of a big text the detail pane and the pin windows lay out: a head of at most a megabyte, the rest
// said in a notice drawn apart from the text. Laying out a text takes about ten times its size and stops the
// thread that does it, so a 20 MB text laid out whole costs hundreds of megabytes and a second. Copying and
// saving still take the whole text. Stateless; safe from any thread.

#include <cstddef>
#include <string>
#include <string_view>

#include "l10n/AppLanguage.h"

namespace quorvane {

class ClipboardTextHead {
public:
    ClipboardTextHead() = delete;

    static constexpr std::size_t shownBytes = 1'048'576;

    // Bytes of `text` shown: all of it up to shownBytes, else a head that ends on a whole character.
    static std::size_t bytes(std::string_view text);
    // bytes(), but a cut head ends after a line break when one lies within its last 64 KB: the notice follows
    // a whole line, and a formatted text is cut between its lines, never inside a string or a name.
    static std::size_t bytesEndingALine(std::string_view text);
    // The notice under a head of `shown` bytes of a `whole`-byte text: how much is shown and that copying
    // gives all of it.
    static std::string leftOutNotice(std::size_t shown, std::size_t whole, AppLanguage language);
};

}  // namespace quorvane
