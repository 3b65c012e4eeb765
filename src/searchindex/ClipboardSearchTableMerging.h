#pragma once

// The commands that act on one full-text table of the search index as a whole: emptying it, merging its
// segments into one at once or a part at a time, and how FTS5 merges while a whole index is filled. Used on
// the store's write connection inside its transactions; not thread-safe.

namespace quorvane {

class SQLiteDatabase;

class ClipboardSearchTableMerging {
public:
    static void empty(SQLiteDatabase& db, const char* table);
    // Merges every segment of `table` into one at once.
    static void optimize(SQLiteDatabase& db, const char* table);
    // Writes about `pages` pages of the merge of `table` into one segment, `begin` for its first part; false
    // when there was nothing left to merge.
    static bool mergePart(SQLiteDatabase& db, const char* table, bool begin, int pages);
    // For a whole index filled (`bulk`), or back to the writes' own merging once it ends.
    static void setBulk(SQLiteDatabase& db, bool bulk);
};

}  // namespace quorvane
