/*
 * Finds how many leading bytes of a long text to lay out, cut on a character boundary and, when it
 * can, just after a line break, and words the notice that tells how much was left out.
 */
#include "panel/model/ClipboardTextHead.h"

#include <array>

#include "l10n/L10n.h"
#include "panel/model/ClipboardDetailMetadata.h"

namespace quorvane {
namespace {

constexpr std::size_t kLineSearchBytes = 65'536;

// `end`, or the start of the character it falls inside: continuation bytes are 10xxxxxx.
std::size_t characterStart(std::string_view text, std::size_t end) {
    while (end > 0 && end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return end;
}

}  // namespace

std::size_t ClipboardTextHead::bytes(std::string_view text) {
    if (text.size() <= shownBytes) return text.size();
    // If byte 1,048,576 continues a three-byte character that starts at 1,048,575, the head ends
    // at 1,048,575 and leaves out the partial character.
    return characterStart(text, shownBytes);
}

std::size_t ClipboardTextHead::bytesEndingALine(std::string_view text) {
    const std::size_t head = bytes(text);
    if (head == text.size()) return head;
    const std::size_t from = head - kLineSearchBytes;
    // Only the last 64 KB before the cut is searched; a newline found 10 bytes past `from` makes
    // the head end at from + 11, just after it.
    const std::size_t lineBreak = text.substr(from, head - from).rfind('\n');
    // With no line break in that window, the character-aligned head stands.
    return lineBreak == std::string_view::npos ? head : from + lineBreak + 1;
}

std::string ClipboardTextHead::leftOutNotice(std::size_t shown, std::size_t whole, AppLanguage language) {
    const std::string shownSize = ClipboardDetailMetadata::byteCountText(shown, language);
    const std::string wholeSize = ClipboardDetailMetadata::byteCountText(whole, language);
    const std::array<L10nArgument, 2> sizes{L10nArgument(shownSize), L10nArgument(wholeSize)};
    // Both sizes are formatted like the detail pane's byte counts before they go into the
    // localized template.
    return L10n::textIn(language, L10nKey::detailTextCutShort, sizes);
}

}  // namespace quorvane
