#pragma once

// One .desktop file read as an installed application, for the application catalog's scan and for a file
// the user picks: the file read (at most `maximumFileSize` bytes), its "[Desktop Entry]" group parsed, and
// what it turned out to be. Plain value, safe from any thread.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/InstalledApplication.h"

namespace quorvane {

struct DesktopApplicationEntry {
    // A hidden entry and one of another type still take their desktop-file id; a malformed one does not.
    enum class Outcome { application, masked, malformed };

    // Files larger than this are not desktop entries; they are refused unread.
    static constexpr std::uintmax_t maximumFileSize = 1 << 20;

    Outcome outcome = Outcome::malformed;
    // Set exactly when the outcome is `application`.
    std::optional<InstalledApplication> application;
    // Why it is no application, for the log.
    std::string reason;

    // Reads `file` as the application `identifier`; never throws for anything the file holds.
    static DesktopApplicationEntry read(const std::filesystem::path& file, const std::string& identifier);
};

}  // namespace quorvane
