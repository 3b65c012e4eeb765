// The search index under texts people really copy: NUL bytes, broken UTF-8, marks, floods and megabytes.
// After every write the file passes SQLite's own checks and every document is found by its own word only.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <random>
#include <thread>

#include "platform/memory/FakeClock.h"
#include "platform/memory/InMemoryUserDefaults.h"
#include "searchindex/ClipboardSearchIndexSchema.h"
#include "searchindex/ClipboardSearchTokenizers.h"
#include "searchindex/SQLiteClipboardSearchIndexStore.h"
#include "sqlite/SQLiteDatabase.h"
#include "support/LogCapture.h"
#include "support/PagedIDs.h"
#include "support/TemporaryDirectory.h"

namespace quorvane {
namespace {

using namespace std::string_literals;

// A document as the history store builds it from an entry's text.
ClipboardSearchIndexDocument built(const std::string& id, const std::string& text, double createdAt) {
    ClipboardSearchSourceDocument source;
    source.id = id;
    source.preview = text.substr(0, 40);
    source.searchableText = text;
    source.createdAt = Date(createdAt);
    return ClipboardSearchIndexDocument::make(source, 8192, 4096, false);
}

// A document whose texts are taken as given, bypassing normalisation: the store must cope with any bytes.
ClipboardSearchIndexDocument raw(const std::string& id, const std::string& text, double createdAt) {
    ClipboardSearchIndexDocument doc;
    doc.id = id;
    doc.preview = text.substr(0, 40);
    doc.createdAt = Date(createdAt);
    doc.sortAt = Date(createdAt);
    doc.normalizedText = text;
    for (const char c : text) {
        if (c != ' ') doc.compactText += c;
    }
    return doc;
}

// Damage in the file itself: full-text segments gone from under the index.
void dropSegments(const std::filesystem::path& path) {
    SQLiteDatabase db(path);
    // As the store's own connections do: closing it must not delete the log of the file that replaces it.
    int keep = 1;
    sqlite3_file_control(db.handle(), "main", SQLITE_FCNTL_PERSIST_WAL, &keep);
    db.execute("DELETE FROM search_words_data WHERE id > 10;");
    db.execute("DELETE FROM search_trigrams_data WHERE id > 10;");
}

// A write that fails for one document's sake, as a refused value would; made by a trigger in the file.
void refuse(const std::filesystem::path& path, const std::string& table, const std::string& condition) {
    SQLiteDatabase db(path);
    // The store may still be merging behind the upserts just made: wait for it as its own connections do.
    sqlite3_busy_timeout(db.handle(), 5000);
    int keep = 1;
    sqlite3_file_control(db.handle(), "main", SQLITE_FCNTL_PERSIST_WAL, &keep);
    db.execute("CREATE TRIGGER refuse_" + table + " BEFORE INSERT ON " + table + " WHEN " + condition +
               " BEGIN SELECT RAISE(ABORT, 'refused'); END;");
}

class SearchIndexHostileTextTest : public ::testing::Test {
protected:
    void SetUp() override { store_ = open(); }

    std::unique_ptr<SQLiteClipboardSearchIndexStore> open() {
        auto store = std::make_unique<SQLiteClipboardSearchIndexStore>(path_, defaults_, clock_);
        store->setRecoveryHandler([this] { ++recoveries_; });
        return store;
    }

    // Waits for the merge steps the writes queued.
    void settle() {
        for (int i = 0; i < 64; ++i) store_->syncVoid([] {});
    }

    // SQLite's checks of every full-text table and of the whole file, from a connection of its own.
    std::string damage() {
        SQLiteDatabase db(path_);
        // The store may still be merging segments after its last write.
        sqlite3_busy_timeout(db.handle(), 30'000);
        ClipboardSearchTokenizers::registerWith(db.handle());
        std::string found;
        for (const char* table : ClipboardSearchIndexSchema::kSearchTables) {
            try {
                db.execute("INSERT INTO "s + table + " (" + table + ") VALUES ('integrity-check');");
            } catch (const std::exception& error) {
                found += std::string(table) + ": " + error.what() + "\n";
            }
        }
        auto check = db.prepare("PRAGMA integrity_check;");
        while (check.step()) {
            const auto line = check.columnText(0).value_or("");
            if (line != "ok") found += line + "\n";
        }
        return found;
    }

    // What the full-text tables hold that a fresh fill from the stored texts would not, or lack that it
    // would: terms with their documents and places, each document's sizes, the totals. Tables that keep no
    // copy of their texts pass SQLite's integrity check with such leftovers, which answer as ghost matches.
    std::string strayTerms() {
        SQLiteDatabase db(":memory:");
        ClipboardSearchTokenizers::registerWith(db.handle());
        auto attach = db.prepare("ATTACH ? AS idx;");
        attach.bindText(1, path_.string());
        attach.stepDone();
        int keep = 1;
        sqlite3_file_control(db.handle(), "idx", SQLITE_FCNTL_PERSIST_WAL, &keep);
        std::string found;
        auto differing = [&](const std::string& what, const std::string& live, const std::string& fresh) {
            for (const auto& [from, to] : {std::pair(live, fresh), std::pair(fresh, live)}) {
                auto rows = db.prepare("SELECT COUNT(*) FROM (" + from + " EXCEPT " + to + ");");
                rows.step();
                if (const auto n = rows.columnInt64(0); n != 0) {
                    found += what + ": " + std::to_string(n) + (from == live ? " stray\n" : " missing\n");
                }
            }
        };
        for (const std::string table : ClipboardSearchIndexSchema::kSearchTables) {
            // The same table, made from its own definition and filled from the documents by rank.
            auto definition = db.prepare("SELECT sql FROM idx.sqlite_schema WHERE name = ?;");
            definition.bindText(1, table);
            definition.step();
            db.execute(definition.columnText(0).value_or(""));
            std::string names;
            std::string values;
            auto info = db.prepare("PRAGMA idx.table_info(" + table + ");");
            while (info.step()) {
                names += ", " + info.columnText(1).value_or("");
                values += ", d." + info.columnText(1).value_or("");
            }
            db.execute("INSERT INTO main." + table + " (rowid" + names + ") SELECT r.rank" + values +
                       " FROM idx.document_ranks r JOIN idx.documents d ON d.doc_id = r.doc_id;");
            db.execute("CREATE VIRTUAL TABLE temp.live_" + table + " USING fts5vocab(idx, " + table +
                       ", 'instance');");
            db.execute("CREATE VIRTUAL TABLE temp.fresh_" + table + " USING fts5vocab(main, " + table +
                       ", 'instance');");
            differing(table + " terms", "SELECT * FROM temp.live_" + table,
                      "SELECT * FROM temp.fresh_" + table);
            differing(table + " sizes", "SELECT id, sz FROM idx." + table + "_docsize",
                      "SELECT id, sz FROM main." + table + "_docsize");
            // Totals of no documents are written differently by an emptied and a never filled table.
            const std::string filled = " AND EXISTS (SELECT 1 FROM idx.document_ranks)";
            differing(table + " totals", "SELECT block FROM idx." + table + "_data WHERE id = 1" + filled,
                      "SELECT block FROM main." + table + "_data WHERE id = 1" + filled);
        }
        return found;
    }

    std::vector<std::string> idsFound(const std::string& query) {
        std::vector<std::string> ids;
        for (const auto& item : store_->search(ClipboardSearchQueryText(query), {}, 50, 0).items) {
            ids.push_back(item.id);
        }
        std::sort(ids.begin(), ids.end());
        return ids;
    }

    // Writes and searches until the store has set its file aside once more than `before` times.
    void findDamage(const testing::LogCapture& log, std::size_t before) {
        for (int i = 0; i < 30 && log.count("moved it to") == before; ++i) {
            // Found by a write's merging or by a search, whichever reads the missing pages first.
            try {
                store_->upsert(raw("new" + std::to_string(i), "word new", 5000 + i));
                store_->search(ClipboardSearchQueryText("word"), {}, 20, 0);
            } catch (const SQLiteClipboardSearchIndexStoreError&) {
            }
            settle();
        }
    }

    bool setAside() const {
        for (const auto& entry : std::filesystem::directory_iterator(directory_.path())) {
            if (entry.path().filename().string().find(".corrupt-") != std::string::npos) return true;
        }
        return false;
    }

    testing::TemporaryDirectory directory_;
    std::filesystem::path path_ = directory_ / "clipboard_search.sqlite";
    std::shared_ptr<InMemoryUserDefaults> defaults_ = std::make_shared<InMemoryUserDefaults>();
    std::shared_ptr<FakeClock> clock_ = std::make_shared<FakeClock>(Date(1'700'000'000));
    int recoveries_ = 0;
    std::unique_ptr<SQLiteClipboardSearchIndexStore> store_;
};

TEST_F(SearchIndexHostileTextTest, TextWithNulBytesIsFoundByTheWordsOnBothSidesAndLeavesTheFileSound) {
    testing::LogCapture log;
    store_->upsert(built("nul", "before\0after"s, 1));
    store_->upsert(raw("raw", "\0leading and trailing\0 mid\0dle \0"s, 2));
    for (int i = 0; i < 40; ++i)
        store_->upsert(built("plain" + std::to_string(i), "plain text " + std::to_string(i), 3 + i));
    settle();
    EXPECT_EQ(damage(), "");
    EXPECT_EQ(idsFound("before"), std::vector<std::string>{"nul"});
    EXPECT_EQ(idsFound("after"), std::vector<std::string>{"nul"});
    EXPECT_EQ(idsFound("trailing"), std::vector<std::string>{"raw"});
    EXPECT_EQ(idsFound("dle"), std::vector<std::string>{"raw"});

    // Replaced, moved in the order and deleted: each removal takes out exactly what went in.
    store_->upsert(built("nul", "again\0with\0nul"s, 50));
    store_->updateAccess("raw", Date(60), Date(60), 1);
    store_->deleteDocuments({"plain3"});
    settle();
    EXPECT_EQ(damage(), "");
    EXPECT_EQ(idsFound("before"), std::vector<std::string>{});
    EXPECT_EQ(idsFound("with"), std::vector<std::string>{"nul"});
    EXPECT_EQ(idsFound("trailing"), std::vector<std::string>{"raw"});
    EXPECT_EQ(recoveries_, 0);
    EXPECT_FALSE(setAside());
    EXPECT_FALSE(log.contains("ERROR", "")) << ::testing::PrintToString(log.lines());
}

TEST_F(SearchIndexHostileTextTest, RebuiltTextsWithNulBytesAreRemovedExactlyLater) {
    testing::LogCapture log;
    std::vector<ClipboardSearchIndexDocument> documents;
    for (int i = 0; i < 20; ++i) {
        documents.push_back(built("doc" + std::to_string(i), "word" + std::to_string(i) + "\0tail\0end"s, i));
    }
    store_->rebuild(documents);
    for (int i = 0; i < 20; i += 2) store_->deleteDocuments({"doc" + std::to_string(i)});
    for (int i = 1; i < 20; i += 4)
        store_->updateAccess("doc" + std::to_string(i), Date(100 + i), Date(100 + i), 1);
    for (int i = 0; i < 30; ++i) store_->upsert(built("more" + std::to_string(i), "more text", 200 + i));
    settle();
    EXPECT_EQ(damage(), "");
    EXPECT_EQ(idsFound("tail").size(), 10u);
    EXPECT_EQ(idsFound("ilen").size(), 10u);  // the runs across the NUL, as across a blank
    EXPECT_EQ(recoveries_, 0);
    EXPECT_FALSE(setAside());
}

TEST_F(SearchIndexHostileTextTest, QueriesWithNulOrControlCharactersAnswerAsTheTextsAreIndexed) {
    store_->upsert(built("nul", "before\0after"s, 1));
    store_->upsert(built("bell", "bell\aring \x1b[0m"s, 2));
    store_->upsert(built("plain", "before and after", 3));
    const std::vector<ClipboardSearchFilter> typeText = {
        {ClipboardSearchFilterKind::type, "text", false, {}}};
    auto found = [&](const std::string& query, bool filtered) {
        std::vector<std::string> ids;
        try {
            const auto filters = filtered ? typeText : std::vector<ClipboardSearchFilter>{};
            for (const auto& item : store_->search(ClipboardSearchQueryText(query), filters, 50, 0).items) {
                ids.push_back(item.id);
            }
        } catch (const std::exception& error) {
            ADD_FAILURE() << ::testing::PrintToString(query) << (filtered ? " filtered: " : ": ")
                          << error.what();
        }
        std::sort(ids.begin(), ids.end());
        return ids;
    };
    using Ids = std::vector<std::string>;
    EXPECT_EQ(found("before\0after"s, false), (Ids{"nul", "plain"}));
    EXPECT_EQ(found("\0after\0"s, false), (Ids{"nul", "plain"}));
    EXPECT_EQ(found("fore\0af"s, true), Ids{"nul"});  // runs across the NUL, as across a blank
    EXPECT_EQ(found("bell\aring"s, false), Ids{"bell"});
    EXPECT_EQ(found("\a"s, false), Ids{"bell"});
    EXPECT_EQ(found("\x1b[0"s, true), Ids{"bell"});
    EXPECT_EQ(found("\x01\x02"s, false), Ids{});
    // A NUL answers as a blank in its place would, whatever surrounds it.
    for (const std::string& query :
         {"before\0after"s, "fore\0af"s, "\0"s, "\0\0\0"s, "\"before\0"s, "after*\0^"s, "be\0\afore"s}) {
        std::string blanked = query;
        std::replace(blanked.begin(), blanked.end(), '\0', ' ');
        for (const bool filtered : {false, true}) {
            EXPECT_EQ(found(query, filtered), found(blanked, filtered))
                << ::testing::PrintToString(query) << (filtered ? " filtered" : "");
        }
    }
    // A query made by hand, NULs inside its words and all.
    const ClipboardSearchQueryText handMade("aft\0"s, "aft\0"s, {"aft\0"s});
    EXPECT_EQ(store_->search(handMade, {}, 50, 0).items.size(), 2u);
}

TEST_F(SearchIndexHostileTextTest, SearchesWhileADamagedFileIsReplacedAndRefilledNeverMeetALock) {
    testing::LogCapture log;
    std::atomic<int> answered{0};
    std::mutex mutex;
    std::vector<std::string> failures;
    // Stops and joins on every way out of the test.
    std::jthread searcher([&](const std::stop_token& stop) {
        while (!stop.stop_requested()) {
            try {
                store_->search(ClipboardSearchQueryText("word"), {}, 20, 0);
                ++answered;
            } catch (const std::exception& error) {
                const std::string message = error.what();
                // Damage read before it was found, or the notice that sends the search to the history.
                if (message.find("malformed") == std::string::npos &&
                    message.find("being replaced") == std::string::npos) {
                    std::lock_guard lock(mutex);
                    failures.push_back(message);
                }
            }
        }
    });
    auto fill = [&](int round) {
        std::vector<ClipboardSearchIndexDocument> documents;
        for (int i = 0; i < 2000; ++i) {
            documents.push_back(
                raw("id" + std::to_string(i), "word " + std::to_string(i * round) + " more words", i));
        }
        store_->rebuild(documents);
    };
    fill(1);
    for (int round = 2; round < 5; ++round) {
        // Counted first: the searcher may find the damage before this thread looks.
        const auto before = log.count("moved it to");
        dropSegments(path_);
        findDamage(log, before);
        EXPECT_EQ(log.count("moved it to"), before + 1);
        fill(round);  // as the history refills it
    }
    searcher.request_stop();
    searcher.join();
    EXPECT_EQ(failures, std::vector<std::string>{});
    EXPECT_GT(answered, 0);
    EXPECT_EQ(store_->search(ClipboardSearchQueryText("word"), {}, 20, 0).items.size(), 20u);
}

TEST_F(SearchIndexHostileTextTest, DamageThatComesBackRightAfterARefillIsNotRefilledAgain) {
    testing::LogCapture log;
    std::vector<ClipboardSearchIndexDocument> documents;
    for (int i = 0; i < 2000; ++i)
        documents.push_back(raw("id" + std::to_string(i), "word " + std::to_string(i), i));
    store_->rebuild(documents);
    dropSegments(path_);
    findDamage(log, 0);
    EXPECT_EQ(recoveries_, 1);

    store_->rebuild(documents);  // the refill the history makes when told
    dropSegments(path_);         // and the same damage again
    findDamage(log, 1);
    EXPECT_EQ(log.count("moved it to"), 2u);
    EXPECT_EQ(recoveries_, 1);
    EXPECT_TRUE(log.contains("ERROR", "not refilled again"));

    // The empty index it is left with works.
    store_->upsert(raw("fresh", "freshly copied", 9000));
    EXPECT_EQ(idsFound("freshly"), std::vector<std::string>{"fresh"});
    EXPECT_EQ(damage(), "");
}

TEST_F(SearchIndexHostileTextTest, ADocumentThatCannotBeWrittenIsLeftOutAloneWithOneWarning) {
    testing::LogCapture log;
    store_->upsert(built("bad", "secretold words", 1));
    store_->upsert(built("good", "keepme words", 2));
    refuse(path_, "documents", "NEW.item_id = 'bad'");
    refuse(path_, "document_ranks", "NEW.doc_id = (SELECT doc_id FROM documents WHERE item_id = 'half')");

    EXPECT_NO_THROW(store_->upsert(built("bad", "secretnew words", 3)));
    // Fails after its row went in, while being placed: nothing of it may stay.
    EXPECT_NO_THROW(store_->upsert(built("half", "secrethalf words", 4)));
    store_->upsert(built("after", "afterwards words", 5));
    settle();
    EXPECT_EQ(idsFound("words"), (std::vector<std::string>{"after", "good"}));
    EXPECT_EQ(idsFound("secretold"), std::vector<std::string>{});  // no stale text answers for it either
    EXPECT_EQ(idsFound("secrethalf"), std::vector<std::string>{});
    EXPECT_EQ(damage(), "");

    // A full refill leaves the same document out and keeps every other.
    std::vector<ClipboardSearchIndexDocument> all;
    for (int i = 0; i < 50; ++i) all.push_back(built("doc" + std::to_string(i), "many words", 10 + i));
    all.push_back(built("bad", "secretnew words", 3));
    EXPECT_EQ(store_->rebuild(all).documentCount, 50);
    EXPECT_EQ(idsFound("many").size(), 50u);
    EXPECT_EQ(damage(), "");

    EXPECT_EQ(recoveries_, 0);
    EXPECT_FALSE(setAside());
    const auto lines = log.lines();
    const auto warnings = std::count_if(lines.begin(), lines.end(), [](const std::string& line) {
        return line.find("[WARNING]") != std::string::npos;
    });
    EXPECT_EQ(warnings, 3) << ::testing::PrintToString(lines);
    EXPECT_EQ(log.count("entry bad "), 2u);
    EXPECT_EQ(log.count("entry half "), 1u);
    EXPECT_EQ(log.count("secret"), 0u);
    EXPECT_FALSE(log.contains("ERROR", ""));
}

TEST_F(SearchIndexHostileTextTest, AnIndexMadeFromTextsWithNulBytesIsRefilledOnceSoRemovalsTakeOutAllOfIt) {
    testing::LogCapture log;
    store_->upsert(built("old", "before\0after"s, 1));
    store_->upsert(built("plain", "plain words", 2));
    store_.reset();
    {
        // The file as an earlier build left it: the text stored with its NUL and no mark of the texts' form.
        SQLiteDatabase db(path_);
        int keep = 1;
        sqlite3_file_control(db.handle(), "main", SQLITE_FCNTL_PERSIST_WAL, &keep);
        ClipboardSearchTokenizers::registerWith(db.handle());
        const std::string from =
            " FROM document_ranks r JOIN documents d ON d.doc_id = r.doc_id WHERE d.item_id = 'old';";
        struct Table {
            std::string name, columns, values;
        };
        const Table tables[] = {
            {"search_words", "normalized_text, pinyin_spaced", "d.normalized_text, d.pinyin_spaced"},
            {"search_trigrams", "compact_text, pinyin_compact", "d.compact_text, d.pinyin_compact"},
            {"search_bigrams", "compact_text, pinyin_compact", "d.compact_text, d.pinyin_compact"},
            {"search_heads", "normalized_text, compact_text, pinyin_spaced, pinyin_compact",
             "d.normalized_text, d.compact_text, d.pinyin_spaced, d.pinyin_compact"}};
        for (const auto& [table, columns, values] : tables) {
            db.execute("INSERT INTO " + table + " (" + table + ", rowid, " + columns +
                       ") SELECT 'delete', r.rank, " + values + from);
        }
        db.execute(
            "UPDATE documents SET normalized_text = 'before' || char(0) || 'after',\n"
            "compact_text = 'before' || char(0) || 'after' WHERE item_id = 'old';");
        // Its writes gave the trigram table a stand-in for each NUL.
        for (const auto& [table, columns, values] : tables) {
            if (table == "search_trigrams") {
                auto statement = db.prepare(
                    "INSERT INTO search_trigrams (rowid, compact_text, pinyin_compact) SELECT r.rank, ?, ''" +
                    from);
                statement.bindText(1, "before"s + "\xef\xbf\xbf" + "after");
                statement.stepDone();
            } else {
                db.execute("INSERT INTO " + table + " (rowid, " + columns + ") SELECT r.rank, " + values +
                           from);
            }
        }
        db.execute("PRAGMA user_version = 0;");
    }
    store_ = open();
    settle();
    EXPECT_EQ(log.count("Clipboard search index reindexed"), 1u);
    EXPECT_EQ(strayTerms(), "");
    EXPECT_EQ(idsFound("fore"), std::vector<std::string>{"old"});

    // Removed, and its place taken by another entry: nothing of its text answers for that one.
    store_->deleteDocuments({"old"});
    store_->upsert(built("new", "unrelated", 1));
    settle();
    EXPECT_EQ(idsFound("fter"), std::vector<std::string>{});
    EXPECT_EQ(idsFound("unrelated"), std::vector<std::string>{"new"});
    EXPECT_EQ(strayTerms(), "");
    EXPECT_EQ(damage(), "");

    // Refilled once: a file of the current form opens as it is.
    store_.reset();
    store_ = open();
    settle();
    EXPECT_EQ(log.count("Clipboard search index reindexed"), 1u);
    EXPECT_EQ(idsFound("plain"), std::vector<std::string>{"plain"});
    EXPECT_EQ(recoveries_, 0);
}

// A word with a zero-width character inside shows as the word: found by typing it, and a query holding one
// finds the plain word. An index written before such characters were dropped is refilled once in the
// background; the documents keep everything else.
TEST_F(SearchIndexHostileTextTest, InvisibleCharactersInsideAWordHideItFromNoSearch) {
    testing::LogCapture log;
    store_->upsert(built("joined", "zero\u200Dwidth joiner", 1));
    store_->upsert(built("plain", "plainword", 2));
    EXPECT_EQ(idsFound("zerowidth"), std::vector<std::string>{"joined"});
    EXPECT_EQ(idsFound("zero\u200Bwidth"), std::vector<std::string>{"joined"});
    EXPECT_EQ(idsFound("plain\u00ADword"), std::vector<std::string>{"plain"});
    EXPECT_EQ(idsFound("owidt"), std::vector<std::string>{"joined"}) << "a part across the character";

    // The file as an earlier build wrote it: the joiner kept in the texts and the tables, the older mark.
    store_->upsert(raw("old", "soft\u00ADhyphen \uFEFFmarked", 3));
    store_.reset();
    {
        SQLiteDatabase db(path_);
        int keep = 1;
        sqlite3_file_control(db.handle(), "main", SQLITE_FCNTL_PERSIST_WAL, &keep);
        db.execute("PRAGMA user_version = 2;");
    }
    store_ = open();
    settle();
    EXPECT_EQ(log.count("Clipboard search index reindexed"), 1u);
    EXPECT_EQ(idsFound("softhyphen"), std::vector<std::string>{"old"});
    EXPECT_EQ(idsFound("marked"), std::vector<std::string>{"old"});
    EXPECT_EQ(idsFound("zerowidth"), std::vector<std::string>{"joined"});
    EXPECT_EQ(strayTerms(), "");
    EXPECT_EQ(damage(), "");
    store_->deleteDocuments({"old"});
    settle();
    EXPECT_EQ(idsFound("hyphen"), std::vector<std::string>{});
    EXPECT_EQ(strayTerms(), "");

    // Refilled once: it opens as it is from now on.
    store_.reset();
    store_ = open();
    settle();
    EXPECT_EQ(log.count("Clipboard search index reindexed"), 1u);
    EXPECT_EQ(idsFound("plainword"), std::vector<std::string>{"plain"});
}

// Texts that have broken text handling before, each short enough to leave room for a word after it within
// the indexed length, and long ones that reach past it.
std::vector<std::string> hostilePieces() {
    std::vector<std::string> pieces = {
        "",
        "\0"s,
        "a\0\0b\0"s,
        "\xff\xfe\xfd",                          // not UTF-8 at all
        "caf\xc3",                               // cut inside a character
        "\xe2\x82",                              // cut three-byte sequence
        "\xc0\x80",                              // overlong NUL
        "\xed\xa0\x80 \xed\xb0\x80",             // encoded lone surrogates
        "\xed\xa0\xbd\xed\xb8\x80",              // a surrogate pair encoded one half at a time
        "\xf4\x90\x80\x80",                      // past the last code point
        "\xef\xbf\xbf\xef\xbf\xbe\xef\xbb\xbf",  // noncharacters and a byte order mark
        "e\xcc\x81\xcc\x82\xcc\x83\xcc\x84",     // stacked combining marks
        "\xe2\x80\xae\xe2\x81\xa6"
        "abc\xe2\x81\xa9\xe2\x80\x8f",  // bidi overrides and isolates
        "\xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d \xd9\x85\xd8\xb1\xd8\xad\xd8\xa8\xd8\xa7",  // right to left
        "\xf0\x9f\x91\xa8\xe2\x80\x8d\xf0\x9f\x91\xa9\xe2\x80\x8d\xf0\x9f\x91\xa7",   // family of three
        "\xf0\x9f\x87\xa9\xf0\x9f\x87\xaa\xf0\x9f\x91\x8d\xf0\x9f\x8f\xbd",  // flag, thumbs up with tone
        "\xef\xac\x81 \xe2\x84\xab \xef\xbd\x9a\xef\xbd\x91 \xc3\x9f",       // ligature, Angstrom, fullwidth,
                                                                             // sharp s
        "\x01\x07\x1b[31m\x7f\r\n\t\xe2\x80\xa8",                        // control characters, line separator
        "\"quoted\" * AND OR NOT NEAR( ^ - : {}",                        // full-text query syntax
        "\xe4\xb8\xad\xe6\x96\x87\xe5\x89\xaa\xe8\xb4\xb4\xe6\x9d\xbf",  // Chinese
        std::string(2000, '('),
        std::string(1500, '\0'),
    };
    std::string combining = "o";
    for (int i = 0; i < 300; ++i) combining += "\xcc\x88";
    pieces.push_back(combining);
    return pieces;
}

// Each past the indexed length of a built document.
std::vector<std::string> longPieces() {
    std::string past;
    for (int i = 0; i < 1200; ++i) past += "filler" + std::to_string(i % 7) + " ";
    return {std::string(300'000, '('), std::string(1 << 20, 'x'), past, std::string(200'000, ')') + "\0"s};
}

// A word no piece contains, of one length, so none is the beginning of another.
std::string freshWord(std::mt19937& random) {
    std::string word = "zq";
    for (int i = 0; i < 6; ++i) word += static_cast<char>('a' + random() % 26);
    return word;
}

// Runs can be made longer by hand: QUORVANE_HOSTILE_SEEDS seeds (from QUORVANE_HOSTILE_FIRST_SEED) of
// QUORVANE_HOSTILE_STEPS steps each.
unsigned setting(const char* name, unsigned fallback) {
    const char* text = std::getenv(name);
    return text != nullptr ? static_cast<unsigned>(std::stoul(text)) : fallback;
}

// The seeds are dealt out to this many tests, so that each stays within the time limit of one test under
// ThreadSanitizer on a busy machine, where a seed takes minutes.
constexpr unsigned kSeedShares = 3;

class SearchIndexHostileTextSeedTest : public SearchIndexHostileTextTest,
                                       public ::testing::WithParamInterface<unsigned> {};

TEST_P(SearchIndexHostileTextSeedTest, RandomWritesOfHostileTextsKeepEveryDocumentFoundByItsOwnWordOnly) {
    testing::LogCapture log;
    const auto pieces = hostilePieces();
    const auto longs = longPieces();
    std::vector<std::string> dead;
    std::string failures;
    const unsigned firstSeed = setting("QUORVANE_HOSTILE_FIRST_SEED", 1);
    const unsigned endSeed = firstSeed + setting("QUORVANE_HOSTILE_SEEDS", 3);
    const unsigned steps = setting("QUORVANE_HOSTILE_STEPS", 60);
    for (unsigned seed = firstSeed + GetParam(); seed < endSeed && failures.empty(); seed += kSeedShares) {
        std::mt19937 random(seed);
        std::map<std::string, std::string> live;  // item id -> its word
        auto pick = [&](const std::vector<std::string>& from) { return from[random() % from.size()]; };
        auto anyLive = [&] {
            auto it = live.begin();
            std::advance(it, static_cast<long>(random() % live.size()));
            return it->first;
        };
        // Few distinct sort times, so documents keep landing between and beside each other.
        auto sortTime = [&] { return static_cast<double>(random() % 12); };
        auto makeDocument = [&](const std::string& id, const std::string& word,
                                std::optional<double> at = std::nullopt) {
            const bool asBuilt = random() % 3 != 0;
            const bool pastLimit = random() % 4 == 0;
            const std::string tail = pastLimit ? pick(longs) : pick(pieces);
            if (asBuilt) {
                // Cut to its indexed length: the word before the long piece stays, the one after it goes.
                std::string text = pick(pieces) + " " + word + " " + tail;
                if (pastLimit) {
                    dead.push_back(freshWord(random));
                    text += " " + dead.back();
                }
                ClipboardSearchSourceDocument source;
                source.id = id;
                source.preview = text.substr(0, 40);
                source.searchableText = text;
                source.createdAt = Date(at ? *at : sortTime());
                return ClipboardSearchIndexDocument::make(source, 8192, 4096, random() % 2 == 0);
            }
            // Raw texts are indexed whole, however long, in the pinyin columns as well.
            auto document = raw(id, tail + " " + word + " " + tail, at ? *at : sortTime());
            if (random() % 2 == 0) {
                document.pinyinSpaced = document.normalizedText;
                document.pinyinCompact = document.compactText;
            }
            return document;
        };
        int nextID = 0;
        // Failures are collected, an exception included, so a run says which step went wrong and how.
        auto attempt = [&](const std::string& step, const std::function<void()>& body) {
            try {
                body();
            } catch (const std::exception& error) {
                failures += step + ": " + error.what() + "\n";
            }
        };
        auto verify = [&](const std::string& step, bool all) {
            for (const auto& [id, word] : live) {
                if (!all && random() % 4 != 0) continue;
                attempt(step, [&, id = id, word = word] {
                    const auto ids = idsFound(word);
                    if (ids != std::vector<std::string>{id}) {
                        failures += step + ": " + word + " of " + id + " found " +
                                    ::testing::PrintToString(ids) + "\n";
                    }
                });
            }
            for (int i = 0; i < 3 && !dead.empty(); ++i) {
                const auto& word = dead[random() % dead.size()];
                attempt(step, [&] {
                    const auto ids = idsFound(word);
                    if (!ids.empty()) {
                        failures +=
                            step + ": removed " + word + " found " + ::testing::PrintToString(ids) + "\n";
                    }
                });
            }
            attempt(step, [&] {
                if (const auto found = damage(); !found.empty()) failures += step + ": " + found;
            });
            attempt(step, [&] {
                if (const auto found = strayTerms(); !found.empty()) failures += step + ": " + found;
            });
        };
        for (unsigned round = 0; round < steps && failures.empty(); ++round) {
            const std::string step = "seed " + std::to_string(seed) + " step " + std::to_string(round);
            attempt(step, [&] {
                const unsigned kind = live.size() < 4 ? 0 : random() % 15;
                if (kind <= 3 && live.size() < 24) {
                    const std::string id = "id" + std::to_string(nextID++);
                    live[id] = freshWord(random);
                    store_->upsert(makeDocument(id, live[id]));
                } else if (kind <= 5) {
                    // Replaced by a new text, or by the same one again.
                    const std::string id = anyLive();
                    if (random() % 4 != 0) {
                        dead.push_back(live[id]);
                        live[id] = freshWord(random);
                    }
                    store_->upsert(makeDocument(id, live[id]));
                } else if (kind <= 7) {
                    std::vector<std::string> gone;
                    for (unsigned n = 1 + random() % 2; n > 0 && !live.empty(); --n) {
                        gone.push_back(anyLive());
                        dead.push_back(live[gone.back()]);
                        live.erase(gone.back());
                    }
                    if (random() % 3 == 0) gone.push_back("never" + std::to_string(round));
                    store_->deleteDocuments(gone);
                } else if (kind <= 10) {
                    // Moved in the order, kept in place, or an entry the index does not hold.
                    const double at = sortTime();
                    const std::string id = random() % 8 == 0 ? "never" + std::to_string(round) : anyLive();
                    const auto accessed = random() % 3 == 0 ? std::nullopt : std::optional(Date(at));
                    store_->updateAccess(id, Date(at), accessed, static_cast<std::int64_t>(random() % 5));
                } else if (kind == 11) {
                    // Merge steps from another connection, as the store's own tidying runs them.
                    SQLiteDatabase db(path_);
                    int keep = 1;
                    sqlite3_file_control(db.handle(), "main", SQLITE_FCNTL_PERSIST_WAL, &keep);
                    ClipboardSearchTokenizers::registerWith(db.handle());
                    for (const char* table : ClipboardSearchIndexSchema::kSearchTables) {
                        db.execute("INSERT INTO "s + table + " (" + table + ", rank) VALUES ('merge', " +
                                   std::to_string(2 + random() % 16) + ");");
                    }
                } else if (kind == 12) {
                    store_.reset();  // as at a restart
                    store_ = open();
                } else if (kind == 13) {
                    // A burst of entries of one sort time, each the newest of its time: they keep landing in
                    // one gap, halving it, until the older ones are spread out to make room.
                    const double at = sortTime();
                    for (int n = 0; n < 24; ++n) {
                        const std::string id = anyLive();
                        dead.push_back(live[id]);
                        live[id] = freshWord(random);
                        store_->upsert(makeDocument(id, live[id], at));
                    }
                } else {
                    std::vector<ClipboardSearchIndexDocument> all;
                    for (const auto& [id, word] : live) all.push_back(makeDocument(id, word));
                    store_->rebuild(all);
                }
            });
            settle();
            verify(step, round % 10 == 9);
        }
        verify("seed " + std::to_string(seed) + " end", true);
        attempt("seed " + std::to_string(seed) + " emptied", [&] {
            std::vector<std::string> ids;
            for (const auto& [id, word] : live) ids.push_back(id);
            std::vector<std::string> gone;
            for (const auto& id :
                 testing::allPagedIDs([&](const std::optional<std::string>&after, std::size_t most) {
                     return store_->documentItemIDsAfter(after, most);
                 })) {
                if (!live.contains(id)) gone.push_back(id);
            }
            store_->deleteDocuments(ids);
            store_->deleteDocuments(gone);
            settle();
            if (const auto left = strayTerms(); !left.empty()) failures += "emptied: " + left;
        });
    }
    EXPECT_EQ(failures, "");
    EXPECT_EQ(recoveries_, 0);
    EXPECT_FALSE(setAside());
    EXPECT_FALSE(log.contains("ERROR", "")) << ::testing::PrintToString(log.lines());
}

INSTANTIATE_TEST_SUITE_P(Shares, SearchIndexHostileTextSeedTest, ::testing::Range(0u, kSeedShares));

}  // namespace
}  // namespace quorvane
