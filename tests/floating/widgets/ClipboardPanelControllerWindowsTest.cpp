// The panel controller's behaviours run against each of its windows, the centred and the floating one: a
// fault mended once must be mended in both. Here beside the floating window's tests, as it needs both
// windows.

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QLabel>
#include <QStyleHints>
#include <QTest>

#include "floating/widgets/FloatingClipboardPanel.h"
#include "floating/widgets/FloatingPanelTestFixture.h"
#include "l10n/L10n.h"
#include "panel/widgets/ClipboardPanel.h"
#include "panel/widgets/ClipboardResultListView.h"
#include "preferences/SettingsAccessors.h"
#include "searchindex/SQLiteClipboardSearchIndexStoreError.h"
#include "support/LogCapture.h"

namespace quorvane {
namespace {

enum class Window { centred, floating };

class ClipboardPanelControllerWindowsTest : public testing::FloatingPanelTestFixture,
                                            public ::testing::WithParamInterface<Window> {
protected:
    ClipboardPanelControllerWindowsTest() {
        if (GetParam() == Window::floating) return;
        centred = testing::makeCentredPanelController({*viewModel, defaults, loop, clock, pasteboard, screens,
                                                       activation, pasteBack, accessibility, completions},
                                                      options());
        centred->setItemActions(&itemActions);
    }
    ~ClipboardPanelControllerWindowsTest() override { centred.reset(); }

    ClipboardPanelController& tested() { return centred ? *centred : controller; }
    // The window's own widgets, which both windows name alike.
    template <typename Read>
    auto widget(Read read) {
        if (auto* window = dynamic_cast<ClipboardPanel*>(&tested().window())) return read(*window);
        return read(static_cast<FloatingClipboardPanel&>(tested().window()));
    }
    QString searchFieldText() {
        return widget([](auto& window) { return window.searchField()->text(); });
    }
    QLabel& statusLine() {
        return *widget([](auto& window) -> QLabel* { return window.statusLabel(); });
    }
    // The line's whole text: the floating panel's ends in "…" where its room runs out.
    std::string statusText() {
        auto* elided = dynamic_cast<ElidedLabel*>(&statusLine());
        return (elided ? elided->fullText() : statusLine().text()).toStdString();
    }
    ClipboardFooterTipButton& tip(bool primary) {
        return *widget([primary](auto& window) {
            return primary ? window.primaryTipButton() : window.secondaryTipButton();
        });
    }

    // Shows the panel and answers its loads, the emptied search text's included.
    void show() {
        tested().showPanel();
        loop.runUntilIdle();
        loop.advance(ClipboardPanelViewModel::searchDebounceSeconds + 0.01);
        while (!search->pending.empty()) {
            search->answer(testing::pageOf(history->entries, false));
            loop.runUntilIdle();
        }
        QApplication::processEvents();
    }

    std::unique_ptr<ClipboardPanelController> centred;
};

// Every click of a double or triple click leaves the panel up, so the next lands on it rather than on a
// window beneath; the clicks paste once. A lone click pastes once its double-click time is over.
TEST_P(ClipboardPanelControllerWindowsTest, ATripleClickedRowPastesOnceIntoTheWindowItWasOpenedOver) {
    defaults.set(SettingsKey::directPasteReturnKeyAutoPasteEnabled, true);
    show();
    ASSERT_TRUE(tested().isPanelVisible());
    auto& list = tested().resultList();
    const QPoint row = list.rowRect(1).center();
    QTest::mouseClick(list.viewport(), Qt::LeftButton, Qt::NoModifier, row);
    loop.advance(0.15);
    EXPECT_TRUE(tested().isPanelVisible()) << "the second click is still to come";
    EXPECT_FALSE(pasteboard.string().has_value());
    QTest::mouseDClick(list.viewport(), Qt::LeftButton, Qt::NoModifier, row);
    QTest::mouseRelease(list.viewport(), Qt::LeftButton, Qt::NoModifier, row);
    loop.advance(0.15);
    EXPECT_TRUE(tested().isPanelVisible()) << "a third click may still come, and must land on the panel";
    QTest::mouseClick(list.viewport(), Qt::LeftButton, Qt::NoModifier, row);
    loop.advance(1);

    EXPECT_EQ(pasteboard.string(), "bravo");
    EXPECT_EQ(history->usedIds, std::vector<std::string>{"b"});
    ASSERT_EQ(poster.postCount(), 1);
    EXPECT_EQ(poster.postedInto().front(), std::optional<ReturnTarget>(ReturnTarget{42, 4242}));
    EXPECT_FALSE(tested().isPanelVisible());

    show();
    const double doubleClickTime = QGuiApplication::styleHints()->mouseDoubleClickInterval() / 1000.0;
    QTest::mouseClick(list.viewport(), Qt::LeftButton, Qt::NoModifier, list.rowRect(2).center());
    loop.advance(doubleClickTime - 0.05);
    EXPECT_EQ(poster.postCount(), 1);
    loop.advance(1);
    EXPECT_EQ(pasteboard.string(), "charlie");
    EXPECT_EQ(poster.postCount(), 2);

    // A click whose panel was closed before its time pastes nothing.
    show();
    QTest::mouseClick(list.viewport(), Qt::LeftButton, Qt::NoModifier, list.rowRect(0).center());
    tested().hidePanel();
    loop.advance(1);
    EXPECT_EQ(poster.postCount(), 2);
}

// Both panels: once the index's fill ended, the open query is listed from it and the index line goes, with
// nothing typed or paged.
TEST_P(ClipboardPanelControllerWindowsTest, TheIndexLineGoesOnceTheFilledIndexAnswers) {
    show();
    ASSERT_TRUE(tested().isPanelVisible());
    viewModel->loadClipboardItems(false);
    search->failWith(std::make_exception_ptr(ClipboardSearchIndexBuildingError()));
    loop.runUntilIdle();
    EXPECT_EQ(statusText(), L10n::text(L10nKey::panelSearchIndexBeingBuilt));
    EXPECT_FALSE(statusLine().isHidden());

    search->fillEnded();
    loop.runUntilIdle();
    ASSERT_EQ(search->pending.size(), 1u) << "the open query is loaded again";
    search->answer(testing::pageOf(history->entries, false));
    loop.runUntilIdle();
    EXPECT_TRUE(statusLine().isHidden());
    EXPECT_EQ(tested().resultList().state().items().size(), history->entries.size());
}

// The footer's line says what the program's state calls for, and its action button runs the action.
TEST_P(ClipboardPanelControllerWindowsTest, TheFooterLineShowsTheUpdateNoticeAndItsButtonChecks) {
    footerState.isUpdateAvailable = true;
    footerState.availableVersion = " 2.1 ";
    defaults.set(SettingsKey::menuBarShowIcon, false);
    show();
    ASSERT_TRUE(tested().isPanelVisible());
    EXPECT_EQ(statusText(), "Quorvane 2.1 is ready");
    EXPECT_FALSE(statusLine().isHidden());

    // A failed copy's message takes the line's place while it stands.
    viewModel->setErrorMessage("Failed to copy the selected entry.");
    loop.runUntilIdle();
    EXPECT_EQ(statusText(), "Failed to copy the selected entry.");
    viewModel->setErrorMessage(std::nullopt);
    loop.runUntilIdle();

    EXPECT_EQ(tip(false).text().toStdString(), "Update Now...");
    tip(false).click();
    EXPECT_EQ(updateChecks, 1);
    EXPECT_FALSE(tested().isPanelVisible()) << "the panel hides before the check";
}

// Hidden halfway through typing a filter, the panel opens again on the whole history, listed at once.
TEST_P(ClipboardPanelControllerWindowsTest, AReopenedPanelShowsTheWholeHistoryWithNothingLeftTyped) {
    show();
    tested().searchTextDidChange("br :js");
    ASSERT_TRUE(tested().isShowingFilterSuggestions());
    EXPECT_EQ(tip(true).text().toStdString(), "Apply Filter");
    tested().hidePanel();
    loop.runUntilIdle();
    while (!search->pending.empty()) {
        search->answer(testing::pageOf(history->entries, false));
        loop.runUntilIdle();
    }

    tested().showPanel();
    EXPECT_FALSE(tested().isShowingFilterSuggestions());
    EXPECT_EQ(tested().resultList().state().items().size(), 3u) << "the page kept while hidden, at once";
    EXPECT_EQ(tested().clipboardSearchText(), "");
    EXPECT_EQ(searchFieldText(), "");
    EXPECT_EQ(tip(true).text().toStdString(), "Copy & Return");
    show();
    EXPECT_EQ(tested().resultList().state().items().size(), 3u);
    EXPECT_EQ(tested().resultList().state().selectedIndex(), 0);
    EXPECT_EQ(viewModel->selectedItem()->id, "a");
}

INSTANTIATE_TEST_SUITE_P(EachWindow, ClipboardPanelControllerWindowsTest,
                         ::testing::Values(Window::centred, Window::floating), [](const auto& info) {
                             return info.param == Window::centred ? "Centred" : "Floating";
                         });

}  // namespace
}  // namespace quorvane
