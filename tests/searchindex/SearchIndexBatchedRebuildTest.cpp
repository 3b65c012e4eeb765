// A rebuild fed a batch at a time makes the very file a rebuild from one list makes, wherever the batches
// are cut and whatever the texts hold; a fill that fails part-way, or that the program's end cuts short,
// leaves the index as it was.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <set>
#include <stdexcept>

#include "platform/memory/FakeClock.h"
#include "platform/memory/InMemoryUserDefaults.h"
#include "searchindex/ClipboardSearchIndexSchema.h"
#include "searchindex/ClipboardSearchTokenizers.h"
#include "searchindex/SQLiteClipboardSearchIndexStore.h"
#include "searchindex/SQLiteClipboardSearchIndexStoreError.h"
#include "sqlite/SQLiteDatabase.h"
#include "support/LogCapture.h"
#include "support/PagedIDs.h"
#include "support/ReadOnlyDirectory.h"
#include "support/TemporaryDirectory.h"

namespace quorvane {
namespace {

using namespace std::string_literals;
using Documents = std::vector<ClipboardSearchIndexDocument>;

ClipboardSearchIndexDocument document(const std::string& id, const std::string& text, double createdAt,
                                      bool pinyin = false) {
    ClipboardSearchSourceDocument source;
    source.id = id;
    source.preview = text.substr(0, 40);
    source.searchableText = text;
    source.createdAt = Date(createdAt);
    source.bundleIdentifier =
        id.size() % 2 == 0 ? std::optional<std::string>("org.example.app") : std::nullopt;
    return ClipboardSearchIndexDocument::make(source, 8192, 4096, pinyin);
}

// Ordinary and hostile texts: NUL bytes, broken UTF-8, marks, Chinese with pinyin, a flood, empty texts,
// equal dates (ranks then depend on insertion order) and one id twice (the second row is refused).
Documents corpus() {
    Documents documents;
    const std::vector<std::string> texts = {
        "meeting notes for the release",
        "nul\0inside the text"s,
        "broken \xff\xfe utf-8 \xc3",
        "e\xcc\x81\xcc\x81 combining marks",
        "\xe5\x8c\x97\xe4\xba\xac \xe4\xbc\x9a\xe8\xae\xae\xe8\xae\xb0\xe5\xbd\x95 beijing",
        std::string(9000, 'x') + " flood",
        "",
        "   ",
        "https://example.com/path?q=draft&x=1",
        "{\"token\": \"abc-123\"}",
        "\xf0\x9f\x98\x80 emoji \xf0\x9f\x98\x80",
        "tab\tand\nnewline\r\n",
    };
    for (std::size_t i = 0; i < 40; ++i) {
        const auto& text = texts[i % texts.size()];
        documents.push_back(document("entry-" + std::to_string(i), text + " " + std::to_string(i),
                                     1'000'000.0 - static_cast<double>(i / 3), i % 4 == 0));
    }
    documents.push_back(document("entry-7", "the same id again", 2'000'000));
    return documents;
}

// Every row of every stored table of the file (full-text segments and their structure included), each
// table's rows sorted, as text.
std::map<std::string, std::vector<std::string>> contents(const std::filesystem::path& path) {
    SQLiteDatabase db(path);
    std::vector<std::string> tables;
    {
        auto list = db.prepare(
            "SELECT name FROM sqlite_schema WHERE type = 'table' AND name NOT LIKE 'sqlite_stat%' "
            "AND sql NOT LIKE 'CREATE VIRTUAL%';");
        while (list.step()) tables.push_back(list.columnText(0).value_or(""));
    }
    std::map<std::string, std::vector<std::string>> result;
    for (const auto& table : tables) {
        auto rows = db.prepare("SELECT * FROM \"" + table + "\";");
        auto& out = result[table];
        while (rows.step()) {
            std::string row;
            sqlite3_stmt* statement = rows.handle();
            for (int c = 0; c < sqlite3_column_count(statement); ++c) {
                const auto* bytes = static_cast<const char*>(sqlite3_column_blob(statement, c));
                row += std::to_string(sqlite3_column_type(statement, c)) + ":" +
                       std::string(
                           bytes == nullptr ? "" : std::string(bytes, sqlite3_column_bytes(statement, c))) +
                       "|";
            }
            out.push_back(std::move(row));
        }
        std::sort(out.begin(), out.end());
    }
    return result;
}

class SearchIndexBatchedRebuildTest : public ::testing::Test {
protected:
    std::unique_ptr<SQLiteClipboardSearchIndexStore> open(const std::string& name) {
        return std::make_unique<SQLiteClipboardSearchIndexStore>(directory_ / name, defaults_, clock_);
    }

    // Fills `documents` into `store` through the batched rebuild, cut every `size` documents.
    static ClipboardSearchIndexStats rebuildCut(SQLiteClipboardSearchIndexStore& store,
                                                const Documents& documents, std::size_t size) {
        return store.rebuildInBatches([&](const ClipboardSearchIndexStoreProtocol::DocumentBatch& add) {
            for (std::size_t start = 0; start < documents.size(); start += size) {
                add(Documents(documents.begin() + static_cast<std::ptrdiff_t>(start),
                              documents.begin() +
                                  static_cast<std::ptrdiff_t>(std::min(start + size, documents.size()))));
            }
        });
    }

    testing::TemporaryDirectory directory_;
    std::shared_ptr<InMemoryUserDefaults> defaults_ = std::make_shared<InMemoryUserDefaults>();
    std::shared_ptr<FakeClock> clock_ = std::make_shared<FakeClock>(Date(1'700'000'000));
};

TEST_F(SearchIndexBatchedRebuildTest, BatchedRebuildWritesTheSameFileAsOneRebuildWhereverTheBatchesAreCut) {
    const Documents documents = corpus();
    // Both start from the same earlier index, so the replacement of existing rows is compared too.
    const Documents earlier = {document("old-1", "older text", 10), document("old-2", "another older", 11)};
    const auto prepare = [&](const std::string& name) {
        auto store = open(name);
        store->rebuild(earlier);
        store->upsert(document("old-3", "written since", 12));
        return store;
    };
    ClipboardSearchIndexStats expectedStats;
    {
        auto store = prepare("one.sqlite");
        expectedStats = store->rebuild(documents);
    }
    const auto expected = contents(directory_ / "one.sqlite");
    ASSERT_EQ(expected.at("documents").size(), documents.size() - 1);
    ASSERT_GT(expected.at("search_words_data").size(), 1u);

    for (const std::size_t size : {std::size_t{1}, std::size_t{2}, std::size_t{7}, documents.size()}) {
        SCOPED_TRACE("batches of " + std::to_string(size));
        const std::string name = "cut-" + std::to_string(size) + ".sqlite";
        ClipboardSearchIndexStats stats;
        {
            auto store = prepare(name);
            stats = rebuildCut(*store, documents, size);
            // The batched file answers searches as the other does.
            EXPECT_EQ(store->search(ClipboardSearchQueryText("meeting"), {}, 100, 0).items.size(), 4u);
        }
        EXPECT_EQ(stats.documentCount, expectedStats.documentCount);
        EXPECT_EQ(stats.gramCount, expectedStats.gramCount);
        const auto actual = contents(directory_ / name);
        ASSERT_EQ(actual.size(), expected.size());
        for (const auto& [table, rows] : expected) {
            ASSERT_TRUE(actual.contains(table)) << table;
            EXPECT_EQ(actual.at(table).size(), rows.size()) << table;
            EXPECT_TRUE(actual.at(table) == rows) << table << " differs row by row";
        }
    }
}

// A fill over a filled index (the Rebuild of the Advanced page) ends with the very file the same fill makes
// on a new index; a search right after it reads what the fill wrote, and no text of the old index is left
// in the file or its log.
TEST_F(SearchIndexBatchedRebuildTest, AFillOverAFilledIndexLeavesTheFileAFreshFillMakesAndNoOldText) {
    const Documents documents = corpus();
    const auto fill = [&](SQLiteClipboardSearchIndexStore& store) {
        store.syncVoid([&] {
            store.beginSteppedRebuild();
            store.addToSteppedRebuild(Documents(documents.begin(), documents.begin() + 20));
            store.addToSteppedRebuild(Documents(documents.begin() + 20, documents.end()));
            while (!store.finishSteppedRebuild()) {
            }
        });
    };
    {
        auto fresh = open("fresh.sqlite");
        fill(*fresh);
    }
    const auto expected = contents(directory_ / "fresh.sqlite");

    Documents old;
    for (int i = 0; i < 400; ++i)
        old.push_back(
            document("old-" + std::to_string(i), "vanished quillwort " + std::to_string(i), 10 + i));
    auto store = open("filled.sqlite");
    store->rebuild(old);
    store->upsert(document("old-late", "quillwort written since", 500));
    // Searched once, so the read connection holds the old file open.
    ASSERT_EQ(store->search(ClipboardSearchQueryText("quillwort"), {}, 10, 0).items.size(), 10u);
    fill(*store);
    EXPECT_TRUE(store->search(ClipboardSearchQueryText("quillwort"), {}, 10, 0).items.empty());
    EXPECT_EQ(store->search(ClipboardSearchQueryText("meeting"), {}, 100, 0).items.size(), 4u);
    EXPECT_EQ(store->fetchRecent(100, 0).items.size(), documents.size() - 1);
    EXPECT_FALSE(store->isEmpty());
    for (const std::string suffix : {"", "-wal", "-shm"}) {
        std::ifstream file(directory_ / ("filled.sqlite" + suffix), std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
        EXPECT_EQ(bytes.find("quillwort"), std::string::npos) << "old text in filled.sqlite" << suffix;
    }
    store.reset();
    const auto actual = contents(directory_ / "filled.sqlite");
    ASSERT_EQ(actual.size(), expected.size());
    for (const auto& [table, rows] : expected) {
        ASSERT_TRUE(actual.contains(table)) << table;
        EXPECT_TRUE(actual.at(table) == rows) << table << " differs row by row";
    }
}

// A fill over a filled index in a folder that turned read-only cannot delete the file: it fails with a
// logged error, the old index still answers searches, and once the folder can be written again the next fill
// goes through on the same store.
TEST_F(SearchIndexBatchedRebuildTest, AFillOverAFilledIndexInAReadOnlyFolderFailsAndKeepsTheOldIndex) {
    auto store = open("filled.sqlite");
    Documents old;
    for (int i = 0; i < 300; ++i)
        old.push_back(document("old-" + std::to_string(i), "kept quillwort " + std::to_string(i), 10 + i));
    store->rebuild(old);
    ASSERT_EQ(store->search(ClipboardSearchQueryText("quillwort"), {}, 10, 0).items.size(), 10u);
    const auto fill = [&] {
        store->syncVoid([&] {
            store->beginSteppedRebuild();
            store->addToSteppedRebuild(corpus());
            while (!store->finishSteppedRebuild()) {
            }
        });
    };
    {
        const std::filesystem::path file = directory_ / "filled.sqlite";
        testing::ReadOnlyDirectory readOnly(directory_.path(),
                                            {file, file.string() + "-wal", file.string() + "-shm"});
        if (!readOnly.isEffective()) GTEST_SKIP() << "the folder could not be made read-only here";
        testing::LogCapture captured;
        EXPECT_ANY_THROW(fill());
        EXPECT_TRUE(captured.contains("ERROR", "clipboard search index"))
            << ::testing::PrintToString(captured.lines());
        EXPECT_EQ(store->search(ClipboardSearchQueryText("quillwort"), {}, 10, 0).items.size(), 10u);
    }
    fill();
    EXPECT_TRUE(store->search(ClipboardSearchQueryText("quillwort"), {}, 10, 0).items.empty());
    EXPECT_EQ(store->search(ClipboardSearchQueryText("meeting"), {}, 100, 0).items.size(), 4u);
}

// A fill over a filled index while its folder is gone (a drive unplugged, the folder moved away) cannot make
// the new file: it fails with a logged error, searches fail instead of answering from nothing, and once the
// folder is back the old index answers again and the next fill goes through on the same store.
TEST_F(SearchIndexBatchedRebuildTest, AFillWhileTheFolderIsGoneFailsAndTheIndexComesBackWithTheFolder) {
    const std::filesystem::path folder = directory_ / "data";
    const std::filesystem::path away = directory_ / "away";
    std::filesystem::create_directories(folder);
    auto store =
        std::make_unique<SQLiteClipboardSearchIndexStore>(folder / "index.sqlite", defaults_, clock_);
    Documents old;
    for (int i = 0; i < 300; ++i)
        old.push_back(document("old-" + std::to_string(i), "kept quillwort " + std::to_string(i), 10 + i));
    store->rebuild(old);
    const auto fill = [&] {
        store->syncVoid([&] {
            store->beginSteppedRebuild();
            store->addToSteppedRebuild(corpus());
            while (!store->finishSteppedRebuild()) {
            }
        });
    };
    std::filesystem::rename(folder, away);
    {
        testing::LogCapture captured;
        EXPECT_ANY_THROW(fill());
        EXPECT_TRUE(captured.contains("ERROR", "clipboard search index"))
            << ::testing::PrintToString(captured.lines());
        EXPECT_ANY_THROW(store->search(ClipboardSearchQueryText("quillwort"), {}, 10, 0));
        EXPECT_ANY_THROW(store->upsert(document("lost", "written while the folder is gone", 400)));
    }
    EXPECT_FALSE(std::filesystem::exists(folder)) << "nothing is made where the folder was";

    std::filesystem::rename(away, folder);
    store->upsert(document("back", "written once the folder is back", 401));
    EXPECT_EQ(store->search(ClipboardSearchQueryText("quillwort"), {}, 10, 0).items.size(), 10u);
    fill();
    EXPECT_TRUE(store->search(ClipboardSearchQueryText("quillwort"), {}, 10, 0).items.empty());
    EXPECT_EQ(store->search(ClipboardSearchQueryText("meeting"), {}, 100, 0).items.size(), 4u);
}

TEST_F(SearchIndexBatchedRebuildTest, AFillThatFailsPartWayLeavesTheIndexAsItWas) {
    auto store = open("index.sqlite");
    store->rebuild({document("kept-1", "kept alpha", 10), document("kept-2", "kept beta", 11)});
    const auto before = contents(directory_ / "index.sqlite");
    const Documents documents = corpus();
    EXPECT_THROW(store->rebuildInBatches([&](const ClipboardSearchIndexStoreProtocol::DocumentBatch& add) {
        add(Documents(documents.begin(), documents.begin() + 10));
        throw std::runtime_error("the history could not be read");
    }),
                 std::runtime_error);
    const auto ids = testing::allPagedIDs([&](const std::optional<std::string>& after, std::size_t most) {
        return store->documentItemIDsAfter(after, most);
    });
    EXPECT_EQ(ids, (std::vector<std::string>{"kept-1", "kept-2"}));
    EXPECT_EQ(store->search(ClipboardSearchQueryText("alpha"), {}, 10, 0).items.size(), 1u);
    EXPECT_TRUE(store->search(ClipboardSearchQueryText("meeting"), {}, 10, 0).items.empty());
    // And the store goes on taking writes.
    store->upsert(document("after", "written after the failure", 12));
    EXPECT_EQ(store->search(ClipboardSearchQueryText("failure"), {}, 10, 0).items.size(), 1u);
    store.reset();
    EXPECT_EQ(contents(directory_ / "index.sqlite").at("meta"), before.at("meta"));
}

TEST_F(SearchIndexBatchedRebuildTest, FillsAndReindexingCutShortForTheEndAreUndoneAndBegunAgainNextTime) {
    Documents many;
    for (int i = 0; i < 3000; ++i) {
        many.push_back(document("many-" + std::to_string(i),
                                "entry number " + std::to_string(i) + " with a few words to index",
                                2000 + i));
    }
    {
        auto store = open("index.sqlite");
        store->rebuild({document("kept-1", "kept alpha", 10), document("kept-2", "kept beta", 11)});
        // Cut short between two batches: the batch after the word fails at once, whatever its size.
        EXPECT_THROW(
            store->rebuildInBatches([&](const ClipboardSearchIndexStoreProtocol::DocumentBatch& add) {
                add(Documents(many.begin(), many.begin() + 1000));
                store->abandonLongWork();
                add(Documents(many.begin() + 1000, many.end()));
            }),
            ClipboardSearchIndexWorkAbandoned);
        EXPECT_EQ(store->stats().documentCount, 2);
        EXPECT_EQ(store->search(ClipboardSearchQueryText("alpha"), {}, 10, 0).items.size(), 1u);
        // Later copies are still written; a later fill is refused before it writes anything.
        store->upsert(document("after", "written after the end began", 12));
        EXPECT_EQ(store->search(ClipboardSearchQueryText("began"), {}, 10, 0).items.size(), 1u);
        EXPECT_THROW(store->rebuild(many), ClipboardSearchIndexWorkAbandoned);
        EXPECT_EQ(store->stats().documentCount, 3);
    }
    {
        auto store = open("index.sqlite");
        store->rebuild(many);
    }
    {
        // Without ranks the documents are reindexed at the open, in the background; a close right away
        // does not wait for it.
        SQLiteDatabase db(directory_ / "index.sqlite");
        db.execute("DELETE FROM document_ranks;");
    }
    testing::LogCapture log;
    open("index.sqlite").reset();
    EXPECT_EQ(log.count("Clipboard search index reindexed"), 0u);
    EXPECT_EQ(log.count("reindexing stopped for the program's end"), 1u);
    EXPECT_FALSE(log.contains("ERROR", ""));
    auto store = open("index.sqlite");
    store->waitUntilReindexed();
    EXPECT_EQ(log.count("Clipboard search index reindexed"), 1u);
    EXPECT_EQ(store->search(ClipboardSearchQueryText("number 2999"), {}, 10, 0).items.at(0).id, "many-2999");
}

// Documents of "entry number N" texts, the newest last, every fifth with pinyin.
Documents manyDocuments(int count) {
    Documents many;
    for (int i = 0; i < count; ++i) {
        many.push_back(document("many-" + std::to_string(i),
                                "entry number " + std::to_string(i) +
                                    " with words \xe4\xbc\x9a\xe8\xae\xae " + std::to_string(i % 7),
                                2000 + i, i % 5 == 0));
    }
    return many;
}

using Write = std::function<void(SQLiteClipboardSearchIndexStore&)>;

// Copies, replacements, uses and deletions over manyDocuments(5000): of the newest documents (the first
// ranked and indexed) and of older ones.
std::vector<Write> writesBetweenSteps() {
    return {
        [](auto& store) { store.upsert(document("copy-1", "zephyr copied first", 9000)); },
        [](auto& store) {
            store.upsert(document("many-4999", "replaced newest zephyr", 2000 + 4999));
            store.upsert(document("many-30", "replaced older zephyr", 2000 + 30));
            store.deleteDocuments({"many-4998", "many-10"});
            store.updateAccess("many-20", Date(9500), Date(9500), 3);
            store.updateAccess("many-4000", Date(9600), Date(9600), 1);
            store.updateAccess("many-4001", Date(2000 + 4001), Date(9700), 2);
        },
        [](auto& store) { store.updateAccess("many-40", Date(9800), Date(9800), 1); },
        [](auto& store) { store.upsert(document("copy-2", "zephyr copied later", 9900)); },
    };
}

// What searches of several shapes and the recent list answer, in order.
std::vector<std::vector<std::string>> answers(SQLiteClipboardSearchIndexStore& store) {
    std::vector<std::vector<std::string>> found;
    for (const char* text :
         {"zephyr", "number 2", "entry", "\xe4\xbc\x9a", "huiyi", "4999", "nu", "copied", "ber499"}) {
        std::vector<std::string> ids;
        for (const auto& item : store.search(ClipboardSearchQueryText(text), {}, 10'000, 0).items)
            ids.push_back(item.id);
        found.push_back(std::move(ids));
    }
    // Filtered, so candidates are ruled out by their rank rows.
    const ClipboardSearchFilter app{ClipboardSearchFilterKind::app, "org.example.app", false, ""};
    const ClipboardSearchFilter text{ClipboardSearchFilterKind::type, "text", false, ""};
    for (const auto& filters : {std::vector{app}, std::vector{app, text}}) {
        std::vector<std::string> ids;
        for (const auto& item : store.search(ClipboardSearchQueryText("zephyr"), filters, 10'000, 0).items)
            ids.push_back(item.id);
        for (const auto& item : store.search(ClipboardSearchQueryText("number 4"), filters, 60, 0).items)
            ids.push_back(item.id);
        found.push_back(std::move(ids));
    }
    std::vector<std::string> recent;
    for (const auto& item : store.fetchRecent(10'000, 0).items) recent.push_back(item.id);
    found.push_back(std::move(recent));
    return found;
}

// No search row was removed that was not there: every full-text table of the file is sound.
void expectSoundSearchTables(const std::filesystem::path& file) {
    SQLiteDatabase db(file);
    ClipboardSearchTokenizers::registerWith(db.handle());
    for (const char* table : ClipboardSearchIndexSchema::kSearchTables) {
        EXPECT_NO_THROW(
            db.execute(std::string("INSERT INTO ") + table + " (" + table + ") VALUES ('integrity-check');"))
            << table;
    }
    // Each rank row carries its document's filter columns, whichever write or step placed it.
    auto stale = db.prepare(
        "SELECT COUNT(*) FROM document_ranks r JOIN documents d ON d.doc_id = r.doc_id\n"
        "WHERE r.created_at IS NOT d.created_at OR r.content_type IS NOT d.content_type\n"
        "    OR r.classification IS NOT d.classification OR r.bundle_identifier IS NOT d.bundle_identifier;");
    ASSERT_TRUE(stale.step());
    EXPECT_EQ(stale.columnInt64(0), 0);
}

// The finish of a rebuild in steps ranks every document at once and writes their search rows a stretch of
// ranks a step; the writes come between the steps, on ranks already indexed and on ranks not yet. It ends
// as the same writes after a rebuild made at once would; a stop part-way leaves the index to be filled
// again.
TEST_F(SearchIndexBatchedRebuildTest, WritesBetweenTheStepsOfTheRankingEndAsAfterAWholeRebuild) {
    const Documents many = manyDocuments(5000);
    const auto writes = writesBetweenSteps();
    auto whole = open("whole.sqlite");
    whole->rebuild(many);
    for (const auto& write : writes) write(*whole);
    const auto expected = answers(*whole);
    ASSERT_EQ(expected.front().size(), 4u);
    ASSERT_EQ(expected.back().size(), many.size());
    // The two copies of the app hold "zephyr"; half the entries of "number 4..." are the app's.
    ASSERT_EQ(expected.at(expected.size() - 3).size(), 2u + 60u);

    auto stepped = open("stepped.sqlite");
    int steps = 0;
    ClipboardSearchIndexStats counted;
    stepped->syncVoid([&] {
        stepped->beginSteppedRebuild();
        for (std::size_t start = 0; start < many.size(); start += 1000)
            stepped->addToSteppedRebuild(Documents(many.begin() + static_cast<std::ptrdiff_t>(start),
                                                   many.begin() + static_cast<std::ptrdiff_t>(start + 1000)));
        // With three of five tables emptied, after the first stretch, after the last, after a merge.
        const std::set<int> writeAfter = {3, 7, 9, 10};
        auto write = writes.begin();
        for (;;) {
            if (const auto stats = stepped->finishSteppedRebuild()) {
                counted = *stats;
                break;
            }
            if (writeAfter.contains(++steps)) (*write++)(*stepped);
        }
    });
    // Five tables emptied, the ranks taken away, three stretches ranked and indexed, a merge of each of five
    // tables, the placing of what was written between, the count of each of two vocabularies.
    EXPECT_EQ(steps + 1, 17);
    EXPECT_EQ(answers(*stepped), expected);
    EXPECT_EQ(counted.gramCount, whole->stats().gramCount);
    EXPECT_EQ(stepped->stats().gramCount, whole->stats().gramCount);
    expectSoundSearchTables(directory_ / "stepped.sqlite");

    // Stopped after the first stretch: marked unfilled until a rebuild ends.
    stepped->syncVoid([&] {
        stepped->beginSteppedRebuild();
        stepped->addToSteppedRebuild(many);
        for (int step = 0; step < 7; ++step) ASSERT_FALSE(stepped->finishSteppedRebuild());
    });
    stepped.reset();
    stepped = open("stepped.sqlite");
    EXPECT_TRUE(stepped->isEmpty());
    stepped->syncVoid([&] {
        stepped->beginSteppedRebuild();
        stepped->addToSteppedRebuild(many);
        while (!stepped->finishSteppedRebuild()) {
        }
    });
    EXPECT_FALSE(stepped->isEmpty());
    EXPECT_EQ(stepped->search(ClipboardSearchQueryText("number 4998"), {}, 10, 0).items.at(0).id,
              "many-4998");
}

// Copies made within one clock tick (a fake clock, a coarse one) have equal dates: a fill, which reads the
// history newest first, ranks them as the history lists them, newest first, in one batch or several, in
// steps or at once; a copy written between its steps is the newest of them all.
TEST_F(SearchIndexBatchedRebuildTest, AFillKeepsTheOrderOfCopiesOfOneClockTick) {
    const Documents newestFirst = {document("tick-e", "tick five", 50), document("tick-d", "tick four", 50),
                                   document("tick-c", "tick three", 50), document("tick-b", "tick two", 50),
                                   document("tick-a", "tick one", 50)};
    const auto order = [](ClipboardSearchIndexStoreProtocol& store) {
        std::vector<std::string> ids;
        for (const auto& item : store.search(ClipboardSearchQueryText("tick"), {}, 10, 0).items)
            ids.push_back(item.id);
        return ids;
    };
    const std::vector<std::string> listed = {"tick-e", "tick-d", "tick-c", "tick-b", "tick-a"};
    for (const std::size_t size : {std::size_t{2}, newestFirst.size()}) {
        SCOPED_TRACE("at once, in batches of " + std::to_string(size));
        auto whole = open("whole-" + std::to_string(size) + ".sqlite");
        whole->upsert(document("tick-old", "tick before", 40));
        rebuildCut(*whole, newestFirst, size);
        EXPECT_EQ(order(*whole), listed);
        whole->upsert(document("tick-f", "tick six", 50));
        EXPECT_EQ(order(*whole).front(), "tick-f");
    }

    auto stepped = open("stepped.sqlite");
    // An index that held rows before: the fill's go below them all the same.
    stepped->upsert(document("tick-old", "tick before", 40));
    stepped->syncVoid([&] {
        stepped->beginSteppedRebuild();
        stepped->addToSteppedRebuild(Documents(newestFirst.begin(), newestFirst.begin() + 2));
        // Copied meanwhile, in the same tick.
        stepped->upsert(document("tick-f", "tick six", 50));
        stepped->addToSteppedRebuild(Documents(newestFirst.begin() + 2, newestFirst.end()));
        while (!stepped->finishSteppedRebuild()) {
        }
    });
    std::vector<std::string> expected = {"tick-f"};
    expected.insert(expected.end(), listed.begin(), listed.end());
    EXPECT_EQ(order(*stepped), expected);
    // Later copies of the same tick still come first.
    stepped->upsert(document("tick-g", "tick seven", 50));
    expected.insert(expected.begin(), "tick-g");
    EXPECT_EQ(order(*stepped), expected);
}

// The reindexing of an earlier layout, and the refill of the runs of four of a file an earlier release wrote
// to, run in the same steps: writes made while they run end as after them, and a stop part-way leaves the
// file to be filled again at the next open.
TEST_F(SearchIndexBatchedRebuildTest, WritesDuringAReindexingOrARefillEndAsAfterIt) {
    const Documents many = manyDocuments(5000);
    const auto writes = writesBetweenSteps();
    const std::pair<const char*, const char*> earlier[] = {
        {"PRAGMA user_version = 3;", "reindexing it in the background"},
        // That release wrote no runs of four and only the short heads: here none at all.
        {"DELETE FROM meta WHERE key = 'ranks_written_by_layout';\n"
         "INSERT INTO search_quadgrams (search_quadgrams) VALUES ('delete-all');\n"
         "INSERT INTO search_heads (search_heads) VALUES ('delete-all');\n"
         "UPDATE document_ranks SET created_at = NULL, content_type = NULL, classification = NULL,\n"
         "    bundle_identifier = NULL;",
         "filling its runs of four again"},
    };
    for (std::size_t kind = 0; kind < std::size(earlier); ++kind) {
        const auto& [mark, said] = earlier[kind];
        SCOPED_TRACE(said);
        const std::string prefix = std::to_string(kind);
        const auto earlierFile = [&](const std::string& name) {
            open(prefix + name)->rebuild(many);
            SQLiteDatabase db(directory_ / (prefix + name));
            ClipboardSearchTokenizers::registerWith(db.handle());
            db.execute(mark);
            return prefix + name;
        };
        auto whole = open(earlierFile("whole.sqlite"));
        whole->waitUntilReindexed();
        // Longer than the short heads, with more rows than the page: the rows starting with it are found
        // through the longer heads alone.
        const auto starting = whole->search(ClipboardSearchQueryText("entry number 49"), {}, 20, 0);
        ASSERT_EQ(starting.items.size(), 20u);
        for (const auto& item : starting.items) EXPECT_EQ(item.id.rfind("many-49", 0), 0u) << item.id;
        for (const auto& write : writes) write(*whole);
        const auto expected = answers(*whole);
        // Runs of four across a blank are found again: "number 499" and 4990 to 4997 (4998 is deleted, 4999
        // replaced).
        ASSERT_EQ(expected.back().size(), many.size());
        ASSERT_EQ(expected.at(expected.size() - 4).size(), 9u);

        testing::LogCapture log;
        const auto stepped = [&](const std::string& name) {
            auto store = open(name);
            // Queued right after the open: between two of its steps, while searches still step aside.
            bool stillFilling = false;
            store->syncVoid([&] {
                try {
                    store->fetchRecent(1, 0);
                } catch (const ClipboardSearchIndexBuildingError&) {
                    stillFilling = true;
                }
                for (const auto& write : writes) write(*store);
            });
            EXPECT_TRUE(stillFilling) << "the writes waited for the whole refill";
            return store;
        };
        auto done = stepped(earlierFile("stepped.sqlite"));
        done->waitUntilReindexed();
        EXPECT_EQ(answers(*done), expected);
        done.reset();
        expectSoundSearchTables(directory_ / (prefix + "stepped.sqlite"));

        const auto stopped = earlierFile("stopped.sqlite");
        stepped(stopped).reset();
        auto again = open(stopped);
        again->waitUntilReindexed();
        EXPECT_EQ(answers(*again), expected);
        again.reset();
        EXPECT_EQ(log.count(said), 3u);
        EXPECT_EQ(log.count("Clipboard search index reindexed"), 2u);
        EXPECT_EQ(log.count("stopped for the program's end"), 1u);
        SQLiteDatabase db(directory_ / stopped);
        auto version = db.prepare("PRAGMA user_version;");
        ASSERT_TRUE(version.step());
        EXPECT_EQ(version.columnInt64(0), 6);
        EXPECT_TRUE(ClipboardSearchIndexSchema::ranksWrittenOnlyByThisLayout(db));
    }
}

// A stepped rebuild stopped part-way (a full disk refused the rest) holds documents that are not ranked yet,
// which no search finds: reads step aside, so that their callers answer from the history, until a fill
// ends, in this process and in the next.
TEST_F(SearchIndexBatchedRebuildTest, ReadsStepAsideFromAFillStoppedPartWayUntilAFillEnds) {
    Documents old;
    for (int i = 0; i < 300; ++i)
        old.push_back(document("old-" + std::to_string(i), "kept quillwort " + std::to_string(i), 10 + i));
    const auto expectStepsAside = [](SQLiteClipboardSearchIndexStore& store) {
        EXPECT_THROW(store.search(ClipboardSearchQueryText("quillwort"), {}, 10, 0),
                     ClipboardSearchIndexBuildingError);
        EXPECT_THROW(store.fetchRecent(10, 0), ClipboardSearchIndexBuildingError);
        EXPECT_TRUE(store.isEmpty());
    };
    {
        auto store = open("filled.sqlite");
        store->rebuild(old);
        store->syncVoid([&] {
            store->beginSteppedRebuild();
            store->addToSteppedRebuild(Documents(old.begin(), old.begin() + 200));
        });
        expectStepsAside(*store);
        // A copy written meanwhile changes nothing: the index still lacks most of the history.
        store->upsert(document("new", "written after the failure", 400));
        expectStepsAside(*store);
    }
    auto store = open("filled.sqlite");
    expectStepsAside(*store);
    store->syncVoid([&] {
        store->beginSteppedRebuild();
        store->addToSteppedRebuild(old);
        while (!store->finishSteppedRebuild()) {
        }
    });
    EXPECT_EQ(store->search(ClipboardSearchQueryText("quillwort"), {}, 10, 0).items.size(), 10u);
    EXPECT_EQ(store->fetchRecent(10, 0).items.size(), 10u);
}

}  // namespace
}  // namespace quorvane
