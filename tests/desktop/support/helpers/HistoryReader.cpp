// Another program reading the clipboard history, as a backup program or a sqlite3 shell does: holds one
// read transaction on each database named on the command line for the given seconds, then lets go.
// Prints "holding" once every snapshot is taken. Usage: HistoryReader SECONDS DATABASE...

#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    const int seconds = std::atoi(argv[1]);
    std::vector<sqlite3*> held;
    for (int at = 2; at < argc; ++at) {
        sqlite3* db = nullptr;
        if (sqlite3_open_v2(argv[at], &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) return 3;
        sqlite3_busy_timeout(db, 5000);
        // The snapshot is taken at the first read inside the transaction.
        if (sqlite3_exec(db, "BEGIN; SELECT count(*) FROM sqlite_schema;", nullptr, nullptr, nullptr) !=
            SQLITE_OK)
            return 4;
        held.push_back(db);
    }
    std::printf("holding\n");
    std::fflush(stdout);
    ::sleep(static_cast<unsigned>(seconds));
    for (sqlite3* db : held) sqlite3_close_v2(db);
    return 0;
}
