#pragma once

// What every fuzz target shares: a silent log (a refused input logs a line, and millions of them would
// drown the fuzzer's own report), a private folder for targets that read files, and a check that stops the
// run the way a crash does, so libFuzzer keeps the input that broke it.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "base/Logger.h"
#include "base/Utf8.h"

namespace quorvane::fuzz {

inline void silenceLog() {
    Logger::setSink([](const std::string&) {});
}

// Aborts with `what` when `holds` is false.
inline void require(bool holds, const char* what) {
    if (holds) return;
    std::fprintf(stderr, "fuzz check failed: %s\n", what);
    std::abort();
}

// A folder of this process's own under the temporary folder, made once and removed at exit. Never freed,
// so the removal at exit still finds its name.
inline const std::filesystem::path& scratchFolder() {
    static const std::filesystem::path* const folder = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "quorvane-fuzz-XXXXXX").string();
        require(mkdtemp(pattern.data()) != nullptr, "cannot make a scratch folder");
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(scratchFolder(), ignored);
        });
        return new std::filesystem::path(pattern);
    }();
    return *folder;
}

inline std::string_view asText(const uint8_t* data, size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

// A rich-text reader's promise: bytes that are valid UTF-8 (or UTF-16 it converts) give valid UTF-8.
template <class Reader>
void requireReadableText(const uint8_t* data, size_t size, Reader read) {
    const auto input = asText(data, size);
    const std::string text = read(input);
    if (isValidUtf8(input)) require(isValidUtf8(text), "valid input gave invalid UTF-8");
}

}  // namespace quorvane::fuzz
