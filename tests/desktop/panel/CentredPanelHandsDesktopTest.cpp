// The centred panel used with the mouse as well as the keys, on a real X display: clicks anywhere that is not
// a text control leave the typing with the search field, the split divider drags by its visible line, and a
// screen reader on the accessibility bus can browse the rows. Keys and clicks go through the X server's test
// extension, held as a person holds them.

#include <atspi/atspi-constants.h>
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRegularExpression>
#include <QScreen>
#include <QTimer>
#include <QToolButton>
#include <filesystem>
#include <fstream>
#include <set>
#include <tuple>

#include "desktop/support/AccessibilityBusSession.h"
#include "desktop/support/AccessibleDesktopTest.h"
#include "desktop/support/AtSpiTreeReader.h"
#include "desktop/support/CentredPanelFixture.h"
#include "desktop/support/DesktopSession.h"
#include "desktop/support/DropTargetProcess.h"
#include "desktop/support/EntryActionChecks.h"
#include "desktop/support/OpenboxWindowManager.h"
#include "desktop/support/RenderedImages.h"
#include "desktop/support/ShownDialogs.h"
#include "desktop/support/UserInput.h"
#include "desktop/support/WindowStacking.h"
#include "panel/support/FakeHistoryManager.h"
#include "panel/support/HistoryListSearchService.h"
#include "panel/support/PanelControllers.h"
#include "panel/support/PanelTestEntries.h"
#include "panel/widgets/ClipboardDetailView.h"
#include "panel/widgets/ClipboardPanel.h"
#include "panel/widgets/ClipboardPanelController.h"
#include "panel/widgets/ClipboardResultListView.h"
#include "panel/widgets/ClipboardSearchFilterChipView.h"
#include "panel/widgets/ClipboardSearchFilterChipsContainerView.h"
#include "panel/widgets/ClipboardSearchRowView.h"
#include "panel/widgets/ClipboardTextField.h"
#include "panel/widgets/CustomSplitView.h"
#include "panel/widgets/PinWindow.h"
#include "platform/Clock.h"
#include "platform/linux/qt/QtMainQueue.h"
#include "platform/linux/qt/QtScreenProvider.h"
#include "platform/memory/InMemoryApplicationCatalog.h"
#include "platform/memory/InMemoryPasteboard.h"
#include "platform/memory/InMemoryUserDefaults.h"
#include "platform/memory/InMemoryWindowActivation.h"
#include "platform/memory/RecordingPasteShortcutPoster.h"
#include "preferences/SettingsAccessors.h"
#include "searchindex/ClipboardAppIdentityResolver.h"
#include "support/LogCapture.h"
#include "support/QtTestApplication.h"
#include "support/TemporaryDirectory.h"
#include "ui/ElidedLabel.h"
#include "ui/KeyablePanel.h"

namespace quorvane {
namespace {

using testing::AccessibilityBusSession;
using testing::AtSpiNode;
using testing::AtSpiTreeReader;
using testing::DesktopSession;
using namespace std::chrono_literals;
namespace input = testing::userinput;

// Fixture: three text rows with their contents, a window recorded as active, Return auto-paste on,
// then a centred panel controller; its helpers show the panel, type through the X server and find
// widgets on screen.
class CentredPanelHandsDesktopTest : public testing::CentredPanelFixture<testing::HistoryListSearchService> {
protected:
    // Skips the whole test without a desktop session; the controller is built last, so it starts
    // over the entries, the active window and the setting already in place.
    void SetUp() override {
        DESKTOP_SESSION_OR_SKIP();
        for (const auto& [id, text] :
             {std::pair{"a", "alpha one"}, {"b", "beta two"}, {"g", "gamma three"}}) {
            // Each row and its full content share one id; the detail pane and paste look the text
            // up by the selected row's id.
            history_->entries.push_back(testing::textEntry(id, text));
            ClipboardHistoryContentSnapshot content;
            content.id = id;
            content.content = text;
            history_->contents[id] = content;
        }
        // An active window is recorded before the panel opens, so the panel has a window to go
        // back to when it pastes.
        activation_.setActiveWindow(ReturnTarget{4242, 77});
        // With this on, Return on a row pastes it; the typing test ends by counting the posted
        // paste shortcut.
        defaults_.set(SettingsKey::directPasteReturnKeyAutoPasteEnabled, true);
        buildController();
    }

    // The controller's window is cast straight to the panel type, so it must be a ClipboardPanel
    // for the helpers below to work.
    ClipboardPanel& panel() { return static_cast<ClipboardPanel&>(controller_->window()); }
    ClipboardTextField& field() { return *panel().searchField(); }
    ClipboardResultListView& list() { return controller_->resultList(); }

    // Waits until all three rows are listed, the window is active and the search field holds
    // focus, so no key or click can land before the panel is ready; a failure prints the row
    // count.
    void showAndWait() {
        controller_->showPanel();
        ASSERT_TRUE(DesktopSession::processEventsUntil([&] {
            return list().state().items().size() == 3 && panel().window()->isActiveWindow() &&
                   field().hasFocus();
        })) << "listed "
            << list().state().items().size();
        // The window manager's and the server's turn before the first click.
        DesktopSession::processEventsFor(200ms);
    }

    // Types `text` and waits until the field shows `expected`.
    ::testing::AssertionResult typeAndExpect(const QString& text, const QString& expected) {
        // A failed input command fails at once, without waiting on the field.
        if (!input::typeText(text)) return ::testing::AssertionFailure() << "xdotool failed";
        // Waits up to 3 s; on timeout the message gives the field's text and the class of the
        // focused widget, which shows where the keys went instead.
        if (DesktopSession::processEventsUntil([&] { return field().text() == expected; }, 3s))
            return ::testing::AssertionSuccess();
        QWidget* focus = QApplication::focusWidget();
        return ::testing::AssertionFailure() << "the field reads \"" << field().text().toStdString()
                                             << "\", expected \"" << expected.toStdString() << "\"; focus on "
                                             << (focus ? focus->metaObject()->className() : "nothing");
    }

    // The input helpers click in screen coordinates, so the widget's centre is mapped to global
    // ones.
    QPoint centreOf(const QWidget& widget) const { return widget.mapToGlobal(widget.rect().center()); }
};

// With nothing on this desktop to open links or files, Open With (its key) and Open Link (the row's menu) say
// so in an alert and a warning instead of claiming success.
TEST_F(CentredPanelHandsDesktopTest, OpenWithAndOpenLinkThatNothingTakesAreReported) {
    // Both the row and its full content become the link, because the list and the detail pane read
    // them separately, and the row's menu offers Open Link only for a link.
    const std::string link = "https://example.invalid/page";
    history_->entries[0] = testing::textEntry("a", link);
    history_->contents["a"].content = link;
    // Item actions whose every open fails, installed on the controller; they are unset at the end
    // because `failing` is destroyed with the test.
    testing::FailingEntryActions failing(*viewModel_);
    controller_->setItemActions(&failing.actions);
    // Captures the log so the warnings each failed open writes can be checked against the success
    // messages that must not appear.
    testing::LogCapture log;

    // The panel shows and gets its rows and focus before the first key, so Ctrl+O acts on the
    // first row.
    showAndWait();
    ASSERT_TRUE(input::holdKey("ctrl+o"));
    EXPECT_TRUE(testing::reportedCannotOpen(log, "[ClipboardPanelController] Cannot open with default app",
                                            "Opened text with default app"));
    // The panel is brought up again and waited on before the menu, so the row menu is only reached
    // once the rows are listed and the field has focus.
    showAndWait();
    ASSERT_TRUE(testing::chooseFromRowMenu(list(), 0, "Open Link"));
    EXPECT_TRUE(testing::reportedCannotOpen(
        log, "[ClipboardPanelController] Cannot open link: no application opened https://example.invalid",
        "Opened link"));
    // Detaches the actions before `failing` goes out of scope at the end of the test.
    controller_->setItemActions(nullptr);
}

// Ctrl+K opens the row's menu with its first entry active, as the desktop's menus opened by keys are: one
// held Return runs it (here Open With, which nothing on this desktop takes, so an alert says so).
TEST_F(CentredPanelHandsDesktopTest, OneReturnAfterCtrlKRunsTheFirstAction) {
    testing::FailingEntryActions failing(*viewModel_);
    controller_->setItemActions(&failing.actions);
    testing::LogCapture log;

    showAndWait();
    // Ctrl+K opens the selected row's context menu; the wait below needs it both created and
    // visible.
    ASSERT_TRUE(input::holdKey("ctrl+k"));
    ASSERT_TRUE(DesktopSession::processEventsUntil(
        [&] { return list().contextMenu() && list().contextMenu()->isVisible(); }));
    // A short pause so the menu is mapped and holds the keyboard before Return is sent.
    DesktopSession::processEventsFor(150ms);
    ASSERT_TRUE(input::holdKey("Return"));
    EXPECT_TRUE(testing::reportedCannotOpen(log, "[ClipboardPanelController] Cannot open with default app",
                                            "Opened text with default app"));
    controller_->setItemActions(nullptr);
}

// Moving between two pictures shown before: each takes a while to decode again, and until it is drawn the
// pane must not show the other one under the new entry's line. The pane is looked at every 50 ms.
TEST_F(CentredPanelHandsDesktopTest, MovingBetweenTwoPicturesNeverShowsTheOtherUnderTheNewLine) {
    // A very large bold font for the label drawn into each picture.
    const QFont font("DejaVu Sans", 300, QFont::Bold);
    // Red goes in first, then blue, each at the front: blue ends as row 0 and red as row 1, and
    // with the three text rows the list has five.
    for (const auto& [id, light, deep] : {std::tuple{"red", QColor(240, 40, 40), QColor(150, 0, 0)},
                                          std::tuple{"blue", QColor(40, 40, 240), QColor(0, 0, 150)}}) {
        auto entry = testing::textEntry(id, "Image 4000x4000");
        entry.contentType = ClipboardContentType::image;
        history_->entries.insert(history_->entries.begin(), entry);
        ClipboardHistoryContentSnapshot content;
        content.id = id;
        // Pictures of 4000 by 4000 take long enough to decode that a stale frame can be caught by
        // the sampler.
        content.imageData = testing::gradientPicture({4000, 4000}, light, deep, id, font);
        history_->contents[id] = content;
    }
    ClipboardDetailView& detail = panel().detailView();
    // Which picture the pane draws at its centre, if any.
    const auto drawn = [&]() -> std::string {
        const QImage pane = detail.grab().toImage();
        const QColor centre = pane.pixelColor(pane.width() / 2, pane.height() / 3);
        if (centre.red() > centre.blue() + 60) return "red";
        if (centre.blue() > centre.red() + 60) return "blue";
        return {};
    };
    std::set<std::string> seen;
    QStringList faults;
    QTimer sampler;
    sampler.setInterval(50);
    // Every 50 ms the drawn picture is compared with the selected row's id; a match goes into
    // `seen`, a mismatch into `faults` with the pane's metadata text, so the message shows which
    // line stood over the wrong picture.
    QObject::connect(&sampler, &QTimer::timeout, [&] {
        const auto& items = list().state().items();
        const int selected = list().state().selectedIndex();
        // No selection, or an index outside the rows, is skipped rather than counted.
        if (selected < 0 || selected >= int(items.size())) return;
        const std::string shown = drawn();
        // A pane still decoding shows neither colour and is allowed; only the other picture under
        // the new line is a fault.
        if (shown.empty()) return;
        if (shown == items[selected].id) {
            seen.insert(shown);
        } else {
            faults << QString::fromStdString(shown + " drawn under the line of " + items[selected].id +
                                             ": ") +
                          detail.metadataLabel()->fullText();
        }
    });
    controller_->showPanel();
    // Up to 15 s, since the picture rows are slow to load.
    ASSERT_TRUE(DesktopSession::processEventsUntil(
        [&] { return list().state().items().size() == 5 && field().hasFocus(); }, 15s));
    // Sampling starts only once the panel is up, so the first samples see five rows.
    sampler.start();
    // Clears `seen` and waits up to 30 s until the given picture has been sampled under its own
    // row.
    const auto showsOnly = [&](const std::string& id) {
        seen.clear();
        return DesktopSession::processEventsUntil([&] { return seen.count(id) == 1; }, 30s);
    };
    // Row 0, blue, is the first selected.
    ASSERT_TRUE(showsOnly("blue"));
    // Down to red and Up to blue, twice, each time waiting until the new picture is drawn under
    // its line.
    for (const auto& [key, id] :
         {std::pair{"Down", "red"}, {"Up", "blue"}, {"Down", "red"}, {"Up", "blue"}}) {
        ASSERT_TRUE(input::holdKey(key));
        EXPECT_TRUE(showsOnly(id)) << id << " never drawn";
    }
    sampler.stop();
    // Faults from the whole run are reported together, one per line.
    EXPECT_TRUE(faults.isEmpty()) << faults.join("\n").toStdString();
}

// The panel hides before its save dialog opens: the dialog must not fall under a pin window, which stays on
// top of the others. The window manager's stacking order tells.
class CentredPanelBesidePinWindowDesktopTest : public CentredPanelHandsDesktopTest {
protected:
    // Skipped or failed base setups stop here; otherwise a window manager is started, since the
    // stacking checks read its order.
    void SetUp() override {
        CentredPanelHandsDesktopTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_TRUE(windowManager_.start());
    }
    void TearDown() override {
        // Closes a dialog still open so it does not outlive the test; the QPointer is null if the
        // pin window is already gone, and deleting null does nothing.
        if (auto* dialog = testing::shownDialog<QFileDialog>()) dialog->reject();
        delete pinWindow_.data();
        CentredPanelHandsDesktopTest::TearDown();
    }

    testing::OpenboxWindowManager windowManager_;
    QPointer<PinWindow> pinWindow_;
};

TEST_F(CentredPanelBesidePinWindowDesktopTest, SaveToFileOpensItsDialogAboveAnOpenPinWindow) {
    testing::FailingEntryActions actions(*viewModel_);
    controller_->setItemActions(&actions.actions);
    ClipboardHistoryContentSnapshot content;
    content.content = "pinned text";
    // A pin window for its own entry, using the desktop services over the test pasteboard.
    pinWindow_ = PinWindow::make(testing::textEntry("p", "pinned text"), content, {},
                                 PinWindowServices::desktop(pasteboard_));
    pinWindow_->present();
    // The pin window must be shown and active before the panel opens, so it is the window the
    // dialog has to rise above.
    ASSERT_TRUE(DesktopSession::processEventsUntil([&] { return pinWindow_->isActiveWindow(); }, 15s));

    showAndWait();
    // Ctrl+S asks where to save the selected row.
    ASSERT_TRUE(input::holdKey("ctrl+s"));
    QFileDialog* dialog = testing::awaitShownDialog<QFileDialog>();
    ASSERT_TRUE(dialog);
    EXPECT_FALSE(controller_->isPanelVisible()) << "the panel hides before it asks";
    // The dialog is parented to the panel's window even though the panel is already hidden.
    EXPECT_EQ(dialog->parentWidget(), panel().window());
    EXPECT_TRUE(testing::stackedAbove(*dialog, *pinWindow_));
    EXPECT_TRUE(DesktopSession::processEventsUntil([&] { return dialog->isActiveWindow(); }, 5s))
        << "the dialog takes the keyboard";
    // The name the dialog proposes for a text entry; `section` keeps the part after the last
    // slash.
    EXPECT_EQ(dialog->selectedFiles().value(0).section('/', -1), "ClipboardText.txt");
    // Escape cancels, and the test waits until no file dialog is shown.
    ASSERT_TRUE(input::holdKey("Escape"));
    EXPECT_TRUE(
        DesktopSession::processEventsUntil([&] { return testing::shownDialog<QFileDialog>() == nullptr; }));
    controller_->setItemActions(nullptr);
}

// A left click on a row pastes that row, so rows are reached here by the right button (press selects).
TEST_F(CentredPanelHandsDesktopTest, TypingReachesTheSearchFieldAfterClicksAnywhereElse) {
    showAndWait();
    QWidget* window = panel().window();

    // The background beside the split view; the arrows still move through the list.
    ASSERT_TRUE(input::click(window->mapToGlobal(QPoint(3, window->height() / 2))));
    ASSERT_TRUE(input::holdKey("Down"));
    // Down moves from row 0 to row 1, showing the keys still reach the list.
    EXPECT_TRUE(DesktopSession::processEventsUntil([&] { return list().state().selectedIndex() == 1; }));

    // A typed filter makes a chip; its remove button takes the filter out again.
    ASSERT_TRUE(typeAndExpect("type:text ", "type:text "));
    ClipboardSearchFilterChipsContainerView* chips = panel().searchRow()->chips();
    ASSERT_TRUE(DesktopSession::processEventsUntil([&] { return chips->chipViews().size() == 1; }));
    // A pause so the chip is laid out where it stays before its button is clicked.
    DesktopSession::processEventsFor(100ms);
    ASSERT_TRUE(input::click(centreOf(*chips->chipViews().front()->deleteButton())));
    ASSERT_TRUE(DesktopSession::processEventsUntil([&] { return chips->chipViews().empty(); }));
    // After the chip is removed, "b" reads as just "b", so the filter text left the field with it.
    EXPECT_TRUE(typeAndExpect("b", "b"));

    // The footer, away from its buttons.
    const QWidget* footer = panel().statusLabel()->parentWidget();
    // 20 pixels in from the footer's left edge at half height, away from its buttons.
    ASSERT_TRUE(input::click(footer->mapToGlobal(QPoint(20, footer->height() / 2))));
    // "e" after "b" reads "be".
    EXPECT_TRUE(typeAndExpect("e", "be"));

    // A row's menu, closed again with Escape.
    ASSERT_TRUE(DesktopSession::processEventsUntil([&] { return list().state().items().size() == 1; }));
    // Button 3 is the right button: the press selects the row and opens its menu without pasting
    // it.
    ASSERT_TRUE(input::click(list().screenRectForRow(0)->center(), 3));
    ASSERT_TRUE(DesktopSession::processEventsUntil(
        [&] { return list().contextMenu() && list().contextMenu()->isVisible(); }));
    DesktopSession::processEventsFor(150ms);
    ASSERT_TRUE(input::holdKey("Escape"));
    ASSERT_TRUE(DesktopSession::processEventsUntil(
        [&] { return !list().contextMenu() || !list().contextMenu()->isVisible(); }));
    EXPECT_TRUE(panel().isVisible()) << "closing the menu keeps the panel";
    EXPECT_TRUE(typeAndExpect("t", "bet"));

    // The detail pane below its text, and the list's empty space below the rows.
    auto& detail = panel().detailView();
    // 4 pixels above the pane's bottom edge, below its text, then 10 pixels above the list's
    // bottom, below its single row.
    ASSERT_TRUE(input::click(detail.mapToGlobal(QPoint(detail.width() / 2, detail.height() - 4))));
    ASSERT_TRUE(input::click(list().mapToGlobal(QPoint(list().width() / 2, list().height() - 10))));
    // Neither click took the keyboard: "a" after "bet" reads "beta".
    EXPECT_TRUE(typeAndExpect("a", "beta"));
    ASSERT_TRUE(panel().isVisible());

    // Return pastes the entry the typed text found.
    ASSERT_TRUE(DesktopSession::processEventsUntil(
        [&] { return list().state().items().size() == 1 && list().state().items().front().id == "b"; }));
    ASSERT_TRUE(input::holdKey("Return"));
    // Exactly one paste shortcut is posted within 5 s; the pasteboard then holds the entry's full
    // text, not its typed filter, and the panel hides.
    ASSERT_TRUE(DesktopSession::processEventsUntil([&] { return poster_.postCount() == 1; }, 5s))
        << "nothing was pasted";
    EXPECT_EQ(pasteboard_.string(), std::optional<std::string>("beta two"));
    EXPECT_FALSE(panel().isVisible());
}

// A 3 MB entry: the pane lays out its first megabyte with a notice under it. A click into the text, Ctrl+A
// and Ctrl+C (held as a person holds them) copy the whole entry, and never the notice.
TEST_F(CentredPanelHandsDesktopTest, SelectAllAndCopyInThePaneOfABigEntryCopiesAllOfItWithoutTheNotice) {
    std::string big;
    // Numbered lines of mixed scripts, including a character outside the basic plane, added until
    // the text reaches 3,000,000 bytes.
    for (int line = 0; big.size() < 3'000'000; ++line)
        big += "\u884c " + std::to_string(line) +
               ": \u590d\u5236 \u00fcn\u00efcode \U0001F600 \u05E9\u05DC\u05D5\u05DD\n";
    // The row shows only a short title; the whole text sits in the contents under the same id.
    history_->entries.insert(history_->entries.begin(), testing::textEntry("big", "\u884c 0"));
    ClipboardHistoryContentSnapshot content;
    content.id = "big";
    content.content = big;
    history_->contents["big"] = content;

    controller_->showPanel();
    auto& detail = panel().detailView();
    // Waits up to 15 s for four rows, the big entry in the pane and its notice visible, since
    // laying out the first megabyte takes time.
    ASSERT_TRUE(DesktopSession::processEventsUntil(
        [&] {
            return list().state().items().size() == 4 &&
                   detail.currentDisplayedItemId() == std::optional<std::string>("big") &&
                   detail.leftOutNoticeLabel()->isVisible();
        },
        15s));
    DesktopSession::processEventsFor(200ms);
    const QString notice = detail.leftOutNoticeLabel()->text();
    // The notice gives the entry's full size; just over 3,000,000 bytes reads as 3.0 MB.
    EXPECT_TRUE(notice.contains("3.0 MB")) << notice.toStdString();

    QPlainTextEdit* text = detail.textView();
    // Clicks at the text's centre, 20 pixels below its top, to give it the focus.
    ASSERT_TRUE(input::click(text->mapToGlobal(QPoint(text->width() / 2, 20))));
    ASSERT_TRUE(DesktopSession::processEventsUntil([&] { return text->hasFocus(); }));
    ASSERT_TRUE(input::holdKey("ctrl+a"));
    // Ctrl+A inside the text selects there; the wait needs a selection before Ctrl+C is sent.
    ASSERT_TRUE(DesktopSession::processEventsUntil([&] { return text->textCursor().hasSelection(); }));
    ASSERT_TRUE(input::holdKey("ctrl+c"));
    // The copy reaches the test's in-memory pasteboard; up to 5 s is allowed.
    ASSERT_TRUE(DesktopSession::processEventsUntil([&] { return pasteboard_.string().has_value(); }, 5s));
    const std::string copied = pasteboard_.string().value_or("");
    EXPECT_EQ(copied.size(), big.size());
    // On a mismatch the message gives the offset of the first differing byte, found with
    // std::mismatch.
    EXPECT_TRUE(copied == big)
        << "the copy differs from the entry from byte "
        << std::distance(copied.begin(),
                         std::mismatch(copied.begin(), copied.end(), big.begin(), big.end()).first);
    // The notice's text must appear nowhere in the copy.
    EXPECT_EQ(copied.find(notice.toStdString()), std::string::npos);
    EXPECT_TRUE(panel().isVisible()) << "copying a selection keeps the panel";
}

// A keyboard selects part of the pane's text: once the text has the focus, its own keys move the caret and
// Shift selects with them (none of them goes to the search field or the list), Ctrl+C copies just that part,
// and Escape gives the keyboard back to the field without hiding the panel.
TEST_F(CentredPanelHandsDesktopTest, ShiftRightInThePanesTextSelectsAndCtrlCCopiesThatPart) {
    // Text in several scripts over two lines, so the caret and selection cross multi-byte
    // characters and the copy must keep them.
    const QString hostile =
        QString::fromUtf8("Gr\u00fc\u00dfe \u4e2d\u6587 \U0001F389 \u05e9\u05dc\u05d5\u05dd\nzweite Zeile");
    history_->entries.insert(history_->entries.begin(), testing::textEntry("h", hostile.toStdString()));
    ClipboardHistoryContentSnapshot content;
    content.id = "h";
    content.content = hostile.toStdString();
    history_->contents["h"] = content;
    controller_->showPanel();
    auto& detail = panel().detailView();
    QPlainTextEdit* text = detail.textView();
    // Waits until the pane shows exactly this text and the field has focus, so the click below
    // starts from a known state.
    ASSERT_TRUE(DesktopSession::processEventsUntil([&] {
        return list().state().items().size() == 4 &&
               detail.currentDisplayedItemId() == std::optional<std::string>("h") &&
               text->toPlainText() == hostile && field().hasFocus();
    }));
    DesktopSession::processEventsFor(200ms);

    // Clicks 8 pixels below the text's top, on its first line.
    ASSERT_TRUE(input::click(text->mapToGlobal(QPoint(text->width() / 2, 8))));
    ASSERT_TRUE(DesktopSession::processEventsUntil([&] { return text->hasFocus(); }));
    // Ctrl+Home puts the caret at 0 and Right moves it to 1, so the selection below starts after
    // the first character.
    ASSERT_TRUE(input::holdKey("ctrl+Home"));
    ASSERT_TRUE(DesktopSession::processEventsUntil([&] { return text->textCursor().position() == 0; }))
        << "the caret stays at " << text->textCursor().position();
    ASSERT_TRUE(input::holdKey("Right"));
    ASSERT_TRUE(DesktopSession::processEventsUntil([&] { return text->textCursor().position() == 1; }));
    // Four Shift+Right select the four characters from position 1 to 5.
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(input::holdKey("shift+Right"));
    ASSERT_TRUE(DesktopSession::processEventsUntil([&] {
        return text->textCursor().selectedText() == QString::fromUtf8("r\u00fc\u00dfe");
    })) << "selected: \""
        << text->textCursor().selectedText().toStdString() << "\"";
    // Shift+End extends the selection to the end of the first line, stopping before the line
    // break.
    ASSERT_TRUE(input::holdKey("shift+End"));
    ASSERT_TRUE(DesktopSession::processEventsUntil([&] {
        return text->textCursor().selectedText() ==
               QString::fromUtf8("r\u00fc\u00dfe \u4e2d\u6587 \U0001F389 \u05e9\u05dc\u05d5\u05dd");
    })) << "selected: \""
        << text->textCursor().selectedText().toStdString() << "\"";
    // None of these keys reached the search field or the list: the field stays empty and row 0
    // stays selected.
    EXPECT_TRUE(field().text().isEmpty()) << "typed into the search: " << field().text().toStdString();
    EXPECT_EQ(list().state().selectedIndex(), 0) << "the keys moved the list";
    // The selection in both palettes (the panel's texts are set when it is built: English here).
    QDir().mkpath(QUORVANE_SCREENSHOT_DIR);
    for (const auto& [name, palette] : {std::pair<QString, QPalette>{"light", testing::lightTestPalette()},
                                        {"dark", testing::darkTestPalette()}}) {
        // Each palette gets 150 ms to repaint before the window is grabped and saved under its
        // name; the light palette is restored after the loop.
        QApplication::setPalette(palette);
        DesktopSession::processEventsFor(150ms);
        EXPECT_TRUE(panel().window()->grab().save(
            QStringLiteral(QUORVANE_SCREENSHOT_DIR "/centred-panel-pane-text-selection-%1.png").arg(name)));
    }
    QApplication::setPalette(testing::lightTestPalette());

    // Ctrl+C copies only the selected part, so the pasteboard must equal the selection of the
    // first line.
    ASSERT_TRUE(input::holdKey("ctrl+c"));
    ASSERT_TRUE(DesktopSession::processEventsUntil([&] { return pasteboard_.string().has_value(); }, 5s));
    EXPECT_EQ(QString::fromStdString(pasteboard_.string().value_or("")),
              QString::fromUtf8("r\u00fc\u00dfe \u4e2d\u6587 \U0001F389 \u05e9\u05dc\u05d5\u05dd"));

    // Escape inside the text hands focus back to the field and leaves the panel shown.
    ASSERT_TRUE(input::holdKey("Escape"));
    ASSERT_TRUE(DesktopSession::processEventsUntil([&] { return field().hasFocus(); }));
    EXPECT_TRUE(panel().isVisible()) << "Escape leaves the text, not the panel";
    ASSERT_TRUE(typeAndExpect("zw", "zw")) << "typing reaches the search field again";
}

TEST_F(CentredPanelHandsDesktopTest, DraggingTheDividerLineMovesTheSplitNotTheWindowAndIsRestored) {
    // The divider is dragged here by the mouse, and a new panel then checks that the width is
    // kept.
    showAndWait();
    CustomSplitView* split = panel().splitView();
    QWidget* line = panel().dividerLine();
    const QPoint windowAt = panel().window()->pos();
    // The list's width before the drag; the later checks measure from it.
    const int listWidth = split->sizes().front();
    // The handle is 9 to 11 pixels wide, wider than the visible line, so a press a few pixels off
    // still takes it.
    EXPECT_GE(split->handleWidth(), 9);
    EXPECT_LE(split->handleWidth(), 11);

    // A press 4 pixels beside the line, on either side, still takes the divider, under the resize cursor.
    const QPoint lineAt = line->mapToGlobal(QPoint(0, line->height() / 2));
    for (const QPoint beside : {lineAt - QPoint(4, 0), lineAt + QPoint(4, 0)}) {
        QWidget* hit = QApplication::widgetAt(beside);
        // The widget under each point must be the split's handle at index 1 and show the
        // horizontal resize cursor.
        ASSERT_EQ(hit, split->handle(1))
            << "the press lands on " << (hit ? hit->metaObject()->className() : "-");
        EXPECT_EQ(hit->cursor().shape(), Qt::SplitHCursor);
    }
    // Grabs 4 pixels left of the line and drags 100 pixels to the right.
    const QPoint grab = lineAt - QPoint(4, 0);
    ASSERT_TRUE(input::drag(grab, grab + QPoint(100, 0)));
    // Waits until the width changes, then 100 ms more so the drag has finished.
    ASSERT_TRUE(DesktopSession::processEventsUntil([&] { return split->sizes().front() != listWidth; }))
        << "the divider did not move";
    DesktopSession::processEventsFor(100ms);
    // The list widens by exactly the drag, e.g. 300 to 400 pixels, while the window keeps its
    // place.
    EXPECT_EQ(split->sizes().front(), listWidth + 100);
    EXPECT_EQ(panel().window()->pos(), windowAt) << "the window stays where it was";
    // The visible line moves by the same 100 pixels as the handle.
    EXPECT_EQ(line->mapToGlobal(QPoint(0, 0)).x(), lineAt.x() + 100) << "the line follows the handle";

    // A new panel over the same settings opens with the width the user left.
    controller_->hidePanel();
    controller_.reset();
    controller_ = testing::makeCentredPanelController(services());
    showAndWait();
    EXPECT_EQ(panel().splitView()->sizes().front(), listWidth + 100);
}

// Rows dragged out of the panel onto a window of another program, over the X drag-and-drop protocol.
class CentredPanelDragOutDesktopTest : public CentredPanelHandsDesktopTest {
protected:
    // Text in several scripts with a line break, so the drop must keep both the encoding and the
    // newline.
    static constexpr const char* draggedText = "Drag me: Grüße 🎉 שלום\nsecond line";

    void SetUp() override {
        CentredPanelHandsDesktopTest::SetUp();
        // Rows d and i go after the three base rows, making five.
        if (IsSkipped()) return;
        history_->entries.push_back(testing::textEntry("d", draggedText));
        // operator[] creates each contents record before its fields are set.
        history_->contents["d"].id = "d";
        history_->contents["d"].content = draggedText;
        // A 64 by 48 picture of one colour, so the target can report its size and colour.
        QImage image(64, 48, QImage::Format_RGB32);
        image.fill(QColor(0x2f, 0x6f, 0xeb));
        history_->entries.push_back(testing::imageEntry("i"));
        history_->contents["i"].id = "i";
        history_->contents["i"].imageData = testing::encoded(image);
    }
    // Screen centre of the row with this id; nullopt when the id is not listed or the list gives
    // no rect for its row.
    std::optional<QPoint> rowCentre(const std::string& id) {
        const auto& items = list().state().items();
        for (std::size_t row = 0; row < items.size(); ++row) {
            if (items[row].id == id) {
                const auto rect = list().screenRectForRow(int(row));
                if (rect) return rect->center();
            }
        }
        return std::nullopt;
    }

    testing::DropTargetProcess target_;
};

TEST_F(CentredPanelDragOutDesktopTest, ATextRowAndAnImageRowDropIntoAnotherProgramsWindow) {
    testing::TemporaryDirectory dragFiles;
    // Files made for a drag go into a temporary folder, so the image file can be found and is
    // removed afterwards.
    list().dragFolder = [&] { return dragFiles.path(); };
    controller_->showPanel();
    ASSERT_TRUE(DesktopSession::processEventsUntil(
        [&] { return list().state().items().size() == 5 && panel().window()->isActiveWindow(); }));
    DesktopSession::processEventsFor(200ms);
    const QRect panelFrame = panel().window()->frameGeometry();
    // The target goes 30 pixels below the panel's frame; if 260 pixels from there would pass the
    // screen's bottom, it goes 290 pixels above the panel's top, but not above 0. Example: frame
    // bottom 700 and screen bottom 900 give y 730, and 990 is past 900, so it moves above.
    int y = panelFrame.bottom() + 30;
    if (y + 260 > panel().window()->screen()->geometry().bottom()) y = std::max(0, panelFrame.top() - 290);
    const auto frame = target_.start(QPoint(panelFrame.left(), y));
    // `start` gives the target's frame; its output is printed when it did not show.
    ASSERT_TRUE(frame) << "the drop target did not show: " << target_.output();
    // The target must not overlap the panel, or the drop could land on the panel.
    ASSERT_FALSE(frame->intersects(panelFrame)) << "the target is covered";
    const QPoint into = frame->center();

    auto from = rowCentre("d");
    ASSERT_TRUE(from);
    ASSERT_TRUE(input::drag(*from, into, 20));
    // The target prints a line per event; `lastLine` returns the latest one with the given prefix.
    ASSERT_TRUE(target_.waitForLine("dropped")) << target_.output();
    EXPECT_TRUE(target_.lastLine("enter ").contains("text/plain")) << "offered formats: " << target_.output();
    // The target writes line breaks as backslash n, so the expected text is escaped the same way.
    EXPECT_EQ(target_.lastLine("text ").toStdString(),
              QString::fromUtf8(draggedText).replace('\n', "\\n").toStdString())
        << target_.output();
    // The drop was taken, so the entry was used: it is on the clipboard too.
    EXPECT_TRUE(DesktopSession::processEventsUntil(
        [&] { return pasteboard_.string() == std::optional<std::string>(draggedText); }));

    // The drop may leave the panel hidden; it is shown again and the test waits for row i on
    // screen.
    if (!panel().isVisible()) controller_->showPanel();
    ASSERT_TRUE(DesktopSession::processEventsUntil([&] { return panel().isVisible() && rowCentre("i"); }));
    DesktopSession::processEventsFor(200ms);
    from = rowCentre("i");
    ASSERT_TRUE(from);
    ASSERT_TRUE(input::drag(*from, into, 20));
    // The second drop is the target's second "dropped" line.
    ASSERT_TRUE(target_.waitForLine("dropped", 2)) << target_.output();
    // Size and colour as the target writes them, matching the 64 by 48 fill.
    EXPECT_EQ(target_.lastLine("image ").toStdString(), "64 48 #2f6feb") << target_.output();
    // The image also arrives as a file for programs that take files.
    const std::filesystem::path file = target_.lastLine("url ").toStdString();
    ASSERT_TRUE(std::filesystem::is_regular_file(file)) << file;
    EXPECT_EQ(file.parent_path(), dragFiles.path());
    std::ifstream stream(file, std::ios::binary);
    const Data written{std::istreambuf_iterator<char>(stream), {}};
    EXPECT_EQ(written, *history_->contents["i"].imageData);
}

// The panel on a private accessibility bus, which this process joins before its bridge first connects.
class CentredPanelAccessibilityDesktopTest : public CentredPanelHandsDesktopTest {
protected:
    // Skips without a desktop, starts the private bus and joins it before the base setup builds
    // the panel, so the bridge connects to this bus; a bridge already joined elsewhere skips the
    // test.
    void SetUp() override {
        DESKTOP_SESSION_OR_SKIP();
        ASSERT_TRUE(testing::startAccessibleDesktop(bus_));
        membership_ = std::make_unique<testing::AccessibilityBusMembership>(bus_->sessionBusAddress());
        if (!membership_->joined()) GTEST_SKIP() << "this program's bridge joined another bus before";
        CentredPanelHandsDesktopTest::SetUp();
        // The reader looks at the same bus this process joined.
        reader_ = std::make_unique<AtSpiTreeReader>(bus_->sessionBusAddress());
    }
    void TearDown() override {
        // Torn down after the panel, in the reverse order of setup: reader, then membership, then
        // the bus.
        CentredPanelHandsDesktopTest::TearDown();
        reader_.reset();
        membership_.reset();
        bus_.reset();
    }

    // The rows of the showing list, once it has `count` of them.
    std::vector<AtSpiNode> rows(int count) {
        std::vector<AtSpiNode> found;
        DesktopSession::processEventsUntil(
            [&] {
                tree_ = reader_->tree();
                const auto lists = AtSpiTreeReader::find(tree_, "list");
                found =
                    lists.empty() ? std::vector<AtSpiNode>{} : AtSpiTreeReader::childrenOf(tree_, lists[0]);
                return int(found.size()) == count;
            },
            10s);
        return found;
    }

    std::unique_ptr<AccessibilityBusSession> bus_;
    std::unique_ptr<testing::AccessibilityBusMembership> membership_;
    std::unique_ptr<AtSpiTreeReader> reader_;
    std::vector<AtSpiNode> tree_;
};

TEST_F(CentredPanelAccessibilityDesktopTest, AScreenReaderFindsTheSearchFieldAndFollowsTheSelectedRow) {
    // The fixture's three rows in order, with row 0 selected and the field focused.
    showAndWait();
    auto listed = rows(3);
    ASSERT_EQ(listed.size(), 3u) << "the bus shows " << tree_.size() << " nodes of this program";
    EXPECT_EQ(listed[0].name, "alpha one");
    EXPECT_EQ(listed[1].name, "beta two");
    EXPECT_EQ(listed[2].name, "gamma three");
    EXPECT_EQ(listed[0].role, "list item");
    // The row's subtitle is read as its description.
    EXPECT_FALSE(listed[0].description.isEmpty()) << "the subtitle describes the row";
    EXPECT_TRUE(listed[0].has(ATSPI_STATE_SELECTED));
    EXPECT_FALSE(listed[1].has(ATSPI_STATE_SELECTED));
    EXPECT_EQ(AtSpiTreeReader::find(tree_, "list", "Clipboard History").size(), 1u);
    // The whole tip, its key combination written as the menus write theirs.
    EXPECT_EQ(AtSpiTreeReader::find(tree_, "push button", "Ctrl+K Open Actions").size(), 1u)
        << testing::describe(tree_).toStdString();
    EXPECT_EQ(AtSpiTreeReader::find(tree_, "push button", "Copy and Return").size(), 1u);

    const auto fields = AtSpiTreeReader::find(tree_, "text", "Search");
    ASSERT_EQ(fields.size(), 1u) << "one search field by name";
    // The field's placeholder is its description.
    EXPECT_EQ(fields[0].description, "Search clipboard history") << "the placeholder";
    EXPECT_TRUE(fields[0].has(ATSPI_STATE_FOCUSED));

    // The detail pane's text is there to read, under a name.
    bool readable = false;
    // Several nodes may carry this name; any one holding the first row's text counts.
    for (const AtSpiNode& node : AtSpiTreeReader::find(tree_, "text", "Entry Text")) {
        if (reader_->text(node) == QStringLiteral("alpha one")) readable = true;
    }
    EXPECT_TRUE(readable) << "the detail pane's named text\n" << testing::describe(tree_).toStdString();

    // Down selects row 1; the rows are read again since their states change.
    ASSERT_TRUE(input::holdKey("Down"));
    ASSERT_TRUE(DesktopSession::processEventsUntil([&] { return list().state().selectedIndex() == 1; }));
    listed = rows(3);
    ASSERT_EQ(listed.size(), 3u);
    EXPECT_FALSE(listed[0].has(ATSPI_STATE_SELECTED));
    EXPECT_TRUE(listed[1].has(ATSPI_STATE_SELECTED));
    EXPECT_TRUE(field().hasFocus()) << "the keys stay in the search field";

    // Typing narrows the rows the reader sees.
    ASSERT_TRUE(typeAndExpect("gam", "gam"));
    listed = rows(1);
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].name, "gamma three");
    EXPECT_TRUE(listed[0].has(ATSPI_STATE_SELECTED));
}

TEST_F(CentredPanelAccessibilityDesktopTest, ImageRowsThatLookAlikeSoundApartByTimeAndApplication) {
    // The current time in seconds, the base the ages below are taken from.
    const Date now(static_cast<double>(QDateTime::currentMSecsSinceEpoch()) / 1000.0);
    InstalledApplication painter;
    painter.identifier = "org.example.Painter";
    painter.name = "Painter";
    InstalledApplication viewer;
    viewer.identifier = "org.example.Viewer";
    viewer.name = "Viewer";
    // A catalog of the two applications, mapping each identifier to its name.
    const InMemoryApplicationCatalog catalog({painter, viewer});
    // Three image rows alike in title: p is 150 s old from Painter, v three days and a minute old
    // from Viewer, u 150 s old with no application. Each goes to the front, so with the text rows
    // the list has six.
    for (const auto& [id, age, application] :
         {std::tuple{"p", 150.0, "org.example.Painter"},
          std::tuple{"v", 3 * 86400.0 + 60, "org.example.Viewer"}, std::tuple{"u", 150.0, ""}}) {
        auto entry = testing::textEntry(id, "Image 640x200", now.addingTimeInterval(-age));
        entry.contentType = ClipboardContentType::image;
        // An empty identifier leaves the entry without an application.
        if (*application) entry.bundleIdentifier = application;
        history_->entries.insert(history_->entries.begin(), entry);
    }
    // The controller is rebuilt with the catalog, so application names can be resolved.
    controller_.reset();
    ClipboardPanelController::Options options;
    options.applicationCatalog = &catalog;
    controller_ = testing::makeCentredPanelController(services(), options);
    controller_->showPanel();
    const auto listed = rows(6);
    ASSERT_EQ(listed.size(), 6u) << testing::describe(tree_).toStdString();
    QStringList names;
    for (const AtSpiNode& row : listed) names << row.name;
    // True when any row's name matches the whole pattern; anchoredPattern rules out partial
    // matches.
    const auto heard = [&](const QString& pattern) {
        return names.indexOf(QRegularExpression(QRegularExpression::anchoredPattern(pattern))) >= 0;
    };
    // The time of day to the second follows the age.
    const QString clock = QStringLiteral(" \\([^)]*\\d{1,2}:\\d\\d:\\d\\d[^)]*\\)");
    // 150 s is read as 2 mins ago and three days plus 60 s as 3 days ago.
    EXPECT_TRUE(heard("Image 640x200, 2 mins ago" + clock + ", from Painter"))
        << names.join(" | ").toStdString();
    EXPECT_TRUE(heard("Image 640x200, 3 days ago" + clock + ", from Viewer"))
        << names.join(" | ").toStdString();
    // Without a known application the time still tells it apart.
    EXPECT_TRUE(heard("Image 640x200, 2 mins ago" + clock)) << names.join(" | ").toStdString();
    EXPECT_TRUE(names.contains("alpha one")) << "text rows keep their text as the name";
}

}  // namespace
}  // namespace quorvane
