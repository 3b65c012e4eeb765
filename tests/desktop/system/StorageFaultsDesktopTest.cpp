// The storage folder when something is wrong with it, as the user meets it with the whole program built:
// a folder others can write to (moves copy nothing out of it, and narrowing its mode takes it back without a
// restart) and a disk that fills up (the tray's first line and the panel's footer say copies are not saved,
// and the next copy once there is room is stored, listed and found). The full disk is a small tmpfs in a
// private mount namespace: the test runs itself again under `unshare -m` (and without root's dac_override),
// which needs root (CI runs as root); a developer without root skips that test. Pictures of the tray and the
// footer on the full disk, light and dark, English and Chinese, land in the screenshot folder.

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QProcess>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/AppAssembler.h"
#include "app/AppWindows.h"
#include "app/model/AppCoordinator.h"
#include "app/widgets/TrayIcon.h"
#include "capture/EmptyClipboardMonitor.h"
#include "desktop/support/DesktopSession.h"
#include "desktop/support/ScreenshotTest.h"
#include "l10n/L10n.h"
#include "panel/widgets/ClipboardPanelController.h"
#include "platform/memory/FakeFolderPicker.h"
#include "preferences/SettingsAccessors.h"
#include "settings/model/StorageSettingsViewModel.h"
#include "settings/widgets/StorageSettingsView.h"
#include "support/LogCapture.h"
#include "support/ProgramFixture.h"
#include "support/ReadOnlyDirectory.h"
#include "system/DataDirectoryMigrator.h"

namespace quorvane {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::DesktopSession;

// Set in the copy of the test program that runs in its own mount namespace.
constexpr const char* kPrivateMountsKey = "QUORVANE_TEST_IN_PRIVATE_MOUNTS";

// What the whole program's windows share in these tests.
class StorageFaultsProgram : protected testing::ProgramFixture {
protected:
    explicit StorageFaultsProgram(std::optional<std::string> storageFolderName)
        : ProgramFixture(std::move(storageFolderName)) {}

    void settle() {
        for (int turn = 0; turn < 5; ++turn) {
            loop_->runUntilIdle();
            QApplication::processEvents();
        }
    }

    // The tray menu as it opens.
    QMenu* openedMenu(AppCoordinator& coordinator, TrayIcon& tray) {
        coordinator.menuBarManager()->menuNeedsUpdate();
        settle();
        tray.render();
        return tray.menu();
    }

    static std::string firstLine(QMenu& menu) {
        if (menu.actions().isEmpty()) return {};
        return menu.actions().front()->text().toStdString();
    }

    // The label of a visible top-level window that shows `text` exactly.
    static QLabel* shownLabel(const std::string& text) {
        const QString wanted = QString::fromStdString(text);
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (!window->isVisible()) continue;
            for (QLabel* label : window->findChildren<QLabel*>()) {
                if (label->isVisible() && label->text() == wanted) return label;
            }
        }
        return nullptr;
    }

    // The Storage page's flows over the program's own migrator; the alerts and the picker answer as
    // scripted.
    std::unique_ptr<StorageSettingsViewModel> storagePage(AppAssembler& assembler,
                                                          DataDirectoryMigrator& migrator) {
        return std::make_unique<StorageSettingsViewModel>(StorageSettingsViewModel::Services{
            dataDirectory_, [&assembler] { return assembler.clipboardHistoryManager(); },
            StorageSettingsViewModel::migratorChangeAction(migrator),
            StorageSettingsViewModel::migratorResetAction(migrator), alerts_, notifications_, *loop_,
            fakeClock_, nullptr, nullptr, &assembler.storageFolderState()});
    }

    bool flowEnded(StorageSettingsViewModel& page, AppAssembler& assembler) {
        return runQueuedWorkUntil(assembler, [&] { return !page.isFlowRunning(); });
    }

    static const ClipboardPanelViewModel& panelViewModel(AppAssembler& assembler) {
        auto* panel = dynamic_cast<ClipboardPanelController*>(
            assembler.windowFactories().activeClipboardPanelController());
        EXPECT_NE(panel, nullptr);
        return panel->viewModel();
    }

    static bool lists(const ClipboardPanelViewModel& viewModel, const std::string& preview) {
        for (const auto& item : viewModel.clipboardItems()) {
            if (item.preview.find(preview) != std::string::npos) return true;
        }
        return false;
    }

    // The coordinator's command toggles the panel: these say which way.
    void setPanelVisible(AppAssembler& assembler, AppCoordinator& coordinator, bool visible) {
        ClipboardPanelControlling* active = assembler.windowFactories().activeClipboardPanelController();
        ASSERT_NE(active, nullptr);
        if (active->isPanelVisible() != visible) coordinator.showClipboardPanel();
        settle();
    }

    // Shows the panel and waits until it lists `present` (when given) and not `absent`.
    bool panelShows(AppAssembler& assembler, AppCoordinator& coordinator, const std::string& present,
                    const std::string& absent = {}) {
        setPanelVisible(assembler, coordinator, true);
        const ClipboardPanelViewModel& viewModel = panelViewModel(assembler);
        return DesktopSession::processEventsUntil(
            [&] {
                runQueuedWork(assembler);
                QApplication::processEvents();
                return !viewModel.isLoading() && (present.empty() || lists(viewModel, present)) &&
                       (absent.empty() || !lists(viewModel, absent));
            },
            15s);
    }
};

// ---- A refused folder ----

class RefusedFolderDesktopTest : public ::testing::Test, protected StorageFaultsProgram {
protected:
    RefusedFolderDesktopTest() : StorageFaultsProgram(std::nullopt) {}

    void SetUp() override { DESKTOP_SESSION_OR_SKIP(); }

    fs::path clips() const { return directory_ / "clips"; }
    fs::path clipsStorage() const { return clips() / DataDirectoryManager::dataSubdirectoryName; }

    FakeFolderPicker picker_;
};

TEST_F(RefusedFolderDesktopTest, ResetAndChooseFromARefusedFolderNeverBringItsRowsIntoTheNewFolder) {
    const std::string planted = "planted row — 他人写入的 secret";
    const std::string fresh = "fresh row after the reset ✓";
    fs::create_directories(clips());
    dataDirectory_.applyCustomDirectory(clips());
    {
        // The row another user put there, written while the folder was still private.
        auto before = makeAssembler();
        copyTextAndPoll(planted);
        runQueuedWork(*before);
        before->shutdown();
    }
    ASSERT_EQ(historyRows(clipsStorage()), 1);
    ASSERT_EQ(::chmod(clipsStorage().c_str(), 0777), 0);

    testing::LogCapture log;
    auto assembler = makeAssembler(AppEnvironment{}, &registrar_);
    ASSERT_TRUE(assembler->storageFolderState().refusal()) << "the folder others can write to was opened";
    DataDirectoryMigrator migrator(dataDirectory_, *assembler, alerts_, picker_, *loop_, fakeClock_);
    AppWindows windows(*assembler, windowsPlatform());
    const auto coordinator = makeCoordinator(*assembler, windows);
    coordinator->startClipboardPanelCoordinator();
    auto page = storagePage(*assembler, migrator);

    alerts_.script({L10n::text(L10nKey::storageConfirmResetButton)});
    page->resetDirectory();
    ASSERT_TRUE(flowEnded(*page, *assembler));
    EXPECT_EQ(dataDirectory_.storageDirectoryURL(), storage());
    EXPECT_FALSE(assembler->storageFolderState().refusal()) << "the private default folder was not opened";
    const Alert reset = alerts_.presented.back();
    EXPECT_EQ(reset.messageText, L10n::text(L10nKey::storageLocationResetTitle));
    EXPECT_NE(reset.informativeText.find(L10n::text(L10nKey::storageMoveSourceRefusedNote,
                                                    dataDirectory_.displayPath(clipsStorage()))),
              std::string::npos)
        << reset.informativeText;
    EXPECT_EQ(historyRows(clipsStorage()), 1) << "the refused folder was changed";

    copyTextAndPoll(fresh);
    ASSERT_TRUE(panelShows(*assembler, *coordinator, fresh, planted)) << "the panel lists the planted row";
    EXPECT_EQ(historyRows(), 1);
    const auto found = search(*assembler, "planted");
    ASSERT_TRUE(found);
    EXPECT_TRUE(found->empty()) << found->front();

    // Choose... from the default folder once others can write to it: the chosen folder gets nothing.
    ASSERT_EQ(::chmod(storage().c_str(), 0777), 0);
    assembler->buildClipboardServices();
    ASSERT_TRUE(assembler->storageFolderState().refusal());
    const fs::path other = directory_ / "other";
    fs::create_directories(other);
    alerts_.script({L10n::text(L10nKey::storageChooseDirectoryButton),
                    L10n::text(L10nKey::storageConfirmMigrationButton)});
    picker_.script({other});
    page->selectDirectory();
    ASSERT_TRUE(flowEnded(*page, *assembler));
    const fs::path otherStorage = other / DataDirectoryManager::dataSubdirectoryName;
    EXPECT_EQ(dataDirectory_.storageDirectoryURL(), otherStorage);
    const Alert changed = alerts_.presented.back();
    EXPECT_EQ(changed.messageText, L10n::text(L10nKey::storageLocationChangedTitle));
    EXPECT_NE(changed.informativeText.find(
                  L10n::text(L10nKey::storageMoveSourceRefusedNote, dataDirectory_.displayPath(storage()))),
              std::string::npos)
        << changed.informativeText;
    EXPECT_EQ(historyRows(otherStorage), 0) << "rows of the refused folder reached the chosen one";
    ASSERT_TRUE(panelShows(*assembler, *coordinator, {}, fresh));
    EXPECT_TRUE(panelViewModel(*assembler).clipboardItems().empty());
    EXPECT_FALSE(log.contains("ERROR", "Failed to migrate storage directory"));
}

TEST_F(RefusedFolderDesktopTest, NarrowingTheFoldersModeWhileRunningLetsTheNextCopyBeStored) {
    fs::create_directories(storage());
    ASSERT_EQ(::chmod(storage().c_str(), 0777), 0);
    auto assembler = makeAssembler(AppEnvironment{}, &registrar_);
    ASSERT_TRUE(assembler->storageFolderState().refusal());
    AppWindows windows(*assembler, windowsPlatform());
    const auto coordinator = makeCoordinator(*assembler, windows);
    coordinator->startMenuBar();
    coordinator->startClipboardPanelCoordinator();
    TrayIcon tray(*coordinator->menuBarManager());
    settle();

    const std::string refusedLine =
        L10n::text(L10nKey::storageRefusedMenuTitle, dataDirectory_.displayPath(storage()));
    QMenu* menu = openedMenu(*coordinator, tray);
    ASSERT_EQ(firstLine(*menu), refusedLine);
    copyTextAndPoll("lost while refused");
    runQueuedWork(*assembler);
    EXPECT_FALSE(fs::exists(historyFile()));

    // The user follows the advice; the next look at the tray takes the folder back.
    ASSERT_EQ(::chmod(storage().c_str(), 0755), 0);
    menu = openedMenu(*coordinator, tray);
    ASSERT_TRUE(DesktopSession::processEventsUntil(
        [&] {
            settle();
            return !assembler->storageFolderState().refusal();
        },
        10s))
        << "the mended folder was not opened";
    settle();
    tray.render();
    EXPECT_NE(firstLine(*tray.menu()), refusedLine);
    EXPECT_EQ(fs::status(storage()).permissions() & fs::perms::all, fs::perms::owner_all);

    const std::string kept = "kept after mending — 修好了";
    copyTextAndPoll(kept);
    runQueuedWork(*assembler);
    EXPECT_EQ(historyRows(), 1);
    EXPECT_TRUE(panelShows(*assembler, *coordinator, kept));
}

// A panel on show while the history comes back: the centred and the floating presentation, each left open
// while a mended folder is taken back and while a move finishes, lists the history within 4 s without being
// closed and opened again.
class OpenPanelDesktopTest : public ::testing::TestWithParam<bool>, protected StorageFaultsProgram {
protected:
    OpenPanelDesktopTest() : StorageFaultsProgram(std::nullopt) {}

    void SetUp() override {
        DESKTOP_SESSION_OR_SKIP();
        if (GetParam()) defaults_->set(SettingsKey::directClipboardPresentationMode, std::string("floating"));
    }

    static AppEnvironment direct() {
        return AppEnvironment{{{"QuorvaneDistributionChannel", DefaultsValue(std::string("DIRECT"))}}};
    }

    // The panel on show lists `text` within 4 s, with no hiding or showing in between.
    ::testing::AssertionResult listsWhileOpen(AppAssembler& assembler, const std::string& text) {
        ClipboardPanelControlling* active = assembler.windowFactories().activeClipboardPanelController();
        const ClipboardPanelViewModel& viewModel = panelViewModel(assembler);
        const bool listed = DesktopSession::processEventsUntil(
            [&] {
                // Time goes on for the panel's timers (its search pause) as it would on screen.
                loop_->advance(0.02);
                runQueuedWork(assembler);
                QApplication::processEvents();
                return lists(viewModel, text);
            },
            4s);
        if (!active->isPanelVisible()) return ::testing::AssertionFailure() << "the panel was hidden";
        if (!listed)
            return ::testing::AssertionFailure()
                   << "the open panel lists " << viewModel.clipboardItems().size() << " entries";
        return ::testing::AssertionSuccess();
    }

    FakeFolderPicker picker_;
};

TEST_P(OpenPanelDesktopTest, ListsTheHistoryWhenAMendedFolderIsTakenBackAndWhenAMoveFinishes) {
    const std::string kept = "kept through it all — 一直都在";
    {
        auto before = makeAssembler(direct());
        copyTextAndPoll(kept);
        runQueuedWork(*before);
        before->shutdown();
    }
    ASSERT_EQ(::chmod(storage().c_str(), 0777), 0);
    auto assembler = makeAssembler(direct(), &registrar_);
    ASSERT_EQ(assembler->storageFolderState().condition(), StorageFolderState::Condition::refused);
    AppWindows windows(*assembler, windowsPlatform());
    const auto coordinator = makeCoordinator(*assembler, windows);
    coordinator->startMenuBar();
    coordinator->startClipboardPanelCoordinator();
    TrayIcon tray(*coordinator->menuBarManager());
    settle();
    ASSERT_TRUE(panelShows(*assembler, *coordinator, {}, kept));
    ClipboardPanelControlling* shown = assembler->windowFactories().activeClipboardPanelController();
    ASSERT_TRUE(shown->isPanelVisible());

    // Mended while the panel shows; the tray's menu opening takes it back.
    ASSERT_EQ(::chmod(storage().c_str(), 0700), 0);
    openedMenu(*coordinator, tray);
    EXPECT_TRUE(listsWhileOpen(*assembler, kept));
    EXPECT_EQ(assembler->windowFactories().activeClipboardPanelController(), shown);

    // A move to another folder, the panel still open.
    const fs::path clips = directory_ / "clips";
    fs::create_directories(clips);
    DataDirectoryMigrator migrator(dataDirectory_, *assembler, alerts_, picker_, *loop_, fakeClock_);
    auto page = storagePage(*assembler, migrator);
    alerts_.script({L10n::text(L10nKey::storageChooseDirectoryButton),
                    L10n::text(L10nKey::storageConfirmMigrationButton)});
    picker_.script({clips});
    page->selectDirectory();
    ASSERT_TRUE(flowEnded(*page, *assembler));
    ASSERT_EQ(dataDirectory_.storageDirectoryURL(), clips / DataDirectoryManager::dataSubdirectoryName);
    EXPECT_TRUE(listsWhileOpen(*assembler, kept));
}

INSTANTIATE_TEST_SUITE_P(Presentations, OpenPanelDesktopTest, ::testing::Bool(),
                         [](const auto& info) { return std::string(info.param ? "Floating" : "Centred"); });

// ---- Saves that fail ----

// A fault that makes every save fail while the program runs, said where the user looks until it is gone. The
// test runs itself again without root's dac_override, so file modes hold as a normal user meets them; `key`
// is set in that copy's environment.
class SaveFailureDesktopTest : public testing::ScreenshotTest, protected StorageFaultsProgram {
protected:
    SaveFailureDesktopTest(QString prefix, std::optional<std::string> storageFolderName)
        : ScreenshotTest(std::move(prefix)), StorageFaultsProgram(std::move(storageFolderName)) {}

    // The panel's label saying `footerLine_`, once it shows; none after 10 s.
    QLabel* waitForFooterLine() {
        QLabel* said = nullptr;
        DesktopSession::processEventsUntil(
            [&] {
                settle();
                return (said = shownLabel(footerLine_)) != nullptr;
            },
            10s);
        return said;
    }

    // Runs this test again as said above, behind `wrapper` (a command that runs the rest) when given; false
    // (with the reason) when it cannot.
    static ::testing::AssertionResult runAgainAsAUser(const char* key, QStringList wrapper) {
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        const QString filter =
            QStringLiteral("--gtest_filter=%1.%2").arg(info->test_suite_name(), info->name());
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(key, "1");
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::MergedChannels);
        wrapper << "setpriv"
                << "--inh-caps=-dac_override"
                << "--bounding-set=-dac_override"
                << QString::fromStdString(fs::read_symlink("/proc/self/exe").string()) << filter;
        const QString program = wrapper.takeFirst();
        child.start(program, wrapper);
        if (!child.waitForStarted(10000))
            return ::testing::AssertionFailure() << program.toStdString() << " did not start";
        if (!child.waitForFinished(240000)) {
            child.kill();
            return ::testing::AssertionFailure() << "the test run again did not end";
        }
        const QByteArray output = child.readAll();
        if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0 ||
            !output.contains("[  PASSED  ] 1 test"))
            return ::testing::AssertionFailure() << output.toStdString();
        return ::testing::AssertionSuccess();
    }

    // The program with its tray and panels, one entry stored.
    void startWithOneEntry(const std::string& text) {
        assembler_ = makeAssembler(AppEnvironment{}, &registrar_);
        ASSERT_FALSE(assembler_->storageFolderState().refusal());
        windows_ = std::make_unique<AppWindows>(*assembler_, windowsPlatform());
        coordinator_ = makeCoordinator(*assembler_, *windows_);
        coordinator_->startMenuBar();
        coordinator_->startClipboardPanelCoordinator();
        tray_ = std::make_unique<TrayIcon>(*coordinator_->menuBarManager());
        copyTextAndPoll(text);
        runQueuedWork(*assembler_);
        ASSERT_EQ(historyRows(), 1);
    }

    // `text` copied while the fault lasts is not saved, and the tray's first line and the panel's footer say
    // so, naming `cause`; their pictures are taken.
    void expectCopiesSaidNotSaved(const std::string& text, L10nKey cause) {
        copyTextAndPoll(text);
        runQueuedWork(*assembler_);
        ASSERT_TRUE(assembler_->historySaveFailure()) << "the save went through";
        const auto failure = assembler_->historySaveFailure();
        EXPECT_EQ(failure->isDiskFull(), cause == L10nKey::historySaveFailedDiskFull)
            << failure->description << " (" << failure->resultCode << ")";
        settle();

        menuLine_ = L10n::text(L10nKey::historySaveFailedMenuTitle, L10n::text(cause));
        QMenu* menu = openedMenu(*coordinator_, *tray_);
        ASSERT_EQ(firstLine(*menu), menuLine_);
        EXPECT_FALSE(menu->actions().front()->isEnabled());
        menu->popup(QPoint(40, 40));
        ASSERT_TRUE(DesktopSession::processEventsUntil([&] { return menu->isVisible(); }, 10s));
        DesktopSession::processEventsFor(200ms);
        save(*menu, "tray-menu", 8);
        menu->hide();

        footerLine_ = L10n::text(L10nKey::historySaveFailedStatus, L10n::text(cause));
        setPanelVisible(*assembler_, *coordinator_, true);
        QLabel* said = waitForFooterLine();
        ASSERT_NE(said, nullptr) << "the footer does not say copies are not saved";
        DesktopSession::processEventsFor(300ms);
        save(*said->window(), "panel");
        setPanelVisible(*assembler_, *coordinator_, false);
    }

    // Once the fault is gone: `text` copied now is stored, the lines go, and it is listed and found by
    // `word`.
    void expectNextCopyStored(const std::string& text, const std::string& word) {
        copyTextAndPoll(text);
        runQueuedWork(*assembler_);
        EXPECT_FALSE(assembler_->historySaveFailure());
        EXPECT_EQ(historyRows(), 2);
        EXPECT_NE(firstLine(*openedMenu(*coordinator_, *tray_)), menuLine_);
        ASSERT_TRUE(panelShows(*assembler_, *coordinator_, text));
        EXPECT_TRUE(DesktopSession::processEventsUntil(
            [&] {
                settle();
                return shownLabel(footerLine_) == nullptr;
            },
            10s))
            << "the footer still says copies are not saved";
        const auto found = search(*assembler_, word);
        ASSERT_TRUE(found);
        ASSERT_EQ(found->size(), 1u);
        EXPECT_NE(found->front().find(word), std::string::npos) << found->front();
    }

    std::unique_ptr<AppAssembler> assembler_;
    std::unique_ptr<AppWindows> windows_;
    std::unique_ptr<AppCoordinator> coordinator_;
    std::unique_ptr<TrayIcon> tray_;
    std::string menuLine_;
    std::string footerLine_;
};

// A disk that fills up: a small tmpfs in a private mount namespace (the test runs itself again under
// `unshare -m`).
class FullDiskDesktopTest : public SaveFailureDesktopTest {
protected:
    // In a folder of its own named by the environment, or, with no name, in the default one, which a move
    // can leave.
    explicit FullDiskDesktopTest(std::optional<std::string> storageFolderName = "small")
        : SaveFailureDesktopTest("full-disk", std::move(storageFolderName)) {}

    void TearDown() override {
        tray_.reset();
        coordinator_.reset();
        windows_.reset();
        assembler_.reset();
        if (mounted_) ::umount2(storage().c_str(), MNT_DETACH);
        ScreenshotTest::TearDown();
    }

    // The first run of the test runs it again in a private mount namespace and returns false once that copy
    // ended (or says in `skipped` why it could not); the copy mounts a small file system of `options` on the
    // storage folder and returns true.
    bool onASmallDisk(const char* options, std::string& skipped) {
        if (!std::getenv(kPrivateMountsKey)) {
            if (::geteuid() != 0) {
                skipped = "mounting the small file system this test fills needs root (CI runs as root)";
            } else {
                EXPECT_TRUE(
                    runAgainAsAUser(kPrivateMountsKey, {"unshare", "-m", "--propagation", "private"}));
            }
            return false;
        }
        fs::create_directories(storage());
        mounted_ = ::mount("tmpfs", storage().c_str(), "tmpfs", 0, options) == 0;
        EXPECT_TRUE(mounted_) << std::strerror(errno);
        return mounted_;
    }

    // Writes a file until the file system refuses more; its size.
    std::uintmax_t fill(const fs::path& file) {
        std::ofstream out(file, std::ios::binary);
        const std::string block(4096, 'f');
        std::uintmax_t written = 0;
        while (out.write(block.data(), static_cast<std::streamsize>(block.size())) && out.flush())
            written += block.size();
        return written;
    }

    bool mounted_ = false;
};

TEST_P(FullDiskDesktopTest, TheTrayAndTheFooterSayCopiesAreNotSavedUntilThereIsRoomAgain) {
    std::string skipped;
    if (!onASmallDisk("size=6m,mode=0700", skipped)) {
        if (!skipped.empty()) GTEST_SKIP() << skipped;
        return;
    }
    startWithOneEntry("stored before the disk filled");

    const fs::path filler = storage() / "filler";
    ASSERT_GT(fill(filler), 0u);
    // A large copy needs room a small one might still find in the files' free pages. Its first hundred
    // characters have no ideograph, so it is stored as its own search text, unlike the copy after it.
    std::string large;
    while (large.size() < 2'500'000) large += "full disk line, then 满盘 ";
    testing::LogCapture log;
    expectCopiesSaidNotSaved(large, L10nKey::historySaveFailedDiskFull);

    fs::remove(filler);
    expectNextCopyStored("stored once there was room — 有空间了", "有空间了");
    EXPECT_TRUE(log.contains("INFO", "Saving clipboard history works again"));
}

// The index's fill at a start meets a full disk: the panel lists the history meanwhile, and once there is
// room the retries fill the index again without a restart, so searches use it.
class IndexFillFullDiskDesktopTest : public FullDiskDesktopTest {
protected:
    using FullDiskDesktopTest::FullDiskDesktopTest;

    static constexpr int kEntries = 200;

    // A history of kEntries notes on a small disk, then a start without an index on that disk filled up
    // to the history's own files, whose fill the full disk stops; false when the test is not to go on here
    // (`skipped` says why, or this is the run that ran the test again). The filler is storage()/"filler".
    bool startOnAFullDiskWithoutAnIndex(testing::LogCapture& log, std::string& skipped) {
        if (!onASmallDisk("size=12m,mode=0700", skipped)) return false;
        startWithOneEntry("kept note 0");
        for (int i = 1; i < kEntries; ++i) {
            std::string text = "kept note " + std::to_string(i) + ":";
            while (text.size() < 1500) text += " words of a note, 笔记的字 " + std::to_string(text.size());
            copyTextAndPoll(text);
            runQueuedWork(*assembler_);
        }
        EXPECT_EQ(historyRows(), kEntries);

        tray_.reset();
        coordinator_.reset();
        windows_.reset();
        assembler_.reset();
        for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(indexFile().string() + suffix);
        const std::uintmax_t written = fill(filler());
        EXPECT_GT(written, 512u * 1024);
        fs::resize_file(filler(), written - 512 * 1024);

        log.clear();
        assembler_ = makeAssembler(AppEnvironment{}, &registrar_);
        windows_ = std::make_unique<AppWindows>(*assembler_, windowsPlatform());
        coordinator_ = makeCoordinator(*assembler_, *windows_);
        coordinator_->startMenuBar();
        coordinator_->startClipboardPanelCoordinator();
        const bool stopped = runQueuedWorkUntil(
            *assembler_, [&] { return log.contains("ERROR", "Failed to bootstrap clipboard search index"); });
        EXPECT_TRUE(stopped) << ::testing::PrintToString(log.lines());
        return stopped;
    }

    fs::path filler() const { return storage() / "filler"; }

    // Makes room, and lets the retries (which wait longer each time, up to half a minute) refill the index.
    ::testing::AssertionResult refillOnceThereIsRoom(testing::LogCapture& log) {
        fs::remove(filler());
        const std::string refilled =
            "Refilled clipboard search index that a fill left unfinished, documents=" +
            std::to_string(kEntries);
        for (int second = 0; second < 40 && !log.contains("INFO", refilled); ++second) {
            loop_->advance(1);
            runQueuedWork(*assembler_);
        }
        if (!log.contains("INFO", refilled))
            return ::testing::AssertionFailure() << ::testing::PrintToString(log.lines());
        return ::testing::AssertionSuccess();
    }
};

TEST_P(IndexFillFullDiskDesktopTest, AFillTheDiskStoppedIsDoneAgainOnceThereIsRoomWithoutARestart) {
    std::string skipped;
    testing::LogCapture log;
    if (!startOnAFullDiskWithoutAnIndex(log, skipped)) {
        if (!skipped.empty()) GTEST_SKIP() << skipped;
        return;
    }
    EXPECT_FALSE(search(*assembler_, "kept")) << "the unfilled index answered a search";
    EXPECT_TRUE(panelShows(*assembler_, *coordinator_, "kept note 199")) << "the panel lists nothing";
    // Nothing is built while the disk stays full: the footer says the index is unavailable.
    footerLine_ = ClipboardPanelViewModel::fallbackErrorMessage;
    QLabel* said = waitForFooterLine();
    ASSERT_NE(said, nullptr) << "the footer does not say the search index is unavailable";
    EXPECT_EQ(shownLabel(L10n::text(L10nKey::panelSearchIndexBeingBuilt)), nullptr)
        << "the footer says the index is being built while nothing is";
    DesktopSession::processEventsFor(300ms);
    save(*said->window(), "panel-index-unfinished");
    setPanelVisible(*assembler_, *coordinator_, false);

    ASSERT_TRUE(refillOnceThereIsRoom(log));
    const auto found = search(*assembler_, "kept");
    ASSERT_TRUE(found) << "searches still step aside";
    EXPECT_EQ(found->size(), 50u);
    const auto one = search(*assembler_, "note 123:");
    ASSERT_TRUE(one);
    EXPECT_EQ(one->size(), 1u);
    EXPECT_EQ(indexRows(), kEntries);
}

// Clear All History on that full disk cannot record the clear it would begin: it is refused and said so,
// with nothing of the history deleted and the index still waiting for room, then refilled once there is.
TEST_P(IndexFillFullDiskDesktopTest, AClearOnTheFullDiskIsRefusedWholeAndTheIndexIsRefilledOnceThereIsRoom) {
    std::string skipped;
    testing::LogCapture log;
    if (!startOnAFullDiskWithoutAnIndex(log, skipped)) {
        if (!skipped.empty()) GTEST_SKIP() << skipped;
        return;
    }
    const auto failure = assembler_->clipboardHistoryManager()->tryClearHistory();
    ASSERT_TRUE(failure) << "a clear on a full disk was said done";
    EXPECT_NE(failure->find("No space left on device"), std::string::npos) << *failure;
    runQueuedWork(*assembler_);
    EXPECT_EQ(historyRows(), kEntries);
    footerLine_ = ClipboardPanelViewModel::fallbackErrorMessage;
    EXPECT_TRUE(panelShows(*assembler_, *coordinator_, "kept note 199"));
    EXPECT_NE(waitForFooterLine(), nullptr) << "the footer does not say the search index is unavailable";
    setPanelVisible(*assembler_, *coordinator_, false);

    ASSERT_TRUE(refillOnceThereIsRoom(log));
    EXPECT_EQ(historyRows(), kEntries);
    EXPECT_EQ(indexRows(), kEntries);
    const auto found = search(*assembler_, "note 123:");
    ASSERT_TRUE(found) << "searches still step aside";
    EXPECT_EQ(found->size(), 1u);
}

// The same full disk in the default folder, which the user moves to another disk with room while the index
// waits for it.
class IndexFillFullDiskMoveDesktopTest : public IndexFillFullDiskDesktopTest {
protected:
    IndexFillFullDiskMoveDesktopTest() : IndexFillFullDiskDesktopTest(std::nullopt) {}
};

TEST_P(IndexFillFullDiskMoveDesktopTest, AMoveToRoomFillsTheIndexInTheNewFolder) {
    std::string skipped;
    testing::LogCapture log;
    if (!startOnAFullDiskWithoutAnIndex(log, skipped)) {
        if (!skipped.empty()) GTEST_SKIP() << skipped;
        return;
    }
    const fs::path chosen = directory_ / "chosen";
    fs::create_directories(chosen);
    FakeFolderPicker picker;
    picker.script({chosen});
    alerts_.script({L10n::text(L10nKey::storageChooseDirectoryButton),
                    L10n::text(L10nKey::storageConfirmMigrationButton)});
    DataDirectoryMigrator migrator(dataDirectory_, *assembler_, alerts_, picker, *loop_, fakeClock_);
    auto page = storagePage(*assembler_, migrator);
    page->selectDirectory();
    ASSERT_TRUE(flowEnded(*page, *assembler_));
    const fs::path moved = chosen / DataDirectoryManager::dataSubdirectoryName;
    ASSERT_EQ(dataDirectory_.storageDirectoryURL(), moved) << ::testing::PrintToString(log.lines());
    EXPECT_FALSE(log.contains("ERROR", "Failed to migrate storage directory"));
    for (int second = 0; second < 10 && indexRows(moved) != kEntries; ++second) {
        loop_->advance(1);
        runQueuedWork(*assembler_);
    }
    EXPECT_EQ(historyRows(moved), kEntries);
    EXPECT_EQ(indexRows(moved), kEntries) << ::testing::PrintToString(log.lines());
    const auto found = search(*assembler_, "note 123:");
    ASSERT_TRUE(found) << "searches still step aside";
    EXPECT_EQ(found->size(), 1u);
    copyTextAndPoll("stored in the new folder — 新文件夹");
    runQueuedWork(*assembler_);
    EXPECT_EQ(historyRows(moved), kEntries + 1);
}

INSTANTIATE_TEST_SUITE_P(Appearances, IndexFillFullDiskMoveDesktopTest,
                         ::testing::Values(std::make_tuple(false, false)),
                         [](const auto&) { return std::string("LightEnglish"); });

INSTANTIATE_TEST_SUITE_P(Appearances, IndexFillFullDiskDesktopTest,
                         ::testing::Values(std::make_tuple(false, false)),
                         [](const auto&) { return std::string("LightEnglish"); });

// Set in the copy of the test program that runs without root's dac_override.
constexpr const char* kAsAUserKey = "QUORVANE_TEST_AS_A_USER";

// A storage folder that turns read-only while the program runs (a file system remounted read-only after an
// error): its mode and, for the files the program has open, the immutable attribute, which needs root.
class ReadOnlyFolderDesktopTest : public SaveFailureDesktopTest {
protected:
    ReadOnlyFolderDesktopTest() : SaveFailureDesktopTest("read-only-folder", "read-only") {}

    void TearDown() override {
        readOnly_.reset();
        ScreenshotTest::TearDown();
    }

    std::optional<testing::ReadOnlyDirectory> readOnly_;
};

TEST_P(ReadOnlyFolderDesktopTest, TheTrayAndTheFooterSayCopiesAreNotSavedUntilTheFolderIsWritableAgain) {
    if (!std::getenv(kAsAUserKey)) {
        if (::geteuid() != 0)
            GTEST_SKIP()
                << "making the files the program has open refuse writes needs root (CI runs as root)";
        EXPECT_TRUE(runAgainAsAUser(kAsAUserKey, {}));
        return;
    }
    startWithOneEntry("stored before the folder turned read-only");

    testing::LogCapture log;
    readOnly_.emplace(storage(), std::vector<fs::path>{historyFile(), historyFile().string() + "-wal"});
    ASSERT_TRUE(readOnly_->isEffective()) << "the folder still takes writes";
    expectCopiesSaidNotSaved("lost while the folder is read-only — 只读", L10nKey::historySaveFailedOther);
    EXPECT_TRUE(log.contains("ERROR", "Failed to save clipboard history context"));

    readOnly_.reset();
    expectNextCopyStored("stored once the folder was writable — 可写了", "可写了");
    EXPECT_TRUE(log.contains("INFO", "Saving clipboard history works again"));
}

// A storage folder the history cannot be opened in from the start: a read-only mount (a bind mount made
// read-only in a private mount namespace; the test runs itself again under `unshare -m` and without root's
// dac_override). The tray, the footer and the Storage page say copies are not saved and why, never that the
// folder is empty; once it is writable again the next look at the tray takes it back.
class UnopenableFolderDesktopTest : public SaveFailureDesktopTest {
protected:
    UnopenableFolderDesktopTest() : SaveFailureDesktopTest("unopenable-folder", "unopenable") {}

    void TearDown() override {
        tray_.reset();
        coordinator_.reset();
        windows_.reset();
        assembler_.reset();
        if (mounted_) ::umount2(storage().c_str(), MNT_DETACH);
        ScreenshotTest::TearDown();
    }

    // The Storage page the settings window shows, once it is on screen.
    static StorageSettingsView* shownStoragePage() {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (!window->isVisible()) continue;
            for (auto* page : window->findChildren<StorageSettingsView*>())
                if (page->isVisible()) return page;
        }
        return nullptr;
    }

    bool mounted_ = false;
};

TEST_P(UnopenableFolderDesktopTest, TheTrayTheFooterAndTheStoragePageSaySoUntilTheFolderIsWritableAgain) {
    if (!std::getenv(kPrivateMountsKey)) {
        if (::geteuid() != 0) GTEST_SKIP() << "mounting the folder read-only needs root (CI runs as root)";
        EXPECT_TRUE(runAgainAsAUser(kPrivateMountsKey, {"unshare", "-m", "--propagation", "private"}));
        return;
    }
    const std::string earlier = "kept from an earlier run — 早先的";
    {
        auto before = makeAssembler();
        copyTextAndPoll(earlier);
        runQueuedWork(*before);
        before->shutdown();
    }
    ASSERT_EQ(historyRows(), 1);
    ASSERT_EQ(::mount(storage().c_str(), storage().c_str(), nullptr, MS_BIND, nullptr), 0)
        << std::strerror(errno);
    mounted_ = true;
    ASSERT_EQ(::mount(nullptr, storage().c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr), 0)
        << std::strerror(errno);

    testing::LogCapture log;
    assembler_ = makeAssembler(AppEnvironment{}, &registrar_);
    const StorageFolderState& state = assembler_->storageFolderState();
    ASSERT_EQ(state.condition(), StorageFolderState::Condition::cannotOpen);
    EXPECT_EQ(state.openFailure()->kind, StorageFolderState::OpenFailure::Kind::readOnly);
    EXPECT_EQ(log.count("Failed to initialize clipboard services"), 1u);
    windows_ = std::make_unique<AppWindows>(*assembler_, windowsPlatform());
    coordinator_ = makeCoordinator(*assembler_, *windows_);
    coordinator_->startMenuBar();
    coordinator_->startClipboardPanelCoordinator();
    tray_ = std::make_unique<TrayIcon>(*coordinator_->menuBarManager());
    settle();

    const std::string folder = dataDirectory_.displayPath(storage());
    const std::string why = L10n::text(L10nKey::storageCannotOpenReadOnly, folder);
    menuLine_ = L10n::text(L10nKey::storageCannotOpenMenuTitle, folder);
    QMenu* menu = openedMenu(*coordinator_, *tray_);
    ASSERT_EQ(firstLine(*menu), menuLine_);
    EXPECT_FALSE(menu->actions().front()->isEnabled());
    menu->popup(QPoint(40, 40));
    ASSERT_TRUE(DesktopSession::processEventsUntil([&] { return menu->isVisible(); }, 10s));
    DesktopSession::processEventsFor(200ms);
    save(*menu, "tray-menu", 8);
    menu->hide();

    footerLine_ = L10n::text(L10nKey::storageRefusedNotSavedStatus, why);
    setPanelVisible(*assembler_, *coordinator_, true);
    QLabel* said = waitForFooterLine();
    ASSERT_NE(said, nullptr) << "the footer does not say copies are not saved";
    EXPECT_EQ(shownLabel(ClipboardPanelViewModel::fallbackErrorMessage), nullptr)
        << "the footer blames the search index";
    DesktopSession::processEventsFor(300ms);
    save(*said->window(), "panel");
    setPanelVisible(*assembler_, *coordinator_, false);

    // The Storage page says why, not "0" and "No history yet" over a folder that holds a history.
    assembler_->windowFactories().showSettings(std::string("storage"));
    StorageSettingsView* page = nullptr;
    ASSERT_TRUE(DesktopSession::processEventsUntil(
        [&] {
            settle();
            page = shownStoragePage();
            return page && page->viewModel().hasLoadedStorageUsageSummary() &&
                   page->storageNoticeLabel()->isVisible();
        },
        10s))
        << "the Storage page does not say the folder cannot be opened";
    EXPECT_EQ(page->storageNoticeLabel()->text().toStdString(), why);
    EXPECT_EQ(page->itemCountValueLabel()->text().toStdString(), L10n::text(L10nKey::storageRefusedOverview));
    EXPECT_NE(page->lastSavedValueLabel()->text().toStdString(), L10n::text(L10nKey::storageNoHistoryYet));
    DesktopSession::processEventsFor(300ms);
    save(*page->window(), "storage-page");

    copyTextAndPoll("lost while the folder is read-only — 只读");
    runQueuedWork(*assembler_);
    EXPECT_EQ(historyRows(), 1);

    // Writable again: the next look at the tray takes the folder back, and the page counts its history.
    ASSERT_EQ(::umount2(storage().c_str(), MNT_DETACH), 0) << std::strerror(errno);
    mounted_ = false;
    openedMenu(*coordinator_, *tray_);
    ASSERT_TRUE(DesktopSession::processEventsUntil(
        [&] {
            settle();
            return state.condition() == StorageFolderState::Condition::open;
        },
        4s))
        << "the folder was not taken back";
    EXPECT_TRUE(log.contains("INFO", "can be used now; opening the clipboard history"));
    EXPECT_TRUE(DesktopSession::processEventsUntil(
        [&] {
            settle();
            return page->itemCountValueLabel()->text() == "1" && !page->storageNoticeLabel()->isVisible();
        },
        4s))
        << page->itemCountValueLabel()->text().toStdString();
    page->window()->close();
    expectNextCopyStored("stored once the folder was writable — 可写了", "可写了");
}

INSTANTIATE_TEST_SUITE_P(Appearances, FullDiskDesktopTest,
                         ::testing::Combine(::testing::Bool(), ::testing::Bool()), [](const auto& info) {
                             return std::string(std::get<0>(info.param) ? "Dark" : "Light") +
                                    (std::get<1>(info.param) ? "Chinese" : "English");
                         });
INSTANTIATE_TEST_SUITE_P(Appearances, UnopenableFolderDesktopTest,
                         ::testing::Combine(::testing::Bool(), ::testing::Bool()), [](const auto& info) {
                             return std::string(std::get<0>(info.param) ? "Dark" : "Light") +
                                    (std::get<1>(info.param) ? "Chinese" : "English");
                         });
INSTANTIATE_TEST_SUITE_P(Appearances, ReadOnlyFolderDesktopTest,
                         ::testing::Combine(::testing::Bool(), ::testing::Bool()), [](const auto& info) {
                             return std::string(std::get<0>(info.param) ? "Dark" : "Light") +
                                    (std::get<1>(info.param) ? "Chinese" : "English");
                         });

}  // namespace
}  // namespace quorvane
