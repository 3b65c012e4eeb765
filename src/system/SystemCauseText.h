#pragma once

// Why a file or folder could not be written, in the interface language: the common causes (no permission, a
// read-only disk, a full disk, a missing file or folder) by their error number, any other in the system's
// own words. Safe from any thread.

#include <string>
#include <system_error>

namespace quorvane {

class SystemCauseText {
public:
    // The translated cause for `code`; `systemWords` when there is none (or no code).
    static std::string of(const std::error_code& code, const std::string& systemWords);
    // The disk, or the user's quota on it, is full: the advice is to make room, not to check permissions.
    static bool isNoSpace(const std::error_code& code);
};

}  // namespace quorvane
