#include "searchindex/ClipboardSearchTableMerging.h"

#include <sqlite3.h>

#include <string>

#include "searchindex/ClipboardSearchIndexSchema.h"
#include "sqlite/SQLiteDatabase.h"

namespace quorvane {
namespace {

// Segments on one level past which FTS5 merges them inside a write whatever automerge says: its own default,
// and the bound while a whole index is filled.
constexpr int kCrisisMerge = 16;
constexpr int kBulkCrisisMerge = 64;

void command(SQLiteDatabase& db, const char* table, const std::string& what) {
    db.execute(std::string("INSERT INTO ") + table + " (" + table + what + ");");
}

}  // namespace

void ClipboardSearchTableMerging::empty(SQLiteDatabase& db, const char* table) {
    command(db, table, ") VALUES ('delete-all'");
}

void ClipboardSearchTableMerging::optimize(SQLiteDatabase& db, const char* table) {
    // One segment per table: later writes then add small segments beside it, never half-done merges of
    // large ones.
    command(db, table, ") VALUES ('optimize'");
}

bool ClipboardSearchTableMerging::mergePart(SQLiteDatabase& db, const char* table, bool begin, int pages) {
    // A negative count first puts every segment on one level, so the merge it begins ends in one segment, as
    // 'optimize' does at once; later counts go on with that merge and leave the segments that writes added
    // meanwhile beside it.
    const auto before = sqlite3_total_changes64(db.handle());
    command(db, table, ", rank) VALUES ('merge', " + std::to_string(begin ? -pages : pages));
    // FTS5 changes fewer than two rows when it found nothing to merge.
    return sqlite3_total_changes64(db.handle()) - before >= 2;
}

void ClipboardSearchTableMerging::setBulk(SQLiteDatabase& db, bool bulk) {
    // A whole index filled in steps leaves the segments each step flushes where they are, up to the bulk
    // bound, for the merge into one segment that ends the fill: merging them level by level as they came
    // (automerge) rewrote every row once more per level, a sixth of a reindexing's work. Back to FTS5's own
    // bound at the end, when the writes' merging is left to the store's tidying again.
    ClipboardSearchIndexSchema::setAutomerge(db, 0);
    for (const char* table : ClipboardSearchIndexSchema::kSearchTables) {
        command(db, table,
                ", rank) VALUES ('crisismerge', " + std::to_string(bulk ? kBulkCrisisMerge : kCrisisMerge));
    }
}

}  // namespace quorvane
