/*
 * Tests the storage settings page model against a real history repository in a temporary home,
 * using in-memory defaults, a manual run loop, and a scripted alert presenter and folder picker.
 * The fixture's HistoryServices plays the app container: it builds real repository and manager
 * services, and swaps in the empty manager while a move has them torn down. It records each step
 * so tests can check that order against the shell callbacks. The model gets its manager through a
 * provider lambda that counts calls, so a test can tell when it actually reloaded. History reads
 * and the migrator's copy answer from other threads, so tests turn the loop with turnUntil until a
 * condition holds, or with settle for a fixed time to show that something does not happen.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <map>
#include <thread>

#include "history/ClipboardHistoryClearRecord.h"
#include "history/ClipboardHistoryManager.h"
#include "history/ClipboardHistoryRepository.h"
#include "history/EmptyClipboardHistoryManager.h"
#include "l10n/L10n.h"
#include "l10n/StandardAppLanguage.h"
#include "platform/memory/FakeAlertPresenter.h"
#include "platform/memory/FakeClock.h"
#include "platform/memory/FakeFolderPicker.h"
#include "platform/memory/InMemoryUserDefaults.h"
#include "platform/memory/ManualRunLoop.h"
#include "platform/memory/RecordingWorkspaceOpener.h"
#include "settings/model/StorageSettingsFormatting.h"
#include "settings/model/StorageSettingsViewModel.h"
#include "support/LogCapture.h"
#include "support/TemporaryDirectory.h"
#include "system/DataDirectoryMigrator.h"
#include "system/StorageBackups.h"

namespace quorvane {
namespace {

namespace fs = std::filesystem;

// Capture that is never running: the page's suspended work runs as it is.
class NoCapture final : public CaptureSuspension {
public:
    // Calls the body directly, so anything the manager does under suspension happens inline on the
    // caller's thread.
    void runWithCaptureSuspended(const std::function<void()>& body) override { body(); }
};

// The container's part in a move: real history services on whatever directory is in force, the null
// manager in between. Remembers the order of everything the move asked of it.
class HistoryServices final : public ClipboardServicesLifecycle {
public:
    HistoryServices(DataDirectoryManager& directories, MainQueue& loop, NotificationCenter& center,
                    UserDefaults& defaults, const Clock& clock, std::shared_ptr<MainQueue> sharedLoop)
        : directories_(directories),
          loop_(loop),
          center_(center),
          defaults_(defaults),
          clock_(clock),
          sharedLoop_(std::move(sharedLoop)) {
        buildClipboardServices();
        // The build made by construction is dropped from the record, so events hold only the calls
        // a test or a move makes later.
        events.clear();
    }

    // Drops the repository and puts the empty manager in its place, then calls closed if one was
    // given. Tests pass nullptr when they close the services by hand.
    void tearDownClipboardServices(std::function<void()> closed) override {
        events.push_back("tear down");
        repository.reset();
        // The empty manager takes the shared forwarding queue because it holds its queue shared
        // rather than by reference.
        manager = std::make_shared<EmptyClipboardHistoryManager>(sharedLoop_);
        if (closed) closed();
    }
    // Opens a fresh repository through the directory manager. After a move it reads whichever
    // folder is then in force, and the manager built over it replaces the empty one.
    void buildClipboardServices() override {
        events.push_back("build");
        repository = std::make_shared<ClipboardHistoryRepository>(directories_, nullptr, loop_, center_,
                                                                  defaults_, clock_);
        manager = std::make_shared<ClipboardHistoryManager>(repository, std::make_shared<NoCapture>());
    }

    std::shared_ptr<ClipboardHistoryRepository> repository;
    std::shared_ptr<ClipboardHistoryManagerProtocol> manager;
    std::vector<std::string> events;

private:
    DataDirectoryManager& directories_;
    MainQueue& loop_;
    NotificationCenter& center_;
    UserDefaults& defaults_;
    const Clock& clock_;
    std::shared_ptr<MainQueue> sharedLoop_;
};

// The real manager, saying the clear is being finished while `finishing` is set, as a history does while a
// reader elsewhere holds its files.
class FinishingManager final : public ClipboardHistoryManagerProtocol {
public:
    // Forwards every call to the wrapped manager, except clearFinishing, which returns the value
    // the test sets, and getHistoryCounts, which can be held back.
    explicit FinishingManager(std::shared_ptr<ClipboardHistoryManagerProtocol> real)
        : real_(std::move(real)) {}
    void getHistorySnapshots(const std::string& query, std::optional<std::size_t> limit,
                             SnapshotsCompletion completion) override {
        real_->getHistorySnapshots(query, limit, std::move(completion));
    }
    void getContentSnapshotById(const std::string& id, ContentCompletion completion) override {
        real_->getContentSnapshotById(id, std::move(completion));
    }
    void getHistoryCounts(CountsCompletion completion) override {
        // Without a held list, counts go straight through to the caller.
        if (!heldCounts) return real_->getHistoryCounts(std::move(completion));
        real_->getHistoryCounts(
            [held = heldCounts, completion = std::move(completion)](ClipboardHistoryCounts counts) {
                held->push_back([completion, counts] { completion(counts); });
            });
    }
    void deleteItem(const std::string& id) override { real_->deleteItem(id); }
    void clearHistory() override { real_->clearHistory(); }
    std::optional<std::string> tryClearHistory() override { return real_->tryClearHistory(); }
    ClipboardHistoryClearFinishing clearFinishing() const override { return finishing; }
    void recordUsage(const std::string& id) override { real_->recordUsage(id); }
    void runWithCaptureSuspended(const std::function<void()>& body) override {
        real_->runWithCaptureSuspended(body);
    }
    ClipboardHistoryClearFinishing finishing = ClipboardHistoryClearFinishing::none;
    // When set, counts are answered only once the test lets them go, as a big history takes its time.
    std::shared_ptr<std::vector<std::function<void()>>> heldCounts;

private:
    std::shared_ptr<ClipboardHistoryManagerProtocol> real_;
};

// A main queue that shares the test's loop with the null objects, which hold theirs shared.
class ForwardingQueue final : public MainQueue {
public:
    // Keeps a reference, so the test's loop must outlive it; every call is passed straight
    // through.
    explicit ForwardingQueue(MainQueue& target) : target_(target) {}
    void post(std::function<void()> job) override { target_.post(std::move(job)); }
    Timer postAfter(double delay, std::function<void()> job) override {
        return target_.postAfter(delay, std::move(job));
    }
    bool isMainThread() const override { return target_.isMainThread(); }

private:
    MainQueue& target_;
};

class StorageSettingsViewModelTest : public ::testing::Test {
protected:
    // The chosen folder exists before every test, so picking it is always a valid directory.
    StorageSettingsViewModelTest() { fs::create_directories(chosen()); }

    fs::path home() const { return directory_ / "home"; }
    // The data folder in force when HOME points at the temporary home and no other folder was
    // chosen.
    fs::path defaultStorage() const { return home() / ".local/share/Quorvane/QuorvaneData"; }
    fs::path chosen() const { return directory_ / "media" / "clips"; }
    // A move into chosen() puts the data in this subfolder, as the result alert's path shows.
    fs::path chosenStorage() const { return chosen() / "QuorvaneData"; }

    // Advances the clock by 10 seconds first unless later is false, so each entry gets a newer
    // save time. The item goes straight to the repository, not through the page.
    void saveText(const std::string& id, const std::string& text, bool later = true) {
        if (later) clock_.advance(10);
        services_.repository->saveTextItem({.id = id, .preview = text, .searchText = text, .content = text});
    }
    // Stores a small image item 10 seconds after the previous save; only its kind matters to the
    // counts.
    void saveImage(const std::string& id) {
        clock_.advance(10);
        services_.repository->saveImageItem(
            {.id = id, .preview = "Image", .imageData = {0x89, 'P', 'N', 'G', 1, 2, 3}});
    }

    // Its clears remove temporary files from runtimeFolder(), never from the machine's own.
    std::unique_ptr<StorageSettingsViewModel> makeViewModel() {
        // The fields are: the directory manager; a provider that hands out whichever manager the
        // services hold at call time and counts the call; the migrator's change and reset actions;
        // the shell callbacks; and the folder state. "did finish" is also written to
        // services_.events, so its order against teardown and rebuild can be checked.
        auto model = std::make_unique<StorageSettingsViewModel>(StorageSettingsViewModel::Services{
            manager_,
            [this] {
                ++providerCalls_;
                return services_.manager;
            },
            StorageSettingsViewModel::migratorChangeAction(migrator_),
            StorageSettingsViewModel::migratorResetAction(migrator_), alerts_, center_, loop_, clock_,
            [this] { shellEvents_.push_back("will start"); },
            [this] {
                shellEvents_.push_back("did finish");
                services_.events.push_back("shell did finish");
            },
            &folderState_});
        // Set after construction; clearing uses it to find the temporary files to remove.
        model->setTemporaryFilesFolder([this] { return runtimeFolder(); });
        return model;
    }
    fs::path runtimeFolder() const { return directory_ / "runtime"; }

    // Turns the loop until `condition` holds; the history reads and the scan answer from other threads.
    bool turnUntil(const std::function<bool()>& condition) {
        // A ten-second wall-clock cap. On timeout the condition is checked once more and its value
        // returned, so ASSERT_TRUE fails instead of the test hanging.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < deadline) {
            // Waits on any copy the migrator started before turning the loop, so the copy's
            // completion has had a chance to be posted.
            migrator_.waitForCopies();
            loop_.runUntilIdle();
            if (condition()) return true;
            // A short real sleep gives the history's worker threads time to post their answers.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return condition();
    }
    // Turns the loop for a while, for checks that something does NOT happen.
    void settle() {
        // 200 ms of real time with no condition. It is used where the test checks that nothing
        // changed.
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
        while (std::chrono::steady_clock::now() < end) {
            loop_.runUntilIdle();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    // True once the page has a summary, within turnUntil's ten-second limit.
    bool loaded(const StorageSettingsViewModel& model) {
        return turnUntil([&] { return model.hasLoadedStorageUsageSummary(); });
    }
    // The observers are told on a later turn; this counts the turns that told them.
    Subscription countNotifications(StorageSettingsViewModel& model) {
        // Each notification the page posts bumps notifications_ while the returned subscription is
        // held.
        return model.observe([this] { ++notifications_; });
    }

    testing::TemporaryDirectory directory_;
    // HOME points into the temporary directory, so the default storage folder is made under it.
    std::map<std::string, std::string> environment_{{"HOME", (directory_ / "home").string()}};
    InMemoryUserDefaults defaults_;
    RecordingWorkspaceOpener workspace_;
    DataDirectoryManager manager_{
        defaults_, workspace_, [this](const std::string& name) {
            // Only HOME is defined; any other variable the manager looks up is reported absent.
            auto found = environment_.find(name);
            return found == environment_.end() ? std::nullopt : std::optional<std::string>(found->second);
        }};
    // A fixed start time, so relative texts such as "5 min. ago" come out the same on every run.
    FakeClock clock_{Date(1'750'000'000.0)};
    ManualRunLoop loop_{clock_};
    NotificationCenter center_{loop_};
    // Declared after the directory manager, loop, center, defaults and clock, whose references it
    // takes, because it builds the real services in its constructor.
    HistoryServices services_{manager_,  loop_,  center_,
                              defaults_, clock_, std::make_shared<ForwardingQueue>(loop_)};
    StorageFolderState folderState_{center_, clock_};
    FakeAlertPresenter alerts_;
    FakeFolderPicker picker_;
    // The migrator is given the services, so a move can tear them down and build them again.
    DataDirectoryMigrator migrator_{manager_, services_, alerts_, picker_, loop_, clock_};
    std::vector<std::string> shellEvents_;
    int providerCalls_ = 0;
    int notifications_ = 0;
};

TEST_F(StorageSettingsViewModelTest, SummaryOfARealStoreCountsEachKindTheNewestEntryAndTheFolder) {
    // Three saves 10 seconds apart. The newest time is read before the clock moves 300 seconds
    // more, which the page then shows as 5 minutes ago.
    saveText("a", "alpha");
    saveImage("b");
    saveText("c", "gamma");
    const Date newest = clock_.now();
    clock_.advance(300);

    auto model = makeViewModel();
    // Right after construction the page is already loading. It shows placeholders and keeps Clear
    // off until the counts arrive.
    EXPECT_TRUE(model->isLoadingStorageUsageSummary());
    EXPECT_EQ(model->itemCountText(), "Loading...");
    EXPECT_EQ(model->lastSavedText(), "Loading...");
    EXPECT_EQ(model->clearHistoryDescriptionText(), "Updating storage usage for the current folder.");
    EXPECT_FALSE(model->canClearHistory());
    ASSERT_TRUE(loaded(*model));

    const StorageUsageSummary& summary = model->storageUsageSummary();
    EXPECT_EQ(summary.itemCount, 3);
    EXPECT_EQ(summary.textItemCount, 2);
    EXPECT_EQ(summary.imageItemCount, 1);
    EXPECT_EQ(summary.lastSavedAt, newest);
    // The store's files take at least a block each.
    EXPECT_GE(summary.directorySizeBytes, 4096);
    EXPECT_FALSE(model->isLoadingStorageUsageSummary());
    EXPECT_EQ(model->itemCountText(), "3");
    EXPECT_EQ(model->contentBreakdownText(), "2 text · 1 image");
    EXPECT_EQ(model->lastSavedText(), "5 min. ago");
    // Only the unit is checked, since the exact size depends on the file system.
    EXPECT_NE(model->diskUsageText().find(" kB"), std::string::npos) << model->diskUsageText();
    EXPECT_EQ(model->clearHistoryDescriptionText(),
              "This permanently deletes all saved clipboard items from the current storage folder.");
    EXPECT_TRUE(model->canClearHistory());
    EXPECT_EQ(model->dataDirectoryPath(), defaultStorage().string());
    // The home part of the path is shown as ~.
    EXPECT_EQ(model->displayPath(), "~/.local/share/Quorvane/QuorvaneData");
    // Reset is offered only while a folder other than the default is in use.
    EXPECT_FALSE(model->canResetDirectory());

    // Opens the storage folder itself through the workspace opener.
    model->showInFileManager();
    EXPECT_EQ(workspace_.openedFiles, std::vector<fs::path>{defaultStorage()});
}

TEST_F(StorageSettingsViewModelTest, EmptyHistoryAndAnEmptyFolderReadAsNothing) {
    // Closing the services leaves the empty manager, so the count reads zero.
    services_.tearDownClipboardServices(nullptr);
    // A home whose storage folder was never made.
    environment_["HOME"] = (directory_ / "elsewhere").string();
    auto model = makeViewModel();
    // Loading still completes when the folder does not exist on disk, and it yields the empty
    // summary.
    ASSERT_TRUE(loaded(*model));
    EXPECT_EQ(model->storageUsageSummary(), StorageUsageSummary::empty());
    EXPECT_EQ(model->itemCountText(), "0");
    EXPECT_EQ(model->contentBreakdownText(), "0 text · 0 image");
    EXPECT_EQ(model->lastSavedText(), "No history yet");
    // An absent folder measures as zero bytes.
    EXPECT_EQ(model->diskUsageText(), "0 bytes");
    EXPECT_EQ(model->clearHistoryDescriptionText(),
              "No saved clipboard items are currently stored in this folder.");
    EXPECT_FALSE(model->canClearHistory());
}

TEST_F(StorageSettingsViewModelTest, LiveUpdatesReloadOnlyWhileShownAndKeepTheFiguresMeanwhile) {
    saveText("a", "alpha");
    auto model = makeViewModel();
    ASSERT_TRUE(loaded(*model));
    // A refresh after the first load keeps the old figures on screen instead of going back to the
    // loading placeholders.
    model->refresh();
    EXPECT_FALSE(model->isLoadingStorageUsageSummary()) << "later loads keep the figures on screen";
    ASSERT_TRUE(turnUntil([&] { return model->storageUsageSummary().itemCount == 1; }));
    // The page heard of "a" too; let that reload pass.
    loop_.advance(1);
    settle();

    // Provider calls count reloads; the two saves that follow must cause exactly one more.
    const int callsBefore = providerCalls_;
    // With later false the clock stands still, so both saves fall in the same debounce window.
    saveText("b", "beta", false);
    saveText("c", "gamma", false);
    // One reload for the burst, a quarter second after it.
    ASSERT_TRUE(turnUntil([&] { return loop_.pendingCount() == 1; }));
    EXPECT_EQ(providerCalls_, callsBefore);
    // Advancing by the debounce interval runs it, and that single reload sees both new entries.
    loop_.advance(StorageSettingsViewModel::liveUpdateDebounceSeconds);
    ASSERT_TRUE(turnUntil([&] { return model->storageUsageSummary().itemCount == 3; }));
    EXPECT_EQ(providerCalls_, callsBefore + 1);

    // Once hidden, the page ignores live changes: the count stays at 3 and the provider is not
    // called.
    model->settingsModuleDidHide();
    saveText("d", "delta", false);
    loop_.advance(1);
    settle();
    EXPECT_EQ(model->storageUsageSummary().itemCount, 3);
    EXPECT_EQ(providerCalls_, callsBefore + 1);
    // Showing the page again loads regardless.
    model->refresh();
    ASSERT_TRUE(turnUntil([&] { return model->storageUsageSummary().itemCount == 4; }));
}

TEST_F(StorageSettingsViewModelTest, ANewerLoadDropsTheResultOfTheOneItReplaced) {
    saveText("a", "alpha");
    auto model = makeViewModel();
    auto subscription = countNotifications(*model);
    // The first load is still on its way when the page is shown and loads again.
    model->refresh();
    saveText("b", "beta");
    model->loadStorageUsageSummary();
    ASSERT_TRUE(loaded(*model));
    settle();
    // Two entries: the newest load's result is the one kept.
    EXPECT_EQ(model->storageUsageSummary().itemCount, 2);
    EXPECT_GT(notifications_, 0);
}

TEST_F(StorageSettingsViewModelTest, SuccessfulMoveRebuildsTheServicesBeforeThePageReloadsFromThem) {
    saveText("a", "alpha");
    saveImage("b");
    auto model = makeViewModel();
    ASSERT_TRUE(loaded(*model));

    // The first question is answered by the script, and the picker returns the chosen folder. The
    // confirmation stays held for the test to answer.
    alerts_.script({"Choose Directory"});
    picker_.script({chosen()});
    model->selectDirectory();
    // From the first question on, the three buttons are off.
    EXPECT_TRUE(model->isFlowRunning());
    EXPECT_FALSE(model->canChangeDirectory());
    EXPECT_FALSE(model->canClearHistory());
    const std::size_t alertsShown = alerts_.presented.size();
    // A second request while the flow runs shows nothing more.
    model->selectDirectory();
    EXPECT_EQ(alerts_.presented.size(), alertsShown) << "a second flow must not start while one runs";
    // Confirming starts the copy. The loop then turns until the flow ends with the success alert.
    ASSERT_TRUE(alerts_.answer("Confirm Migration"));
    ASSERT_TRUE(turnUntil([&] {
        return !model->isFlowRunning() && !alerts_.presented.empty() &&
               alerts_.presented.back().messageText == "Storage Location Changed";
    }));

    // Teardown comes before the rebuild, and the shell's finish callback comes after both.
    EXPECT_EQ(services_.events, (std::vector<std::string>{"tear down", "build", "shell did finish"}));
    EXPECT_EQ(shellEvents_, (std::vector<std::string>{"will start", "did finish"}));
    EXPECT_EQ(alerts_.presented.back(),
              (Alert{AlertStyle::informational,
                     "Storage Location Changed",
                     "Clipboard data is now stored in:\n" + chosenStorage().string(),
                     {"OK"}}));
    // The reload after the move counts the copied history, not the null manager of the copy.
    ASSERT_TRUE(turnUntil([&] { return model->storageUsageSummary().itemCount == 2; }));
    // After the move the page points at the new folder and offers reset.
    EXPECT_EQ(model->dataDirectoryPath(), chosenStorage().string());
    EXPECT_TRUE(model->canResetDirectory());
    EXPECT_TRUE(model->canClearHistory());
}

TEST_F(StorageSettingsViewModelTest, CancelledMoveSaysNothingAndAFailedOneSaysWhyAfterBothShellCallbacks) {
    auto model = makeViewModel();
    ASSERT_TRUE(loaded(*model));
    alerts_.script({"Choose Directory"});
    // A cancelled picker ends the flow after the single first alert, and neither shell callback
    // runs.
    picker_.script({std::nullopt});
    model->selectDirectory();
    ASSERT_TRUE(turnUntil([&] { return !model->isFlowRunning(); }));
    EXPECT_EQ(alerts_.presented.size(), 1u);
    EXPECT_TRUE(shellEvents_.empty());

    // A plain file as the target makes the copy fail with the system's own error text.
    std::ofstream(directory_ / "plain-file") << "not a folder";
    alerts_.script({"Choose Directory", "Confirm Migration"});
    picker_.script({directory_ / "plain-file"});
    testing::LogCapture log;
    model->selectDirectory();
    ASSERT_TRUE(turnUntil([&] { return !model->isFlowRunning(); }));
    // Both shell callbacks still run around a failed move.
    EXPECT_EQ(shellEvents_, (std::vector<std::string>{"will start", "did finish"}));
    // The cause in the system's words, not only a guess at permissions.
    EXPECT_EQ(
        alerts_.presented.back(),
        (Alert{AlertStyle::warning,
               "Failed to Change Location",
               "The data could not be copied: Not a directory.\nCheck folder permissions and try again.",
               {"OK"}}));
    // The failed move leaves the default folder in use and reset unavailable.
    EXPECT_EQ(model->dataDirectoryPath(), defaultStorage().string());
    EXPECT_FALSE(model->canResetDirectory());
}

TEST_F(StorageSettingsViewModelTest, LanguageChangeDuringAMoveRebuildsThePageAndTheMoveStillReachesTheShell) {
    saveText("a", "alpha");
    auto page = makeViewModel();
    ASSERT_TRUE(loaded(*page));
    alerts_.script({"Choose Directory", "Confirm Migration"});
    picker_.script({chosen()});
    page->selectDirectory();
    // The whole flow is scripted, so the shell has been told the move started while the copy is
    // still running.
    ASSERT_EQ(shellEvents_, std::vector<std::string>{"will start"});

    // The copy is on its way; the language changes and the settings window rebuilds its pages.
    defaults_.set(AppLanguage::defaultsKey, std::string("zh-Hans"));
    // The app language is built from defaults that now hold zh-Hans. Texts made from here on come
    // out in Chinese.
    StandardAppLanguage language(defaults_);
    // The old page goes away mid-copy. The new page must take up the running flow from state it
    // did not create.
    page.reset();
    auto rebuilt = makeViewModel();
    EXPECT_TRUE(rebuilt->isFlowRunning()) << "the buttons stay off on the new page";
    EXPECT_FALSE(rebuilt->canChangeDirectory());

    // The move finishes on the new page: both shell callbacks run, and the result alert is in the
    // new language.
    ASSERT_TRUE(turnUntil([&] { return !rebuilt->isFlowRunning(); }));
    EXPECT_EQ(shellEvents_, (std::vector<std::string>{"will start", "did finish"}));
    EXPECT_EQ(alerts_.presented.back().messageText, "存储位置已更改");
    ASSERT_TRUE(turnUntil([&] {
        return rebuilt->dataDirectoryPath() == chosenStorage().string() &&
               rebuilt->storageUsageSummary().itemCount == 1;
    }));
    EXPECT_TRUE(rebuilt->canResetDirectory());
    // The breakdown is in Chinese and counts the copied entry in the new folder.
    EXPECT_EQ(rebuilt->contentBreakdownText(), "1 条文本 · 0 条图片");
}

TEST_F(StorageSettingsViewModelTest, ClearTellsClearedOnlyWhenItHappenedAndOtherwiseWhyNot) {
    saveText("a", "alpha");
    saveText("b", "beta");
    auto model = makeViewModel();
    ASSERT_TRUE(loaded(*model));

    // The confirmation is held. While it is open, both Clear and Change are off.
    model->clearHistory();
    ASSERT_EQ(alerts_.heldCount(), 1u);
    EXPECT_EQ(alerts_.presented.back().buttonTitles, (std::vector<std::string>{"Cancel", "Clear History"}));
    EXPECT_FALSE(model->canClearHistory());
    EXPECT_FALSE(model->canChangeDirectory());
    // Cancel turns Clear back on and shows nothing more.
    ASSERT_TRUE(alerts_.answer("Cancel"));
    EXPECT_TRUE(model->canClearHistory());
    EXPECT_EQ(alerts_.presented.size(), 1u);

    alerts_.script({"Clear History"});
    model->clearHistory();
    // The success alert is shown before clearHistory returns and names the folder by its display
    // path.
    EXPECT_EQ(alerts_.presented.back(),
              (Alert{AlertStyle::informational,
                     "Clipboard History Cleared",
                     "All saved clipboard history was removed from:\n~/.local/share/Quorvane/QuorvaneData",
                     {"OK"}}));
    ASSERT_TRUE(turnUntil([&] { return model->storageUsageSummary().itemCount == 0; }));
    // The two queues finish the clear behind it; until they have, the page offers to finish it. Once they
    // have and the page counted again, there is nothing left to clear.
    ASSERT_TRUE(turnUntil([&] {
        return !services_.repository->isFinishingClear() &&
               !ClipboardHistoryClearRecord::isPending(model->dataDirectoryPath());
    }));
    // A fresh count after the clear has finished. No record is pending, so the description says
    // nothing is stored and Clear is off.
    model->loadStorageUsageSummary();
    ASSERT_TRUE(turnUntil([&] {
        return model->clearHistoryDescriptionText() == L10n::text(L10nKey::storageNoSavedItems);
    })) << model->clearHistoryDescriptionText();
    EXPECT_EQ(model->storageUsageSummary().itemCount, 0);
    EXPECT_FALSE(model->canClearHistory());

    // The services went away after the page counted: the clear cannot happen and the page says so. The
    // copy comes once the clear has erased (on this clock it would be of the clear's own moment).
    saveText("c", "gamma");
    model->loadStorageUsageSummary();
    ASSERT_TRUE(turnUntil([&] { return model->storageUsageSummary().itemCount == 1; }));
    // The services are closed after the count. The empty manager refuses the clear, and its reason
    // becomes the alert text.
    services_.tearDownClipboardServices(nullptr);
    alerts_.script({"Clear History"});
    testing::LogCapture log;
    model->clearHistory();
    EXPECT_EQ(
        alerts_.presented.back(),
        (Alert{AlertStyle::warning, "Failed to Clear History", "the history store is not open", {"OK"}}));
    // A failed clear ends the flow, so Change is available again.
    EXPECT_TRUE(model->canChangeDirectory());
}

TEST_F(StorageSettingsViewModelTest, ClearRemovesTheFilesOpenWithAndDragOutLeftAndNothingElse) {
    saveText("a", "alpha");
    auto model = makeViewModel();
    ASSERT_TRUE(loaded(*model));
    // Files named as Open With and drag out leave them, plus an unrelated instance file in the
    // same folder.
    fs::create_directories(runtimeFolder() / "QuorvaneDragItems");
    for (const fs::path& file : {runtimeFolder() / "Quorvane_a.txt",
                                 runtimeFolder() / "QuorvaneDragItems" / "Quorvane_a_1234abcd.png",
                                 runtimeFolder() / "instance.lock"}) {
        std::ofstream(file) << "alpha";
    }
    alerts_.script({"Clear History"});
    // Clearing removes the first two before it returns and leaves instance.lock.
    model->clearHistory();
    EXPECT_EQ(alerts_.presented.back().messageText, "Clipboard History Cleared");
    EXPECT_FALSE(fs::exists(runtimeFolder() / "Quorvane_a.txt"));
    EXPECT_FALSE(fs::exists(runtimeFolder() / "QuorvaneDragItems" / "Quorvane_a_1234abcd.png"));
    // The instance's own files stay.
    EXPECT_TRUE(fs::exists(runtimeFolder() / "instance.lock"));
}

TEST_F(StorageSettingsViewModelTest, AFolderThatCannotBeUsedIsNamedWithWhatIsWrong) {
    auto model = makeViewModel();
    // The notice is empty while the folder state reports nothing wrong.
    EXPECT_EQ(model->storageNoticeText(), "");
    // Each state change is read on the next call, with no loop turn needed.
    folderState_.setRefused(
        defaultStorage(),
        StoragePrivacyError(StoragePrivacyError::Problem::writableByOthers, defaultStorage(), "writable"));
    EXPECT_EQ(
        model->storageNoticeText(),
        "Other users can write to ~/.local/share/Quorvane/QuorvaneData, so the clipboard history is not "
        "opened there. Remove their write access or choose another folder.");
    folderState_.setRefused(chosenStorage(), StoragePrivacyError(StoragePrivacyError::Problem::foreignOwner,
                                                                 chosenStorage(), "foreign"));
    EXPECT_EQ(
        model->storageNoticeText(),
        chosenStorage().string() +
            " belongs to another user, so the clipboard history is not opened there. Choose a folder of "
            "your own.");
    using OpenFailure = StorageFolderState::OpenFailure;
    // The error number picks the wording: EROFS reads as a read-only disk, and EACCES as missing
    // write access to the exact path given.
    folderState_.setCannotOpen(defaultStorage(), OpenFailure::ofError(defaultStorage(), EROFS));
    EXPECT_EQ(
        model->storageNoticeText(),
        "~/.local/share/Quorvane/QuorvaneData is on a read-only disk, so the clipboard history cannot be "
        "opened there. Make it writable or choose another folder.");
    folderState_.setCannotOpen(defaultStorage(),
                               OpenFailure::ofError(defaultStorage() / "quorvane.lock", EACCES));
    EXPECT_EQ(
        model->storageNoticeText(),
        "You may not write to ~/.local/share/Quorvane/QuorvaneData/quorvane.lock, so the clipboard history "
        "cannot be opened there. Give yourself write access or choose another folder.");
    // Other failures quote the message they carry.
    folderState_.setCannotOpen(defaultStorage(),
                               OpenFailure{OpenFailure::Kind::other, defaultStorage(), "disk I/O error", {}});
    EXPECT_EQ(
        model->storageNoticeText(),
        "The clipboard history in ~/.local/share/Quorvane/QuorvaneData cannot be opened: disk I/O error. "
        "Check the folder or choose another one.");
    // A folder reported opened clears the notice.
    folderState_.setOpened(defaultStorage());
    EXPECT_EQ(model->storageNoticeText(), "");
    // Saves that fail keep the history open, and the page says so too.
    folderState_.setSaveFailure(StorageFolderState::SaveFailure{true, "database or disk is full"});
    EXPECT_EQ(
        model->storageNoticeText(),
        "New copies are not being saved: the disk is full. They are saved again as soon as saving works.");
    EXPECT_FALSE(model->isHistoryClosed());
}

TEST_F(StorageSettingsViewModelTest, AnUnfinishedClearKeepsClearAvailableAndSaysWhetherItIsBeingFinished) {
    // An empty history whose last clear left its record: the files may still hold what was cleared.
    ClipboardHistoryClearRecord::begin(defaultStorage(), clock_.now());
    // The wrapper lets the test set what clearFinishing reports.
    auto finishing = std::make_shared<FinishingManager>(services_.manager);
    services_.manager = finishing;
    auto model = makeViewModel();
    ASSERT_TRUE(loaded(*model));
    EXPECT_EQ(model->storageUsageSummary().itemCount, 0);
    EXPECT_TRUE(model->isClearUnfinished());
    EXPECT_TRUE(model->canClearHistory()) << "the user cannot finish the clear";
    EXPECT_EQ(model->clearHistoryDescriptionText(),
              "The last clear did not finish, so cleared items may still be in the files. Clear all history "
              "again to finish it.");

    // Erasing behind a clear that shows done.
    finishing->finishing = ClipboardHistoryClearFinishing::erasing;
    // A refresh reads the finishing state again.
    model->refresh();
    ASSERT_TRUE(turnUntil([&] { return model->isClearBeingFinished(); }));
    EXPECT_EQ(
        model->clearHistoryDescriptionText(),
        "Finishing the clear: the cleared items are being erased from the history files. New copies are "
        "kept.");

    finishing->finishing = ClipboardHistoryClearFinishing::waitingForReader;
    model->refresh();
    ASSERT_TRUE(turnUntil(
        [&] { return model->clearBeingFinished() == ClipboardHistoryClearFinishing::waitingForReader; }));
    EXPECT_TRUE(model->canClearHistory());
    EXPECT_EQ(model->clearHistoryDescriptionText(),
              "Finishing the clear: another program is reading the history files, and the cleared items are "
              "erased from them as soon as it stops.");

    // Cleared again: done for the user, and the result says what is still being erased.
    alerts_.script({"Clear History"});
    // Clearing again succeeds, and the result adds a line about the reader.
    model->clearHistory();
    EXPECT_EQ(alerts_.presented.back().messageText, "Clipboard History Cleared");
    EXPECT_NE(alerts_.presented.back().informativeText.find(
                  "\n\nAnother program is still reading the history files; the cleared items are erased "
                  "from them as soon as it stops."),
              std::string::npos)
        << alerts_.presented.back().informativeText;

    // Once finished, the record is gone and the page is as after any clear.
    ASSERT_TRUE(turnUntil([&] { return !services_.repository->isFinishingClear(); }));
    finishing->finishing = ClipboardHistoryClearFinishing::none;
    model->refresh();
    ASSERT_TRUE(turnUntil([&] { return !model->isClearUnfinished(); }));
    EXPECT_FALSE(model->isClearBeingFinished());
    EXPECT_FALSE(model->canClearHistory());
    EXPECT_EQ(model->clearHistoryDescriptionText(),
              "No saved clipboard items are currently stored in this folder.");
}

TEST_F(StorageSettingsViewModelTest, ClearNamesTheFoldersBackupsAndRemovesThemWithTheHistory) {
    saveText("a", "alpha");
    // Left by two earlier moves into this folder and one damaged index set aside; the user's own file stays.
    const std::string old(1500, 'x');
    std::ofstream(defaultStorage() / "clipboard_history.sqlite.backup_1700000000") << old;
    std::ofstream(defaultStorage() / "clipboard_history.sqlite.backup_1700000000-wal") << old;
    std::ofstream(defaultStorage() / "clipboard_history.sqlite.backup_1710000000") << old;
    std::ofstream(defaultStorage() / "clipboard_search.sqlite.corrupt-20250101T000000Z") << old;
    std::ofstream(defaultStorage() / "notes.txt") << "mine";
    auto model = makeViewModel();
    ASSERT_TRUE(loaded(*model));

    model->clearHistory();
    ASSERT_EQ(alerts_.heldCount(), 1u);
    // The four files make 6000 bytes, shown as 6 kB, counted as three copies.
    EXPECT_NE(alerts_.presented.back().informativeText.find(
                  "The folder also holds 3 backup copies of the history (6 kB) left by earlier moves"),
              std::string::npos)
        << alerts_.presented.back().informativeText;
    // Cancelled: nothing goes.
    ASSERT_TRUE(alerts_.answer("Cancel"));
    // Cancel leaves all three copies in place.
    EXPECT_EQ(StorageBackups::summarize(defaultStorage()).count, 3);

    alerts_.script({"Clear History"});
    model->clearHistory();
    EXPECT_EQ(alerts_.presented.back().messageText, "Clipboard History Cleared");
    // Clearing removes every backup but keeps the user's file and the live history file.
    EXPECT_EQ(StorageBackups::entries(defaultStorage()), std::vector<fs::path>{});
    EXPECT_TRUE(fs::exists(defaultStorage() / "notes.txt"));
    EXPECT_TRUE(fs::exists(defaultStorage() / "clipboard_history.sqlite"));

    // Without backups the confirmation says nothing of them.
    saveText("b", "beta");
    model->loadStorageUsageSummary();
    ASSERT_TRUE(turnUntil([&] { return model->storageUsageSummary().itemCount == 1; }));
    model->clearHistory();
    // A fresh count with no backups left gives a confirmation that does not mention them.
    EXPECT_EQ(alerts_.presented.back().informativeText.find("backup"), std::string::npos);
    ASSERT_TRUE(alerts_.answer("Cancel"));
}

TEST_F(StorageSettingsViewModelTest, ARunningCopyShowsTheMoveInsteadOfTheClosedServicesEmptyHistory) {
    saveText("a", "alpha");
    auto model = makeViewModel();
    ASSERT_TRUE(loaded(*model));
    // What the copy's worker reports while the services are closed and answer with an empty history.
    manager_.setStorageMoveCopying(true);
    manager_.storageMoveBytesCopied().store(3'400'000);
    services_.tearDownClipboardServices(nullptr);
    model->loadStorageUsageSummary();
    settle();
    // The empty manager's zero is not taken; the summary keeps the last real count.
    EXPECT_EQ(model->storageUsageSummary().itemCount, 1u) << "the closed services' count was taken";
    EXPECT_TRUE(model->isMoving());
    EXPECT_EQ(model->itemCountText(), "Moving…");
    // 3,400,000 bytes show as 3.4 MB.
    EXPECT_EQ(model->diskUsageText(), "3.4 MB copied");
    EXPECT_EQ(model->lastSavedText(), "Moving…");
    EXPECT_EQ(model->contentBreakdownText(), "Moving…");
    EXPECT_NE(model->clearHistoryDescriptionText().find("being copied"), std::string::npos);

    // The move ends as the shell says it does: services rebuilt, then the page told.
    manager_.setStorageMoveCopying(false);
    services_.buildClipboardServices();
    // The page reloads on this notification and leaves the moving state once the count arrives.
    center_.post(StorageSettingsViewModel::storageDirectoryDidChangeNotification);
    ASSERT_TRUE(turnUntil([&] { return !model->isMoving(); }));
    EXPECT_EQ(model->itemCountText(), "1");
    EXPECT_NE(model->lastSavedText(), "No history yet");
}

// After the copy, the services are built again and the reopened history counts its entries, which takes a
// while for a big one: until it answers, the page goes on saying the move, behind the result alert, never
// "0" and "No history yet".
TEST_F(StorageSettingsViewModelTest, TheMoveShowsUntilTheReopenedHistoryAnswersItsFirstCount) {
    saveText("a", "alpha");
    saveText("b", "beta");
    // Shared with the wrappers the provider hands out; held wrappers push their answers onto it.
    auto heldCounts = std::make_shared<std::vector<std::function<void()>>>();
    bool holding = false;
    // Built by hand with no shell callbacks, so the provider can wrap every manager it hands out.
    StorageSettingsViewModel model(StorageSettingsViewModel::Services{
        manager_,
        [&]() -> std::shared_ptr<ClipboardHistoryManagerProtocol> {
            auto manager = std::make_shared<FinishingManager>(services_.manager);
            // Only wrappers made while holding is true keep their counts back.
            if (holding) manager->heldCounts = heldCounts;
            return manager;
        },
        StorageSettingsViewModel::migratorChangeAction(migrator_),
        StorageSettingsViewModel::migratorResetAction(migrator_), alerts_, center_, loop_, clock_, nullptr,
        nullptr, &folderState_});
    ASSERT_TRUE(loaded(model));
    ASSERT_EQ(model.itemCountText(), "2");

    // From here on, every manager the page asks for holds its counts.
    holding = true;
    alerts_.script({"Choose Directory"});
    picker_.script({chosen()});
    model.selectDirectory();
    ASSERT_TRUE(alerts_.answer("Confirm Migration"));
    ASSERT_TRUE(turnUntil([&] {
        return !model.isFlowRunning() && alerts_.presented.back().messageText == "Storage Location Changed";
    }));
    // The page has asked the reopened history but has not had an answer yet.
    ASSERT_TRUE(turnUntil([&] { return !heldCounts->empty(); }))
        << "the page never asked the reopened history";
    settle();
    // The copy is over, yet the page still says moving, because no count from the reopened history
    // has come.
    EXPECT_FALSE(manager_.isStorageMoveCopying());
    EXPECT_TRUE(model.isMoving());
    EXPECT_EQ(model.itemCountText(), "Moving…");
    EXPECT_EQ(model.lastSavedText(), "Moving…");
    EXPECT_EQ(model.contentBreakdownText(), "Moving…");

    // Answered, in the order asked: counts of the closed services are dropped, the reopened one shows.
    holding = false;
    // Moves the jobs out first, then runs them in the order they were held.
    for (const auto& answer : std::vector<std::function<void()>>(std::move(*heldCounts))) answer();
    ASSERT_TRUE(turnUntil([&] { return !model.isMoving() && model.itemCountText() == "2"; }))
        << model.itemCountText();
    EXPECT_NE(model.lastSavedText(), "No history yet");
}

TEST_F(StorageSettingsViewModelTest, ClearRefusedByTheStoreIsReportedWithItsReason) {
    saveText("a", "alpha");
    auto model = makeViewModel();
    ASSERT_TRUE(loaded(*model));
    // Another window's move starts while the confirmation is open.
    model->clearHistory();
    ASSERT_TRUE(manager_.beginStorageMove());
    testing::LogCapture log;
    // The store refuses, and its reason becomes both the alert text and the logged error.
    ASSERT_TRUE(alerts_.answer("Clear History"));
    manager_.endStorageMove();
    EXPECT_EQ(alerts_.presented.back().messageText, "Failed to Clear History");
    EXPECT_EQ(alerts_.presented.back().informativeText, "the storage directory is being moved");
    EXPECT_TRUE(
        log.contains("ERROR", "Failed to clear clipboard history: the storage directory is being moved"));
    // The entry is still there.
    model->loadStorageUsageSummary();
    ASSERT_TRUE(turnUntil([&] { return model->storageUsageSummary().itemCount == 1; }));
}

TEST(StorageSettingsFormattingTest, FiguresFollowTheInterfaceLanguage) {
    const AppLanguage english = AppLanguage::english;
    const AppLanguage chinese = AppLanguage::simplifiedChinese;
    // Thousands are grouped with commas.
    EXPECT_EQ(StorageSettingsFormatting::countText(1234567, english), "1,234,567");
    EXPECT_EQ(StorageSettingsFormatting::countText(0, chinese), "0");
    EXPECT_EQ(StorageSettingsFormatting::byteCountText(0, english), "0 bytes");
    // Negative sizes read as zero.
    EXPECT_EQ(StorageSettingsFormatting::byteCountText(-5, chinese), "0 字节");
    EXPECT_EQ(StorageSettingsFormatting::byteCountText(1, english), "1 byte");
    EXPECT_EQ(StorageSettingsFormatting::byteCountText(999, english), "999 bytes");
    // Units are decimal, so 1000 bytes make 1 kB.
    EXPECT_EQ(StorageSettingsFormatting::byteCountText(1000, english), "1 kB");
    EXPECT_EQ(StorageSettingsFormatting::byteCountText(999'499, english), "999 kB");
    // Rounding would give "1,000 kB": the next unit takes over.
    EXPECT_EQ(StorageSettingsFormatting::byteCountText(999'600, english), "1 MB");
    // 1,250,000 shows with one decimal as 1.2 MB; 3,456,000,000 shows with two as 3.46 GB.
    EXPECT_EQ(StorageSettingsFormatting::byteCountText(1'250'000, english), "1.2 MB");
    EXPECT_EQ(StorageSettingsFormatting::byteCountText(3'456'000'000, english), "3.46 GB");
    // 7200 seconds apart reads as 2 hours.
    EXPECT_EQ(StorageSettingsFormatting::relativeTimeText(Date(1000), Date(1000 + 7200), english),
              "2 hr. ago");
}

// The formatters are kept between calls: a figure in one language must not take the other's words or a
// unit kept from an earlier figure, whichever order the languages come in.
TEST(StorageSettingsFormattingTest, EachLanguageKeepsItsOwnTextsAcrossCalls) {
    const AppLanguage english = AppLanguage::english;
    const AppLanguage chinese = AppLanguage::simplifiedChinese;
    // Two rounds, so each language is formatted both first and right after the other.
    for (int round = 0; round < 2; ++round) {
        // In Chinese a nonzero byte count has no space before the unit, while zero keeps one.
        EXPECT_EQ(StorageSettingsFormatting::byteCountText(1, chinese), "1字节");
        EXPECT_EQ(StorageSettingsFormatting::byteCountText(1, english), "1 byte");
        EXPECT_EQ(StorageSettingsFormatting::byteCountText(512, chinese), "512字节");
        EXPECT_EQ(StorageSettingsFormatting::byteCountText(2, english), "2 bytes");
        EXPECT_EQ(StorageSettingsFormatting::byteCountText(0, english), "0 bytes");
        EXPECT_EQ(StorageSettingsFormatting::byteCountText(0, chinese), "0 字节");
        // From kB up, both languages give the same text.
        for (const AppLanguage language : {chinese, english}) {
            EXPECT_EQ(StorageSettingsFormatting::byteCountText(999'499, language), "999 kB");
            EXPECT_EQ(StorageSettingsFormatting::byteCountText(999'949'999, language), "999.9 MB");
            // 999,950,000 would round to 1,000 MB, so GB takes over.
            EXPECT_EQ(StorageSettingsFormatting::byteCountText(999'950'000, language), "1 GB");
            EXPECT_EQ(StorageSettingsFormatting::byteCountText(12'345'678'901'234, language), "12,345.68 GB");
            EXPECT_EQ(StorageSettingsFormatting::byteCountText(1000, language), "1 kB");
            EXPECT_EQ(StorageSettingsFormatting::countText(12'345'678, language), "12,345,678");
            EXPECT_EQ(StorageSettingsFormatting::countText(7, language), "7");
        }
    }
}

// A folder refused or not openable is not an empty one: the figures say the history is not opened (the
// folder's size is still measured), and they come back when the state says it opened.
TEST_F(StorageSettingsViewModelTest, AFolderThatCannotBeUsedReadsAsNotOpenedNotAsEmpty) {
    saveText("a", "alpha");
    auto model = makeViewModel();
    ASSERT_TRUE(loaded(*model));
    EXPECT_EQ(model->itemCountText(), "1");
    folderState_.setRefused(
        defaultStorage(),
        StoragePrivacyError(StoragePrivacyError::Problem::writableByOthers, defaultStorage(), "writable"));
    // All three figures read Not opened, while disk usage is still measured.
    for (const std::string& shown :
         {model->itemCountText(), model->contentBreakdownText(), model->lastSavedText()})
        EXPECT_EQ(shown, "Not opened");
    EXPECT_EQ(model->clearHistoryDescriptionText(), L10n::text(L10nKey::storageRefusedOverviewDescription));
    EXPECT_NE(model->diskUsageText(), "Not opened");

    folderState_.setCannotOpen(defaultStorage(),
                               StorageFolderState::OpenFailure::ofError(defaultStorage(), EACCES));
    EXPECT_EQ(model->itemCountText(), "Not opened");
    EXPECT_EQ(model->clearHistoryDescriptionText(),
              L10n::text(L10nKey::storageCannotOpenOverviewDescription));

    // Every showing of the page asks for the folder to be looked at again; the state decides what is due.
    int rechecks = 0;
    // Each refresh calls the recheck, so two refreshes make two calls.
    model->setStorageFolderRecheck([&] { ++rechecks; });
    model->refresh();
    model->refresh();
    EXPECT_EQ(rechecks, 2);

    // The history opens again: the page counts it without being shown anew.
    const int loadsBefore = providerCalls_;
    // Setting the state to opened starts a load without a refresh.
    folderState_.setOpened(defaultStorage());
    ASSERT_TRUE(loaded(*model));
    EXPECT_GT(providerCalls_, loadsBefore);
    EXPECT_EQ(model->itemCountText(), "1");
}

// A move that fails for room says to make room, not to check permissions; any other cause keeps the
// permission advice.
// The cause is told by its error number, in the interface language: a full disk says to make room, a
// read-only one to check the folder, and neither ends in the system's English.
TEST_F(StorageSettingsViewModelTest, AMoveThatRanOutOfRoomSaysToFreeSpace) {
    auto model = makeViewModel();
    ASSERT_TRUE(loaded(*model));
    // Each case pairs an error, the interface language and the expected text.
    struct Case {
        std::errc error;
        const char* language;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {std::errc::no_space_on_device, "en",
         "The data could not be copied: no space is left on the disk.\nFree some space on the disk of the "
         "new "
         "folder and try again."},
        {std::errc::read_only_file_system, "en",
         "The data could not be copied: the disk is read-only.\nCheck folder permissions and try again."},
        {std::errc::no_space_on_device, "zh-Hans",
         "无法复制数据：磁盘空间已满。\n请在新文件夹所在的磁盘上释放一些空间后重试。"},
        {std::errc::permission_denied, "zh-Hans", "无法复制数据：没有权限。\n请检查文件夹权限后重试。"},
    };
    for (const auto& [error, language, expected] : cases) {
        const std::error_code code = std::make_error_code(error);
        SCOPED_TRACE(code.message() + " in " + language);
        // The language is stored and a language object built from it before the model, so the
        // model's texts use it.
        defaults_.set(AppLanguage::defaultsKey, std::string(language));
        StandardAppLanguage followed(defaults_);
        // A new model for each case. Its change action records the failure cause on the manager
        // and reports failure without copying anything.
        model = std::make_unique<StorageSettingsViewModel>(StorageSettingsViewModel::Services{
            manager_, [this] { return services_.manager; },
            [this, code](std::function<void()>, StorageSettingsViewModel::DirectoryCompletion done) {
                manager_.setLastStorageMoveFailureCause(code.message(), code);
                done(StorageMoveOutcome::failed);
            },
            nullptr, alerts_, center_, loop_, clock_, nullptr, nullptr});
        model->selectDirectory();
        ASSERT_FALSE(alerts_.presented.empty());
        EXPECT_EQ(alerts_.presented.back().informativeText, expected);
    }
}

// Entries with the id "planted" in the history of `folder`; -1 when it cannot be read.
std::int64_t plantedRows(const fs::path& folder) {
    // Opens the history read-only. If opening, preparing or stepping fails, -1 is returned.
    sqlite3* db = nullptr;
    std::int64_t rows = -1;
    if (sqlite3_open_v2((folder / "clipboard_history.sqlite").c_str(), &db, SQLITE_OPEN_READONLY, nullptr) ==
        SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT count(*) FROM ClipboardHistoryIndex WHERE id = 'planted'", -1,
                               &statement, nullptr) == SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW)
            rows = sqlite3_column_int64(statement, 0);
        sqlite3_finalize(statement);
    }
    // sqlite3_open_v2 can leave a handle even when it fails, so close always runs; finalize and
    // close do nothing when given null.
    sqlite3_close(db);
    return rows;
}

// Reset from a folder others can write to copies none of its history: the default folder is used as it
// was, the result says why, and the planted file is not there.
TEST_F(StorageSettingsViewModelTest, ResetFromARefusedFolderCopiesNothingAndSaysWhy) {
    // A first move into the chosen folder sets up the folder to be refused.
    alerts_.script({"Choose Directory", "Confirm Migration"});
    picker_.script({chosen()});
    auto model = makeViewModel();
    model->selectDirectory();
    ASSERT_TRUE(turnUntil([&] { return !model->isFlowRunning(); }));
    ASSERT_EQ(manager_.storageDirectoryURL(), chosenStorage());
    // An entry is saved into the chosen folder's history, then the services are closed so the file
    // can be read directly.
    saveText("planted", "planted by another user");
    services_.tearDownClipboardServices(nullptr);
    ASSERT_EQ(plantedRows(chosenStorage()), 1);
    // Makes the folder writable by everyone, which the reset must refuse to copy from.
    ASSERT_EQ(::chmod(chosenStorage().c_str(), 0777), 0);

    alerts_.script({"Confirm Reset"});
    model->resetDirectory();
    ASSERT_TRUE(turnUntil([&] { return !model->isFlowRunning(); }));
    // The reset still switches to the default folder.
    EXPECT_EQ(manager_.storageDirectoryURL(), defaultStorage());
    EXPECT_EQ(plantedRows(chosenStorage()), 1) << "the refused folder keeps its history";
    // Zero rows means the entry was not carried over.
    EXPECT_EQ(plantedRows(defaultStorage()), 0) << "the planted entry was copied in";
    ASSERT_FALSE(alerts_.presented.empty());
    const Alert& result = alerts_.presented.back();
    EXPECT_EQ(result.messageText, "Storage Location Reset");
    EXPECT_NE(result.informativeText.find("Nothing was copied from " + chosenStorage().string() +
                                          ": other users could change it"),
              std::string::npos)
        << result.informativeText;
    // One account of what happened: nothing claims a copy was made.
    EXPECT_EQ(result.informativeText.find("copied back"), std::string::npos) << result.informativeText;
    // rfind from position 0 checks that the text starts with the default-folder line.
    EXPECT_EQ(result.informativeText.rfind("Clipboard data is now stored in the default folder:\n" +
                                               manager_.displayPath(defaultStorage()),
                                           0),
              0u)
        << result.informativeText;
    // The reset started and finished the shell's work again, but only the first move copied.
    EXPECT_EQ(shellEvents_, (std::vector<std::string>{"will start", "did finish"}))
        << "only the first move copied";
}

}  // namespace
}  // namespace quorvane
