// Opening the history once a refused storage folder has been mended (the user took others' access away), as
// the program does when the tray menu, a panel or the Storage page opens: the rebuild of the clipboard
// services runs on the main thread, so its time is the user's wait. Over 100,000 and 1,000,000 text entries
// with their search index, after an ordinary stop or after a crash (the running marker left behind, so the
// history is read whole for damage before it is used). Each iteration refuses the folder (mode 0777,
// services built again) and mends it (mode 0700); only the reopen is timed. Counters, the largest of the
// iterations: main_thread_ms (the longest the main thread was held at once: the reopen's call, or a turn of
// the main queue that ran what it queued) and opened_ms (until the history was open). The files are written
// once per size into a temporary folder; filling the index of a million entries takes minutes.

#include <benchmark/benchmark.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>

#include "BenchHistoryFile.h"
#include "app/AppAssembler.h"
#include "history/store/ClipboardHistoryStore.h"
#include "platform/memory/FakeClock.h"
#include "platform/memory/InMemoryAccessibilityTrust.h"
#include "platform/memory/InMemoryApplicationCatalog.h"
#include "platform/memory/InMemoryFrontmostApplicationProvider.h"
#include "platform/memory/InMemoryImageDecoder.h"
#include "platform/memory/InMemoryImageProbe.h"
#include "platform/memory/InMemoryImageTextRecognizer.h"
#include "platform/memory/InMemoryKeyEventMonitor.h"
#include "platform/memory/InMemoryPasteboard.h"
#include "platform/memory/InMemoryUserDefaults.h"
#include "platform/memory/ManualRunLoop.h"
#include "platform/memory/RecordingWorkspaceOpener.h"
#include "system/AccessibilityPermissionManager.h"
#include "system/DataDirectoryManager.h"

namespace quorvane {
namespace {

namespace fs = std::filesystem;

using Steady = std::chrono::steady_clock;

double millisecondsOf(const std::function<void()>& work) {
    const auto start = Steady::now();
    work();
    return std::chrono::duration<double, std::milli>(Steady::now() - start).count();
}

fs::path benchFolder() {
    static const fs::path folder = [] {
        std::string pattern = (fs::temp_directory_path() / "quorvane-reopen-XXXXXX").string();
        return fs::path(mkdtemp(pattern.data()));
    }();
    return folder;
}

// The program's platform in memory, over the storage folder `storage`.
struct Program {
    explicit Program(fs::path folder) : storage(std::move(folder)) {}

    AppAssembler::Platform platform() {
        return {defaults,   loop,  clock,   notifications, dataDirectory, permission, catalog,
                pasteboard, probe, decoder, frontmost,     recognizer,    keys,       AppEnvironment{}};
    }

    fs::path storage;
    FakeClock fakeClock;
    std::shared_ptr<ManualRunLoop> loop = std::make_shared<ManualRunLoop>(fakeClock);
    std::shared_ptr<const Clock> clock{std::shared_ptr<const Clock>{}, &fakeClock};
    std::shared_ptr<InMemoryUserDefaults> defaults = std::make_shared<InMemoryUserDefaults>();
    NotificationCenter notifications{*loop};
    RecordingWorkspaceOpener workspace;
    DataDirectoryManager dataDirectory{
        *defaults, workspace, [this](const std::string& name) {
            return name == DataDirectoryManager::storageDirectoryOverrideEnvironmentKey
                       ? std::optional<std::string>(storage.string())
                       : std::nullopt;
        }};
    InMemoryAccessibilityTrust trust{true};
    AccessibilityPermissionManager permission{*defaults, *loop, trust, workspace};
    InMemoryApplicationCatalog catalog;
    InMemoryPasteboard pasteboard;
    InMemoryImageProbe probe;
    InMemoryImageDecoder decoder;
    InMemoryFrontmostApplicationProvider frontmost;
    InMemoryImageTextRecognizer recognizer;
    InMemoryKeyEventMonitor keys;
};

// A storage folder of `entries` entries with its search index filled; written once.
fs::path preparedStorage(int entries) {
    const fs::path storage = benchFolder() / std::to_string(entries);
    if (fs::exists(storage / DataDirectoryManager::databaseFileName)) return storage;
    bench::writeHistory(storage, entries);
    Program program(storage);
    AppAssembler assembler(program.platform());
    assembler.waitForSearchIndexJobs();
    program.loop->runUntilIdle();
    assembler.shutdown();
    return storage;
}

void ReopenMendedStorage(benchmark::State& state) {
    const int entries = static_cast<int>(state.range(0));
    const bool crashed = state.range(1) != 0;
    const fs::path storage = preparedStorage(entries);
    Program program(storage);
    ::chmod(storage.c_str(), 0777);
    AppAssembler assembler(program.platform());
    if (!assembler.storageFolderState().refusal()) {
        state.SkipWithError("the folder others can write to was opened");
        return;
    }
    double longest = 0;
    double longestOpen = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ::chmod(storage.c_str(), 0777);
        assembler.buildClipboardServices();
        if (crashed)
            std::ofstream(
                ClipboardHistoryStore::runningMarker(storage / DataDirectoryManager::databaseFileName));
        ::chmod(storage.c_str(), 0700);
        state.ResumeTiming();
        const auto start = Steady::now();
        double stall = millisecondsOf([&] { assembler.recheckStorageFolder(); });
        // A check run behind reopens from the main queue once it is done.
        while (assembler.storageFolderState().refusal() && Steady::now() - start < std::chrono::seconds(60)) {
            stall = std::max(stall, millisecondsOf([&] { program.loop->runUntilIdle(); }));
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        const std::chrono::duration<double, std::milli> opened = Steady::now() - start;
        state.PauseTiming();
        if (assembler.storageFolderState().refusal()) {
            state.SkipWithError("the mended folder was not opened");
            break;
        }
        longest = std::max(longest, stall);
        longestOpen = std::max(longestOpen, opened.count());
        // What the reopen queued runs before the next round, as it would while the user looks.
        assembler.waitForSearchIndexJobs();
        program.loop->runUntilIdle();
        state.ResumeTiming();
    }
    assembler.shutdown();
    state.counters["main_thread_ms"] = longest;
    state.counters["opened_ms"] = longestOpen;
}

BENCHMARK(ReopenMendedStorage)
    ->ArgNames({"entries", "crashed"})
    ->ArgsProduct({{100'000, 1'000'000}, {0, 1}})
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
}  // namespace quorvane

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ignored;
    std::filesystem::remove_all(quorvane::benchFolder(), ignored);
    return 0;
}
