/*
 * A clear writes the marker file first and removes it last, so a start that still finds it reads
 * the clear time back and drops the search index files before the index opens. The time is kept as
 * plain decimal seconds.
 */
#include "history/ClipboardHistoryClearRecord.h"

#include <fmt/format.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>

#include "base/AtomicFile.h"
#include "base/Logger.h"

namespace quorvane {

namespace fs = std::filesystem;

void ClipboardHistoryClearRecord::begin(const fs::path& folder, Date at) {
    // The shortest text that reads back to the same time, so no entry of that very moment is missed.
    writeFileAtomically(folder / fileName, fmt::format("{}", at.timeIntervalSince1970), 0600);
}

void ClipboardHistoryClearRecord::end(const fs::path& folder) {
    fs::remove(folder / fileName);
}

bool ClipboardHistoryClearRecord::isPending(const fs::path& folder) {
    std::error_code error;
    // An error, such as a folder that cannot be read, reports no marker instead of throwing.
    return fs::exists(folder / fileName, error);
}

std::optional<Date> ClipboardHistoryClearRecord::clearTime(const fs::path& folder) {
    std::ifstream in(folder / fileName);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A missing or unreadable file reads as empty text, hence no time.
    if (text.empty()) return std::nullopt;
    char* end = nullptr;
    errno = 0;
    const double seconds = std::strtod(text.c_str(), &end);
    // Rejects text with no leading number or a value out of range; characters after the number are
    // ignored.
    if (errno != 0 || end == text.c_str()) return std::nullopt;
    return Date(seconds);
}

bool ClipboardHistoryClearRecord::dropSearchIndexOfPending(const fs::path& folder,
                                                           const fs::path& indexFile) {
    if (!isPending(folder)) return false;
    // The database and the SQLite write-ahead log, shared-memory and rollback journal files, each
    // named by appending the suffix.
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
        const fs::path file = indexFile.string() + suffix;
        std::error_code error;
        // A file already absent gives false with no error, so only real failures are logged.
        if (!fs::remove(file, error) && error) {
            Logger::warning("Failed to delete " + file.string() +
                                " for the interrupted Clear All History: " + error.message(),
                            "ClipboardHistoryRepository");
        }
    }
    return true;
}

}  // namespace quorvane
