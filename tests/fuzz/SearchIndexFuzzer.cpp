// The search index under any copied text: the text is indexed with a word of letters set among its bytes,
// and a query for that word always finds it, whatever surrounds it.

#include <fuzzer/FuzzedDataProvider.h>

#include <memory>

#include "FuzzSupport.h"
#include "platform/memory/FakeClock.h"
#include "platform/memory/InMemoryUserDefaults.h"
#include "searchindex/SQLiteClipboardSearchIndexStore.h"

namespace {

using namespace quorvane;

SQLiteClipboardSearchIndexStore& store() {
    static const auto index = std::make_unique<SQLiteClipboardSearchIndexStore>(
        fuzz::scratchFolder() / "clipboard_search.sqlite", std::make_shared<InMemoryUserDefaults>(),
        std::make_shared<FakeClock>(Date(1'700'000'000)));
    return *index;
}

// Three to twelve letters of either case, made from the input.
std::string wordFrom(FuzzedDataProvider& input) {
    static constexpr std::string_view letters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    std::string word(input.ConsumeIntegralInRange<std::size_t>(3, 12), 'a');
    for (char& c : word) c = letters[input.ConsumeIntegralInRange<std::size_t>(0, letters.size() - 1)];
    return word;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::silenceLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider input(data, size);
    const std::string word = wordFrom(input);
    const bool pinyin = input.ConsumeBool();
    const std::string before = input.ConsumeRandomLengthString(1024);
    const std::string after = input.ConsumeRemainingBytesAsString();

    ClipboardSearchSourceDocument source;
    source.id = "fuzzed";
    source.searchableText = before + " " + word + " " + after;
    source.preview = source.searchableText.substr(0, 40);
    source.createdAt = Date(1'700'000'000);
    store().upsert(ClipboardSearchIndexDocument::make(source, 8192, 4096, pinyin));

    const auto page = store().search(ClipboardSearchQueryText(word), {}, 10, 0);
    fuzz::require(page.items.size() == 1 && page.items.front().id == "fuzzed", "the word was not found");
    return 0;
}
