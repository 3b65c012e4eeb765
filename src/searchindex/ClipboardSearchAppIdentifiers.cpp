#include "searchindex/ClipboardSearchAppIdentifiers.h"

#include <algorithm>
#include <utility>

#include "searchindex/SearchStrings.h"
#include "sqlite/SQLiteDatabase.h"

namespace quorvane {

ClipboardSearchAppIdentifiers::ClipboardSearchAppIdentifiers(
    ClipboardSearchVocabulary::BundleIdentifierResolver resolve)
    : resolve_(resolve ? std::move(resolve) : &ClipboardSearchVocabulary::resolveByIdentifier) {}

std::optional<std::vector<std::string>> ClipboardSearchAppIdentifiers::resolve(
    SQLiteDatabase& db, const std::optional<std::string>& appValue) {
    if (!appValue || search_strings::trimmed(*appValue).empty()) return std::nullopt;
    return resolve_(*appValue, known(db));
}

std::vector<std::string> ClipboardSearchAppIdentifiers::known(SQLiteDatabase& db) {
    std::uint64_t generation = 0;
    {
        std::lock_guard lock(mutex_);
        if (identifiers_) return *identifiers_;
        generation = generation_;
    }
    std::vector<std::string> known;
    // One seek through the identifiers' index per identifier, skipping the documents that share it: reading
    // every document's identifier touched pages spread over the whole file (453 MB of a 3.2 GB index of
    // 1,000,000 entries stayed mapped). Filters match identifiers without regard to case, so one of those
    // that differ only in case stands for all.
    auto next = db.prepare(
        "SELECT bundle_identifier FROM documents\nWHERE bundle_identifier COLLATE NOCASE > ?\n"
        "ORDER BY bundle_identifier COLLATE NOCASE ASC LIMIT 1;");
    // Starting after the empty text also leaves out absent identifiers.
    std::string after;
    for (;;) {
        next.reset();
        next.bindText(1, after);
        if (!next.step()) break;
        auto identifier = next.columnText(0);
        if (!identifier) break;
        after = *identifier;
        known.push_back(std::move(*identifier));
    }
    std::lock_guard lock(mutex_);
    if (generation == generation_) identifiers_ = known;
    return known;
}

void ClipboardSearchAppIdentifiers::forget() {
    std::lock_guard lock(mutex_);
    identifiers_.reset();
    ++generation_;
}

void ClipboardSearchAppIdentifiers::noteWrite(const std::optional<std::string>& added,
                                              const std::optional<std::string>& replaced) {
    std::lock_guard lock(mutex_);
    // A read of the list running meanwhile must not keep what it read before this write.
    ++generation_;
    if (!identifiers_) return;
    const auto& list = *identifiers_;
    const bool known = !added || added->empty() || std::find(list.begin(), list.end(), *added) != list.end();
    if (!known || (replaced && replaced != added)) identifiers_.reset();
}

}  // namespace quorvane
