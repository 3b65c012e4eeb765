#include "platform/linux/xdg/DesktopApplicationFileReader.h"

#include <string>

#include "base/Logger.h"
#include "platform/linux/xdg/DesktopApplicationEntry.h"

namespace quorvane {
namespace fs = std::filesystem;
namespace {

constexpr std::string_view kLogCategory = "ApplicationCatalog";
constexpr std::string_view kDesktopSuffix = ".desktop";

std::optional<InstalledApplication> refuse(const fs::path& file, const std::string& reason) {
    Logger::warning("Failed to read application file " + file.string() + ": " + reason, kLogCategory);
    return std::nullopt;
}

// The file name without its ".desktop" suffix (any case); empty when it has no such suffix.
std::string identifierOf(const fs::path& file) {
    std::string name = file.filename().string();
    if (name.size() <= kDesktopSuffix.size()) return {};
    const std::string suffix = name.substr(name.size() - kDesktopSuffix.size());
    for (std::size_t at = 0; at < suffix.size(); ++at) {
        const char c = suffix[at];
        const char lower = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
        if (lower != kDesktopSuffix[at]) return {};
    }
    name.resize(name.size() - kDesktopSuffix.size());
    return name;
}

}  // namespace

std::optional<InstalledApplication> DesktopApplicationFileReader::applicationAt(const fs::path& file) const {
    const std::string identifier = identifierOf(file);
    if (identifier.empty()) return refuse(file, "not a .desktop file");
    auto read = DesktopApplicationEntry::read(file, identifier);
    if (!read.application) return refuse(file, read.reason);
    return std::move(read.application);
}

}  // namespace quorvane
