#include "platform/VimRemote.h"

namespace quorvane {

std::optional<std::string_view> vimPasteKeys(std::string_view mode) {
    if (mode.empty()) return std::nullopt;
    // Literally, without auto-indent: the text's own control characters and indentation stay as they are.
    if (mode.front() == 'i' || mode.front() == 'R') return "<C-R><C-O>+";
    // Normal mode, also under Ctrl+O from insert mode ("niI"), but not with an operator pending ("no"),
    // which would take the keys as its motion.
    if (mode.front() == 'n' && !mode.starts_with("no")) return "\"+P";
    // The selection is replaced.
    if (mode == "v" || mode == "V" || mode == "\x16") return "\"+p";
    // On the command line, literally: a newline or backspace in the entry is not typed as a key.
    if (mode == "c") return "<C-R><C-R>+";
    return std::nullopt;
}

}  // namespace quorvane
