// The index store side by side with the reference statements it replaced, on the same seeded corpus of
// entries of about 500 characters, in one process: p50/p95 per kind of search and for the recent page,
// upsert p50/p95 into the built index, the rebuild time, the file size per entry and the process's memory.
// Sizes come from QUORVANE_BENCH_SIZES (default "10000,100000,1000000"); the reference is built only up to
// QUORVANE_BENCH_REFERENCE_MAX entries (default 100000: it takes minutes per 100,000). With
// QUORVANE_BENCH_DIR set, the current index of each size is kept there and reused by later runs. With
// QUORVANE_BENCH_EACH_RUN=1 every search's time is printed with its text and its minor faults. Each kind also
// reports its queries' first runs in this process (first_max_ms) apart from the later ones (warm_p50_ms,
// warm_p95_ms).
// The searches begin once the store has readied itself after its open, as a user's first search comes a
// moment after the start (warm_up_s says how long that took). Page faults per search tell where a first run's
// time goes: first_faults and warm_faults are the minor faults (a page of the mapped index taken from the
// system's cache), major_faults the faults that read the disk, over all runs of the kind. first_reads and
// warm_reads are the pages a search read with a system call into the read connection's page cache (the
// pages past SQLite's memory map of the file, at most 2 GB), first_cached and warm_cached those it found
// there, per run.
// With QUORVANE_BENCH_COLD=1 every kind starts in a new store, as the first searches of a start do: the
// store is closed and a new one opens the file and readies itself before the kind's first query
// (cold_first_ms is that query's time, warm_up_s the readying's), so no kind finds pages another kind's
// searches mapped. With QUORVANE_BENCH_COLD=disk the file's pages are also dropped from the system's cache
// before each open, as after a reboot: the readying and the searches read the disk.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>

#include "ProcessStatus.h"
#include "SearchCorpus.h"
#include "panel/model/ClipboardPanelViewModel.h"
#include "platform/memory/InMemoryUserDefaults.h"
#include "searchindex/SQLiteClipboardSearchIndexStore.h"
#include "searchindex/reference/ReferenceSearchIndexStore.h"

namespace {

using quorvane::ClipboardPanelViewModel;
using quorvane::ClipboardSearchFilter;
using quorvane::ClipboardSearchFilterKind;
using quorvane::ClipboardSearchIndexStoreProtocol;
using quorvane::ClipboardSearchQueryText;

constexpr std::int64_t kPageSize = 50;

int referenceMax() {
    const char* text = std::getenv("QUORVANE_BENCH_REFERENCE_MAX");
    return text != nullptr ? std::stoi(text) : 100'000;
}

using bench::statusKilobytes;

rusage faults() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage;
}

bool eachRun() {
    static const bool set = [] {
        const char* text = std::getenv("QUORVANE_BENCH_EACH_RUN");
        return text != nullptr && std::string(text) == "1";
    }();
    return set;
}

std::string coldMode() {
    const char* text = std::getenv("QUORVANE_BENCH_COLD");
    return text != nullptr ? text : "";
}

bool coldKinds() {
    return coldMode() == "1" || coldMode() == "disk";
}

// Takes the file's pages out of the system's cache, so the next reads go to the disk. Written pages are
// flushed first: the cache keeps dirty pages whatever it is told.
void dropFromSystemCache(const std::filesystem::path& path) {
    for (const auto& name : {path.string(), path.string() + "-wal"}) {
        const int fd = ::open(name.c_str(), O_RDONLY);
        if (fd < 0) continue;
        ::fdatasync(fd);
        ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
        ::close(fd);
    }
}

// Reads the whole file once, so it is in the system's cache (a copy made a moment ago may not be).
void loadIntoSystemCache(const std::filesystem::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0) return;
    std::vector<char> buffer(1 << 20);
    while (::read(fd, buffer.data(), buffer.size()) > 0) {
    }
    ::close(fd);
}

struct Index {
    std::unique_ptr<ClipboardSearchIndexStoreProtocol> store;
    std::filesystem::path path;
    double rebuildSeconds = 0;
    double bytesPerEntry = 0;
    double warmUpSeconds = 0;
};

struct Corpus {
    bench::ScratchDirectory directory;
    Index current;
    Index reference;
};

template <class Store>
Index build(const std::filesystem::path& path,
            const std::vector<quorvane::ClipboardSearchIndexDocument>& documents) {
    Index index;
    auto store = std::make_unique<Store>(path, std::make_shared<quorvane::InMemoryUserDefaults>());
    const auto start = std::chrono::steady_clock::now();
    store->rebuild(documents);
    index.rebuildSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    store.reset();  // checkpoint, so the file size is the index's
    index.bytesPerEntry =
        static_cast<double>(bench::databaseBytes(path)) / static_cast<double>(documents.size());
    index.store = std::make_unique<Store>(path, std::make_shared<quorvane::InMemoryUserDefaults>());
    return index;
}

// Opens the current index anew and waits until it has readied its first searches.
void openCurrent(Index& index) {
    const bool first = !index.store;
    index.store.reset();
    if (coldMode() == "disk") dropFromSystemCache(index.path);
    if (first) loadIntoSystemCache(index.path);
    const auto opened = std::chrono::steady_clock::now();
    auto store = std::make_unique<quorvane::SQLiteClipboardSearchIndexStore>(
        index.path, std::make_shared<quorvane::InMemoryUserDefaults>());
    store->waitUntilWarm();
    index.warmUpSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - opened).count();
    index.store = std::move(store);
}

// The current index of one size, filled a batch at a time (a million documents do not fit in memory at
// once), or opened from QUORVANE_BENCH_DIR when an earlier run left it there.
Index buildCurrent(const std::filesystem::path& scratch, int size) {
    const char* kept = std::getenv("QUORVANE_BENCH_DIR");
    const auto path = kept != nullptr
                          ? std::filesystem::path(kept) / ("query-" + std::to_string(size) + ".sqlite")
                          : scratch / "clipboard_search.sqlite";
    Index index;
    if (kept == nullptr || !std::filesystem::exists(path)) {
        const auto partial = std::filesystem::path(path.string() + ".partial");
        {
            quorvane::SQLiteClipboardSearchIndexStore store(
                partial, std::make_shared<quorvane::InMemoryUserDefaults>());
            bench::CorpusBatches batches(size);
            const auto start = std::chrono::steady_clock::now();
            store.rebuildInBatches([&](const ClipboardSearchIndexStoreProtocol::DocumentBatch& add) {
                for (auto batch = batches.next(10'000); !batch.empty(); batch = batches.next(10'000))
                    add(batch);
            });
            index.rebuildSeconds =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        }
        std::filesystem::rename(partial, path);
    }
    index.bytesPerEntry = static_cast<double>(bench::databaseBytes(path)) / static_cast<double>(size);
    // The upserts write into the index: a kept file is measured through a copy, so it stays as made.
    auto used = path;
    if (kept != nullptr) {
        used = scratch / "clipboard_search.sqlite";
        std::filesystem::copy_file(path, used);
        // The copy's pages written back while the searches run would be timed with them.
        ::sync();
    }
    index.path = used;
    openCurrent(index);
    return index;
}

// Both indexes of one corpus size, built on first use and kept for the whole run.
Corpus& corpus(int size) {
    static std::map<int, std::unique_ptr<Corpus>> built;
    auto& slot = built[size];
    if (!slot) {
        slot = std::make_unique<Corpus>();
        slot->current = buildCurrent(slot->directory.path(), size);
        if (size <= referenceMax()) {
            slot->reference = build<quorvane::ReferenceSearchIndexStore>(
                slot->directory.path() / "reference.sqlite", bench::corpus(size));
        }
    }
    return *slot;
}

struct Kind {
    std::vector<std::string> texts;
    std::vector<ClipboardSearchFilter> filters;
    std::int64_t offset = 0;
    bool recent = false;
    std::int64_t limit = kPageSize;
};

ClipboardSearchFilter filter(ClipboardSearchFilterKind kind, const std::string& value) {
    return {kind, value, false, ""};
}

// Several queries per kind, taken in turn, so one lucky cached query does not stand for the kind.
const std::vector<std::pair<std::string, Kind>>& kinds() {
    using K = ClipboardSearchFilterKind;
    static const std::vector<std::pair<std::string, Kind>> list = {
        {"recentPage", {{""}, {}, 0, true}},
        {"singleWord", {{"clipboard", "deploy", "invoice", "gateway", "widget"}, {}}},
        {"singleWordPage5", {{"clipboard", "deploy", "invoice", "gateway", "widget"}, {}, 4 * kPageSize}},
        // The same fifth page as the panel asks for it, a screenful of rows at a time.
        {"panelPage5",
         {{"clipboard", "deploy", "invoice", "gateway", "widget"},
          {},
          4 * ClipboardPanelViewModel::pageSize,
          false,
          ClipboardPanelViewModel::pageSize}},
        {"twoWords", {{"meeting notes", "server timeout", "payment order", "merge branch"}, {}}},
        {"punctuatedSubstring", {{"example.com/cache", "->update(", "\"token\":", "q=draft"}, {}}},
        {"twoCharacters", {{"qu", "ck", "ew", "xy"}, {}}},
        // What the panel searches for while a word is typed, a letter more each time.
        {"typingPrefix", {{"m", "me", "mer", "merg", "merge", "merge b", "merge br", "g", "ga", "gat"}, {}}},
        {"chinese", {{"\u5317\u4EAC", "\u4F1A\u8BAE\u8BB0\u5F55", "\u526A\u8D34\u677F", "\u9879\u76EE"}, {}}},
        {"pinyin", {{"beijing", "huiyi", "jiantieban", "xiangmu"}, {}}},
        {"filterTypeText", {{"report"}, {filter(K::type, "text")}}},
        {"filterTypeJson", {{"token"}, {filter(K::type, "JSON")}}},
        {"filterTypeOnly", {{""}, {filter(K::type, "URL")}}},
        {"filterApp", {{"session"}, {filter(K::app, "firefox")}}},
        {"filterAfter", {{"budget"}, {filter(K::after, "week")}}},
        {"filterBefore", {{"kernel"}, {filter(K::before, "yesterday")}}},
    };
    return list;
}

double percentile(std::vector<double> milliseconds, double p) {
    if (milliseconds.empty()) return 0;
    std::sort(milliseconds.begin(), milliseconds.end());
    return milliseconds[static_cast<std::size_t>(p * static_cast<double>(milliseconds.size() - 1))];
}

void record(benchmark::State& state, const std::vector<double>& milliseconds) {
    state.counters["p50_ms"] = percentile(milliseconds, 0.5);
    state.counters["p95_ms"] = percentile(milliseconds, 0.95);
}

// The runs of a kind apart by whether its query ran before in this process: a first run reads pages no
// search has read yet, which the warm runs find in memory; with a handful of queries per kind the p95 is
// a first run.
void recordFirstAndWarm(benchmark::State& state, const std::vector<double>& milliseconds,
                        std::size_t queries) {
    std::vector<double> first;
    std::vector<double> warm;
    for (std::size_t i = 0; i < milliseconds.size(); ++i)
        (i < queries ? first : warm).push_back(milliseconds[i]);
    state.counters["first_max_ms"] = first.empty() ? 0 : *std::max_element(first.begin(), first.end());
    state.counters["warm_p50_ms"] = percentile(warm, 0.5);
    state.counters["warm_p95_ms"] = percentile(warm, 0.95);
}

void searchKind(benchmark::State& state, const Kind& kind, bool reference) {
    auto& c = corpus(static_cast<int>(state.range(0)));
    Index& index = reference ? c.reference : c.current;
    if (!index.store) {
        state.SkipWithError("reference not built at this size");
        return;
    }
    // The reference has no readying of its own to measure: it stays open.
    const bool cold = coldKinds() && !reference;
    if (cold) openCurrent(index);
    std::vector<ClipboardSearchQueryText> queries;
    for (const auto& text : kind.texts) queries.push_back(ClipboardSearchQueryText(text));
    std::vector<double> milliseconds;
    std::size_t next = 0;
    std::size_t found = 0;
    const std::size_t firstRuns = kind.recent ? 1 : queries.size();
    double firstFaults = 0;
    double warmFaults = 0;
    // Pages read and found cached, first runs apart from the later ones; the reference has no such count.
    // Asked of the read queue only where the first runs start and end and after the last, so the searches
    // run back to back as without them.
    using PageCounts = quorvane::SQLiteClipboardSearchIndexFile::ReadPageCounts;
    auto* counted = dynamic_cast<quorvane::SQLiteClipboardSearchIndexStore*>(index.store.get());
    const auto pageCounts = [&] { return counted != nullptr ? counted->readPageCounts() : PageCounts{}; };
    const PageCounts pagesAtStart = pageCounts();
    std::optional<PageCounts> pagesAfterFirst;
    const long majorAtStart = faults().ru_majflt;
    for (auto _ : state) {
        if (milliseconds.size() == firstRuns) pagesAfterFirst = pageCounts();
        const long minorBefore = faults().ru_minflt;
        const auto start = std::chrono::steady_clock::now();
        const auto page = kind.recent ? index.store->fetchRecent(kind.limit, kind.offset)
                                      : index.store->search(queries[next++ % queries.size()], kind.filters,
                                                            kind.limit, kind.offset);
        milliseconds.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        (milliseconds.size() <= firstRuns ? firstFaults : warmFaults) +=
            static_cast<double>(faults().ru_minflt - minorBefore);
        if (eachRun()) {
            std::fprintf(stderr, "%s/%lld \"%s\" %.2f ms, %ld faults\n", reference ? "reference" : "current",
                         static_cast<long long>(state.range(0)),
                         kind.recent ? "" : kind.texts[(next - 1) % kind.texts.size()].c_str(),
                         milliseconds.back(), faults().ru_minflt - minorBefore);
        }
        found += page.items.size();
    }
    record(state, milliseconds);
    recordFirstAndWarm(state, milliseconds, firstRuns);
    if (cold && !milliseconds.empty()) state.counters["cold_first_ms"] = milliseconds.front();
    state.counters["first_faults"] =
        firstFaults / static_cast<double>(std::min(firstRuns, milliseconds.size()));
    state.counters["warm_faults"] = milliseconds.size() > firstRuns
                                        ? warmFaults / static_cast<double>(milliseconds.size() - firstRuns)
                                        : 0;
    state.counters["major_faults"] = static_cast<double>(faults().ru_majflt - majorAtStart);
    const auto perRun = [](std::int64_t pages, std::size_t runs) {
        return runs == 0 ? 0.0 : static_cast<double>(pages) / static_cast<double>(runs);
    };
    const std::size_t first = std::min(firstRuns, milliseconds.size());
    const std::size_t warm = milliseconds.size() - first;
    const PageCounts pagesAtEnd = pageCounts();
    const PageCounts& firstEnd = pagesAfterFirst ? *pagesAfterFirst : pagesAtEnd;
    state.counters["first_reads"] = perRun(firstEnd.read - pagesAtStart.read, first);
    state.counters["first_cached"] = perRun(firstEnd.cached - pagesAtStart.cached, first);
    state.counters["warm_reads"] = perRun(pagesAtEnd.read - firstEnd.read, warm);
    state.counters["warm_cached"] = perRun(pagesAtEnd.cached - firstEnd.cached, warm);
    state.counters["items"] = static_cast<double>(found) / static_cast<double>(state.iterations());
    state.counters["rebuild_s"] = index.rebuildSeconds;
    state.counters["bytes_per_entry"] = index.bytesPerEntry;
    state.counters["warm_up_s"] = index.warmUpSeconds;
    state.counters["rss_MB"] = statusKilobytes("VmRSS") / 1024;
    state.counters["anon_MB"] = statusKilobytes("RssAnon") / 1024;
}

// The memory a fresh store holds after 24 searches of different kinds, one after another, as a user's first
// minutes with the panel would make them: rss_MB and file_MB (the pages of the index file mapped, with the
// program's own files) after them, and their growth over the store's readied start.
void memoryAfterSearches(benchmark::State& state) {
    auto& c = corpus(static_cast<int>(state.range(0)));
    openCurrent(c.current);
    std::vector<std::pair<ClipboardSearchQueryText, std::vector<ClipboardSearchFilter>>> searches;
    for (std::size_t turn = 0; searches.size() < 24; ++turn) {
        for (const auto& [name, kind] : kinds()) {
            if (kind.recent || turn >= kind.texts.size() || searches.size() >= 24) continue;
            searches.emplace_back(ClipboardSearchQueryText(kind.texts[turn]), kind.filters);
        }
    }
    const double residentAtStart = statusKilobytes("VmRSS");
    const double fileAtStart = statusKilobytes("RssFile");
    for (auto _ : state) {
        for (const auto& [query, filters] : searches) c.current.store->search(query, filters, kPageSize, 0);
    }
    state.counters["rss_MB"] = statusKilobytes("VmRSS") / 1024;
    state.counters["file_MB"] = statusKilobytes("RssFile") / 1024;
    state.counters["rss_growth_MB"] = (statusKilobytes("VmRSS") - residentAtStart) / 1024;
    state.counters["file_growth_MB"] = (statusKilobytes("RssFile") - fileAtStart) / 1024;
}

// New entries, the newest each time, into the built index (run after the searches of its size).
void upsert(benchmark::State& state, bool reference) {
    auto& c = corpus(static_cast<int>(state.range(0)));
    Index& index = reference ? c.reference : c.current;
    if (!index.store) {
        state.SkipWithError("reference not built at this size");
        return;
    }
    const auto documents = bench::corpus(200);
    std::vector<double> milliseconds;
    std::size_t next = 0;
    static int serial = 0;
    for (auto _ : state) {
        auto document = documents[next++ % documents.size()];
        document.id = "upserted-" + std::to_string(serial++);
        document.createdAt = document.sortAt =
            quorvane::Date(static_cast<double>(std::time(nullptr)) + serial);
        const auto start = std::chrono::steady_clock::now();
        index.store->upsert(document);
        milliseconds.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    record(state, milliseconds);
}

const bool registered = [] {
    for (const int size : bench::sizes("10000,100000,1000000")) {
        for (const bool reference : {false, true}) {
            const std::string side = reference ? "reference/" : "current/";
            for (const auto& [name, kind] : kinds()) {
                benchmark::RegisterBenchmark(
                    (side + name).c_str(),
                    [kind = kind, reference](benchmark::State& s) { searchKind(s, kind, reference); })
                    ->Arg(size)
                    ->Iterations(40)
                    ->UseRealTime()
                    ->Unit(benchmark::kMillisecond);
            }
            if (!reference) {
                benchmark::RegisterBenchmark("current/memoryAfterSearches", memoryAfterSearches)
                    ->Arg(size)
                    ->Iterations(1)
                    ->UseRealTime()
                    ->Unit(benchmark::kMillisecond);
            }
            benchmark::RegisterBenchmark((side + "upsert").c_str(),
                                         [reference](benchmark::State& s) { upsert(s, reference); })
                ->Arg(size)
                ->Iterations(100)
                ->UseRealTime()
                ->Unit(benchmark::kMillisecond);
        }
    }
    return true;
}();

}  // namespace

BENCHMARK_MAIN();
