/*
 * Exercises the controller over the centred panel with in-memory platform doubles: one 1920×1080
 * screen, a history of two text entries, "beta" first then "alpha", whose content is their id, and
 * an editor window as the active window. The manual run loop drives timers and the fake history's
 * queued replies, while the scripted search service holds each page load until a test answers it.
 * This lets tests step through show, load, keys, copy, hide and paste-back in a fixed order.
 * Paste-back is observed through the recording shortcut poster.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <QLabel>
#include <QTest>
#include <atomic>
#include <thread>

#include "l10n/L10n.h"
#include "l10n/StandardAppLanguage.h"
#include "panel/model/ClipboardPanelPlacement.h"
#include "panel/support/FakeHistoryManager.h"
#include "panel/support/PanelControllers.h"
#include "panel/support/PanelTestEntries.h"
#include "panel/support/ScriptedSearchService.h"
#include "panel/widgets/ClipboardDetailView.h"
#include "panel/widgets/ClipboardPanel.h"
#include "panel/widgets/ClipboardPanelController.h"
#include "panel/widgets/ClipboardResultListView.h"
#include "panel/widgets/ClipboardTextField.h"
#include "panel/widgets/WidgetTestApplication.h"
#include "platform/memory/FakeClock.h"
#include "platform/memory/InMemoryApplicationCatalog.h"
#include "platform/memory/InMemoryPasteboard.h"
#include "platform/memory/InMemoryScreenProvider.h"
#include "platform/memory/InMemoryUserDefaults.h"
#include "platform/memory/InMemoryWindowActivation.h"
#include "platform/memory/ManualRunLoop.h"
#include "platform/memory/RecordingPasteShortcutPoster.h"
#include "preferences/SettingsAccessors.h"
#include "support/GrantedAccessibilityPermission.h"
#include "support/LogCapture.h"
#include "support/PaletteAndLanguageLoop.h"
#include "ui/KeyablePanel.h"

namespace quorvane {
namespace {

using testing::numberedEntries;
using testing::pageOf;
using testing::textEntry;

using Trusted = testing::GrantedAccessibilityPermission;

class ClipboardPanelControllerTest : public ::testing::Test {
protected:
    ClipboardPanelControllerTest() {
        screens.addScreen({0, 0, 1920, 1080}, {0, 0, 1920, 1080});
        for (const auto& entry : {textEntry("beta"), textEntry("alpha")}) {
            history->entries.push_back(entry);
            ClipboardHistoryContentSnapshot content;
            content.id = entry.id;
            content.content = entry.id;
            history->contents[entry.id] = content;
        }
        // With this setting on, Return both copies the entry and pastes it back into the window
        // the user came from.
        defaults.set(SettingsKey::directPasteReturnKeyAutoPasteEnabled, true);
        activation.setActiveWindow(editor);
    }
    // The controller is ended in the destructor body, before any member it refers to is destroyed.
    ~ClipboardPanelControllerTest() override { controller.reset(); }

    // Shows the panel and answers its first page with the history.
    void showWithHistory() {
        controller->showPanel();
        // The first run lets the show issue its page request. The second delivers the answered
        // page, and processEvents lets the widgets update.
        loop.runUntilIdle();
        search->answer(pageOf(history->entries, false));
        loop.runUntilIdle();
        QApplication::processEvents();
    }
    void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(panel().searchField(), static_cast<Qt::Key>(key), modifiers);
    }
    // The cast holds because makeController builds the centred ClipboardPanel.
    ClipboardPanel& panel() { return static_cast<ClipboardPanel&>(controller->window()); }
    std::unique_ptr<ClipboardPanelController> makeController(
        ClipboardPanelController::Options options = ClipboardPanelController::Options()) {
        // Braced in the field order of PanelControllerServices.
        return testing::makeCentredPanelController({viewModel, defaults, loop, clock, pasteboard, screens,
                                                    activation, pasteBack, trust, completions},
                                                   std::move(options));
    }

    QApplication& application = testing::widgetTestApplication();
    const ReturnTarget editor{0x2a00003, 4242};
    FakeClock clock{Date(1'700'000'000.0)};
    ManualRunLoop loop{clock};
    InMemoryUserDefaults defaults;
    InMemoryApplicationCatalog catalog;
    ClipboardAppIdentityResolver resolver{catalog, {}, "en_US.UTF-8"};
    std::shared_ptr<testing::FakeHistoryManager> history =
        std::make_shared<testing::FakeHistoryManager>(loop);
    std::shared_ptr<testing::ScriptedSearchService> search =
        std::make_shared<testing::ScriptedSearchService>();
    InMemoryPasteboard pasteboard;
    InMemoryScreenProvider screens;
    InMemoryWindowActivation activation;
    RecordingPasteShortcutPoster poster{&activation};
    PasteBackPerformer pasteBack{loop, activation, poster, pasteboard};
    Trusted trust;
    testing::LogCapture logs;
    ClipboardPanelViewModel viewModel{{history, search, loop, pasteboard, defaults, resolver, clock}};
    ClipboardSearchAutoCompleteManager completions{defaults, &resolver};
    std::unique_ptr<ClipboardPanelController> controller = makeController();
};

TEST_F(ClipboardPanelControllerTest, ADamagedHistoryIsSaidInFullInTheFooterInEachLanguageAndPalette) {
    StandardAppLanguage language(defaults);
    ClipboardPanelController::Options options;
    // The text is looked up each time the footer asks, so it follows the language currently in
    // force.
    options.updateState = [] {
        const std::string damaged = L10n::text(L10nKey::historyDamagedStatus);
        return ClipboardFooterUpdateState{
            false, std::nullopt,
            StorageFolderNotice{StorageFolderState::Condition::damaged, {}, damaged, damaged}, false};
    };
    controller = makeController(options);
    const QString folder = testing::screenshotFolder("panel");
    testing::forEachPaletteAndLanguage(defaults, [&](const QString& paletteName,
                                                     const QString& languageName) {
        showWithHistory();
        QLabel* status = panel().window()->findChild<QLabel*>("footerStatus");
        ASSERT_NE(status, nullptr);
        // Several event turns let layout and word wrapping settle before the size is measured.
        for (int turn = 0; turn < 20; ++turn) QApplication::processEvents();
        EXPECT_TRUE(status->isVisible());
        EXPECT_EQ(status->text().toStdString(), L10n::text(L10nKey::historyDamagedStatus));
        // Not cut off: the label is as tall as the lines its text wraps to.
        EXPECT_GE(status->height(), status->heightForWidth(status->width()));
        const QString path = folder + "/centred-panel-damaged-" + paletteName + "-" + languageName + ".png";
        EXPECT_TRUE(panel().window()->grab().save(path)) << path.toStdString();
        // Hiding lets the next palette and language pass show the panel afresh.
        controller->hidePanel();
    });
}

TEST_F(ClipboardPanelControllerTest, ShowingRemembersTheActiveWindowButNeverOneOfOurOwn) {
    controller->showPanel();
    // Showing records the editor as the target that paste-back returns to.
    EXPECT_EQ(controller->returnTarget(), std::optional<ReturnTarget>(editor));
    EXPECT_TRUE(controller->isPanelVisible());
    controller->hidePanel();
    // Hiding forgets the target.
    EXPECT_EQ(controller->returnTarget(), std::nullopt);

    // A window owned by this process's pid counts as one of our own, so it is not remembered.
    activation.setActiveWindow(ReturnTarget{0x5000001, std::int64_t{getpid()}});
    controller->showPanel();
    EXPECT_EQ(controller->returnTarget(), std::nullopt);
}

TEST_F(ClipboardPanelControllerTest, TheFirstShowListsThePageLoadedAtStartAndReturnPastesItsTopEntry) {
    // The page is loaded and delivered before the panel is ever shown.
    viewModel.loadClipboardItems(false);
    search->answer(pageOf(history->entries, false));
    loop.runUntilIdle();

    controller->showPanel();
    const auto& list = controller->resultList();
    // The show's own reload is still waiting on the scripted service at this point.
    ASSERT_EQ(list.state().items().size(), 2u) << "listed before the show's own reload answered";
    EXPECT_EQ(panel().detailView().currentDisplayedItemId(), std::optional<std::string>("beta"));

    // Return before that reload answers pastes what is on show, and the late answer changes nothing.
    press(Qt::Key_Return);
    loop.runUntilIdle();
    // The top entry was selected, so Return copied "beta".
    EXPECT_EQ(pasteboard.string(), "beta");
    EXPECT_FALSE(controller->isPanelVisible());

    // A copy made while hidden: the next show lists nothing from before it until the fresh page arrives.
    viewModel.historyDidChange();
    controller->showPanel();
    EXPECT_TRUE(list.state().items().empty());
    EXPECT_FALSE(panel().detailView().currentDisplayedItemId().has_value());
}

TEST_F(ClipboardPanelControllerTest, ReturnCopiesHidesAndPastesIntoTheWindowTheUserCameFrom) {
    showWithHistory();
    ASSERT_EQ(controller->resultList().state().items().size(), 2u);
    // Down moves the selection from "beta" to "alpha".
    press(Qt::Key_Down);
    loop.runUntilIdle();
    ASSERT_EQ(viewModel.selectedItem()->id, "alpha");

    // The panel has the focus until it hides; the window manager then gives it back on request.
    activation.setActiveWindow(ReturnTarget{0x3c00001, std::int64_t{getpid()}});
    // The editor reports active only after two checks, so paste-back must wait for it rather than
    // post at once.
    activation.setChecksUntilActive(2);
    press(Qt::Key_Return);
    loop.runUntilIdle();
    EXPECT_EQ(pasteboard.string(), "alpha");
    EXPECT_FALSE(controller->isPanelVisible());

    // One second of loop time lets paste-back's checks run. Exactly one keystroke is posted, into
    // the editor.
    loop.advance(1);
    ASSERT_EQ(poster.postCount(), 1);
    EXPECT_EQ(poster.postedInto().front(), std::optional<ReturnTarget>(editor));
}

TEST_F(ClipboardPanelControllerTest, ReturnTargetThatNeverComesBackGetsNoKeystroke) {
    showWithHistory();
    activation.setActiveWindow(ReturnTarget{0x3c00001, std::int64_t{getpid()}});
    // -1 keeps the editor from ever reporting active. After three seconds the entry is copied, but
    // no keystroke is posted.
    activation.setChecksUntilActive(-1);
    press(Qt::Key_Return);
    loop.advance(3);

    EXPECT_EQ(pasteboard.string(), "beta");
    EXPECT_EQ(poster.postCount(), 0);
}

TEST_F(ClipboardPanelControllerTest, EscapeCancelsATypedFilterThenHides) {
    showWithHistory();
    // A ":js" token turns the list and footer into filter suggestions.
    controller->searchTextDidChange("Report   :js");
    EXPECT_TRUE(panel().isFilterSuggestionFooterMode());
    EXPECT_EQ(controller->resultList().contentMode(), ClipboardResultListContentMode::filterSuggestions);

    // As the expectations show, the first Escape leaves "report": the token, the run of spaces and
    // the capital letter are gone, and the panel stays open.
    press(Qt::Key_Escape);
    EXPECT_TRUE(controller->isPanelVisible());
    EXPECT_EQ(controller->clipboardSearchText(), "report");
    EXPECT_EQ(panel().searchField()->text(), "report");
    EXPECT_FALSE(panel().isFilterSuggestionFooterMode());

    press(Qt::Key_Escape);
    EXPECT_FALSE(controller->isPanelVisible());
}

TEST_F(ClipboardPanelControllerTest, TypingRehighlightsTheDetailOnlyAfterAPause) {
    showWithHistory();
    // Worked timing: "al" is typed at 0.1 s. At 0.2 s, 0.1 s after that keystroke, nothing is
    // highlighted yet. At 0.26 s it is. So the pause ends between 0.1 and 0.16 s after the last
    // keystroke, and "a" is never highlighted.
    controller->searchTextDidChange("a");
    loop.advance(0.1);
    controller->searchTextDidChange("al");
    loop.advance(0.1);
    EXPECT_EQ(panel().stableClipboardHighlightQuery(), "");
    loop.advance(0.06);
    EXPECT_EQ(panel().stableClipboardHighlightQuery(), "al");
}

TEST_F(ClipboardPanelControllerTest, HidingSavesThePositionAndTheNextShowRestoresIt) {
    controller->showPanel();
    KeyablePanel* window = panel().window();
    // Hiding writes the window's position to the user defaults, and the next show reads it back.
    window->move(300, 200);
    controller->hidePanel();
    EXPECT_EQ(ClipboardPanelPlacement::savedPosition(defaults), (ScreenPoint{300, 200}));

    controller->showPanel();
    EXPECT_EQ(window->pos(), QPoint(300, 200));
}

// A race planted on purpose, for the thread checker alone (tests/sanitizer/planted-race-test runs it in the
// ThreadSanitizer build and expects its report): Down, handled by the panel's application-wide key filter,
// moves the selection a worker read without a lock. The relaxed flag orders nothing.
TEST_F(ClipboardPanelControllerTest, DISABLED_PlantedRaceDownMovesASelectionAWorkerReadUnlocked) {
    showWithHistory();
    std::atomic<std::size_t> seen{99};
    std::thread worker([&] { seen.store(viewModel.selectedIndex(), std::memory_order_relaxed); });
    while (seen.load(std::memory_order_relaxed) == 99) std::this_thread::yield();
    press(Qt::Key_Down);
    worker.join();
    // The loop above waits for the worker's read before Down is pressed, so it saw the first row,
    // and the view model then stands on the second.
    EXPECT_EQ(seen.load(), 0u);
    EXPECT_EQ(viewModel.selectedIndex(), 1u);
}

}  // namespace
}  // namespace quorvane
