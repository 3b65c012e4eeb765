// Time, peak memory and the longest wait of a copy's row while the search index reindexes a file of an
// earlier layout on open, as a start after an upgrade runs it. The file holds N entries of about 500
// characters, made in a child process (so its making does not count towards the peak) by a rebuild and then
// marked with an earlier layout. Two kinds of text: the search benchmarks' corpus (a realistic vocabulary)
// and words of random letters, as the desktop tests seed their histories with (nearly every word new, the
// hardest case for the full-text tables). While the reindexing runs a row is written every 20 ms, each timed
// from its ask to its commit: the longest is the longest a copy's row waited. Sizes come from
// QUORVANE_BENCH_SIZES (default "15000"); QUORVANE_BENCH_TEXTS picks "corpus", "random" or both (default).

#include <sqlite3.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <thread>

#include "ProcessStatus.h"
#include "SearchCorpus.h"
#include "base/ReleaseFreedMemory.h"
#include "platform/memory/InMemoryUserDefaults.h"
#include "searchindex/SQLiteClipboardSearchIndexStore.h"

namespace {

using namespace quorvane;

// Processor time of the whole process so far, in milliseconds: on a shared machine it moves far less than
// the time on the clock.
double processorMilliseconds() {
    timespec spent{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &spent);
    return static_cast<double>(spent.tv_sec) * 1000 + static_cast<double>(spent.tv_nsec) / 1e6;
}

// Entries of 80 words of 3 to 8 random letters each, a second apart.
std::vector<ClipboardSearchIndexDocument> randomWords(int count) {
    std::mt19937 random(4321);
    std::vector<ClipboardSearchIndexDocument> documents;
    documents.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        ClipboardSearchSourceDocument source;
        source.id = "entry-" + std::to_string(i);
        source.searchableText = "entry " + std::to_string(i);
        for (int word = 0; word < 80; ++word) {
            source.searchableText += ' ';
            for (int letter = 0, length = 3 + int(random() % 6); letter < length; ++letter)
                source.searchableText += char('a' + random() % 26);
        }
        source.preview = source.searchableText.substr(0, 100);
        source.createdAt = Date(1.7e9 + i);
        documents.push_back(ClipboardSearchIndexDocument::make(source, ClipboardSearchIndexConfiguration{}));
    }
    return documents;
}

// Makes the file in a child process: rebuilt with `count` entries of `texts`, then marked as of an earlier
// layout.
void makeEarlierFile(const std::filesystem::path& file, int count, const std::string& texts) {
    const pid_t child = fork();
    if (child == 0) {
        {
            SQLiteClipboardSearchIndexStore store(file, std::make_shared<InMemoryUserDefaults>());
            store.rebuild(texts == "random" ? randomWords(count) : bench::corpus(count));
        }
        sqlite3* db = nullptr;
        sqlite3_open(file.c_str(), &db);
        sqlite3_exec(db, "PRAGMA user_version = 0;", nullptr, nullptr, nullptr);
        sqlite3_close(db);
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
}

void measure(int count, const std::string& texts) {
    using Clock = std::chrono::steady_clock;
    bench::ScratchDirectory scratch;
    const auto file = scratch.path() / "clipboard_search.sqlite";
    makeEarlierFile(file, count, texts);
    auto defaults = std::make_shared<InMemoryUserDefaults>();
    releaseFreedMemory();
    const double before = bench::statusKilobytes("VmRSS");
    std::ofstream("/proc/self/clear_refs") << "5";
    const auto start = Clock::now();
    const double processorBefore = processorMilliseconds();
    SQLiteClipboardSearchIndexStore index(file, defaults);
    double longestWrite = 0;
    int writes = 0;
    while (index.isReindexing()) {
        ClipboardSearchSourceDocument copy;
        copy.id = "probe-" + std::to_string(writes);
        copy.preview = "a copy made while the index is reindexed " + std::to_string(writes);
        copy.searchableText = copy.preview;
        copy.createdAt = Date(2'000'000'000.0 + writes);
        const auto asked = Clock::now();
        index.upsert(ClipboardSearchIndexDocument::make(copy, ClipboardSearchIndexConfiguration{}));
        longestWrite =
            std::max(longestWrite, std::chrono::duration<double, std::milli>(Clock::now() - asked).count());
        ++writes;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    index.waitUntilReindexed();
    const double took = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    const double processor = processorMilliseconds() - processorBefore;
    const double peak = bench::statusKilobytes("VmHWM");
    std::printf(
        "entries=%d texts=%s reindex_ms=%.0f processor_ms=%.0f writes_during=%d longest_write_wait_ms=%.0f "
        "peak_above_before_MB=%.1f index_MB=%.0f\n",
        count, texts.c_str(), took, processor, writes, longestWrite, (peak - before) / 1024,
        static_cast<double>(std::filesystem::file_size(file)) / (1024 * 1024));
    std::fflush(stdout);
}

}  // namespace

int main() {
    const char* picked = std::getenv("QUORVANE_BENCH_TEXTS");
    const std::string texts = picked != nullptr ? picked : "corpus,random";
    for (const int count : bench::sizes("15000")) {
        for (const char* kind : {"corpus", "random"}) {
            if (texts.find(kind) != std::string::npos) measure(count, kind);
        }
    }
    return 0;
}
