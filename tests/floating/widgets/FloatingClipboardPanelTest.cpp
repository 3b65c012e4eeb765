/*
 * Exercises the floating window on its own, with a recording delegate standing in for the
 * controller. The delegate keeps the name of each action the window asks for in order, and each
 * search text it reports in a separate list. Key presses go straight to the search field, so the
 * tests check how keys map to delegate calls without any real focus change. Other tests show the
 * window at an origin and read its footer, tips and field, checking that showing again reuses one
 * window and that hiding clears the query.
 */
#include <gtest/gtest.h>

#include <QClipboard>
#include <QKeyEvent>
#include <QTest>

#include "floating/widgets/FloatingClipboardPanel.h"
#include "floating/widgets/FloatingPanelTestFixture.h"
#include "ui/UiColors.h"

namespace quorvane {
namespace {

// Each override appends a fixed name to calls, so a test can compare the whole ordered list;
// search texts go to their own list.
class RecordingDelegate final : public ClipboardPanelDelegate {
public:
    void searchTextDidChange(const std::string& text) override { searches.push_back(text); }
    bool isShowingFilterSuggestions() const override { return false; }
    void copySelection() override { calls.push_back("copy"); }
    void moveSelection(bool up) override { calls.push_back(up ? "up" : "down"); }
    void confirmSelection() override { calls.push_back("confirm"); }
    void confirmSelectionAsPlainText() override { calls.push_back("confirmPlain"); }
    void deleteSelectedItem() override { calls.push_back("delete"); }
    void showActionsMenuForSelectedItem() override { calls.push_back("actions"); }
    void openSelectedItemWithDefaultApp() override { calls.push_back("open"); }
    void saveSelectedItem() override { calls.push_back("save"); }
    void pinSelectedItem() override { calls.push_back("pin"); }
    void toggleFormattingForSelectedItem() override { calls.push_back("format"); }
    void togglePinnedPreview() override { calls.push_back("pinPreview"); }
    // Returns the answer the test set beforehand, so the test decides whether accepting counts as
    // handled.
    bool acceptSelectedFilterSuggestion() override {
        calls.push_back("accept");
        return acceptAnswer;
    }
    // The scripted answer decides whether Escape stops at cancelling or goes on to hide, as the
    // Escape test shows.
    bool cancelFilterSuggestion() override {
        calls.push_back("cancel");
        return cancelAnswer;
    }
    void hidePanel() override { calls.push_back("hide"); }
    void openSettings() override { calls.push_back("settings"); }
    void primaryTipClicked() override { calls.push_back("primary"); }
    void secondaryTipClicked() override { calls.push_back("secondary"); }

    std::vector<std::string> calls;
    std::vector<std::string> searches;
    bool acceptAnswer = false;
    bool cancelAnswer = false;
};

// The window alone, with a delegate that records what it is asked.
class FloatingClipboardPanelTest : public testing::FloatingPanelTestFixture {
protected:
    FloatingClipboardPanelTest() { window.setDelegate(&delegate); }
    // Sends the event straight to the search field, so its key handling runs whether or not the
    // window has focus; autoRepeat marks a held key.
    void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, bool autoRepeat = false) {
        QKeyEvent event(QEvent::KeyPress, key, modifiers, QString(), autoRepeat);
        QApplication::sendEvent(window.searchField(), &event);
    }

    // Declared before window, so it is built first and destroyed last, outliving the window that
    // points to it.
    RecordingDelegate delegate;
    FloatingClipboardPanel window{{*viewModel, loop, screens, anchors, completions}};
};

TEST_F(FloatingClipboardPanelTest, ShowingBuildsOnceAtTheGivenOriginWithTheDefaultFooter) {
    window.showAt({100, 50});
    KeyablePanel* first = window.window();
    window.hide();
    // Showing again after a hide reuses the same window, now at the new origin with the 420 by 360
    // size.
    window.showAt({300, 200});
    EXPECT_EQ(window.window(), first);
    EXPECT_EQ(window.window()->geometry(), QRect(300, 200, 420, 360));
    EXPECT_TRUE(window.statusLabel()->isHidden());
    EXPECT_EQ(window.primaryTipButton()->text().toStdString(), "Copy & Return");
    EXPECT_EQ(window.secondaryTipButton()->text().toStdString(), "Open Actions");
    EXPECT_EQ(window.secondaryTipButton()->accessibleName().toStdString(), "Ctrl+K Open Actions");

    ClipboardFooterStatusPresentation hint{"Short", "Long", std::nullopt,
                                           ClipboardFooterStatusPresentation::TrailingAccessory::none};
    // A hint presentation hides both tips and puts its long text in the status line's tool tip.
    window.showFooterStatus(hint, false);
    EXPECT_TRUE(window.primaryTipButton()->isHidden());
    EXPECT_TRUE(window.secondaryTipButton()->isHidden());
    EXPECT_EQ(window.statusLabel()->toolTip().toStdString(), "Long");
    // A fault is said in red on one line, cut short with its whole text in the tool tip.
    const std::string fault(300, 'x');
    ClipboardFooterStatusPresentation faultLine;
    faultLine.message = faultLine.toolTip = fault;
    window.showFooterStatus(faultLine, false);
    EXPECT_EQ(window.statusLabel()->palette().color(QPalette::WindowText),
              UiColors::systemRed(window.window()->palette()));
    EXPECT_FALSE(window.statusLabel()->wordWrap());
    EXPECT_EQ(window.statusLabel()->fullText().toStdString(), fault);
    // With no status and suggestions on, the tips come back in their filter form.
    window.showFooterStatus(std::nullopt, true);
    EXPECT_EQ(window.primaryTipButton()->text().toStdString(), "Apply Filter");
    EXPECT_EQ(window.secondaryTipButton()->text().toStdString(), "Esc Cancel");

    window.searchField()->replaceText("query");
    window.hide();
    EXPECT_TRUE(window.searchField()->text().isEmpty()) << "the next show starts with an empty query";
    // Tip clicks only report to the delegate, even after a hide.
    window.primaryTipButton()->click();
    window.secondaryTipButton()->click();
    EXPECT_EQ(delegate.calls, (std::vector<std::string>{"primary", "secondary"}))
        << "the controller decides what the tips do";
}

TEST_F(FloatingClipboardPanelTest, EscapeCancelsAFilterFirstAndHidesOnlyWhenThereIsNone) {
    window.showAt({0, 0});
    delegate.cancelAnswer = true;
    // With the cancel answer true, one Escape only cancels; with it false, the window cancels and
    // then hides.
    press(Qt::Key_Escape);
    EXPECT_EQ(delegate.calls, std::vector<std::string>{"cancel"});
    delegate.cancelAnswer = false;
    press(Qt::Key_Escape);
    EXPECT_EQ(delegate.calls, (std::vector<std::string>{"cancel", "cancel", "hide"}));
}

TEST_F(FloatingClipboardPanelTest, HeldReturnConfirmsOnceAndTabStaysInTheField) {
    window.showAt({0, 0});
    press(Qt::Key_Return);
    // Auto-repeated Returns from a held key are ignored, and Ctrl+Return confirms as plain text.
    press(Qt::Key_Return, Qt::NoModifier, true);
    press(Qt::Key_Return, Qt::NoModifier, true);
    press(Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(delegate.calls, (std::vector<std::string>{"confirm", "confirmPlain"}));
    delegate.calls.clear();
    press(Qt::Key_Tab);
    EXPECT_EQ(delegate.calls, std::vector<std::string>{"accept"});
    // Tab leaves focus in the field; offscreen the window may never become active, hence the
    // either-or check.
    EXPECT_TRUE(window.searchField()->hasFocus() || !window.window()->isActiveWindow());
    press(Qt::Key_Down);
    press(Qt::Key_K, Qt::ControlModifier);
    press(Qt::Key_Y, Qt::ControlModifier | Qt::ShiftModifier);
    press(Qt::Key_Backspace, Qt::ControlModifier);
    // Down, Ctrl+K, Ctrl+Shift+Y and Ctrl+Backspace map to down, actions, pinned preview and
    // delete.
    EXPECT_EQ(delegate.calls,
              (std::vector<std::string>{"accept", "down", "actions", "pinPreview", "delete"}));
}

TEST_F(FloatingClipboardPanelTest, CtrlVPastesTextIntoTheFieldAndLeavesTheCaretAfterIt) {
    window.showAt({0, 0});
    window.searchField()->replaceText("ab");
    window.searchField()->setFocus();
    // Places the caret between "a" and "b".
    window.searchField()->setCursorPosition(1);
    QGuiApplication::clipboard()->setText(QString::fromUtf8("x\xF0\x9F\x98\x80"));
    // Ctrl+V inserts the clipboard text at the caret and reports the new field text once.
    press(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(window.searchField()->text().toStdString(),
              "ax\xF0\x9F\x98\x80"
              "b");
    EXPECT_EQ(window.searchField()->cursorPosition(), 4) << "after the emoji's two UTF-16 units";
    EXPECT_EQ(delegate.searches, std::vector<std::string>{"ax\xF0\x9F\x98\x80"
                                                          "b"});

    // With an empty clipboard, Ctrl+V changes nothing, reports no search and calls no delegate
    // action.
    QGuiApplication::clipboard()->clear();
    press(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(window.searchField()->text().toStdString(),
              "ax\xF0\x9F\x98\x80"
              "b");
    EXPECT_EQ(delegate.searches.size(), 1u);
    EXPECT_TRUE(delegate.calls.empty());
}

}  // namespace
}  // namespace quorvane
