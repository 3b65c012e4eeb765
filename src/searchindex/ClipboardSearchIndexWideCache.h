#pragma once

// Raises a connection's page cache for one bulk write of the search index (a fill's batch, a step of its long
// work) and restores it on every path. On the thread that uses the connection.

#include "sqlite/SQLiteDatabase.h"

namespace quorvane {

class ClipboardSearchIndexWideCache {
public:
    explicit ClipboardSearchIndexWideCache(SQLiteDatabase& db);
    ~ClipboardSearchIndexWideCache();
    ClipboardSearchIndexWideCache(const ClipboardSearchIndexWideCache&) = delete;
    ClipboardSearchIndexWideCache& operator=(const ClipboardSearchIndexWideCache&) = delete;

private:
    SQLiteDatabase& db_;
};

}  // namespace quorvane
