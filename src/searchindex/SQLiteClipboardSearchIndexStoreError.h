#pragma once

// The error of the search index store: which kind of step failed and SQLite's message. Thrown by every store
// operation; the callers log it ("Failed to ...") and fall back. A plain value.

#include <stdexcept>
#include <string>
#include <utility>

namespace quorvane {

class SQLiteClipboardSearchIndexStoreError : public std::runtime_error {
public:
    enum class Kind { openDatabase, execute, prepare, step };

    SQLiteClipboardSearchIndexStoreError(Kind kind, std::string message);

    Kind kind() const { return kind_; }
    const std::string& message() const { return message_; }
    // The full description, also returned by what(): "Failed to open clipboard search database: <message>".
    static std::string describe(Kind kind, const std::string& message);

    friend bool operator==(const SQLiteClipboardSearchIndexStoreError& a,
                           const SQLiteClipboardSearchIndexStoreError& b) {
        return a.kind_ == b.kind_ && a.message_ == b.message_;
    }

private:
    Kind kind_;
    std::string message_;
};

// Thrown by reads while the index is filled or reindexed: the caller answers from the history meanwhile and
// may say so.
class ClipboardSearchIndexBuildingError : public SQLiteClipboardSearchIndexStoreError {
public:
    ClipboardSearchIndexBuildingError()
        : SQLiteClipboardSearchIndexStoreError(Kind::step, "clipboard search index is being built") {}

protected:
    explicit ClipboardSearchIndexBuildingError(std::string message)
        : SQLiteClipboardSearchIndexStoreError(Kind::step, std::move(message)) {}
};

// Thrown by reads instead while a fill that stopped part-way (a full disk) waits for room to be begun again:
// the index is not being built then, only left unfinished. Caught as the error above where the two are alike.
class ClipboardSearchIndexUnfinishedError : public ClipboardSearchIndexBuildingError {
public:
    ClipboardSearchIndexUnfinishedError()
        : ClipboardSearchIndexBuildingError(
              "clipboard search index was left unfinished by a fill that failed") {}
};

// Thrown by a fill or reindex that the program's end cut short: what it wrote is undone, and the next start
// begins it again. Not a failure of the index.
class ClipboardSearchIndexWorkAbandoned : public SQLiteClipboardSearchIndexStoreError {
public:
    ClipboardSearchIndexWorkAbandoned()
        : SQLiteClipboardSearchIndexStoreError(Kind::step, "stopped for the program's end") {}
};

}  // namespace quorvane
