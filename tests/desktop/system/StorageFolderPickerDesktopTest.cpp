// The Storage page's Choose... as a person uses it: the settings window on a desktop with a window manager,
// the page reached with the mouse, the button pressed with held keys or a click, the question before the
// picker, Qt's folder picker above the settings window with a path typed into it, and the confirmation
// before anything is copied. Migrator, alerts and picker are the program's own; the clipboard services are a
// stand-in that counts.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "desktop/support/DesktopSession.h"
#include "desktop/support/OpenboxWindowManager.h"
#include "desktop/support/ShownDialogs.h"
#include "desktop/support/UserInput.h"
#include "desktop/support/WindowStacking.h"
#include "l10n/L10n.h"
#include "platform/linux/qt/QtAlertPresenter.h"
#include "platform/linux/qt/QtFolderPicker.h"
#include "platform/linux/qt/QtMainQueue.h"
#include "platform/memory/RecordingWorkspaceOpener.h"
#include "settings/widgets/SettingsPageFactories.h"
#include "settings/widgets/SettingsToolbar.h"
#include "settings/widgets/SettingsWindowController.h"
#include "settings/widgets/SettingsWindowFixture.h"
#include "settings/widgets/StorageSettingsView.h"
#include "support/TemporaryDirectory.h"
#include "system/DataDirectoryMigrator.h"

namespace quorvane {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::DesktopSession;
namespace input = testing::userinput;

class CountingServices final : public ClipboardServicesLifecycle {
public:
    void tearDownClipboardServices(std::function<void()> closed) override {
        ++tearDowns;
        if (closed) closed();
    }
    void buildClipboardServices() override { ++builds; }
    int tearDowns = 0;
    int builds = 0;
};

std::string contents(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class StorageFolderPickerDesktopTest : public ::testing::Test {
protected:
    void SetUp() override {
        DESKTOP_SESSION_OR_SKIP();
        ASSERT_TRUE(windowManager_.start());
        fs::create_directories(chosen());
        manager_ = std::make_unique<DataDirectoryManager>(
            fixture_.store, workspace_, [this](const std::string& name) -> std::optional<std::string> {
                if (name == "HOME") return (directory_ / "home").string();
                return std::nullopt;
            });
        manager_->ensureStorageDirectoryExists();
        oldStorage_ = manager_->storageDirectoryURL();
        std::ofstream(manager_->databaseFileURL(), std::ios::binary) << "the history before the move";
        migrator_ = std::make_unique<DataDirectoryMigrator>(*manager_, services_, alerts_, picker_,
                                                            mainQueue_, clock_);

        auto factories = SettingsPageFactories::standard();
        factories.set(SettingsModuleIdentifier::storage, [this](SettingsWindowServices&) -> QWidget* {
            return new StorageSettingsView(StorageSettingsViewModel::Services{
                *manager_, [] { return std::shared_ptr<ClipboardHistoryManagerProtocol>(); },
                StorageSettingsViewModel::migratorChangeAction(*migrator_),
                StorageSettingsViewModel::migratorResetAction(*migrator_), alerts_, center_, mainQueue_,
                clock_, nullptr, nullptr});
        });
        // The other pages post to the fixture's queue; it runs as the real one does.
        pump_ = std::make_unique<QTimer>();
        QObject::connect(pump_.get(), &QTimer::timeout, [this] { fixture_.loop.runUntilIdle(); });
        pump_->start(20);
        window_ = std::make_unique<SettingsWindowController>(*fixture_.services, factories);
        window_->move(40, 40);
        window_->resize(760, 640);
        window_->show();
        window_->activateWindow();
        ASSERT_TRUE(DesktopSession::processEventsUntil([&] { return window_->isActiveWindow(); }, 15s));
    }

    void TearDown() override {
        // Deleting one dialog may delete other windows of the list (the picker's completion list).
        std::vector<QPointer<QWidget>> dialogs;
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (qobject_cast<QDialog*>(widget)) dialogs.emplace_back(widget);
        }
        for (const QPointer<QWidget>& dialog : dialogs) delete dialog.data();
        window_.reset();
        pump_.reset();
    }

    fs::path chosen() const { return directory_ / "clips"; }
    fs::path chosenStorage() const { return chosen() / DataDirectoryManager::dataSubdirectoryName; }

    // Clicks the Storage tab; the page once it shows.
    StorageSettingsView* openStoragePage() {
        const QString title = QString::fromStdString(L10n::text(L10nKey::settingsTabStorage));
        QAbstractButton* tab = nullptr;
        for (QAbstractButton* button : window_->toolbar()->buttonGroup()->buttons()) {
            if (button->text() == title) tab = button;
        }
        if (!tab) {
            ADD_FAILURE() << "no tab titled " << title.toStdString();
            return nullptr;
        }
        EXPECT_TRUE(input::click(tab->mapToGlobal(tab->rect().center())));
        StorageSettingsView* page = nullptr;
        DesktopSession::processEventsUntil(
            [&] {
                page = dynamic_cast<StorageSettingsView*>(window_->currentPage());
                return page && page->selectDirectoryButton()->isVisible();
            },
            10s);
        EXPECT_TRUE(page) << "the Storage page did not show";
        return page;
    }

    // Moves the keyboard focus with held Tab keys until `target` has it.
    static ::testing::AssertionResult tabTo(QWidget* target) {
        for (int presses = 0; presses < 40; ++presses) {
            if (DesktopSession::processEventsUntil([&] { return target->hasFocus(); }, 300ms))
                return ::testing::AssertionSuccess();
            if (!input::holdKey("Tab")) return ::testing::AssertionFailure() << "xdotool failed";
        }
        return ::testing::AssertionFailure() << "Tab never reached " << target->objectName().toStdString();
    }

    // The dialog of that type showing now, once it has the keyboard; null when none came up. It belongs to
    // the settings window and stays above it.
    template <class Dialog>
    Dialog* activeDialog() {
        Dialog* dialog = nullptr;
        DesktopSession::processEventsUntil(
            [&] {
                dialog = testing::shownDialog<Dialog>();
                return dialog && dialog->isActiveWindow();
            },
            15s);
        if (!dialog || !dialog->isActiveWindow()) return nullptr;
        // Each opens from the answer to the one before, when no window is active.
        std::string name = dialog->metaObject()->className() + std::string(" \"") +
                           dialog->windowTitle().toStdString() + "\"";
        if (auto* box = qobject_cast<QMessageBox*>(dialog))
            name += " saying \"" + box->text().toStdString() + "\"";
        EXPECT_EQ(dialog->parentWidget(), window_.get()) << name << " belongs to no window";
        EXPECT_TRUE(testing::stackedAbove(*dialog, *window_)) << name << " opened under the settings window";
        return dialog;
    }
    // The alert titled `title`, as activeDialog().
    QMessageBox* activeAlert(L10nKey title) {
        QMessageBox* box = activeDialog<QMessageBox>();
        if (box) {
            EXPECT_EQ(box->text().toStdString(), L10n::text(title));
        }
        return box;
    }

    static QAbstractButton* alertButton(QMessageBox& box, L10nKey title) {
        for (QAbstractButton* button : box.buttons()) {
            if (button->text().toStdString() == L10n::text(title)) return button;
        }
        return nullptr;
    }

    // Presses the alert's button titled `title` as the keyboard does: held Tab keys to it, then Space.
    static ::testing::AssertionResult pressWithKeys(QMessageBox& box, L10nKey title) {
        QAbstractButton* button = alertButton(box, title);
        if (!button) return ::testing::AssertionFailure() << "no button " << L10n::text(title);
        if (auto reached = tabTo(button); !reached) return reached;
        if (!input::holdKey("space")) return ::testing::AssertionFailure() << "xdotool failed";
        return ::testing::AssertionSuccess();
    }

    QFileDialog* activePicker() {
        QFileDialog* picker = activeDialog<QFileDialog>();
        if (picker) {
            EXPECT_EQ(picker->windowTitle().toStdString(), L10n::text(L10nKey::storagePickerTitle));
        }
        return picker;
    }

    // Choose... and its question, both pressed with held keys: the picker that then has the keyboard.
    QFileDialog* openPickerWithKeys(StorageSettingsView& page) {
        if (!tabTo(page.selectDirectoryButton()) || !input::holdKey("space")) return nullptr;
        QPointer<QMessageBox> question = activeAlert(L10nKey::storageChangeAlertTitle);
        if (!question) {
            ADD_FAILURE() << "Choose... asked nothing";
            return nullptr;
        }
        if (!pressWithKeys(*question, L10nKey::storageChooseDirectoryButton)) return nullptr;
        return activePicker();
    }

    // Types `folder` into the picker's path field with held keys, once the field has the keyboard.
    static ::testing::AssertionResult typeFolder(QFileDialog& picker, const fs::path& folder) {
        auto* pathField = picker.findChild<QLineEdit*>("fileNameEdit");
        if (!pathField) return ::testing::AssertionFailure() << "the picker has no path field";
        if (!DesktopSession::processEventsUntil([&] { return pathField->hasFocus(); }, 5s))
            return ::testing::AssertionFailure() << "the path field never had the keyboard";
        if (!input::typeText(QString::fromStdString(folder.string())))
            return ::testing::AssertionFailure() << "xdotool failed";
        if (!DesktopSession::processEventsUntil(
                [&] { return pathField->text().toStdString() == folder.string(); }, 5s))
            return ::testing::AssertionFailure() << "the field shows " << pathField->text().toStdString();
        return ::testing::AssertionSuccess();
    }

    // Confirms the move with held keys and dismisses the alert that tells it is done.
    ::testing::AssertionResult confirmAndDismissTheOutcome(QMessageBox& confirmation) {
        if (auto pressed = pressWithKeys(confirmation, L10nKey::storageConfirmMigrationButton); !pressed)
            return pressed;
        QPointer<QMessageBox> outcome = activeAlert(L10nKey::storageLocationChangedTitle);
        if (!outcome) return ::testing::AssertionFailure() << "the move told nothing";
        if (!input::holdKey("Return")) return ::testing::AssertionFailure() << "xdotool failed";
        if (!DesktopSession::processEventsUntil([&] { return !outcome || !outcome->isVisible(); }, 5s))
            return ::testing::AssertionFailure() << "Return did not dismiss the outcome";
        return ::testing::AssertionSuccess();
    }

    // Nothing copied, switched, stored or closed: the storage is where and as it was.
    void expectNothingMoved(const StorageSettingsView& page) {
        EXPECT_FALSE(fs::exists(chosenStorage())) << "files were copied before the user confirmed";
        EXPECT_EQ(manager_->storageDirectoryURL(), oldStorage_);
        EXPECT_FALSE(fixture_.store.object(DataDirectoryManager::customDataDirectoryKey).has_value());
        EXPECT_EQ(services_.tearDowns, 0) << "the clipboard services were closed";
        EXPECT_EQ(page.shownDataDirectoryPath().toStdString(), manager_->displayPath(oldStorage_));
        EXPECT_EQ(contents(oldStorage_ / DataDirectoryManager::databaseFileName),
                  "the history before the move");
    }

    testing::TemporaryDirectory directory_;
    testing::OpenboxWindowManager windowManager_;
    testing::SettingsWindowFixture fixture_;
    RecordingWorkspaceOpener workspace_;
    QtMainQueue mainQueue_;
    NotificationCenter center_{mainQueue_};
    SystemClock clock_;
    CountingServices services_;
    QtAlertPresenter alerts_;
    QtFolderPicker picker_;
    std::unique_ptr<DataDirectoryManager> manager_;
    fs::path oldStorage_;
    std::unique_ptr<DataDirectoryMigrator> migrator_;
    std::unique_ptr<QTimer> pump_;
    std::unique_ptr<SettingsWindowController> window_;
};

TEST_F(StorageFolderPickerDesktopTest, AFolderTypedIntoThePickerIsCopiedToOnlyOnceTheUserConfirms) {
    StorageSettingsView* page = openStoragePage();
    ASSERT_TRUE(page);
    QPointer<QFileDialog> picker = openPickerWithKeys(*page);
    ASSERT_TRUE(picker) << "the picker did not take the keyboard";
    ASSERT_TRUE(typeFolder(*picker, chosen()));
    ASSERT_TRUE(input::holdKey("Return"));
    ASSERT_TRUE(DesktopSession::processEventsUntil([&] { return !picker || !picker->isVisible(); }, 10s))
        << "Return did not choose the typed folder";

    // The confirmation names the folder the files go to; until it is answered nothing moves.
    QPointer<QMessageBox> confirmation = activeAlert(L10nKey::storageConfirmChangeTitle);
    ASSERT_TRUE(confirmation) << "no confirmation after choosing";
    EXPECT_NE(confirmation->informativeText().toStdString().find(chosenStorage().string()), std::string::npos)
        << confirmation->informativeText().toStdString();
    expectNothingMoved(*page);
    ASSERT_TRUE(confirmAndDismissTheOutcome(*confirmation));

    EXPECT_TRUE(DesktopSession::processEventsUntil(
        [&] { return page->shownDataDirectoryPath().toStdString() == chosenStorage().string(); }, 10s))
        << page->shownDataDirectoryPath().toStdString();
    EXPECT_EQ(manager_->storageDirectoryURL(), chosenStorage());
    EXPECT_EQ(contents(chosenStorage() / DataDirectoryManager::databaseFileName),
              "the history before the move");
    // Copied, not moved: the old folder keeps its files.
    EXPECT_EQ(contents(oldStorage_ / DataDirectoryManager::databaseFileName), "the history before the move");
    EXPECT_EQ(services_.tearDowns, 1);
    EXPECT_EQ(services_.builds, 1);
}

TEST_F(StorageFolderPickerDesktopTest, ThePickerStaysAboveTheSettingsWindowAndItsCancelLeavesAllAsItWas) {
    StorageSettingsView* page = openStoragePage();
    ASSERT_TRUE(page);
    QPushButton* choose = page->selectDirectoryButton();
    ASSERT_TRUE(input::click(choose->mapToGlobal(choose->rect().center())));

    QPointer<QMessageBox> question = activeAlert(L10nKey::storageChangeAlertTitle);
    ASSERT_TRUE(question) << "Choose... asked nothing";
    QAbstractButton* chooseDirectory = alertButton(*question, L10nKey::storageChooseDirectoryButton);
    ASSERT_TRUE(chooseDirectory);
    ASSERT_TRUE(input::click(chooseDirectory->mapToGlobal(chooseDirectory->rect().center())));

    QPointer<QFileDialog> picker = activePicker();
    ASSERT_TRUE(picker) << "the picker did not take the keyboard";
    EXPECT_EQ(fs::path(picker->directory().absolutePath().toStdString()), oldStorage_.parent_path())
        << "the picker opens where the history lives";
    // A click on the settings window, which the picker blocks, does not bury the picker under it.
    const QRect covered = picker->frameGeometry();
    QPoint aside = window_->geometry().topLeft() + QPoint(30, window_->height() - 30);
    if (covered.contains(aside)) aside = window_->geometry().topRight() + QPoint(-30, window_->height() - 30);
    ASSERT_FALSE(covered.contains(aside)) << "the picker covers the whole settings window";
    ASSERT_TRUE(input::click(aside));
    DesktopSession::processEventsFor(300ms);
    ASSERT_TRUE(picker);
    EXPECT_TRUE(testing::stackedAbove(*picker, *window_)) << "the picker went under the settings window";
    EXPECT_TRUE(picker->isVisible()) << "a click on the settings window answered the picker";
    testing::saveScreen("storage-picker-above-settings");

    auto* cancel = picker->findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Cancel);
    ASSERT_TRUE(cancel);
    ASSERT_TRUE(input::click(cancel->mapToGlobal(cancel->rect().center())));
    ASSERT_TRUE(DesktopSession::processEventsUntil([&] { return !picker || !picker->isVisible(); }, 10s));
    DesktopSession::processEventsFor(500ms);
    EXPECT_EQ(testing::shownDialog<QMessageBox>(), nullptr) << "a cancelled picker still asked something";
    expectNothingMoved(*page);
    EXPECT_EQ(services_.builds, 0);
    EXPECT_TRUE(page->selectDirectoryButton()->isEnabled()) << "the flow did not end";
}

// Qt's file dialogs save their state when one is destroyed, syncing the file to disk, and tear down their
// folder watching: a picker that went at each close held the main loop that long. Closing it leaves its state
// file alone, the next Choose... brings the same picker back without what was typed into it before, and the
// folder typed then is the one the move copies to.
TEST_F(StorageFolderPickerDesktopTest, ThePickerComesBackUnsavedAfterACloseAndStillMovesToTheFolderTyped) {
    // Qt's state file of this test's own: other tests running beside it close file dialogs too.
    const QString configHome = QString::fromStdString((directory_ / "config").string());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, configHome);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, configHome);
    const QString stateFile = QSettings(QSettings::UserScope, "QtProject").fileName();
    ASSERT_TRUE(stateFile.startsWith(configHome)) << stateFile.toStdString();
    const auto state = [&] {
        std::error_code error;
        const auto written = fs::last_write_time(stateFile.toStdString(), error);
        return error ? std::string("none") : std::to_string(written.time_since_epoch().count());
    };
    StorageSettingsView* page = openStoragePage();
    ASSERT_TRUE(page);
    QPointer<QFileDialog> first = openPickerWithKeys(*page);
    ASSERT_TRUE(first) << "the picker did not take the keyboard";
    // Typed one held key at a time, so plain letters.
    const fs::path elsewhere = directory_ / "other folder";
    fs::create_directories(elsewhere);
    ASSERT_TRUE(typeFolder(*first, elsewhere));

    const std::string stateBefore = state();
    // The path field's completion list, when it shows, takes the first Escape.
    for (int presses = 0; presses < 3 && first && first->isVisible(); ++presses) {
        ASSERT_TRUE(input::holdKey("Escape"));
        DesktopSession::processEventsUntil([&] { return !first || !first->isVisible(); }, 3s);
    }
    ASSERT_TRUE(!first || !first->isVisible()) << "Escape did not close the picker";
    ASSERT_TRUE(
        DesktopSession::processEventsUntil([&] { return page->selectDirectoryButton()->isEnabled(); }, 5s))
        << "the cancelled flow did not end";
    DesktopSession::processEventsFor(500ms);
    EXPECT_EQ(state(), stateBefore) << "closing the picker wrote Qt's dialog state to "
                                    << stateFile.toStdString();
    expectNothingMoved(*page);

    QPushButton* choose = page->selectDirectoryButton();
    ASSERT_TRUE(input::click(choose->mapToGlobal(choose->rect().center())));
    QPointer<QMessageBox> question = activeAlert(L10nKey::storageChangeAlertTitle);
    ASSERT_TRUE(question) << "the second Choose... asked nothing";
    QAbstractButton* chooseDirectory = alertButton(*question, L10nKey::storageChooseDirectoryButton);
    ASSERT_TRUE(chooseDirectory);
    ASSERT_TRUE(input::click(chooseDirectory->mapToGlobal(chooseDirectory->rect().center())));
    QPointer<QFileDialog> second = activePicker();
    ASSERT_TRUE(second) << "the picker did not come back";
    EXPECT_EQ(second.data(), first.data()) << "a new picker was made: the last one went at its close";
    auto* pathField = second->findChild<QLineEdit*>("fileNameEdit");
    ASSERT_TRUE(pathField);
    EXPECT_EQ(pathField->text().toStdString(), "") << "the folder typed before is offered again";
    EXPECT_EQ(fs::path(second->directory().absolutePath().toStdString()), oldStorage_.parent_path());
    ASSERT_TRUE(typeFolder(*second, chosen()));
    ASSERT_TRUE(input::holdKey("Return"));
    ASSERT_TRUE(DesktopSession::processEventsUntil([&] { return !second || !second->isVisible(); }, 10s));

    QPointer<QMessageBox> confirmation = activeAlert(L10nKey::storageConfirmChangeTitle);
    ASSERT_TRUE(confirmation) << "no confirmation after choosing";
    EXPECT_NE(confirmation->informativeText().toStdString().find(chosenStorage().string()), std::string::npos)
        << confirmation->informativeText().toStdString();
    EXPECT_EQ(state(), stateBefore) << "choosing with the picker wrote Qt's dialog state";
    ASSERT_TRUE(confirmAndDismissTheOutcome(*confirmation));
    EXPECT_TRUE(DesktopSession::processEventsUntil(
        [&] { return manager_->storageDirectoryURL() == chosenStorage(); }, 10s));
    EXPECT_EQ(contents(chosenStorage() / DataDirectoryManager::databaseFileName),
              "the history before the move");
    EXPECT_FALSE(fs::exists(elsewhere / DataDirectoryManager::dataSubdirectoryName))
        << "the folder typed into the cancelled picker was copied to";
    EXPECT_EQ(services_.tearDowns, 1);
    EXPECT_EQ(services_.builds, 1);
}

}  // namespace
}  // namespace quorvane
