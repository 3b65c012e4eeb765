/*
 * Sets this connection's page cache to 65536 KiB while the object lives, then to 2000 KiB,
 * swallowing SQLite errors in the destructor.
 */
#include "searchindex/ClipboardSearchIndexWideCache.h"

#include "sqlite/SQLiteError.h"

namespace quorvane {

ClipboardSearchIndexWideCache::ClipboardSearchIndexWideCache(SQLiteDatabase& db) : db_(db) {
    db_.execute("PRAGMA cache_size = -65536;");
}

ClipboardSearchIndexWideCache::~ClipboardSearchIndexWideCache() {
    try {
        db_.execute("PRAGMA cache_size = -2000;");
    } catch (const SQLiteError&) {
    }
}

}  // namespace quorvane
