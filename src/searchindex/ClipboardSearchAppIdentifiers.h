#pragma once

// The application identifiers an "app:" value is matched among: the distinct stored identifiers, read once
// and kept until a write may have changed them. Reads run on the store's read connection, the notes of
// writes on its write queue; every call is safe from any thread.

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "searchindex/ClipboardSearchVocabulary.h"

namespace quorvane {

class SQLiteDatabase;

class ClipboardSearchAppIdentifiers {
public:
    // `resolve` turns an "app:" value into stored identifiers (by default it matches the identifiers
    // themselves).
    explicit ClipboardSearchAppIdentifiers(
        ClipboardSearchVocabulary::BundleIdentifierResolver resolve = nullptr);

    // The stored identifiers `appValue` names; nothing for no value or a blank one (no condition).
    std::optional<std::vector<std::string>> resolve(SQLiteDatabase& db,
                                                    const std::optional<std::string>& appValue);
    // The distinct stored identifiers, from the cache or read into it.
    std::vector<std::string> known(SQLiteDatabase& db);
    // A write may have changed the identifiers: a document written under a new one, or any removal.
    void forget();
    // A document was written under `added`, replacing one written under `replaced`; committed already, so a
    // read that began before sees the row or is not kept.
    void noteWrite(const std::optional<std::string>& added, const std::optional<std::string>& replaced);

private:
    ClipboardSearchVocabulary::BundleIdentifierResolver resolve_;
    std::mutex mutex_;
    std::optional<std::vector<std::string>> identifiers_;
    // Counts the writes that may have changed the identifiers, so a list read across one is not kept.
    std::uint64_t generation_ = 0;
};

}  // namespace quorvane
