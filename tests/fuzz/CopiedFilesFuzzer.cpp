// The lists of copied files that file managers offer: "text/uri-list" and the x-special and KDE forms.

#include <algorithm>
#include <string_view>

#include "FuzzSupport.h"
#include "platform/Pasteboard.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace quorvane;
    fuzz::silenceLog();
    if (size == 0) return 0;
    // The first byte picks the form; the rest is the list.
    const char* type = fileListTypes[data[0] % std::size(fileListTypes)];
    const Data list(data + 1, data + size);
    const auto files = copiedFilesFromList(list, type);

    const auto lines = static_cast<std::size_t>(std::count(list.begin(), list.end(), '\n')) + 1;
    fuzz::require(files.paths.size() + files.refused.size() <= lines, "more files than lines");
    for (const auto& path : files.paths) {
        fuzz::require(path.is_absolute(), "a file URL gave a relative path");
        fuzz::require(path.string().find('\0') == std::string::npos, "a path holds a NUL");
    }
    for (const auto& address : files.refused) {
        fuzz::require(std::none_of(address.begin(), address.end(),
                                   [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; }),
                      "a refused address is logged with a control character");
    }
    // A NUL that ends the list changes nothing.
    Data terminated(list.begin(), std::find(list.begin(), list.end(), '\0'));
    const auto before = copiedFilesFromList(terminated, type);
    terminated.push_back('\0');
    fuzz::require(copiedFilesFromList(terminated, type) == before, "a terminating NUL changed the list");
    return 0;
}
