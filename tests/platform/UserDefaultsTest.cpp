#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <future>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

#include "platform/linux/xdg/JsonFileUserDefaults.h"
#include "platform/memory/InMemoryUserDefaults.h"
#include "support/LogCapture.h"
#include "support/TemporaryDirectory.h"
#include "support/WithoutFileModeOverride.h"

namespace quorvane {
namespace {

std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream contents;
    contents << in.rdbuf();
    return contents.str();
}

DefaultsValue::Dictionary sampleDictionary() {
    return {{"name", "Quorvane"}, {"nested", DefaultsValue::Array{1, 2.5, true, Date(12.5)}}};
}

TEST(UserDefaultsTest, TypedReadersTellMissingFromWrongType) {
    InMemoryUserDefaults defaults;
    defaults.set("ClipboardMonitorMaxItemSizeInMB", "ten");
    EXPECT_TRUE(defaults.contains("ClipboardMonitorMaxItemSizeInMB"));
    EXPECT_FALSE(defaults.integerValue("ClipboardMonitorMaxItemSizeInMB"));
    EXPECT_EQ(defaults.stringValue("ClipboardMonitorMaxItemSizeInMB"), "ten");
    EXPECT_FALSE(defaults.contains("Missing"));

    defaults.set("n", 3);
    EXPECT_EQ(defaults.integerValue("n"), 3);
    EXPECT_FALSE(defaults.doubleValue("n"));
    EXPECT_EQ(defaults.object("n")->numberValue(), 3.0);
    EXPECT_FALSE(defaults.boolValue("n"));

    defaults.set("list", DefaultsValue::Array{"a", "b"});
    EXPECT_EQ(defaults.stringArrayValue("list"), (std::vector<std::string>{"a", "b"}));
    defaults.set("mixed", DefaultsValue::Array{"a", 1});
    EXPECT_FALSE(defaults.stringArrayValue("mixed"));
    EXPECT_TRUE(defaults.arrayValue("mixed"));
}

TEST(UserDefaultsTest, ChangeCallbacksSeeTheNewValue) {
    InMemoryUserDefaults defaults;
    std::vector<std::string> seen;
    auto subscription = defaults.observeChanges([&](const std::string& key) {
        seen.push_back(key + "=" + (defaults.contains(key) ? "set" : "gone"));
    });
    defaults.set("a", true);
    defaults.remove("a");
    defaults.remove("never-there");
    subscription.reset();
    defaults.set("b", 1);
    EXPECT_EQ(seen, (std::vector<std::string>{"a=set", "a=gone"}));
}

// Settings whose first write waits until it is let go, as a sync to a busy disk does, and which keep what
// every write saw.
class SlowDiskDefaults final : public MapBackedUserDefaults {
public:
    std::future<void> firstWriteStarted() { return started_.get_future(); }
    void letFirstWriteEnd() { release_.set_value(); }
    std::vector<std::map<std::string, DefaultsValue>> written() const {
        std::lock_guard lock(writtenMutex_);
        return written_;
    }

private:
    void didChange(const std::map<std::string, DefaultsValue>& values) override {
        bool first = false;
        {
            std::lock_guard lock(writtenMutex_);
            written_.push_back(values);
            first = written_.size() == 1;
        }
        if (!first) return;
        started_.set_value();
        release_.get_future().wait();
    }

    std::promise<void> started_;
    std::promise<void> release_;
    mutable std::mutex writtenMutex_;
    std::vector<std::map<std::string, DefaultsValue>> written_;
};

TEST(UserDefaultsTest, AWriteWaitingForTheDiskHoldsUpNoReaderAndTheNextWriteComesAfterIt) {
    SlowDiskDefaults slow;
    auto writing = slow.firstWriteStarted();
    std::thread mover([&] { slow.set("CustomDataDirectory", std::string("/media/剪贴板")); });
    writing.wait();

    // Read on another thread, so a reader held up is seen as such instead of hanging the test.
    auto read = std::async(std::launch::async, [&] {
        return std::pair(slow.stringValue("CustomDataDirectory"), slow.keys().size());
    });
    const bool answered = read.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
    std::thread next([&] { slow.set("AppLanguage", std::string("zh-Hans")); });
    slow.letFirstWriteEnd();
    mover.join();
    next.join();
    ASSERT_TRUE(answered) << "a reader waited for the write";
    EXPECT_EQ(read.get(), std::pair(std::optional<std::string>("/media/剪贴板"), std::size_t{1}));
    // Written in the order made: the last write holds both values.
    const auto written = slow.written();
    ASSERT_EQ(written.size(), 2u);
    EXPECT_EQ(written[0].size(), 1u);
    EXPECT_EQ(written[1].size(), 2u);
    EXPECT_EQ(slow.stringValue("AppLanguage"), "zh-Hans");
}

TEST(JsonFileUserDefaultsTest, EveryKindSurvivesAReopenInAPrivateFile) {
    testing::TemporaryDirectory directory;
    const auto path = directory / "config" / "Quorvane" / "settings.json";
    {
        JsonFileUserDefaults defaults(path);
        defaults.set("bool", false);
        defaults.set("int", std::int64_t{1} << 40);
        defaults.set("double", 0.25);
        defaults.set("string", "\xE5\x89\xAA\xE8\xB4\xB4\xE6\x9D\xBF \"quoted\"");
        defaults.set("data", Data{0, 1, 255});
        defaults.set("emptyData", Data{});
        defaults.set("date", Date(1700000000.5));
        defaults.set("dictionary", sampleDictionary());
    }
    JsonFileUserDefaults reopened(path);
    EXPECT_EQ(reopened.boolValue("bool"), false);
    EXPECT_EQ(reopened.integerValue("int"), std::int64_t{1} << 40);
    EXPECT_EQ(reopened.doubleValue("double"), 0.25);
    EXPECT_EQ(reopened.stringValue("string"), "\xE5\x89\xAA\xE8\xB4\xB4\xE6\x9D\xBF \"quoted\"");
    EXPECT_EQ(reopened.dataValue("data"), (Data{0, 1, 255}));
    EXPECT_EQ(reopened.dataValue("emptyData"), Data{});
    EXPECT_EQ(reopened.dateValue("date"), Date(1700000000.5));
    EXPECT_EQ(reopened.dictionaryValue("dictionary"), sampleDictionary());

    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(path.parent_path().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    // No temporary files are left behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(path.parent_path()), {}), 1);
}

// Every save syncs the file on the caller's thread, often the main one: setting what a key already holds (as
// hot keys do at each start) writes nothing, while a new value and a value after a failed save do.
TEST(JsonFileUserDefaultsTest, OnlyAChangedValueRewritesTheFile) {
    testing::TemporaryDirectory directory;
    const auto path = directory / "Quorvane" / "settings.json";
    JsonFileUserDefaults store(path);
    // A rewrite replaces the file with a new one, which the second name does not lead to.
    const auto stillTheFileWritten = [&] {
        struct stat info {};
        EXPECT_EQ(::stat(path.c_str(), &info), 0);
        return info.st_nlink == 2;
    };
    int changes = 0;
    auto observation = store.observeChanges([&](const std::string&) { ++changes; });
    store.set("ClipboardPanelHotkeys", Data{'[', ']'});
    std::filesystem::create_hard_link(path, directory / "written");
    store.set("ClipboardPanelHotkeys", Data{'[', ']'});
    EXPECT_TRUE(stillTheFileWritten()) << "an unchanged value was written again";
    EXPECT_EQ(changes, 2) << "observers are told of every set, as before";
    store.set("ClipboardPanelHotkeys", Data{'[', '1', ']'});
    EXPECT_FALSE(stillTheFileWritten());
    EXPECT_EQ(JsonFileUserDefaults(path).dataValue("ClipboardPanelHotkeys"), (Data{'[', '1', ']'}));
}

// A settings file the user made read-only, or a folder that takes no new file, keeps what it holds: the
// change lasts for this run, and the store says why it is not kept until a write works again.
TEST(JsonFileUserDefaultsTest, AFileOrFolderThatCannotBeWrittenIsSaidAndKeptAsItIs) {
    testing::TemporaryDirectory directory;
    const auto path = directory / "Quorvane" / "settings.json";
    JsonFileUserDefaults store(path);
    store.set("AppLanguage", DefaultsValue(std::string("en")));
    EXPECT_EQ(store.saveFailure(), std::nullopt);
    ASSERT_EQ(::chmod(path.c_str(), 0400), 0);

    testing::WithoutFileModeOverride asAUser;
    testing::LogCapture logs;
    std::optional<std::string> failureSeenByObserver;
    auto observation =
        store.observeChanges([&](const std::string&) { failureSeenByObserver = store.saveFailure(); });
    store.set("AppLanguage", DefaultsValue(std::string("zh-Hans")));
    EXPECT_EQ(store.saveFailure(), std::optional<std::string>(std::strerror(EACCES)));
    // The number too, so the cause can be said in the user's language.
    EXPECT_EQ(store.saveFailureCode(),
              std::optional<std::error_code>(std::error_code(EACCES, std::generic_category())));
    EXPECT_EQ(failureSeenByObserver, store.saveFailure()) << "observers ran before the failure was known";
    EXPECT_TRUE(logs.contains("ERROR", "Failed to write settings file: "));
    EXPECT_EQ(store.stringValue("AppLanguage"), "zh-Hans") << "the change is lost for this run too";
    EXPECT_EQ(JsonFileUserDefaults(path).stringValue("AppLanguage"), "en")
        << "the read-only file was replaced";

    // The folder refuses the new file even once the file itself is writable.
    ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
    ASSERT_EQ(::chmod(path.parent_path().c_str(), 0500), 0);
    store.set("AppLanguage", DefaultsValue(std::string("zh-Hans")));
    EXPECT_TRUE(store.saveFailure().has_value());
    ASSERT_EQ(::chmod(path.parent_path().c_str(), 0700), 0);

    store.set("MenuBarShowIcon", DefaultsValue(true));
    EXPECT_EQ(store.saveFailure(), std::nullopt);
    EXPECT_EQ(store.saveFailureCode(), std::nullopt);
    EXPECT_TRUE(logs.contains("INFO", "Saving settings works again"));
    EXPECT_EQ(JsonFileUserDefaults(path).stringValue("AppLanguage"), "zh-Hans");
}

// Loading keeps and says nothing: a launch that only hands over to the running program leaves no trace. The
// program's own check, or at the latest the first rewrite, keeps the file; once.
TEST(JsonFileUserDefaultsTest, AnInvalidFileIsKeptBeforeItIsRewrittenAndDefaultsApply) {
    testing::TemporaryDirectory directory;
    const auto path = directory / "settings.json";
    const std::string broken = R"({"AppLanguage": "zh-Hans", "trunc)";
    std::ofstream(path) << broken;
    {
        testing::LogCapture logs;
        JsonFileUserDefaults handingOver(path);
        EXPECT_TRUE(handingOver.keys().empty());
        EXPECT_FALSE(logs.contains("ERROR", "Failed to read settings file"));
        EXPECT_FALSE(std::filesystem::exists(directory / "settings.json.corrupt"));
    }
    testing::LogCapture logs;
    JsonFileUserDefaults defaults(path);
    defaults.set("AppLanguage", "en");
    EXPECT_EQ(readFile(directory / "settings.json.corrupt"), broken);
    EXPECT_TRUE(logs.contains("ERROR", "Failed to read settings file"));
    const auto unreadable = defaults.keepUnreadableFile();
    ASSERT_TRUE(unreadable && unreadable->keptAs);
    EXPECT_EQ(unreadable->text, broken);
    EXPECT_EQ(unreadable->keptAs->path, (directory / "settings.json.corrupt").string());

    // The same bytes again (the rewrite failed, say): the same copy, said as such.
    std::ofstream(path) << broken;
    testing::LogCapture again;
    const auto keptAgain = JsonFileUserDefaults(path).keepUnreadableFile();
    ASSERT_TRUE(keptAgain && keptAgain->keptAs);
    EXPECT_TRUE(keptAgain->keptAs->keptBefore);
    EXPECT_FALSE(again.contains("ERROR", "Failed to read settings file"));
    EXPECT_FALSE(std::filesystem::exists(directory / "settings.json.corrupt.2"));
}

// A kept copy is the only record of what the user had: a later copy of other contents takes the next name,
// the same contents (or the same unreadable values among others) reuse theirs, and the names stop at nine.
TEST(JsonFileUserDefaultsTest, KeptCopiesNeverReplaceAnEarlierOne) {
    testing::TemporaryDirectory directory;
    const auto path = directory / "settings.json";
    const auto kept = [&](const char* suffix) {
        return (directory / ("settings.json" + std::string(suffix))).string();
    };
    std::ofstream(path) << "not json";
    EXPECT_EQ(JsonFileUserDefaults(path).keepUnreadableFile()->keptAs->path, kept(".corrupt"));
    EXPECT_EQ(JsonFileUserDefaults(path).keepUnreadableFile()->keptAs->path, kept(".corrupt"))
        << "kept twice";

    const std::vector<std::string> mistyped = {"ClipboardMonitorTextCaptureEnabled"};
    std::ofstream(path) << R"({"ClipboardMonitorTextCaptureEnabled": "no"})";
    JsonFileUserDefaults readable(path);
    EXPECT_FALSE(readable.keepUnreadableFile());
    const auto first = readable.keepCopyOfUnreadableValues(mistyped);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->path, kept(".corrupt.2"));
    EXPECT_FALSE(first->keptBefore);
    const auto second = readable.keepCopyOfUnreadableValues(mistyped);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->path, kept(".corrupt.2"));
    EXPECT_TRUE(second->keptBefore);
    // The running program rewrote the file with other settings beside the same unreadable value.
    readable.set("AppLanguage", "en");
    const auto rewritten = JsonFileUserDefaults(path).keepCopyOfUnreadableValues(mistyped);
    ASSERT_TRUE(rewritten);
    EXPECT_EQ(rewritten->path, kept(".corrupt.2"));
    EXPECT_TRUE(rewritten->keptBefore);
    EXPECT_EQ(readFile(kept(".corrupt")), "not json");
    EXPECT_EQ(readFile(kept(".corrupt.2")), R"({"ClipboardMonitorTextCaptureEnabled": "no"})");
    // Another unreadable value is another copy.
    readable.set("ClipboardMonitorTextCaptureEnabled", "nope");
    const auto other = JsonFileUserDefaults(path).keepCopyOfUnreadableValues(mistyped);
    ASSERT_TRUE(other);
    EXPECT_EQ(other->path, kept(".corrupt.3"));
    EXPECT_FALSE(other->keptBefore);

    for (int number = 4; number <= 12; ++number) {
        std::ofstream(path) << "garbage " << number;
        JsonFileUserDefaults(path).keepUnreadableFile();
    }
    EXPECT_EQ(readFile(kept(".corrupt")), "not json");
    EXPECT_EQ(readFile(kept(".corrupt.8")), "garbage 8");
    EXPECT_EQ(readFile(kept(".corrupt.9")), "garbage 12");
    EXPECT_FALSE(std::filesystem::exists(kept(".corrupt.10")));
}

TEST(JsonFileUserDefaultsTest, AFifoADeviceLinkOrAHugeFileIsSetAsideUnreadAndDefaultsApply) {
    testing::TemporaryDirectory directory;
    const auto path = directory / "settings.json";
    const auto startsWithDefaults = [&](const char* what) {
        testing::LogCapture logs;
        // A FIFO nobody writes to would block a plain open; /dev/zero never ends.
        JsonFileUserDefaults defaults(path);
        EXPECT_TRUE(logs.contains("WARNING", "set aside")) << what;
        EXPECT_TRUE(defaults.keys().empty()) << what;
        // Moved out of the way: the next change writes a real file in its place.
        defaults.set("AppLanguage", "en");
        EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(path))) << what;
        EXPECT_EQ(JsonFileUserDefaults(path).stringValue("AppLanguage"), std::optional<std::string>("en"))
            << what;
        std::filesystem::remove(directory / "settings.json.corrupt");
        std::filesystem::remove(path);
    };

    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    startsWithDefaults("FIFO");
    std::filesystem::create_symlink("/dev/zero", path);
    startsWithDefaults("link to /dev/zero");
    {
        // 100 MB that begins like a settings file; sparse, so the test writes next to nothing.
        std::ofstream(path) << R"({"AppLanguage": "zh-Hans"})";
        std::filesystem::resize_file(path, 100 * 1024 * 1024);
    }
    startsWithDefaults("100 MB file");

    // A link to a real settings file (a dotfile manager's) is read as the file.
    const auto real = directory / "dotfiles-settings.json";
    std::ofstream(real) << R"({"AppLanguage": "zh-Hans"})";
    std::filesystem::create_symlink(real, path);
    EXPECT_EQ(JsonFileUserDefaults(path).stringValue("AppLanguage"), std::optional<std::string>("zh-Hans"));
}

TEST(JsonFileUserDefaultsTest, AWriterKilledMidWriteNeverLeavesATornFile) {
    testing::TemporaryDirectory directory;
    const auto path = directory / "settings.json";
    {
        JsonFileUserDefaults seed(path);
        seed.set("seed", true);
    }
    for (int round = 0; round < 10; ++round) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            JsonFileUserDefaults defaults(path);
            for (int i = 0;; ++i) defaults.set("payload", std::string(200000 + i, 'a' + i % 26));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(3 + round * 2));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);

        const auto json = nlohmann::json::parse(readFile(path), nullptr, false);
        ASSERT_FALSE(json.is_discarded()) << "torn after round " << round;
        EXPECT_EQ(json.value("seed", false), true);
    }
}

}  // namespace
}  // namespace quorvane
