// Memory and time of the search index's refill from the history, as a start with a missing index runs it: a
// history of N entries of about 500 characters (the search benchmarks' corpus) and no index file; the
// repository's start queues the fill and the reconciliation behind it, which this program waits for. Reports
// the resident memory before the fill (both files open: the steady state) and its peak during the fill, the
// fill's time, and the write-ahead log's largest size during the fill beside the index file's size after it;
// then the same of an ordinary start on the filled index, whose only index work is the reconciliation. Sizes
// come from QUORVANE_BENCH_SIZES (default "100000,1000000"). The history files are made in a child process,
// so their making does not count towards the peak, and kept in QUORVANE_BENCH_DIR when it is set (a
// 1,000,000-entry history takes minutes to write), so later runs reuse them. Entries have 36-character ids in
// random order, as the program's own are; QUORVANE_BENCH_SHORT_IDS=1 gives them the corpus's short ids
// ("entry-N") instead, as the benchmark's earlier figures had.
//
// Then how long a copy's index row waits during such a fill: 3 s after the start a text is saved through
// the repository, and a read connection of the bench's own polls the index file until the row is committed
// there; the figure is the time from the save to the row, with whether the fill still ran then.
//
// Then the fill's steps one by one, as the index queue runs them, each timed: the longest step that writes a
// page, and the longest and the sum of the steps that rank and index every document. The longest step is
// the longest a copy's row can wait. And the reindexing of that index when it opens with an earlier layout
// mark, then the refill of its runs of four when it opens as written by an earlier release, both in steps,
// with the longest a copy's row waited meanwhile.
//
// Then the Rebuild of the Advanced page on the filled index (through the search service, as the page asks
// for it): a text is saved as the Rebuild is asked for, its first step (emptying the index) still to run, and
// the figures are the times from the save until a search lists it (through the service, and in the history
// while the service says the index is being built, as the panel falls back) and until its row is in the
// index; then another text 3 s after the Rebuild began, with the time from its save to its row.
//
// QUORVANE_BENCH_PARTS picks what is measured: a comma-separated list of "fill", "copy", "steps" and
// "rebuild" (default all of them).

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "BenchHistory.h"
#include "BenchRepository.h"
#include "ProcessStatus.h"
#include "SearchCorpus.h"
#include "base/ReleaseFreedMemory.h"
#include "history/ClipboardHistoryFingerprint.h"
#include "history/ClipboardHistorySearchSource.h"
#include "history/store/ClipboardHistoryStore.h"
#include "search/ClipboardSearchService.h"
#include "searchindex/SQLiteClipboardSearchIndexStoreError.h"

namespace {

using namespace quorvane;

bool measures(const std::string& part) {
    const char* value = std::getenv("QUORVANE_BENCH_PARTS");
    if (value == nullptr) return true;
    const std::string parts = std::string(",") + value + ",";
    return parts.find("," + part + ",") != std::string::npos;
}

bool shortIDs() {
    const char* value = std::getenv("QUORVANE_BENCH_SHORT_IDS");
    return value != nullptr && std::string(value) == "1";
}

// The peak resident size is measured from here on.
void resetPeak() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

// The run's own storage folder in `scratch`: the kept history of `count` entries (a copy, so the kept one
// stays as made) and no index.
std::filesystem::path storageWithHistory(const bench::ScratchDirectory& scratch, int count,
                                         const std::filesystem::path& base) {
    const auto history = bench::keptHistory(base, count, shortIDs());
    const auto storage = scratch.path() / "data";
    std::filesystem::create_directories(storage);
    std::filesystem::copy_file(history, storage / "clipboard_history.sqlite");
    return storage;
}

// The largest size a file reached while it was watched, looked at every 10 ms.
class FileSizePeak {
public:
    explicit FileSizePeak(std::filesystem::path file)
        : file_(std::move(file)), watcher_([this] {
              while (!stop_) {
                  std::error_code error;
                  const auto size = std::filesystem::file_size(file_, error);
                  if (!error) peak_ = std::max<std::uintmax_t>(peak_, size);
                  std::this_thread::sleep_for(std::chrono::milliseconds(10));
              }
          }) {}
    ~FileSizePeak() { stop(); }
    std::uintmax_t stop() {
        stop_ = true;
        if (watcher_.joinable()) watcher_.join();
        return peak_;
    }

private:
    std::filesystem::path file_;
    std::atomic<bool> stop_{false};
    std::atomic<std::uintmax_t> peak_{0};
    std::thread watcher_;
};

double megabytes(std::uintmax_t bytes) {
    return static_cast<double>(bytes) / (1024.0 * 1024.0);
}

void measure(int count, const std::filesystem::path& base) {
    bench::ScratchDirectory scratch;
    const auto storage = storageWithHistory(scratch, count, base);

    bench::BenchRepository app(storage);
    FileSizePeak logPeak(storage / "clipboard_search.sqlite-wal");
    // The steady state before the start: the index open and empty.
    releaseFreedMemory();
    const double before = bench::statusKilobytes("VmRSS");
    resetPeak();
    const auto start = std::chrono::steady_clock::now();
    auto& repository = app.start();
    repository.waitForSearchIndexJobs();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double peak = bench::statusKilobytes("VmHWM");
    const auto logBytes = logPeak.stop();
    const auto indexBytes = std::filesystem::file_size(storage / "clipboard_search.sqlite");
    const auto documents = app.index->stats().documentCount;
    releaseFreedMemory();
    const double after = bench::statusKilobytes("VmRSS");
    std::printf(
        "entries=%d documents=%lld refill_s=%.1f rss_before_MB=%.1f peak_MB=%.1f peak_above_before_MB=%.1f "
        "rss_after_MB=%.1f log_peak_MB=%.0f index_MB=%.0f\n",
        count, static_cast<long long>(documents), seconds, before / 1024, peak / 1024, (peak - before) / 1024,
        after / 1024, megabytes(logBytes), megabytes(indexBytes));
    std::fflush(stdout);
    repository.quiesce();
    app.repository.reset();

    // An ordinary start on the index just filled: only the reconciliation reads both files.
    releaseFreedMemory();
    const double steady = bench::statusKilobytes("VmRSS");
    resetPeak();
    const auto restart = std::chrono::steady_clock::now();
    app.start().waitForSearchIndexJobs();
    const double restartSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - restart).count();
    const double restartPeak = bench::statusKilobytes("VmHWM");
    std::printf("entries=%d ordinary_start_reconciliation_s=%.2f peak_above_before_MB=%.1f\n", count,
                restartSeconds, (restartPeak - steady) / 1024);
    std::fflush(stdout);
    app.repository->quiesce();
}

// Whether the index file holds a committed row of `itemID`, read on a connection of the bench's own.
bool indexHolds(const std::filesystem::path& file, const std::string& itemID) {
    sqlite3* db = nullptr;
    bool found = false;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_busy_timeout(db, 1000);
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT 1 FROM documents WHERE item_id = ?;", -1, &statement, nullptr) ==
            SQLITE_OK) {
            sqlite3_bind_text(statement, 1, itemID.c_str(), -1, SQLITE_TRANSIENT);
            found = sqlite3_step(statement) == SQLITE_ROW;
        }
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return found;
}

// Whether searches still step aside to the history: the fill has not ended.
bool filling(quorvane::SQLiteClipboardSearchIndexStore& index) {
    try {
        index.fetchRecent(1, 0);
        return false;
    } catch (const quorvane::ClipboardSearchIndexBuildingError&) {
        return true;
    }
}

// Saves a text through the repository, as a copy made during `during`.
quorvane::NewTextItem saveCopy(quorvane::ClipboardHistoryRepository& repository, const std::string& during) {
    const std::string text = "copied during the " + during;
    quorvane::NewTextItem item{
        .id = "00000000-copy-during-" + during, .preview = text, .searchText = text, .content = text};
    item.duplicateFingerprint = quorvane::clipboardTextFingerprint(text);
    repository.saveTextItem(item);
    return item;
}

// Searches for the text of `item` as the panel does until a page lists it: through `service`, and in the
// history itself while the index is being built. The milliseconds from `copied`.
double searchUntilFound(quorvane::ClipboardSearchService& service,
                        quorvane::ClipboardHistoryRepository& repository, quorvane::ManualRunLoop& loop,
                        const quorvane::NewTextItem& item, std::chrono::steady_clock::time_point copied) {
    using Clock = std::chrono::steady_clock;
    bool found = false;
    const auto lists = [&](const std::vector<quorvane::ClipboardHistoryIndexSnapshot>& items) {
        for (const auto& listed : items) found = found || listed.id == item.id;
    };
    const auto waitFor = [&](const bool& replied) {
        while (!replied) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            loop.runUntilIdle();
        }
    };
    while (!found && Clock::now() - copied < std::chrono::minutes(15)) {
        bool replied = false;
        bool building = false;
        service.search(item.searchText, 10, 0, [&](const auto& result) {
            replied = true;
            if (result.succeeded()) {
                lists(result.value().items);
                return;
            }
            try {
                std::rethrow_exception(result.error());
            } catch (const quorvane::ClipboardSearchIndexBuildingError&) {
                building = true;
            } catch (...) {
            }
        });
        waitFor(replied);
        if (!building) continue;
        bool answered = false;
        repository.getHistorySnapshots(item.searchText, 11, [&](auto items) {
            lists(items);
            answered = true;
        });
        waitFor(answered);
    }
    return std::chrono::duration<double, std::milli>(Clock::now() - copied).count();
}

// Waits until the index file in `storage` holds the committed row of `itemID`: the milliseconds from
// `copied`.
double waitForRow(const std::filesystem::path& storage, const std::string& itemID,
                  std::chrono::steady_clock::time_point copied) {
    using Clock = std::chrono::steady_clock;
    while (!indexHolds(storage / "clipboard_search.sqlite", itemID) &&
           Clock::now() - copied < std::chrono::minutes(15)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return std::chrono::duration<double, std::milli>(Clock::now() - copied).count();
}

// Saves a text as a copy made during `during` and waits until the index file in `storage` holds its
// committed row: the milliseconds from the save to the row.
double copyAndWaitForRow(quorvane::ClipboardHistoryRepository& repository,
                         const std::filesystem::path& storage, const std::string& during) {
    const auto copied = std::chrono::steady_clock::now();
    return waitForRow(storage, saveCopy(repository, during).id, copied);
}

void measureCopyDuringFill(int count, const std::filesystem::path& base) {
    using Clock = std::chrono::steady_clock;
    bench::ScratchDirectory scratch;
    const auto storage = storageWithHistory(scratch, count, base);
    bench::BenchRepository app(storage);
    auto& repository = app.start();
    const auto started = Clock::now();
    std::this_thread::sleep_until(started + std::chrono::seconds(3));
    const bool runningAtCopy = filling(*app.index);
    const double waited = copyAndWaitForRow(repository, storage, "fill");
    const bool runningAtRow = filling(*app.index);
    repository.waitForSearchIndexJobs();
    const double fillSeconds = std::chrono::duration<double>(Clock::now() - started).count();
    std::printf(
        "entries=%d copy_row_wait_ms=%.0f fill_running_at_copy=%s fill_running_at_row=%s fill_s=%.1f\n",
        count, waited, runningAtCopy ? "yes" : "no", runningAtRow ? "yes" : "no", fillSeconds);
    std::fflush(stdout);
    app.repository->quiesce();
}

void measureCopyDuringRebuild(int count, const std::filesystem::path& base) {
    using Clock = std::chrono::steady_clock;
    bench::ScratchDirectory scratch;
    const auto storage = storageWithHistory(scratch, count, base);
    bench::BenchRepository app(storage);
    auto& repository = app.start();
    repository.waitForSearchIndexJobs();
    // Neither is owned by the service here: the bench's own objects outlive it.
    const std::shared_ptr<quorvane::ClipboardHistoryRepositoryProtocol> history(app.repository.get(),
                                                                                [](auto*) {});
    const std::shared_ptr<quorvane::MainQueue> mainQueue(&app.loop, [](auto*) {});
    quorvane::ClipboardSearchService service(
        history, app.index, quorvane::ClipboardSearchIndexConfiguration{}, nullptr, app.defaults, mainQueue);
    std::atomic<bool> rebuilt{false};
    const auto started = Clock::now();
    service.rebuildIndex([&](auto) { rebuilt = true; });
    const auto firstCopied = Clock::now();
    const auto first = saveCopy(repository, "rebuild start");
    const double firstSearch = searchUntilFound(service, repository, app.loop, first, firstCopied);
    const double firstRow = waitForRow(storage, first.id, firstCopied);
    std::this_thread::sleep_until(started + std::chrono::seconds(3));
    const double waited = copyAndWaitForRow(repository, storage, "rebuild");
    app.loop.runUntilIdle();
    const bool runningAtRow = !rebuilt;
    while (!rebuilt) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        app.loop.runUntilIdle();
    }
    const double rebuildSeconds = std::chrono::duration<double>(Clock::now() - started).count();
    std::printf(
        "entries=%d rebuild_start_copy_search_ms=%.0f rebuild_start_copy_row_wait_ms=%.0f "
        "rebuild_copy_row_wait_ms=%.0f rebuild_running_at_row=%s rebuild_s=%.1f\n",
        count, firstSearch, firstRow, waited, runningAtRow ? "yes" : "no", rebuildSeconds);
    std::fflush(stdout);
    service.drain();
    repository.quiesce();
}

// The index reopened after `mark` was written into it: its fill in steps on the index queue, and how long a
// copy's row waits behind one of them. A row is written every 20 ms while the fill runs, each timed from its
// ask to its commit; the longest is the longest step.
void measureReopenedFill(int count, const std::filesystem::path& indexFile,
                         const std::shared_ptr<quorvane::InMemoryUserDefaults>& defaults, const char* name,
                         const char* mark) {
    using Clock = std::chrono::steady_clock;
    {
        sqlite3* db = nullptr;
        sqlite3_open(indexFile.c_str(), &db);
        sqlite3_exec(db, mark, nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
    const auto start = Clock::now();
    quorvane::SQLiteClipboardSearchIndexStore index(indexFile, defaults);
    double longestWrite = 0;
    int writes = 0;
    while (index.isReindexing()) {
        quorvane::ClipboardSearchSourceDocument copy;
        copy.id = "probe-" + std::to_string(writes);
        copy.preview = "a copy made while the index fills " + std::to_string(writes);
        copy.searchableText = copy.preview;
        copy.createdAt = quorvane::Date(2'000'000'000.0 + writes);
        const auto asked = Clock::now();
        index.upsert(quorvane::ClipboardSearchIndexDocument::make(
            copy, quorvane::ClipboardSearchIndexConfiguration{}));
        longestWrite =
            std::max(longestWrite, std::chrono::duration<double, std::milli>(Clock::now() - asked).count());
        ++writes;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    index.waitUntilReindexed();
    std::printf("entries=%d %s_ms=%.0f writes_during=%d longest_write_wait_ms=%.0f\n", count, name,
                std::chrono::duration<double, std::milli>(Clock::now() - start).count(), writes,
                longestWrite);
    std::fflush(stdout);
    index.deleteDocuments([&] {
        std::vector<std::string> probes;
        for (int i = 0; i < writes; ++i) probes.push_back("probe-" + std::to_string(i));
        return probes;
    }());
}

void measureFillSteps(int count, const std::filesystem::path& base) {
    using Clock = std::chrono::steady_clock;
    const auto since = [](Clock::time_point start) {
        return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    };
    bench::ScratchDirectory scratch;
    const auto storage = storageWithHistory(scratch, count, base);
    const auto indexFile = storage / "clipboard_search.sqlite";
    auto defaults = std::make_shared<quorvane::InMemoryUserDefaults>();
    {
        auto history =
            std::make_shared<quorvane::ClipboardHistoryStore>(storage / "clipboard_history.sqlite");
        const auto source = quorvane::ClipboardHistorySearchSource::historySource(history);
        quorvane::SQLiteClipboardSearchIndexStore index(indexFile, defaults);
        const quorvane::ClipboardHistorySearchIndexSteps::Convert convert = [](const auto& document) {
            return quorvane::ClipboardSearchIndexDocument::make(
                document, quorvane::ClipboardSearchIndexConfiguration{});
        };
        quorvane::ClipboardHistorySearchIndexSteps::FillCursor cursor;
        int pages = 0;
        double longestPage = 0;
        int finishSteps = 0;
        double longestFinishStep = 0;
        double finishTotal = 0;
        for (;;) {
            const bool finishing = cursor.read;
            std::optional<quorvane::ClipboardSearchIndexStats> stats;
            const auto start = Clock::now();
            index.syncVoid([&] {
                stats = quorvane::ClipboardHistorySearchIndexSteps::fillStep(index, source, convert, cursor);
            });
            const double took = since(start);
            if (finishing) {
                ++finishSteps;
                longestFinishStep = std::max(longestFinishStep, took);
                finishTotal += took;
            } else {
                ++pages;
                longestPage = std::max(longestPage, took);
            }
            if (stats) break;
        }
        std::printf(
            "entries=%d page_steps=%d longest_page_step_ms=%.0f ranking_steps=%d "
            "longest_ranking_step_ms=%.0f "
            "ranking_ms=%.0f\n",
            count, pages, longestPage, finishSteps, longestFinishStep, finishTotal);
        std::fflush(stdout);
    }
    measureReopenedFill(count, indexFile, defaults, "reindex", "PRAGMA user_version = 0;");
    measureReopenedFill(count, indexFile, defaults, "runs_of_four_refill",
                        "DELETE FROM meta WHERE key = 'ranks_written_by_layout';");
}

}  // namespace

int main() {
    const char* kept = std::getenv("QUORVANE_BENCH_DIR");
    std::unique_ptr<bench::ScratchDirectory> scratch;
    std::filesystem::path base;
    if (kept != nullptr) {
        base = kept;
        std::filesystem::create_directories(base);
    } else {
        scratch = std::make_unique<bench::ScratchDirectory>();
        base = scratch->path();
    }
    for (const int count : bench::sizes("100000,1000000")) {
        if (measures("fill")) measure(count, base);
        if (measures("copy")) measureCopyDuringFill(count, base);
        if (measures("steps")) measureFillSteps(count, base);
        if (measures("rebuild")) measureCopyDuringRebuild(count, base);
    }
    return 0;
}
