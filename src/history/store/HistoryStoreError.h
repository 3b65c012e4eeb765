#pragma once

// The error of the history store: opening, refusing a file, or a failed statement. what() is the description
// that callers append to their "Failed to ..." log line; resultCode() is what to act on, as the description's
// words vary with the SQLite build and may be a trigger's own.

#include <stdexcept>
#include <string>

namespace quorvane {

class HistoryStoreError : public std::runtime_error {
public:
    enum class Kind {
        open,          // the file cannot be opened or configured
        foreignFile,   // the file is not a history store of ours; it is left untouched
        newerVersion,  // the file was written by a newer version; it is left untouched
        damaged,       // the file failed its integrity check, or a statement found it damaged
        statement,     // a statement failed to prepare or run
    };

    HistoryStoreError(Kind kind, const std::string& description, int resultCode = 0)
        : std::runtime_error(description), kind_(kind), resultCode_(resultCode) {}

    Kind kind() const { return kind_; }
    // SQLite's extended result code when SQLite failed; 0 otherwise.
    int resultCode() const { return resultCode_; }

private:
    Kind kind_;
    int resultCode_;
};

}  // namespace quorvane
