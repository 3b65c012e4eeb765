/*
 * Widget tests drive MainMenuShortcuts, which builds Qt actions from an AppMainMenu, installs them
 * on the application and passes each triggered command to a callback that the fixture records in
 * performed. Each test shows and activates a real window before sending keys, because shortcuts
 * reach only the active window. The tests check that Ctrl shortcuts run commands in ordinary
 * windows and that tool panels keep their keys. Edit commands go to the focused control, text
 * fields keep their own editing keys, and a pin window's copy is used where no control has one.
 * Actions are retitled when the language changes.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QVBoxLayout>
#include <QtTest/QTest>
#include <vector>

#include "app/model/AppMainMenu.h"
#include "app/model/FakeAppUpdater.h"
#include "app/widgets/MainMenuShortcuts.h"
#include "l10n/StandardAppLanguage.h"
#include "panel/support/PinWindowDoubles.h"
#include "panel/widgets/PinWindow.h"
#include "platform/linux/qt/QtMainQueue.h"
#include "platform/memory/FakeAlertPresenter.h"
#include "platform/memory/InMemoryPasteboard.h"
#include "platform/memory/InMemoryUserDefaults.h"
#include "support/PictureBytes.h"
#include "support/QtTestApplication.h"

namespace quorvane {
namespace {

// Member order matters: the application comes first, and the shortcuts are built last, once the
// menu and the performed vector exist.
class MainMenuShortcutsTest : public ::testing::Test {
protected:
    // The destructor body runs before members are destroyed, so the settings and language objects
    // are still alive for this write.
    ~MainMenuShortcutsTest() override { defaults.set(AppLanguage::defaultsKey, std::string("en")); }

    // Returns false when the window never becomes active; tests assert on it so a failed
    // activation is not mistaken for a shortcut failure.
    static bool activate(QWidget& window) {
        window.show();
        window.activateWindow();
        QApplication::setActiveWindow(&window);
        return QTest::qWaitForWindowActive(&window);
    }

    // First: the shortcuts below install themselves on the application.
    QApplication& application = testing::qtTestApplication();
    InMemoryUserDefaults defaults;
    StandardAppLanguage language{defaults};
    QtMainQueue mainQueue;
    NotificationCenter notifications{mainQueue};
    FakeAppUpdater updater;
    AppMainMenu menu{updater, mainQueue, notifications, "Quorvane"};
    std::vector<AppMenuAction> performed;
    MainMenuShortcuts shortcuts{menu, [this](AppMenuAction action) { performed.push_back(action); }};
};

// Ctrl+, and Ctrl+Q reach the callback in order; Ctrl+W closes the window itself and adds nothing
// to performed.
TEST_F(MainMenuShortcutsTest, CtrlShortcutsRunTheirCommandsInOurWindowsAndCtrlWClosesTheActiveOne) {
    QWidget window;
    ASSERT_TRUE(activate(window));
    QTest::keyClick(&window, Qt::Key_Comma, Qt::ControlModifier);
    QTest::keyClick(&window, Qt::Key_Q, Qt::ControlModifier);
    EXPECT_EQ(performed, (std::vector<AppMenuAction>{AppMenuAction::openSettings, AppMenuAction::quit}));
    // Commands without a key equivalent, and Hide Others, have no shortcut here.
    EXPECT_EQ(shortcuts.action(AppMenuAction::showOnboarding), nullptr);
    EXPECT_EQ(shortcuts.action(AppMenuAction::hideOthers), nullptr);

    QTest::keyClick(&window, Qt::Key_W, Qt::ControlModifier);
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(performed.size(), 2u);
}

TEST_F(MainMenuShortcutsTest, PanelsKeepTheirOwnKeys) {
    // A frameless tool window counts as a panel: no actions are added to it, and Ctrl+, and Ctrl+W
    // do nothing there.
    QWidget panel(nullptr, Qt::Tool | Qt::FramelessWindowHint);
    ASSERT_TRUE(activate(panel));
    EXPECT_TRUE(panel.actions().isEmpty());
    QTest::keyClick(&panel, Qt::Key_Comma, Qt::ControlModifier);
    QTest::keyClick(&panel, Qt::Key_W, Qt::ControlModifier);
    EXPECT_TRUE(performed.empty());
    EXPECT_TRUE(panel.isVisible());
}

TEST_F(MainMenuShortcutsTest, EditCommandsReachTheFocusedControlAndTextFieldsKeepTheirOwn) {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* list = new QListWidget;
    list->addItems({"one", "two", "three"});
    // Extended selection lets Ctrl+A select every row; a single-selection list could hold only
    // one.
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    auto* field = new QLineEdit("typed text");
    layout->addWidget(list);
    layout->addWidget(field);
    ASSERT_TRUE(activate(window));

    list->setFocus();
    QTest::keyClick(list, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(list->selectedItems().size(), 3);
    // A control without the command's slot is left alone.
    QTest::keyClick(list, Qt::Key_Z, Qt::ControlModifier);

    // Text fields keep their own editing keys.
    field->setFocus();
    // Clearing the selection first makes the later check show that Ctrl+A came from the field.
    field->deselect();
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(field->selectedText(), "typed text");
    // The whole text was selected, so cutting empties the field, and the field's own undo restores
    // it.
    QTest::keyClick(field, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(field->text(), "");
    QTest::keyClick(field, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(field->text(), "typed text");
}

// An image pin has no control that copies: its own copy takes Ctrl+C; a text pin's editor keeps its own.
TEST_F(MainMenuShortcutsTest, AWindowsOwnCopyTakesCtrlCWhereNoControlHasOne) {
    // The image pin's copy puts its PNG bytes on the in-memory pasteboard; the text pin's editor
    // copies to the system clipboard and leaves the pasteboard as it was.
    testing::FakeSavePanelPresenter savePanel;
    FakeAlertPresenter alerts;
    InMemoryPasteboard pasteboard;
    const Data bytes = testing::pngBytes(8, 6);
    ClipboardHistoryIndexSnapshot entry;
    entry.id = "picture";
    entry.contentType = ClipboardContentType::image;
    ClipboardHistoryContentSnapshot content;
    content.imageData = bytes;
    QPointer<PinWindow> image = PinWindow::make(
        entry, content, {}, testing::forwardingPinWindowServices(savePanel, alerts, pasteboard));
    ASSERT_TRUE(activate(*image));
    QTest::keyClick(image, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(pasteboard.data("image/png"), std::optional<Data>(bytes));
    // QPointer::data gives the raw pointer to delete; the pointer then reads null if anything
    // touches it.
    delete image.data();

    entry.contentType = ClipboardContentType::text;
    content = {};
    content.content = "pinned words";
    QPointer<PinWindow> text = PinWindow::make(
        entry, content, {}, testing::forwardingPinWindowServices(savePanel, alerts, pasteboard));
    ASSERT_TRUE(activate(*text));
    text->textEditor()->setFocus();
    text->textEditor()->selectAll();
    QTest::keyClick(text->textEditor(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), "pinned words") << "the editor's own copy";
    EXPECT_EQ(pasteboard.data("image/png"), std::optional<Data>(bytes))
        << "not the window's copy of the entry";
    // Neither copy went through the menu callback.
    EXPECT_TRUE(performed.empty());
    delete text.data();
}

TEST_F(MainMenuShortcutsTest, LanguageChangeRetitlesTheActions) {
    ASSERT_NE(shortcuts.action(AppMenuAction::quit), nullptr);
    EXPECT_EQ(shortcuts.action(AppMenuAction::quit)->text(), "Quit Quorvane");
    AppLanguage::set(AppLanguage::simplifiedChinese, defaults, notifications);
    // Several rounds of event processing let queued notifications reach the shortcuts before the
    // titles are read.
    for (int turn = 0; turn < 5; ++turn) QApplication::processEvents();
    EXPECT_EQ(shortcuts.action(AppMenuAction::quit)->text(), QString::fromUtf8("退出 Quorvane"));
    // Retitling keeps each action's shortcut.
    EXPECT_EQ(shortcuts.action(AppMenuAction::closeWindow)->shortcut(), QKeySequence("Ctrl+W"));
}

}  // namespace
}  // namespace quorvane
