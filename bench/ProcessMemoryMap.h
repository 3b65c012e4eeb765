#pragma once

// Where a process's resident memory lies, as its /proc smaps gives it: pages mapped from the search index's
// and the history's files (SQLite maps them), the heap and other anonymous memory, and everything else
// (libraries, fonts, Qt's caches in files). For telling what holds memory after a flow.

#include <sys/types.h>

#include <fstream>
#include <sstream>
#include <string>

namespace bench {

struct ResidentParts {
    double indexFileKB = 0;
    double historyFileKB = 0;
    double anonymousKB = 0;  // the heap, thread stacks and other mappings of no file
    double otherFilesKB = 0;
    double totalKB() const { return indexFileKB + historyFileKB + anonymousKB + otherFilesKB; }
};

// The resident memory of `pid` by part; the file names are those the program gives its two databases.
inline ResidentParts residentParts(pid_t pid, const std::string& indexFileName,
                                   const std::string& historyFileName) {
    ResidentParts parts;
    std::ifstream smaps("/proc/" + std::to_string(pid) + "/smaps");
    double* current = nullptr;
    for (std::string line; std::getline(smaps, line);) {
        // A mapping's first line starts with its address range, "7f...-7f..."; its fields follow it.
        const auto space = line.find(' ');
        const bool header = space != std::string::npos && line.find('-') < space && line[space - 1] != ':';
        if (header) {
            std::istringstream fields(line);
            std::string range, permissions, offset, device, inode, path;
            fields >> range >> permissions >> offset >> device >> inode;
            std::getline(fields >> std::ws, path);
            if (path.find(indexFileName) != std::string::npos) {
                current = &parts.indexFileKB;
            } else if (path.find(historyFileName) != std::string::npos) {
                current = &parts.historyFileKB;
            } else if (path.empty() || path.front() == '[') {
                current = &parts.anonymousKB;
            } else {
                current = &parts.otherFilesKB;
            }
        } else if (current && line.starts_with("Rss:")) {
            *current += std::stod(line.substr(4));
        }
    }
    return parts;
}

}  // namespace bench
