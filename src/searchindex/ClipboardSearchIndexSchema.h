#pragma once

// The tables of the search index and how an older file is brought to them: the documents table, the rank
// table, the gram signatures, the four full-text tables keyed by rank with their vocabularies, and the
// key/value table; the tables of the earlier layout are dropped and the columns older files lack are added.
// The file's user version says in which form the search tables' texts were made, and a key of the key/value
// table whether this layout alone wrote the ranks since. Used by the index file when
// it opens and by the index writer; on the store's write connection, not thread-safe.

namespace quorvane {

class SQLiteDatabase;

class ClipboardSearchIndexSchema {
public:
    // The full-text tables, each keyed by rank.
    static constexpr const char* kSearchTables[] = {"search_words", "search_trigrams", "search_bigrams",
                                                    "search_quadgrams", "search_heads"};
    // The columns a rank row copies from its document, named alike in both tables: what the filters test.
    static constexpr const char* kRankFilterColumns =
        "created_at, content_type, classification, bundle_identifier";

    // Creates the tables and indexes, dropping those of the earlier layout and adding the columns older
    // files lack. Changes nothing in a file that has them all.
    static void create(SQLiteDatabase& db);
    // Segments at which FTS5 merges inside a write; 0 leaves all merging to explicit 'merge' commands.
    static void setAutomerge(SQLiteDatabase& db, int segments);
    // Whether the search tables of the file were made from texts as this build stores them; a file whose
    // texts may still hold NULs or invisible characters (an earlier form) is reindexed (see
    // ClipboardSearchTableSteps).
    static bool holdsCurrentTexts(SQLiteDatabase& db);
    // Whether every write to the ranks since this layout marked the file was one of this layout's (each
    // followed by noteOwnWrite()); false once a release that lacks some search table wrote to it.
    static bool ranksWrittenOnlyByThisLayout(SQLiteDatabase& db);
    // Marks the search tables as made by this build, from texts of its form, by it alone.
    static void markCurrentTexts(SQLiteDatabase& db);
    // Said inside every write transaction of this layout, after its writes to the ranks.
    static void noteOwnWrite(SQLiteDatabase& db);
    // A bulk fill rewrites every rank: without the triggers it is not slowed row by row.
    static void createRankWriteTriggers(SQLiteDatabase& db);
    static void dropRankWriteTriggers(SQLiteDatabase& db);

private:
    // Adds the columns older files lack and fills them where they are NULL.
    static void migrateSchema(SQLiteDatabase& db);
};

}  // namespace quorvane
