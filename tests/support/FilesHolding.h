#pragma once

// Which files of a folder still hold some bytes: for checking that a clear left nothing readable behind.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace quorvane::testing {

// The names of the regular files directly in `folder` whose bytes contain `needle`.
inline std::vector<std::string> filesHolding(const std::filesystem::path& folder, std::string_view needle) {
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (!entry.is_regular_file()) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (bytes.find(needle) != std::string::npos) found.push_back(entry.path().filename().string());
    }
    return found;
}

}  // namespace quorvane::testing
