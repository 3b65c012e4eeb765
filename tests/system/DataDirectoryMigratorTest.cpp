#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <optional>
#include <thread>

#include "platform/memory/FakeAlertPresenter.h"
#include "platform/memory/FakeClock.h"
#include "platform/memory/FakeFolderPicker.h"
#include "platform/memory/InMemoryUserDefaults.h"
#include "platform/memory/ManualRunLoop.h"
#include "platform/memory/RecordingWorkspaceOpener.h"
#include "support/LogCapture.h"
#include "support/TemporaryDirectory.h"
#include "system/DataDirectoryMigrator.h"

namespace quorvane {
namespace {

namespace fs = std::filesystem;
using testing::LogCapture;

// Stands in for the container: remembers what it was asked and what the storage looked like then.
class RecordingServices final : public ClipboardServicesLifecycle {
public:
    // watchedTarget is the chosen storage folder, whose history file shows whether the copy had
    // already run at teardown.
    RecordingServices(const DataDirectoryManager& manager, fs::path watchedTarget)
        : manager_(manager), watchedTarget_(std::move(watchedTarget)) {}

    // A plain "tear down" shows the services closed before the copy wrote the target; closed is
    // then called so the flow can go on, and an empty function is skipped.
    void tearDownClipboardServices(std::function<void()> closed) override {
        std::error_code error;
        events.push_back(fs::exists(watchedTarget_ / "clipboard_history.sqlite", error)
                             ? "tear down after copy"
                             : "tear down");
        if (closed) closed();
    }
    void buildClipboardServices() override {
        // Recording the manager's directory at rebuild time shows which folder the services came
        // back on.
        events.push_back("build on " + manager_.storageDirectoryURL().string());
    }

    std::vector<std::string> events;

private:
    // Held by reference: the fixture declares manager_ before services_, so the manager is
    // destroyed after this object.
    const DataDirectoryManager& manager_;
    fs::path watchedTarget_;
};

class DataDirectoryMigratorTest : public ::testing::Test {
protected:
    // Every test starts with a history and a search file in the default storage under a fake HOME,
    // and with the chosen folder existing but holding no QuorvaneData.
    DataDirectoryMigratorTest() {
        // The manager's lookup reads this map, so the default storage lies inside the temporary
        // directory.
        environment_["HOME"] = home().string();
        write(defaultStorage() / "clipboard_history.sqlite", "history");
        write(defaultStorage() / "clipboard_search.sqlite", "index");
        fs::create_directories(chosen());
    }

    static void write(const fs::path& file, const std::string& contents) {
        fs::create_directories(file.parent_path());
        // The temporary stream flushes and closes at the end of the statement, before any later
        // read.
        std::ofstream(file) << contents;
    }
    static std::string read(const fs::path& file) {
        std::ifstream stream(file);
        // A missing file reads as an empty string.
        return std::string(std::istreambuf_iterator<char>(stream), {});
    }

    fs::path home() const { return directory_ / "home"; }
    fs::path defaultStorage() const { return home() / ".local/share/Quorvane/QuorvaneData"; }
    fs::path chosen() const { return directory_ / "media" / "clips"; }
    fs::path chosenStorage() const { return chosen() / "QuorvaneData"; }

    // Starts a flow and returns where its completions are recorded.
    std::shared_ptr<std::vector<bool>> change() {
        // Shared so the completion can run after this call returns; each report appends one value,
        // so a second report would show as a second element.
        auto outcomes = std::make_shared<std::vector<bool>>();
        // The start hook writes into the same event list as teardown and rebuild, so its order
        // against them is checked.
        migrator_.changeStorageDirectory([this] { services_.events.push_back("will start"); },
                                         [outcomes](bool switched) { outcomes->push_back(switched); });
        return outcomes;
    }
    std::shared_ptr<std::vector<bool>> reset() {
        auto outcomes = std::make_shared<std::vector<bool>>();
        migrator_.resetToDefaultDirectory([this] { services_.events.push_back("will start"); },
                                          [outcomes](bool switched) { outcomes->push_back(switched); });
        return outcomes;
    }
    // Lets the copy finish and its report arrive.
    void settle() {
        // Copies are waited for first so their reports are posted to the loop before it runs.
        migrator_.waitForCopies();
        loop_.runUntilIdle();
    }

    // Declaration order matters: services_'s initializer calls chosenStorage(), which reads
    // directory_, and migrator_ uses every member before it and is destroyed first.
    testing::TemporaryDirectory directory_;
    std::map<std::string, std::string> environment_;
    InMemoryUserDefaults defaults_;
    RecordingWorkspaceOpener workspace_;
    DataDirectoryManager manager_{
        defaults_, workspace_, [this](const std::string& name) {
            auto found = environment_.find(name);
            return found == environment_.end() ? std::nullopt : std::optional<std::string>(found->second);
        }};
    // Fixed time: the backup file names the tests expect end in the same number of seconds.
    FakeClock clock_{Date(1'750'000'000.0)};
    ManualRunLoop loop_{clock_};
    RecordingServices services_{manager_, chosenStorage()};
    FakeAlertPresenter alerts_;
    FakeFolderPicker picker_;
    DataDirectoryMigrator migrator_{manager_, services_, alerts_, picker_, loop_, clock_};
};

// The flow is first alert, picker, confirmation, then teardown, copy, switch and rebuild.
TEST_F(DataDirectoryMigratorTest, ChangeAsksPicksConfirmsThenCopiesSwitchesAndRebuilds) {
    alerts_.script({"Choose Directory", "Confirm Migration"});
    picker_.script({chosen()});
    const auto outcomes = change();
    // The move counts as running as soon as the flow starts, before settle lets the copy finish.
    EXPECT_TRUE(manager_.isStorageMoveRunning());
    settle();

    // One report only, and true.
    ASSERT_EQ(*outcomes, std::vector<bool>{true});
    EXPECT_FALSE(manager_.isStorageMoveRunning());
    // The services closed before the copy and came back on the new directory.
    EXPECT_EQ(services_.events,
              (std::vector<std::string>{"will start", "tear down", "build on " + chosenStorage().string()}));
    // The services use QuorvaneData inside the chosen folder, while the setting keeps the folder
    // itself.
    EXPECT_EQ(manager_.storageDirectoryURL(), chosenStorage());
    EXPECT_EQ(defaults_.stringValue("CustomDataDirectory"), chosen().string());
    EXPECT_EQ(read(chosenStorage() / "clipboard_history.sqlite"), "history");
    // Copied, not moved.
    EXPECT_EQ(read(defaultStorage() / "clipboard_history.sqlite"), "history");

    ASSERT_EQ(alerts_.presented.size(), 2u);
    EXPECT_EQ(alerts_.presented[0],
              (Alert{AlertStyle::warning,
                     "Change Storage Directory",
                     "Existing clipboard data will be copied to the new directory. Continue?",
                     {"Cancel", "Choose Directory"}}));
    EXPECT_EQ(alerts_.presented[1],
              (Alert{AlertStyle::critical,
                     "Confirm Change",
                     "Clipboard data will be copied to:\n" + chosenStorage().string() + "\n\nContinue?",
                     {"Cancel", "Confirm Migration"}}));
    // The picker opened once, starting at the folder that holds the default storage.
    EXPECT_EQ(picker_.requests,
              (std::vector<FolderPickerRequest>{{"Select Storage Directory",
                                                 "Choose a directory to store clipboard history data.",
                                                 defaultStorage().parent_path()}}));
}

// The settings sync their file: the move stores the folder on its worker, after the copy and before its
// report, and a store that could not be written is known (saveFailure) when the report comes, while this
// run still uses the new folder.
TEST_F(DataDirectoryMigratorTest, TheFolderIsStoredOnTheWorkerBeforeTheReportAndAFailedStoreIsKnownThen) {
    std::vector<std::thread::id> storedOn;
    std::vector<std::size_t> eventsWhenStored;
    // Each store of the key records its thread and how many service events existed then.
    auto stores = defaults_.observeChanges([&](const std::string& key) {
        if (key != "CustomDataDirectory") return;
        storedOn.push_back(std::this_thread::get_id());
        eventsWhenStored.push_back(services_.events.size());
    });
    // Saves fail with this message, while the value is still kept in memory.
    defaults_.failSaves("Read-only file system");
    alerts_.script({"Choose Directory", "Confirm Migration"});
    picker_.script({chosen()});
    std::optional<std::optional<std::string>> failureWhenReported;
    // An empty start hook: no "will start" event is expected.
    migrator_.changeStorageDirectory(std::function<void()>(), [&](bool switched) {
        EXPECT_TRUE(switched);
        // The save failure is read at report time, which shows the store finished on the worker
        // before the report.
        failureWhenReported = defaults_.saveFailure();
    });
    settle();

    ASSERT_EQ(storedOn.size(), 1u);
    EXPECT_NE(storedOn[0], std::this_thread::get_id()) << "stored on the main queue";
    // One event ("tear down") at the store places it after teardown and before the rebuild.
    EXPECT_EQ(eventsWhenStored[0], 1u) << "stored before the copy or after the services were built";
    ASSERT_TRUE(failureWhenReported.has_value()) << "no report";
    EXPECT_EQ(*failureWhenReported, "Read-only file system");
    // The failed save still leaves the new folder in force for this run.
    EXPECT_EQ(defaults_.stringValue("CustomDataDirectory"), chosen().string());
    EXPECT_EQ(manager_.storageDirectoryURL(), chosenStorage());
    EXPECT_EQ(services_.events,
              (std::vector<std::string>{"tear down", "build on " + chosenStorage().string()}));
}

TEST_F(DataDirectoryMigratorTest, CancelAtEveryStepChangesNothing) {
    struct Step {
        const char* name;
        std::vector<std::optional<std::string>> answers;
        std::vector<std::optional<fs::path>> folders;
    };
    // The four ways the change flow can be left before any copy: each must report false and touch
    // nothing.
    const std::vector<Step> steps = {
        {"cancel in the first alert", {"Cancel"}, {}},
        {"first alert dismissed", {std::nullopt}, {}},
        {"picker cancelled", {"Choose Directory"}, {std::nullopt}},
        {"cancel in the confirmation", {"Choose Directory", "Cancel"}, {chosen()}},
    };
    // The fixture is shared by the steps, so each one also shows that the step before it left
    // nothing behind.
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        alerts_.script(step.answers);
        picker_.script(step.folders);
        const auto outcomes = change();
        // Reported on a later turn, never inside the call.
        EXPECT_TRUE(outcomes->empty());
        settle();
        EXPECT_EQ(*outcomes, std::vector<bool>{false});
        EXPECT_TRUE(services_.events.empty());
        EXPECT_FALSE(fs::exists(chosenStorage()));
        EXPECT_EQ(manager_.storageDirectoryURL(), defaultStorage());
        EXPECT_FALSE(defaults_.contains("CustomDataDirectory"));
        EXPECT_FALSE(manager_.isStorageMoveRunning());
    }
    // The picker opened only where the first alert said go on.
    EXPECT_EQ(picker_.requests.size(), 2u);

    // Reset is cancelled at its only alert.
    alerts_.script({"Cancel"});
    const auto outcomes = reset();
    settle();
    EXPECT_EQ(*outcomes, std::vector<bool>{false});
    EXPECT_TRUE(services_.events.empty());
}

TEST_F(DataDirectoryMigratorTest, OutcomeTellsCancelledFromFailedAndSwitched) {
    std::vector<StorageMoveOutcome> outcomes;
    // The same flows also accept a completion that takes a StorageMoveOutcome, which tells a
    // cancel from a failure.
    const auto record = [&outcomes](StorageMoveOutcome outcome) { outcomes.push_back(outcome); };

    alerts_.script({"Choose Directory"});
    picker_.script({std::nullopt});
    // nullptr here means no start hook.
    migrator_.changeStorageDirectory(nullptr, record);
    settle();
    // A refusal that explained itself in an alert needs no second message either.
    alerts_.script({"Choose Directory", "OK"});
    // A folder inside the current storage is refused with an alert answered "OK", which counts as
    // cancelled, not failed.
    picker_.script({defaultStorage() / "inside"});
    migrator_.changeStorageDirectory(nullptr, record);
    settle();
    // A copy that cannot write its target fails.
    write(directory_ / "plain-file", "not a folder");
    alerts_.script({"Choose Directory", "Confirm Migration"});
    picker_.script({directory_ / "plain-file"});
    // Keeps the error logged by the failing copy.
    LogCapture log;
    migrator_.changeStorageDirectory(nullptr, record);
    settle();
    alerts_.script({"Choose Directory", "Confirm Migration"});
    picker_.script({chosen()});
    migrator_.changeStorageDirectory(nullptr, record);
    settle();
    alerts_.script({"Cancel"});
    migrator_.resetToDefaultDirectory(nullptr, record);
    settle();

    EXPECT_EQ(outcomes,
              (std::vector<StorageMoveOutcome>{StorageMoveOutcome::cancelled, StorageMoveOutcome::cancelled,
                                               StorageMoveOutcome::failed, StorageMoveOutcome::switched,
                                               StorageMoveOutcome::cancelled}));
    // After the switch, the cancelled reset leaves the chosen storage in use.
    EXPECT_EQ(manager_.storageDirectoryURL(), chosenStorage());
}

TEST_F(DataDirectoryMigratorTest, TargetThatIsOrLiesInsideTheCurrentDirectoryIsRefused) {
    const fs::path current = defaultStorage();
    // The alias points at the folder holding the storage, so the refusal must also hold through a
    // symbolic link.
    fs::create_directory_symlink(current.parent_path(), directory_ / "alias");
    // The parent (whose QuorvaneData would be the current folder), the current folder, the alias
    // and a folder inside.
    for (const fs::path& folder : {current.parent_path(), current, directory_ / "alias", current / "sub"}) {
        SCOPED_TRACE(folder.string());
        alerts_.presented.clear();
        alerts_.script({"Choose Directory", "OK"});
        picker_.script({folder});
        LogCapture log;
        const auto outcomes = change();
        settle();
        EXPECT_EQ(*outcomes, std::vector<bool>{false});
        ASSERT_EQ(alerts_.presented.size(), 2u);
        EXPECT_EQ(alerts_.presented[1].messageText, "Choose Another Directory");
        EXPECT_NE(alerts_.presented[1].informativeText.find(current.string()), std::string::npos);
        EXPECT_TRUE(services_.events.empty());
        EXPECT_EQ(manager_.storageDirectoryURL(), current);
        // Neither a nested QuorvaneData nor a backup file was made, so the refusal came before any
        // copy.
        EXPECT_FALSE(fs::exists(current / "QuorvaneData"));
        EXPECT_FALSE(fs::exists(current / "clipboard_history.sqlite.backup_1750000000"));
    }
}

TEST_F(DataDirectoryMigratorTest, EnvironmentOverrideRefusesBothFlowsAndSaysWhy) {
    environment_["QUORVANE_STORAGE_DIRECTORY"] = (directory_ / "fixed").string();
    // Both flows are refused with one alert answered "OK" and report false.
    for (bool resetting : {false, true}) {
        alerts_.presented.clear();
        alerts_.script({"OK"});
        const auto outcomes = resetting ? reset() : change();
        settle();
        EXPECT_EQ(*outcomes, std::vector<bool>{false});
        ASSERT_EQ(alerts_.presented.size(), 1u);
        EXPECT_EQ(alerts_.presented[0].messageText, "Storage Directory Set by the Environment");
        EXPECT_NE(alerts_.presented[0].informativeText.find("QUORVANE_STORAGE_DIRECTORY"), std::string::npos);
        EXPECT_NE(alerts_.presented[0].informativeText.find((directory_ / "fixed").string()),
                  std::string::npos);
    }
    // The picker never opened and the services were never touched in either flow.
    EXPECT_TRUE(picker_.requests.empty());
    EXPECT_TRUE(services_.events.empty());
}

TEST_F(DataDirectoryMigratorTest, FailedCopyKeepsTheOldDirectoryAndStillRebuilds) {
    // A plain file as target: the copy cannot create a folder under it.
    write(directory_ / "plain-file", "not a folder");
    alerts_.script({"Choose Directory", "Confirm Migration"});
    picker_.script({directory_ / "plain-file"});
    LogCapture log;
    const auto outcomes = change();
    settle();

    EXPECT_EQ(*outcomes, std::vector<bool>{false});
    EXPECT_TRUE(log.contains("ERROR", "Failed to migrate storage directory: "));
    // After the failure, the services are rebuilt on the default storage they had before.
    EXPECT_EQ(services_.events,
              (std::vector<std::string>{"will start", "tear down", "build on " + defaultStorage().string()}));
    EXPECT_FALSE(defaults_.contains("CustomDataDirectory"));
    EXPECT_EQ(read(defaultStorage() / "clipboard_history.sqlite"), "history");
}

TEST_F(DataDirectoryMigratorTest, ResetCopiesBackAndForgetsTheChosenFolder) {
    // Starts from a chosen folder whose history is newer than the default's.
    manager_.applyCustomDirectory(chosen());
    write(chosenStorage() / "clipboard_history.sqlite", "newer history");
    alerts_.script({"Confirm Reset"});
    const auto outcomes = reset();
    settle();

    EXPECT_EQ(*outcomes, std::vector<bool>{true});
    // The default path is shown with "~" rather than the fake HOME, and the alert warns that the
    // default's own history becomes a backup.
    EXPECT_EQ(alerts_.presented.at(0), (Alert{AlertStyle::warning,
                                              "Reset to Default Directory",
                                              "Clipboard data will be copied back to the default directory:\n"
                                              "~/.local/share/Quorvane/QuorvaneData\n\nContinue?"
                                              // The default folder's own history is not lost: it is said.
                                              "\n\nThis folder already holds a clipboard history file. It "
                                              "will be kept beside the copy as a backup.",
                                              {"Cancel", "Confirm Reset"}}));
    // Only the first and last events are pinned.
    EXPECT_EQ(services_.events.front(), "will start");
    EXPECT_EQ(services_.events.back(), "build on " + defaultStorage().string());
    EXPECT_FALSE(defaults_.contains("CustomDataDirectory"));
    EXPECT_FALSE(defaults_.contains("CustomDataDirectoryBookmark"));
    EXPECT_EQ(read(defaultStorage() / "clipboard_history.sqlite"), "newer history");
    // The default folder's old history is kept under a name ending in the clock's seconds.
    EXPECT_EQ(read(defaultStorage() / "clipboard_history.sqlite.backup_1750000000"), "history");
}

TEST_F(DataDirectoryMigratorTest, ResetWithNothingToMoveOnlyForgetsTheFolder) {
    // Never chose a folder: nothing copied, nothing rebuilt, the hook not called.
    alerts_.script({"Confirm Reset"});
    auto outcomes = reset();
    settle();
    EXPECT_EQ(*outcomes, std::vector<bool>{true});
    EXPECT_TRUE(services_.events.empty());
    EXPECT_FALSE(fs::exists(defaultStorage() / "clipboard_history.sqlite.backup_1750000000"));

    // A chosen folder without a history file: forgotten, and the services follow to the default directory.
    manager_.applyCustomDirectory(chosen());
    fs::create_directories(chosenStorage());
    alerts_.script({"Confirm Reset"});
    outcomes = reset();
    settle();
    EXPECT_EQ(*outcomes, std::vector<bool>{true});
    // No "will start" here: the hook is not called when there is no history file to copy, yet the
    // services still move.
    EXPECT_EQ(services_.events,
              (std::vector<std::string>{"tear down", "build on " + defaultStorage().string()}));
    EXPECT_FALSE(defaults_.contains("CustomDataDirectory"));
    EXPECT_EQ(manager_.storageDirectoryURL(), defaultStorage());
}

TEST_F(DataDirectoryMigratorTest, SecondFlowWhileOneRunsIsRefusedAndTheFirstGoesOn) {
    // The first flow waits in its first alert.
    const auto first = change();
    // No answers are scripted, so the first alert stays held and the flow stays running.
    ASSERT_EQ(alerts_.heldCount(), 1u);
    LogCapture log;
    // Both later flows are refused at once, logged, shown no alert, and report false after one
    // turn of the loop.
    const auto second = change();
    const auto third = reset();
    loop_.runUntilIdle();
    EXPECT_EQ(*second, std::vector<bool>{false});
    EXPECT_EQ(*third, std::vector<bool>{false});
    EXPECT_EQ(log.count("another one is running"), 2u);
    EXPECT_EQ(alerts_.presented.size(), 1u);
    EXPECT_TRUE(manager_.isStorageMoveRunning());

    // The picker and the confirmation are scripted before the held alert is answered, so the first
    // flow runs to its end.
    picker_.script({chosen()});
    alerts_.script({"Confirm Migration"});
    ASSERT_TRUE(alerts_.answer("Choose Directory"));
    settle();
    EXPECT_EQ(*first, std::vector<bool>{true});
    EXPECT_EQ(manager_.storageDirectoryURL(), chosenStorage());

    // Once it has reported, the next flow may run.
    alerts_.script({"Cancel"});
    const auto fourth = reset();
    settle();
    EXPECT_EQ(*fourth, std::vector<bool>{false});
    // Three alerts: the first flow's two and the reset's one.
    EXPECT_EQ(alerts_.presented.size(), 3u);
}

TEST_F(DataDirectoryMigratorTest, MigratorGoneWhileAnAlertIsOpenEndsTheFlowWithFalse) {
    auto migrator =
        std::make_unique<DataDirectoryMigrator>(manager_, services_, alerts_, picker_, loop_, clock_);
    auto outcomes = std::make_shared<std::vector<bool>>();
    migrator->changeStorageDirectory(nullptr, [outcomes](bool switched) { outcomes->push_back(switched); });
    // The migrator goes while its first alert is still held.
    migrator.reset();
    // Answering after that must end the flow with false, open no picker and clear the running
    // flag.
    ASSERT_TRUE(alerts_.answer("Choose Directory"));
    loop_.runUntilIdle();
    EXPECT_EQ(*outcomes, std::vector<bool>{false});
    EXPECT_TRUE(picker_.requests.empty());
    EXPECT_FALSE(manager_.isStorageMoveRunning());
}

}  // namespace
}  // namespace quorvane
