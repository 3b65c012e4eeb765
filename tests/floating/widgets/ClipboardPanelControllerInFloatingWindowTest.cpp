// The panel controller over the floating window: what that window alone does (the caret, the preview
// bubble, the deferred show) as the controller drives it.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QLabel>
#include <QMenu>
#include <QScrollBar>
#include <fstream>

#include "floating/widgets/FloatingClipboardPreviewController.h"
#include "floating/widgets/FloatingPanelTestFixture.h"
#include "l10n/L10n.h"
#include "support/LogCapture.h"

namespace quorvane {
namespace {

using Mode = FloatingClipboardPreviewMode;
using testing::pageOf;
using testing::textEntry;

// Each test works on the fixture's controller, floating window, event loop and fakes, and uses
// showWithEntries as the step that shows the panel and answers its loads with the fixture's
// history.
class ClipboardPanelControllerInFloatingWindowTest : public testing::FloatingPanelTestFixture {
protected:
    // Turns on the setting that makes Return paste into the return target rather than only
    // reactivate it; tests that leave it off see an activation request and no post.
    void enableAutoPaste() { defaults.set("DirectPasteReturnKeyAutoPasteEnabled", true); }
    // Down to "b", then Return; lets the copy, the hide and the paste-back run.
    void confirmSecondEntry() {
        // Moves from row 0 to row 1, and the idle run lets the selection settle before Return acts
        // on it.
        controller.moveSelection(false);
        loop.runUntilIdle();
        controller.confirmSelection();
        // One simulated second covers the copy, the hide and any wait for the target window before
        // a paste is posted.
        loop.advance(1.0);
    }
};

TEST_F(ClipboardPanelControllerInFloatingWindowTest, ShowWaitsForTheNextTurnAndHideBeforeItCancelsTheShow) {
    // showPanel only schedules the show, so right after it nothing is visible and no anchor has
    // been asked for.
    controller.showPanel();
    EXPECT_FALSE(controller.isPanelVisible());
    EXPECT_EQ(anchors.calls, 0) << "the anchor is resolved on the next turn";
    // A hide before the scheduled turn cancels it: after the loop runs, the panel is still hidden
    // and the anchor was never resolved.
    controller.hidePanel();
    loop.runUntilIdle();
    EXPECT_FALSE(controller.isPanelVisible());
    EXPECT_EQ(anchors.calls, 0);

    showWithEntries();
    ASSERT_TRUE(controller.isPanelVisible());
    EXPECT_EQ(anchors.calls, 1);
    // Mouse anchor (500, 300): centred under the pointer, 12 below it.
    EXPECT_EQ(panel().window()->geometry(), QRect(290, 312, 420, 360));
    // The return target is the window that was active at show time; the hide below clears it.
    EXPECT_EQ(controller.returnTarget(), (ReturnTarget{42, 4242}));
    EXPECT_EQ(controller.resultList().state().items().size(), 3u);
    EXPECT_FALSE(panel().emptyStateLabel()->isVisible());

    controller.hidePanel();
    EXPECT_FALSE(controller.returnTarget());
    EXPECT_FALSE(controller.isPanelVisible());
}

TEST_F(ClipboardPanelControllerInFloatingWindowTest,
       TheFirstShowListsThePageLoadedAtStartBeforeItsOwnReload) {
    // A load made before any show and answered with the whole history leaves a page that the first
    // show can list at once.
    viewModel->loadClipboardItems(false);
    search->answer(pageOf(history->entries, false));
    loop.runUntilIdle();

    controller.showPanel();
    loop.runUntilIdle();
    ASSERT_TRUE(controller.isPanelVisible());
    // The show's own reload is left unanswered, so the three rows can only come from the earlier
    // page.
    ASSERT_EQ(search->pending.size(), 1u) << "the show's own reload is still out";
    EXPECT_EQ(controller.resultList().state().items().size(), 3u);
    EXPECT_FALSE(panel().emptyStateLabel()->isVisible()) << "no \"Loading\"";
    // Row 0 is selected on show, so confirming copies the first entry.
    controller.confirmSelection();
    loop.advance(1.0);
    EXPECT_EQ(pasteboard.string(), "alpha");

    // After a copy made while hidden, the page from before it is not shown.
    viewModel->historyDidChange();
    // This show is checked without running the loop, so the list could only have been filled by
    // the page that historyDidChange discarded.
    controller.showPanel();
    EXPECT_TRUE(controller.resultList().state().items().empty());
}

// While a storage move has the history closed the list is empty for that reason, not for want of copies.
TEST_F(ClipboardPanelControllerInFloatingWindowTest, AnEmptyListDuringAStorageMoveSaysTheStorageIsMoving) {
    // With no entries and the move flag set, both the empty-state label and the footer line carry
    // the moving text.
    history->entries.clear();
    footerState.isStorageMoving = true;
    showWithEntries();
    ASSERT_TRUE(controller.isPanelVisible());
    const QString moving = QString::fromStdString(L10n::text(L10nKey::panelStorageMoving));
    EXPECT_TRUE(panel().emptyStateLabel()->isVisible());
    EXPECT_EQ(panel().emptyStateLabel()->text(), moving);
    EXPECT_EQ(panel().statusLabel()->fullText(), moving);
    controller.hidePanel();

    // Clearing the flag brings back the ordinary no-history text and removes the moving line from
    // the footer.
    footerState.isStorageMoving = false;
    showWithEntries();
    EXPECT_EQ(panel().emptyStateLabel()->text().toStdString(), L10n::text(L10nKey::panelNoHistoryYet));
    EXPECT_NE(panel().statusLabel()->fullText(), moving);
    controller.hidePanel();

    // A folder that cannot be opened may hold any number of entries: the list says it cannot be opened.
    StorageFolderNotice cannotOpen;
    cannotOpen.condition = StorageFolderState::Condition::cannotOpen;
    cannotOpen.statusText =
        "You may not write to /mnt/历史, so the clipboard history cannot be opened there.";
    // The notice's status text goes to the footer unchanged, while the list label shows the
    // cannot-open text even though the history has entries.
    footerState.storageNotice = cannotOpen;
    showWithEntries();
    EXPECT_EQ(panel().emptyStateLabel()->text().toStdString(),
              L10n::text(L10nKey::panelHistoryCannotBeOpened));
    EXPECT_TRUE(panel().emptyStateLabel()->isVisible());
    EXPECT_EQ(panel().statusLabel()->fullText().toStdString(), cannotOpen.statusText);
}

TEST_F(ClipboardPanelControllerInFloatingWindowTest, OurOwnWindowIsNoReturnTargetAndNoCaretIsLookedFor) {
    // The active window carries this process's own id, so the controller treats it as its own
    // window.
    activation.setActiveWindow(ReturnTarget{7, std::int64_t(::getpid())});
    showWithEntries();
    EXPECT_FALSE(controller.returnTarget());
    // Its caret would be asked of this process, busy showing the panel: the mouse it is.
    EXPECT_EQ(anchors.calls, 0);
    EXPECT_EQ(anchors.mouseCalls, 1);
    // Same placement rule as the other mouse-anchored show: x is the pointer's x minus half the
    // 420 width, and y is 12 below the pointer.
    EXPECT_EQ(panel().window()->geometry(), QRect(640 - 210, 480 + 12, 420, 360));
    confirmSecondEntry();
    EXPECT_EQ(pasteboard.string(), "bravo");
    // With no target there is nothing to reactivate or paste into, yet confirming still copies.
    EXPECT_TRUE(activation.requests().empty()) << "nothing to activate";
    EXPECT_EQ(poster.postCount(), 0);
}

TEST_F(ClipboardPanelControllerInFloatingWindowTest, ReturnWithAutoPastePastesOnceIntoTheReactivatedWindow) {
    enableAutoPaste();
    showWithEntries();
    // The window stored at show time, 42, is the one brought back, not the window that is active
    // when Return is pressed.
    activation.setActiveWindow(ReturnTarget{99, 1});  // the panel's own window took focus meanwhile
    confirmSecondEntry();
    EXPECT_EQ(pasteboard.string(), "bravo");
    EXPECT_FALSE(controller.isPanelVisible());
    ASSERT_EQ(poster.postCount(), 1);
    ASSERT_TRUE(poster.postedInto()[0].has_value());
    EXPECT_EQ(poster.postedInto()[0]->window, 42u) << "posted only once the target was active again";
}

TEST_F(ClipboardPanelControllerInFloatingWindowTest, AutoPasteWithoutTrustCopiesNothingAndAsksInTheFooter) {
    enableAutoPaste();
    // Without Accessibility trust, the whole Return action is refused: no copy, no activation, no
    // post, and the panel stays open to say why.
    accessibility.trusted = false;
    showWithEntries();
    confirmSecondEntry();
    EXPECT_FALSE(pasteboard.string().has_value());
    EXPECT_TRUE(controller.isPanelVisible());
    EXPECT_TRUE(activation.requests().empty());
    EXPECT_EQ(poster.postCount(), 0);
    auto* status = panel().statusLabel();
    EXPECT_FALSE(status->isHidden());
    EXPECT_EQ(status->fullText().toStdString(), "Return paste requires Accessibility permission");
    // The tool tip names the settings section where the permission is dealt with.
    EXPECT_NE(status->toolTip().toStdString().find("Settings > Advanced"), std::string::npos);
    EXPECT_TRUE(panel().primaryTipButton()->isHidden()) << "the hint shows no tips";
}

TEST_F(ClipboardPanelControllerInFloatingWindowTest, WithoutAutoPasteOrOutsideTheDirectChannelOnlyActivates) {
    // With auto-paste off, Return copies and makes a single activation request for window 42, but
    // posts no paste.
    showWithEntries();
    confirmSecondEntry();
    EXPECT_EQ(pasteboard.string(), "bravo");
    ASSERT_EQ(activation.requests().size(), 1u);
    EXPECT_EQ(activation.requests()[0].window, 42u);
    EXPECT_EQ(poster.postCount(), 0);
}

TEST_F(ClipboardPanelControllerInFloatingWindowTest,
       TypingAColonFragmentShowsSuggestionsEscapeRemovesItTabAppliesOne) {
    showWithEntries();
    // Text that ends in a colon fragment switches the list to filter suggestions and the footer
    // tips to their filter form.
    controller.searchTextDidChange("x :js");
    EXPECT_TRUE(controller.isShowingFilterSuggestions());
    EXPECT_FALSE(controller.resultList().state().filterSuggestions().empty());
    EXPECT_EQ(panel().primaryTipButton()->text().toStdString(), "Apply Filter");
    EXPECT_EQ(panel().secondaryTipButton()->text().toStdString(), "Esc Cancel");

    // Cancelling removes the fragment along with the space before it, leaving "x", and restores
    // the normal tips.
    EXPECT_TRUE(controller.cancelFilterSuggestion());
    EXPECT_FALSE(controller.isShowingFilterSuggestions());
    EXPECT_EQ(controller.clipboardSearchText(), "x");
    EXPECT_EQ(panel().searchField()->text().toStdString(), "x");
    EXPECT_EQ(panel().primaryTipButton()->text().toStdString(), "Copy & Return");
    EXPECT_FALSE(controller.cancelFilterSuggestion()) << "a second Escape has nothing to cancel";

    // No filter word holds "ty": the list switches to its (empty) suggestions all the same.
    controller.searchTextDidChange(":ty");
    // Suggestions mode follows the colon fragment, not whether any suggestion matches it.
    EXPECT_TRUE(controller.isShowingFilterSuggestions());
    EXPECT_TRUE(controller.resultList().state().filterSuggestions().empty());
    // With no suggestion to pick, accepting returns false and changes nothing.
    EXPECT_FALSE(controller.acceptSelectedFilterSuggestion());
    loop.runUntilIdle();
    EXPECT_TRUE(panel().emptyStateLabel()->text().isEmpty())
        << "an empty suggestion list is no empty history";
    EXPECT_TRUE(panel().emptyStateLabel()->isHidden());

    controller.searchTextDidChange(":js");
    // Accepting replaces the fragment with a whole token that starts with ":js" and is followed by
    // a space, and leaves suggestions mode.
    EXPECT_TRUE(controller.acceptSelectedFilterSuggestion());
    EXPECT_FALSE(controller.isShowingFilterSuggestions());
    EXPECT_EQ(controller.clipboardSearchText().substr(0, 3), ":js");
    EXPECT_EQ(controller.clipboardSearchText().back(), ' ') << "the applied token ends in white space";
}

TEST_F(ClipboardPanelControllerInFloatingWindowTest, DownOnTheLastRowLoadsTheNextPage) {
    // Unlike the other tests, this show passes true, which lets a down-move past the last row ask
    // for a further page.
    showWithEntries(true);
    controller.moveSelection(false);
    loop.runUntilIdle();
    controller.moveSelection(false);
    loop.runUntilIdle();
    // Two moves from row 0 reach the last of the three rows.
    ASSERT_EQ(viewModel->selectedIndex(), 2u);
    const auto callsBefore = search->calls.size();
    // A third move cannot go further, so it queries the next page at offset 3, the number of rows
    // already loaded, and the selection stays on row 2.
    controller.moveSelection(false);
    ASSERT_EQ(search->calls.size(), callsBefore + 1);
    EXPECT_EQ(search->calls.back().offset, 3);
    EXPECT_EQ(viewModel->selectedIndex(), 2u);
}

TEST_F(ClipboardPanelControllerInFloatingWindowTest, KeyboardDeletionKeepsKeyboardPreviewBehaviour) {
    showWithEntries();
    controller.moveSelection(false);
    controller.moveSelection(false);
    loop.runUntilIdle();
    ASSERT_EQ(viewModel->selectedIndex(), 2u);
    // Deleting the last row removes "c" and leaves the selection on the row that is now last.
    controller.deleteSelectedItem();
    loop.runUntilIdle();
    EXPECT_EQ(history->deletedIds, std::vector<std::string>{"c"});
    EXPECT_EQ(viewModel->selectedIndex(), 1u) << "the new last row";
    EXPECT_TRUE(panel().previewCoordinator().hasPendingAutomaticPreview()) << "as after a keyboard move";
}

// The keys reach the program's shared entry actions with the floating panel as the asking panel.
TEST_F(ClipboardPanelControllerInFloatingWindowTest, TheEntryKeysRunTheSharedActionsForTheSelectedRow) {
    // Captures log lines so that the open action's info message can be checked.
    testing::LogCapture log;
    showWithEntries();
    // The entry actions act on the selected row, here "bravo" with id "b".
    viewModel->selectItem(1);
    controller.openSelectedItemWithDefaultApp();
    loop.runUntilIdle();
    // Opening text writes it to a temporary file named after the entry id and hands that path to
    // the workspace; the panel then hides.
    ASSERT_EQ(workspace.openedFiles, std::vector<std::filesystem::path>{temporary / "Quorvane_b.txt"});
    std::ifstream written(temporary / "Quorvane_b.txt");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(written), {}), "bravo");
    EXPECT_FALSE(controller.isPanelVisible());
    EXPECT_TRUE(log.contains("INFO", "[FloatingClipboardPanelController] Opened text with default app: "));

    showWithEntries();
    viewModel->selectItem(2);
    // Pinning the third row records one pin, for id "c".
    controller.pinSelectedItem();
    loop.runUntilIdle();
    ASSERT_EQ(pinned.size(), 1u);
    EXPECT_EQ(pinned[0].id, "c");

    // Without the actions the keys do nothing.
    controller.setItemActions(nullptr);
    // After the actions are cleared, the open count stays at one and the panel stays visible.
    showWithEntries();
    controller.openSelectedItemWithDefaultApp();
    loop.runUntilIdle();
    EXPECT_EQ(workspace.openedFiles.size(), 1u);
    EXPECT_TRUE(controller.isPanelVisible());
}

TEST_F(ClipboardPanelControllerInFloatingWindowTest, ThePinnedPreviewOpensInThePanelWindowBesideTheList) {
    showWithEntries();
    // The toggle pins a preview of the selected row, "alpha", inside the panel's own window.
    controller.togglePinnedPreview();
    loop.runUntilIdle();
    auto* view = panel().previewPresenter().previewView();
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(panel().previewPresenter().isShowing());
    EXPECT_EQ(panel().previewCoordinator().sessionState().mode, Mode::manualPinned);
    const QRect window = panel().window()->geometry();
    EXPECT_GT(window.width(), 420) << "the window grew to hold the bubble";
    // The list keeps its screen frame from before the bubble, so the window grows to the side and
    // the list does not move.
    EXPECT_EQ(panel().rootView()->listSurfaceScreenFrame(), (ScreenRect{290, 312, 420, 360}))
        << "the list stays where it was";
    EXPECT_EQ(view->textView()->toPlainText().toStdString(), "alpha");
    // Without a compositor the mask is all that hides the window's box: it follows the bubble's outline.
    const QRegion mask = panel().window()->mask();
    const QRect bubble = view->geometry();
    EXPECT_TRUE(mask.contains(bubble.center()));
    // Its far side (the near one overlaps the list's edge).
    for (const QPoint corner : {bubble.topRight(), bubble.bottomRight()})
        EXPECT_FALSE(mask.contains(corner)) << corner.x() << "," << corner.y();
    // chromeFrame is in the bubble's coordinates; shifting it by the bubble's top left puts it in
    // the window coordinates the mask uses.
    const QRectF chrome = view->chromeFrame().translated(bubble.topLeft());
    // A point two pixels in from the chrome's top right lies outside the mask, while the same
    // inset at mid-height lies inside.
    EXPECT_FALSE(mask.contains(QPoint(int(chrome.right()) - 2, int(chrome.top()) + 2))) << "a rounded corner";
    EXPECT_TRUE(mask.contains(QPoint(int(chrome.right()) - 2, int(chrome.center().y()))));

    // Toggling again closes the bubble and returns the window to its 420 by 360 list size.
    controller.togglePinnedPreview();
    EXPECT_FALSE(panel().previewPresenter().isShowing());
    EXPECT_EQ(panel().window()->geometry(), QRect(290, 312, 420, 360));
}

TEST_F(ClipboardPanelControllerInFloatingWindowTest, TheActionsMenuOfAScrolledOutRowOpensAtThePanelCentre) {
    // Twelve more entries make the list tall enough to scroll.
    for (int i = 0; i < 12; ++i) history->entries.push_back(textEntry("n" + std::to_string(i)));
    // High on the (small) offscreen screen, so the menu fits where it is asked to open.
    anchors.anchor = FloatingPanelAnchor::mouse({300, 40});
    showWithEntries();
    auto& list = controller.resultList();
    // Scrolling to the bottom takes the selected row 0 out of view, so the menu cannot open beside
    // it.
    list.verticalScrollBar()->setValue(list.verticalScrollBar()->maximum());
    ASSERT_FALSE(list.viewport()->rect().intersects(list.rowRect(0)));
    controller.showActionsMenuForSelectedItem();
    loop.runUntilIdle();
    QApplication::processEvents();
    QMenu* menu = list.contextMenu();
    ASSERT_NE(menu, nullptr);
    const QPoint centre = panel().window()->frameGeometry().center();
    // The menu must open within 2 pixels, by Manhattan distance, of the window frame's centre.
    EXPECT_LE((menu->pos() - centre).manhattanLength(), 2);
    // Closing the menu keeps it from outliving the test.
    menu->close();
}

}  // namespace
}  // namespace quorvane
