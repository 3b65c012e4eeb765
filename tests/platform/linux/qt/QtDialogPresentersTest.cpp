#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTreeView>
#include <QWindow>
#include <algorithm>
#include <filesystem>
#include <memory>

#include "platform/linux/qt/QtAlertPresenter.h"
#include "platform/linux/qt/QtFolderPicker.h"
#include "support/QtTestApplication.h"
#include "support/TemporaryDirectory.h"

namespace quorvane {
namespace {

namespace fs = std::filesystem;

QApplication& application() {
    return testing::qtTestApplication();
}

template <class Dialog>
Dialog* openDialog() {
    QApplication::processEvents();
    return qobject_cast<Dialog*>(QApplication::activeModalWidget());
}

// The folder-watching descriptors this process holds.
int inotifyDescriptors() {
    int count = 0;
    for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        if (fs::read_symlink(entry.path(), error).string().find("inotify") != std::string::npos) ++count;
    }
    return count;
}

// Runs the event loop until `done` holds or two seconds have passed.
bool processEventsUntil(const std::function<bool()>& done) {
    QElapsedTimer elapsed;
    elapsed.start();
    while (!done() && elapsed.elapsed() < 2000) QApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

class QtDialogPresentersTest : public ::testing::Test {
protected:
    QtDialogPresentersTest() { application(); }
    ~QtDialogPresentersTest() override {
        for (QWidget* widget : QApplication::topLevelWidgets()) delete widget;
    }

    // Shows `window` and waits until it is the active one.
    static ::testing::AssertionResult showActive(QWidget& window) {
        window.show();
        window.activateWindow();
        if (processEventsUntil([&] { return QApplication::activeWindow() == &window; }))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "the window never became active";
    }

    std::vector<std::optional<std::size_t>> answers_;
};

TEST_F(QtDialogPresentersTest, AlertKeepsTheButtonOrderAndReportsThePressedButton) {
    QtAlertPresenter presenter;
    for (const auto& [file, alert] : std::vector<std::pair<const char*, Alert>>{
             {"alert-confirm-change-en.png",
              {AlertStyle::critical,
               "Confirm Change",
               "Clipboard data will be copied to:\n/media/clips/QuorvaneData\n\nContinue?",
               {"Cancel", "Confirm Migration"}}},
             {"alert-confirm-change-zh.png",
              {AlertStyle::critical,
               "确认更改",
               "剪贴板数据将被复制到：\n/media/clips/QuorvaneData\n\n是否继续？",
               {"取消", "确认迁移"}}}}) {
        SCOPED_TRACE(file);
        answers_.clear();
        presenter.present(alert, [this](auto pressed) { answers_.push_back(pressed); });
        auto* box = openDialog<QMessageBox>();
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->text().toStdString(), alert.messageText);
        EXPECT_EQ(box->informativeText().toStdString(), alert.informativeText);
        EXPECT_EQ(box->icon(), QMessageBox::Critical);
        auto buttons = box->buttons();
        ASSERT_EQ(buttons.size(), 2);
        std::sort(buttons.begin(), buttons.end(),
                  [](QAbstractButton* a, QAbstractButton* b) { return a->x() < b->x(); });
        EXPECT_EQ(buttons[0]->text().toStdString(), alert.buttonTitles[0]);
        EXPECT_EQ(buttons[1]->text().toStdString(), alert.buttonTitles[1]);
        EXPECT_EQ(box->defaultButton(), buttons[0]);
        box->grab().save(testing::screenshotFolder("dialogs") + "/" + file);
        EXPECT_TRUE(answers_.empty());

        buttons[1]->click();
        ASSERT_TRUE(processEventsUntil([this] { return !answers_.empty(); }));
        EXPECT_EQ(answers_, std::vector<std::optional<std::size_t>>{1});
    }
}

TEST_F(QtDialogPresentersTest, EscapePressesTheFirstButtonAndAClosedAlertAnswersNothingOnce) {
    QtAlertPresenter presenter;
    const Alert alert{AlertStyle::warning, "Change Storage Directory", "Continue?", {"Cancel", "Go"}};
    presenter.present(alert, [this](auto pressed) { answers_.push_back(pressed); });
    auto* box = openDialog<QMessageBox>();
    ASSERT_NE(box, nullptr);
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(box, &escape);
    ASSERT_TRUE(processEventsUntil([this] { return !answers_.empty(); }));
    EXPECT_EQ(answers_, std::vector<std::optional<std::size_t>>{0});

    answers_.clear();
    presenter.present(alert, [this](auto pressed) { answers_.push_back(pressed); });
    box = openDialog<QMessageBox>();
    ASSERT_NE(box, nullptr);
    delete box;
    QApplication::processEvents();
    EXPECT_EQ(answers_, std::vector<std::optional<std::size_t>>{std::nullopt});
}

TEST_F(QtDialogPresentersTest, AnAlertBelongsToTheWindowThatAskedAndBlocksOnlyIt) {
    QtAlertPresenter presenter;
    const Alert alert{AlertStyle::warning, "Copy Failed", "Unable to copy.", {"OK"}};
    presenter.present(alert, [this](auto pressed) { answers_.push_back(pressed); });
    auto* box = openDialog<QMessageBox>();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->parentWidget(), nullptr) << "no window asked";
    EXPECT_EQ(box->windowModality(), Qt::ApplicationModal);
    box->accept();
    ASSERT_TRUE(processEventsUntil([this] { return !answers_.empty(); }));

    // Goes before the fixture deletes the remaining windows, and takes its alert along.
    auto asking = std::make_unique<QWidget>();
    asking->setWindowFlags(Qt::Window | Qt::WindowStaysOnTopHint);
    ASSERT_TRUE(showActive(*asking));
    presenter.present(alert, [this](auto pressed) { answers_.push_back(pressed); });
    box = openDialog<QMessageBox>();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->parentWidget(), asking.get());
    EXPECT_EQ(box->windowModality(), Qt::WindowModal);
    EXPECT_TRUE(box->windowFlags().testFlag(Qt::WindowStaysOnTopHint)) << "its window stays on top";
}

// An answer runs once its dialog is hidden and before the window that asked is active again: what it opens
// next (the storage move's question, picker and confirmation) still belongs to that window.
TEST_F(QtDialogPresentersTest, WhatAnAnswerOpensBelongsToTheWindowTheAnsweredDialogBelongedTo) {
    auto asking = std::make_unique<QWidget>();
    ASSERT_TRUE(showActive(*asking));
    QtAlertPresenter presenter;
    QtFolderPicker picker;
    std::vector<QWidget*> openedFor;
    const Alert question{AlertStyle::warning, "Change Storage Directory", "Continue?", {"Cancel", "Go"}};
    presenter.present(question, [&](auto) {
        openedFor.push_back(QtAlertPresenter::askingWindow(nullptr));
        picker.chooseFolder({"Select Storage Directory", "", {}},
                            [&](auto) { openedFor.push_back(QtAlertPresenter::askingWindow(nullptr)); });
    });
    auto* box = openDialog<QMessageBox>();
    ASSERT_NE(box, nullptr);
    ASSERT_EQ(box->parentWidget(), asking.get());
    box->buttons().at(1)->click();
    ASSERT_TRUE(processEventsUntil([&] { return openedFor.size() == 1; }));
    auto* dialog = openDialog<QFileDialog>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->parentWidget(), asking.get()) << "the picker belongs to no window";
    dialog->reject();
    ASSERT_TRUE(processEventsUntil([&] { return openedFor.size() == 2; }));
    EXPECT_EQ(openedFor, (std::vector<QWidget*>{asking.get(), asking.get()}));
    // Once answered, the window that asked is no longer named for windows nobody asked for.
    asking->hide();
    QApplication::processEvents();
    EXPECT_NE(QtAlertPresenter::askingWindow(nullptr), asking.get());
}

// Work a window started may end while none of ours is active: before the window manager has handed the focus
// back after the last answer, or with the user in another program. Its alert still belongs to that window
// while it is shown.
TEST_F(QtDialogPresentersTest, WhatEndsWhileNoWindowIsActiveBelongsToTheWindowLastActive) {
    auto asking = std::make_unique<QWidget>();
    ASSERT_TRUE(showActive(*asking));
    QtAlertPresenter presenter;
    QWindow elsewhere;
    elsewhere.show();
    elsewhere.requestActivate();
    ASSERT_TRUE(processEventsUntil([&] { return QApplication::activeWindow() == nullptr; }));
    presenter.present({AlertStyle::informational, "Storage Location Changed", "", {"OK"}},
                      [this](auto pressed) { answers_.push_back(pressed); });
    auto* box = openDialog<QMessageBox>();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->parentWidget(), asking.get()) << "the alert belongs to no window";
    box->activateWindow();
    ASSERT_TRUE(processEventsUntil([&] { return QApplication::activeWindow() == box; }));
    box->buttons().at(0)->click();
    ASSERT_TRUE(processEventsUntil([&] { return answers_.size() == 1; }));
    // The alert that was active last is gone once answered; the window it belonged to is still there.
    elsewhere.requestActivate();
    ASSERT_TRUE(processEventsUntil([&] { return QApplication::activeWindow() == nullptr; }));
    EXPECT_EQ(QtAlertPresenter::askingWindow(nullptr), asking.get());
    // A window no longer shown is named for nothing.
    asking->hide();
    elsewhere.requestActivate();
    ASSERT_TRUE(processEventsUntil([&] { return QApplication::activeWindow() == nullptr; }));
    EXPECT_EQ(QtAlertPresenter::askingWindow(nullptr), nullptr);
}

// A window that stays on top of the others (a pin window) must never cover a dialog: one that belongs to no
// window on show, or to a window that stays on top, stays on top itself; one of an ordinary window need not.
TEST_F(QtDialogPresentersTest, ADialogStaysOnTopUnlessItsOwnOrdinaryWindowIsOnShow) {
    const Alert alert{AlertStyle::warning, "Save Failed", "Unable to save.", {"OK"}};
    const auto presentFor = [&](QWidget* owner) {
        QtAlertPresenter(owner).present(alert, [](auto) {});
        return openDialog<QMessageBox>();
    };
    QMessageBox* box = presentFor(nullptr);
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->windowFlags().testFlag(Qt::WindowStaysOnTopHint)) << "no window";
    delete box;

    auto ordinary = std::make_unique<QWidget>();
    ordinary->show();
    box = presentFor(ordinary.get());
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->parentWidget(), ordinary.get());
    EXPECT_FALSE(box->windowFlags().testFlag(Qt::WindowStaysOnTopHint)) << "an ordinary window on show";
    delete box;

    // A panel that hid before it asked.
    ordinary->hide();
    box = presentFor(ordinary.get());
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->parentWidget(), ordinary.get());
    EXPECT_TRUE(box->windowFlags().testFlag(Qt::WindowStaysOnTopHint)) << "a hidden window";
    EXPECT_EQ(box->windowModality(), Qt::WindowModal);
}

TEST_F(QtDialogPresentersTest, FolderPickerChoosesFoldersOnlyShowsTheMessageAndMayBeCancelled) {
    testing::TemporaryDirectory directory;
    fs::create_directories(directory / "clips");
    QtFolderPicker picker;
    std::vector<std::optional<fs::path>> folders;
    const FolderPickerRequest request{
        "Select Storage Directory", "Choose a directory to store clipboard history data.", directory.path()};
    picker.chooseFolder(request, [&](auto folder) { folders.push_back(folder); });
    auto* dialog = openDialog<QFileDialog>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(fs::path(dialog->directory().absolutePath().toStdString()), directory.path());
    EXPECT_EQ(dialog->windowTitle().toStdString(), request.title);
    EXPECT_EQ(dialog->fileMode(), QFileDialog::Directory);
    EXPECT_TRUE(dialog->testOption(QFileDialog::ShowDirsOnly));
    EXPECT_TRUE(dialog->filter().testFlag(QDir::Hidden));
    auto* message = dialog->findChild<QLabel*>("folderPickerMessage");
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->text().toStdString(), request.message);
    // Every column title is readable at the size the picker opens with.
    auto* details = dialog->findChild<QTreeView*>("treeView");
    ASSERT_NE(details, nullptr);
    processEventsUntil([&] { return details->model()->rowCount(details->rootIndex()) > 0; });
    QHeaderView* header = details->header();
    for (int column = 0; column < header->count(); ++column) {
        if (header->isSectionHidden(column)) continue;
        const QString title = header->model()->headerData(column, Qt::Horizontal).toString();
        EXPECT_GE(header->sectionSize(column), header->fontMetrics().horizontalAdvance(title) + 8)
            << title.toStdString();
    }
    EXPECT_LE(header->sectionViewportPosition(header->count() - 1) + header->sectionSize(header->count() - 1),
              details->viewport()->width());
    dialog->grab().save(testing::screenshotFolder("dialogs") + "/folder-picker-en.png");

    // In folder mode the folder shown is the one chosen.
    dialog->setDirectory(QString::fromStdString((directory / "clips").string()));
    static_cast<QDialog*>(dialog)->accept();
    ASSERT_TRUE(processEventsUntil([&] { return !folders.empty(); }));
    EXPECT_EQ(folders, std::vector<std::optional<fs::path>>{directory / "clips"});

    folders.clear();
    picker.chooseFolder(request, [&](auto folder) { folders.push_back(folder); });
    dialog = openDialog<QFileDialog>();
    ASSERT_NE(dialog, nullptr);
    dialog->reject();
    ASSERT_TRUE(processEventsUntil([&] { return !folders.empty(); }));
    EXPECT_EQ(folders, std::vector<std::optional<fs::path>>{std::nullopt});
}

// One picker dialog serves every request. Each request is answered once, with what was chosen in it; the
// dialog belongs to the window asking now, outlives the window it belonged to before (the settings window is
// made anew each time it opens), and a window that goes while the picker is open takes it along unanswered.
TEST_F(QtDialogPresentersTest, TheFolderPickerServesEachRequestOnceAndOutlivesTheWindowsItBelongedTo) {
    testing::TemporaryDirectory directory;
    fs::create_directories(directory / "剪贴板");
    const int watchedBefore = inotifyDescriptors();
    QtFolderPicker picker;
    std::vector<std::pair<int, std::optional<fs::path>>> answers;
    const auto request = [&](int number, FolderPickerRequest asked) {
        picker.chooseFolder(std::move(asked),
                            [&answers, number](auto folder) { answers.emplace_back(number, folder); });
        return openDialog<QFileDialog>();
    };

    auto firstWindow = std::make_unique<QWidget>();
    ASSERT_TRUE(showActive(*firstWindow));
    QPointer<QFileDialog> dialog =
        request(1, {"Select Storage Directory", "Choose a directory.", directory.path()});
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->parentWidget(), firstWindow.get());
    auto* details = dialog->findChild<QTreeView*>("treeView");
    ASSERT_NE(details, nullptr);
    ASSERT_TRUE(processEventsUntil([&] { return details->model()->rowCount(details->rootIndex()) == 1; }));
    dialog->reject();
    ASSERT_TRUE(processEventsUntil([&] { return answers.size() == 1; }));
    firstWindow.reset();
    QApplication::processEvents();
    ASSERT_TRUE(dialog) << "the picker went with the window it was open for";
    // Hidden, it watches no folder: the move fills the chosen one meanwhile.
    EXPECT_EQ(inotifyDescriptors(), watchedBefore) << "the hidden picker watches folders";
    fs::create_directories(directory / "made meanwhile");

    auto secondWindow = std::make_unique<QWidget>();
    ASSERT_TRUE(showActive(*secondWindow));
    QFileDialog* again = request(2, {"选择存储目录", "", directory / "gone" / "deeper"});
    ASSERT_EQ(again, dialog.data());
    EXPECT_EQ(again->parentWidget(), secondWindow.get());
    EXPECT_TRUE(again->isWindow()) << "the picker was put inside the window";
    EXPECT_EQ(again->windowTitle().toStdString(), "选择存储目录");
    auto* message = again->findChild<QLabel*>("folderPickerMessage");
    ASSERT_NE(message, nullptr);
    EXPECT_FALSE(message->isVisible()) << "the last request's message still shows";
    EXPECT_EQ(fs::path(again->directory().absolutePath().toStdString()), directory.path());
    EXPECT_TRUE(processEventsUntil([&] { return details->model()->rowCount(details->rootIndex()) == 2; }))
        << "a folder made since the last request is not shown";
    again->setDirectory(QString::fromStdString((directory / "剪贴板").string()));
    static_cast<QDialog*>(again)->accept();
    ASSERT_TRUE(processEventsUntil([&] { return answers.size() == 2; }));
    QApplication::processEvents();

    // Open when its window goes: no answer but the empty one, and the next request gets a picker again.
    ASSERT_EQ(request(3, {"Select Storage Directory", "Choose a directory.", directory.path()}),
              dialog.data());
    secondWindow.reset();
    ASSERT_TRUE(processEventsUntil([&] { return answers.size() == 3; }));
    EXPECT_FALSE(dialog);
    QFileDialog* fresh = request(4, {"Select Storage Directory", "Choose a directory.", directory.path()});
    ASSERT_NE(fresh, nullptr);
    fresh->setDirectory(QString::fromStdString((directory / "剪贴板").string()));
    static_cast<QDialog*>(fresh)->accept();
    ASSERT_TRUE(processEventsUntil([&] { return answers.size() == 4; }));
    QApplication::processEvents();
    EXPECT_EQ(
        answers,
        (std::vector<std::pair<int, std::optional<fs::path>>>{
            {1, std::nullopt}, {2, directory / "剪贴板"}, {3, std::nullopt}, {4, directory / "剪贴板"}}));
}

}  // namespace
}  // namespace quorvane
