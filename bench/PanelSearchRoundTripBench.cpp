// One keystroke's round trip through the panel's view model on a 100,000-entry on-disk index: from the
// search text standing after the typing pause to the observers being told of the new page (parse, the
// search service's queue, the index query, the answer's hop back to the main queue, publication). The 60 ms
// typing pause itself is a fixed wait by design and is skipped with the fake clock: the latency the user
// sees is that pause plus the figures here. Reports p50 and p95.
// duringFill/*: the same round trip while the history's repository fills a missing index from a kept history
// of QUORVANE_BENCH_SIZES entries (default "100000"; histories kept in QUORVANE_BENCH_DIR, default
// /tmp/quorvane-bench-histories), answered from the history: p50/p95 the time to the first rows that the
// panel shows (a first page found among the newest entries, or the list), list_p50/p95 the time to the whole
// ranked list, with how many first pages came before their list and whether the footer said that the index is
// being built. historyScan/*: the history's own search alone on the same kept history, without a fill beside
// it: the same two times and the processor time of all its threads.

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>

#include "BenchHistory.h"
#include "BenchRepository.h"
#include "SearchCorpus.h"
#include "base/Logger.h"
#include "history/ClipboardHistoryManager.h"
#include "history/ClipboardHistoryReader.h"
#include "history/EmptyClipboardHistoryManager.h"
#include "history/EmptyClipboardHistoryRepository.h"
#include "l10n/L10n.h"
#include "model/SearchTextNormalizer.h"
#include "panel/model/ClipboardPanelViewModel.h"
#include "platform/NotificationCenter.h"
#include "platform/memory/FakeClock.h"
#include "platform/memory/InMemoryApplicationCatalog.h"
#include "platform/memory/InMemoryPasteboard.h"
#include "platform/memory/InMemoryUserDefaults.h"
#include "platform/memory/ManualRunLoop.h"
#include "search/ClipboardSearchService.h"
#include "searchindex/SQLiteClipboardSearchIndexStore.h"

namespace {

using namespace quorvane;

constexpr int kEntries = 100'000;

struct Index {
    bench::ScratchDirectory directory;
    std::shared_ptr<SQLiteClipboardSearchIndexStore> store;
};

Index& index() {
    static const std::unique_ptr<Index> built = [] {
        auto index = std::make_unique<Index>();
        const auto path = index->directory.path() / "clipboard_search.sqlite";
        {
            SQLiteClipboardSearchIndexStore store(path, std::make_shared<InMemoryUserDefaults>());
            store.rebuild(bench::corpus(kEntries));
        }
        index->store =
            std::make_shared<SQLiteClipboardSearchIndexStore>(path, std::make_shared<InMemoryUserDefaults>());
        return index;
    }();
    return *built;
}

// The search service over the shared index, answering on `loop`.
std::shared_ptr<ClipboardSearchService> searchService(Index& built,
                                                      const std::shared_ptr<ManualRunLoop>& loop,
                                                      const std::shared_ptr<InMemoryUserDefaults>& defaults) {
    return std::make_shared<ClipboardSearchService>(
        std::make_shared<EmptyClipboardHistoryRepository>(loop), built.store,
        ClipboardSearchIndexConfiguration{8192, 4096, true}, nullptr, defaults, loop);
}

void reportPercentiles(benchmark::State& state, std::vector<double>& milliseconds) {
    std::sort(milliseconds.begin(), milliseconds.end());
    const auto at = [&](double p) {
        return milliseconds[static_cast<std::size_t>(p * (milliseconds.size() - 1))];
    };
    state.counters["p50_ms"] = at(0.5);
    state.counters["p95_ms"] = at(0.95);
}

// Queries of one kind, typed in turn (consecutive ones differ, so none is dropped as a repeat).
void roundTrip(benchmark::State& state, std::vector<std::string> queries) {
    auto& built = index();
    FakeClock clock;
    // The search service posts its answers from its own thread; the loop below takes them on this one.
    auto loop = std::make_shared<ManualRunLoop>(clock);
    auto defaults = std::make_shared<InMemoryUserDefaults>();
    auto service = searchService(built, loop, defaults);
    InMemoryApplicationCatalog catalog;
    ClipboardAppIdentityResolver resolver(catalog, {}, "en_US.UTF-8");
    InMemoryPasteboard pasteboard;
    ClipboardPanelViewModel viewModel({std::make_shared<EmptyClipboardHistoryManager>(loop), service, *loop,
                                       pasteboard, *defaults, resolver, clock});
    bool published = false;
    auto subscription = viewModel.observe([&](ClipboardPanelViewModel::Changes changes) {
        if (changes.contains(ClipboardPanelViewModel::Property::clipboardItems) && !viewModel.isLoading()) {
            published = true;
        }
    });

    std::vector<double> milliseconds;
    std::size_t next = 0;
    std::size_t items = 0;
    for (auto _ : state) {
        published = false;
        viewModel.setSearchText(queries[next++ % queries.size()]);
        const auto start = std::chrono::steady_clock::now();
        loop->advance(ClipboardPanelViewModel::searchDebounceSeconds);
        while (!published) {
            if (loop->runUntilIdle() == 0) std::this_thread::yield();
        }
        milliseconds.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        items += viewModel.clipboardItems().size();
    }
    reportPercentiles(state, milliseconds);
    state.counters["items"] = static_cast<double>(items) / static_cast<double>(milliseconds.size());
    service->drain();
}

// The same queries asked of the search service directly, answered through the same main-queue hop: the
// difference to the round trip above is the view model's own share.
void serviceOnly(benchmark::State& state, std::vector<std::string> queries) {
    auto& built = index();
    FakeClock clock;
    auto loop = std::make_shared<ManualRunLoop>(clock);
    auto defaults = std::make_shared<InMemoryUserDefaults>();
    auto service = searchService(built, loop, defaults);
    std::vector<double> milliseconds;
    std::size_t next = 0;
    for (auto _ : state) {
        bool answered = false;
        const auto start = std::chrono::steady_clock::now();
        service->search(SearchTextNormalizer::normalize(queries[next++ % queries.size()]),
                        ClipboardPanelViewModel::pageSize, 0, [&](auto) { answered = true; });
        while (!answered) {
            if (loop->runUntilIdle() == 0) std::this_thread::yield();
        }
        milliseconds.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    reportPercentiles(state, milliseconds);
    service->drain();
}

// A capture suspension that has nothing to suspend: the bench copies nothing.
class NoCapture final : public CaptureSuspension {
public:
    void runWithCaptureSuspended(const std::function<void()>& body) override { body(); }
};

// Typing `queries` in turn into the panel while the repository fills its index from a kept history of
// `entries` entries.
void duringFill(benchmark::State& state, int entries, std::vector<std::string> queries) {
    const auto history = bench::keptHistory(bench::historyCache("/tmp/quorvane-bench-histories"), entries);
    bench::ScratchDirectory scratch;
    const auto storage = scratch.path() / "storage";
    std::filesystem::create_directories(storage);
    std::filesystem::copy_file(history, storage / DataDirectoryManager::databaseFileName);
    bench::BenchRepository bench(storage);
    auto& repository = bench.start();
    // Owned by `bench`; the manager only borrows it.
    std::shared_ptr<ClipboardHistoryRepositoryProtocol> borrowed(&repository, [](auto*) {});
    auto manager = std::make_shared<ClipboardHistoryManager>(borrowed, std::make_shared<NoCapture>());
    auto loop = std::shared_ptr<ManualRunLoop>(&bench.loop, [](auto*) {});
    auto service = std::make_shared<ClipboardSearchService>(
        std::make_shared<EmptyClipboardHistoryRepository>(loop), bench.index,
        ClipboardSearchIndexConfiguration{8192, 4096, true}, nullptr, bench.defaults, loop);
    InMemoryApplicationCatalog catalog;
    ClipboardAppIdentityResolver resolver(catalog, {}, "en_US.UTF-8");
    InMemoryPasteboard pasteboard;
    ClipboardPanelViewModel viewModel(
        {manager, service, bench.loop, pasteboard, *bench.defaults, resolver, bench.clock});
    bool published = false;
    std::optional<std::chrono::steady_clock::time_point> firstRowsAt;
    auto subscription = viewModel.observe([&](ClipboardPanelViewModel::Changes changes) {
        if (!changes.contains(ClipboardPanelViewModel::Property::clipboardItems)) return;
        if (!firstRowsAt && !viewModel.clipboardItems().empty())
            firstRowsAt = std::chrono::steady_clock::now();
        if (!viewModel.isLoading()) published = true;
    });
    const std::string building = L10n::text(L10nKey::panelSearchIndexBeingBuilt);
    std::vector<double> firstPage;
    std::vector<double> whole;
    std::size_t next = 0;
    std::size_t items = 0;
    int saidBuilding = 0;
    int firstPagesShown = 0;
    for (auto _ : state) {
        published = false;
        firstRowsAt.reset();
        viewModel.setSearchText(queries[next++ % queries.size()]);
        const auto start = std::chrono::steady_clock::now();
        bench.loop.advance(ClipboardPanelViewModel::searchDebounceSeconds);
        while (!published) {
            if (bench.loop.runUntilIdle() == 0) std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        const auto end = std::chrono::steady_clock::now();
        // A query that finds nothing shows its (empty) list at the end.
        if (firstRowsAt && *firstRowsAt < end) ++firstPagesShown;
        firstPage.push_back(
            std::chrono::duration<double, std::milli>(firstRowsAt.value_or(end) - start).count());
        whole.push_back(std::chrono::duration<double, std::milli>(end - start).count());
        items += viewModel.clipboardItems().size();
        if (viewModel.errorMessage() == building) ++saidBuilding;
    }
    state.counters["max_ms"] = *std::max_element(firstPage.begin(), firstPage.end());
    reportPercentiles(state, firstPage);
    std::vector<double>& list = whole;
    std::sort(list.begin(), list.end());
    state.counters["list_p50_ms"] = list[list.size() / 2];
    state.counters["list_p95_ms"] =
        list[static_cast<std::size_t>(0.95 * static_cast<double>(list.size() - 1))];
    state.counters["items"] = static_cast<double>(items) / static_cast<double>(whole.size());
    state.counters["said_building"] = saidBuilding;
    state.counters["first_pages"] = firstPagesShown;
    service->drain();
    bench.index->abandonLongWork();
}

double processorSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

void historyScan(benchmark::State& state, int entries, std::vector<std::string> queries) {
    const auto history = bench::keptHistory(bench::historyCache("/tmp/quorvane-bench-histories"), entries);
    auto store = std::make_shared<ClipboardHistoryStore>(history);
    FakeClock clock;
    ManualRunLoop loop(clock);
    NotificationCenter center(loop);
    ClipboardHistoryDamage damage(center);
    ClipboardHistoryClearHorizon horizon;
    ClipboardHistoryReader reader(
        loop, damage, [&] { return std::weak_ptr<ClipboardHistoryStore>(store); }, horizon);
    std::vector<double> firstPage;
    std::vector<double> whole;
    double processor = 0;
    std::size_t next = 0;
    for (auto _ : state) {
        const double processorAtStart = processorSeconds();
        const auto start = std::chrono::steady_clock::now();
        std::optional<std::chrono::steady_clock::time_point> firstAt;
        bool answered = false;
        reader.scanHistorySnapshots(queries[next++ % queries.size()], ClipboardPanelViewModel::pageSize + 1,
                                    {[&](auto) { firstAt = std::chrono::steady_clock::now(); }, nullptr},
                                    [&](auto list) {
                                        benchmark::DoNotOptimize(list);
                                        answered = true;
                                    });
        while (!answered) {
            if (loop.runUntilIdle() == 0) std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        const auto end = std::chrono::steady_clock::now();
        firstPage.push_back(std::chrono::duration<double, std::milli>(firstAt.value_or(end) - start).count());
        whole.push_back(std::chrono::duration<double, std::milli>(end - start).count());
        processor += processorSeconds() - processorAtStart;
    }
    state.counters["processor_ms"] = processor * 1000 / static_cast<double>(whole.size());
    reportPercentiles(state, firstPage);
    std::sort(whole.begin(), whole.end());
    state.counters["list_p50_ms"] = whole[whole.size() / 2];
    state.counters["list_p95_ms"] =
        whole[static_cast<std::size_t>(0.95 * static_cast<double>(whole.size() - 1))];
}

const bool registered = [] {
    // The search service logs slow searches; those lines are not what is measured here.
    quorvane::Logger::setSink([](const std::string&) {});
    const std::vector<std::pair<const char*, std::vector<std::string>>> kinds = {
        {"keystroke/singleWord", {"clipboard", "deploy", "invoice", "gateway", "widget"}},
        {"keystroke/twoWords", {"meeting notes", "server timeout", "payment order", "merge branch"}},
        {"keystroke/chinese",
         {"\u5317\u4EAC", "\u4F1A\u8BAE\u8BB0\u5F55", "\u526A\u8D34\u677F", "\u9879\u76EE"}},
        {"keystroke/pinyin", {"beijing", "huiyi", "jiantieban", "xiangmu"}},
        {"keystroke/typeFilter", {"type:json token", "type:url draft", "type:json merge"}},
    };
    for (const auto& [name, queries] : kinds) {
        benchmark::RegisterBenchmark(name,
                                     [queries = queries](benchmark::State& s) { roundTrip(s, queries); })
            ->Iterations(60)
            ->UseRealTime()
            ->Unit(benchmark::kMillisecond);
        const std::string service =
            std::string("serviceOnly") + (name + std::string_view("keystroke").size());
        benchmark::RegisterBenchmark(service.c_str(),
                                     [queries = queries](benchmark::State& s) { serviceOnly(s, queries); })
            ->Iterations(60)
            ->UseRealTime()
            ->Unit(benchmark::kMillisecond);
    }
    const std::vector<std::string> typed = {"meeting notes",  "deploy",       "gateway",
                                            "invoice budget", "\u4F1A\u8BAE", "token"};
    for (const int entries : bench::sizes("100000")) {
        benchmark::RegisterBenchmark(("duringFill/" + std::to_string(entries)).c_str(),
                                     [entries, typed](benchmark::State& s) { duringFill(s, entries, typed); })
            ->Iterations(6)
            ->UseRealTime()
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(
            ("historyScan/" + std::to_string(entries)).c_str(),
            [entries, typed](benchmark::State& s) { historyScan(s, entries, typed); })
            ->Iterations(12)
            ->UseRealTime()
            ->Unit(benchmark::kMillisecond);
    }
    return true;
}();

}  // namespace

BENCHMARK_MAIN();
