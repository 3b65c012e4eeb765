/*
 * Drives the settings window end to end through a shared fixture of in-memory services. Each test
 * builds a SettingsWindowController over the standard page factories and acts on it the way a
 * mouse, keyboard or screen reader would. It then checks both the widgets and what reached the
 * fixture's defaults, alerts, launch-at-login requests and recorder calls. Work the window posts
 * to the fixture's loop only lands after runUntilIdle, and pages released by a rebuild only
 * disappear once deferred deletes are sent, so tests run those steps before checking what changed.
 * The language is chosen by writing AppLanguage's defaults key before the window is built.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QToolButton>
#include <QtTest/QTest>

#include "hotkeys/widgets/KeyComboRecorderControl.h"
#include "l10n/L10n.h"
#include "panel/model/ClipboardHotkeySetting.h"
#include "panel/model/ClipboardPanelCoordinator.h"
#include "preferences/SettingsAccessors.h"
#include "settings/widgets/AdvancedSettingsViewController.h"
#include "settings/widgets/SettingsCard.h"
#include "settings/widgets/SettingsToolbar.h"
#include "settings/widgets/SettingsWindowController.h"
#include "settings/widgets/SettingsWindowFixture.h"
#include "settings/widgets/ShortcutsSettingsViewController.h"
#include "support/QtTestApplication.h"

namespace quorvane {
namespace {

using Module = SettingsModuleIdentifier;

// Owns one fresh fixture per test object and offers helpers that reach the typed pages and press
// toolbar buttons by a module's index.
class SettingsWindowTest : public ::testing::Test {
protected:
    // Makes sure the shared test QApplication exists before any test body builds a widget.
    void SetUp() override { testing::qtTestApplication(); }

    // Builds and shows a window on the given module; showing matters because many checks read
    // isVisible or the focus widget, which only a shown window gives.
    std::unique_ptr<SettingsWindowController> makeWindow(Module module = Module::general) {
        auto window = std::make_unique<SettingsWindowController>(*f_->services,
                                                                 SettingsPageFactories::standard(), module);
        window->show();
        return window;
    }
    // dynamic_cast yields null when the page under that module is not of the expected class, which
    // the first test asserts against before dereferencing.
    ShortcutsSettingsViewController* generalPage(SettingsWindowController& window) {
        return dynamic_cast<ShortcutsSettingsViewController*>(window.page(Module::general));
    }
    AdvancedSettingsViewController* advancedPage(SettingsWindowController& window) {
        return dynamic_cast<AdvancedSettingsViewController*>(window.page(Module::advanced));
    }
    // Clicks the toolbar button whose group id is the module's index, so the selection goes
    // through the same path as a user's click rather than through selectModule.
    void clickTab(SettingsWindowController& window, Module module) {
        window.toolbar()->buttonGroup()->button(static_cast<int>(indexOf(module)))->click();
    }
    // Runs pending deleteLater requests; a QPointer to a released page only turns null after this.
    void deleteReleasedPages() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    // Built with each test object, so every test starts from its own defaults and fakes, and a
    // language written in one test does not reach the next.
    std::unique_ptr<testing::SettingsWindowFixture> f_ = std::make_unique<testing::SettingsWindowFixture>();
};

QStringList tabTitles(const SettingsWindowController& window) {
    return window.toolbar()->tabTitles();
}

// English is the default; writing zh-Hans to the defaults key before building a second window
// gives Chinese titles and a pinyin card, which the English advanced page lacks.
TEST_F(SettingsWindowTest, EveryPageBuildsInEnglishAndInChinese) {
    auto window = makeWindow();
    EXPECT_EQ(window->windowTitle(), "Settings");
    EXPECT_EQ(tabTitles(*window), (QStringList{"General", "Storage", "App Filter", "Advanced"}));
    EXPECT_GE(window->minimumWidth(), 600);
    ASSERT_NE(generalPage(*window), nullptr);
    ASSERT_NE(advancedPage(*window), nullptr);
    EXPECT_EQ(advancedPage(*window)->pinyinCard(), nullptr);
    EXPECT_NE(advancedPage(*window)->accessibilityCard(), nullptr);
    EXPECT_EQ(generalPage(*window)->appLanguagePopup()->currentData().toString(), "en");
    // Each module selected in turn must become the current page and be visible, so no page is left
    // hidden behind another.
    for (const auto module : allSettingsModuleIdentifiers) {
        window->selectModule(module);
        EXPECT_EQ(window->currentPage(), window->page(module));
        EXPECT_TRUE(window->currentPage()->isVisible());
    }

    // Only windows built after this write come up in Chinese; the first window is not checked
    // again.
    f_->defaults.set(AppLanguage::defaultsKey, DefaultsValue(std::string("zh-Hans")));
    auto chinese = makeWindow(Module::advanced);
    EXPECT_EQ(chinese->windowTitle(), "设置");
    EXPECT_EQ(tabTitles(*chinese), (QStringList{"通用", "存储", "应用过滤", "高级"}));
    EXPECT_NE(advancedPage(*chinese)->pinyinCard(), nullptr);
    EXPECT_EQ(generalPage(*chinese)->appLanguagePopup()->currentData().toString(), "zh-Hans");
    EXPECT_EQ(generalPage(*chinese)->textAutoCleanupPopup()->itemText(0), "永久");
}

TEST_F(SettingsWindowTest, ALanguageChosenOnTheGeneralPageRebuildsTheWindowInPlace) {
    auto window = makeWindow();
    QPointer<QWidget> oldGeneral = window->page(Module::general);
    QPointer<QWidget> oldAdvanced = window->page(Module::advanced);
    QComboBox* popup = generalPage(*window)->appLanguagePopup();
    // Index 1 is the Simplified Chinese entry, as the zh-Hans check below shows.
    popup->setCurrentIndex(1);
    // The change arrives queued: nothing is rebuilt inside the popup's own signal.
    EXPECT_EQ(window->page(Module::general), oldGeneral.data());
    // Delivers the queued language change; the window then replaces its pages but keeps the
    // selected module.
    f_->loop.runUntilIdle();
    EXPECT_EQ(window->windowTitle(), "设置");
    EXPECT_EQ(tabTitles(*window)[3], "高级");
    EXPECT_NE(window->page(Module::general), oldGeneral.data());
    EXPECT_EQ(window->selectedModule(), Module::general);
    EXPECT_EQ(generalPage(*window)->appLanguagePopup()->currentData().toString(), "zh-Hans");
    EXPECT_NE(advancedPage(*window)->pinyinCard(), nullptr);
    // The old advanced page must still exist here, only scheduled for deletion, so the false
    // checks after deleteReleasedPages show it was released by deleteLater rather than destroyed
    // at once.
    ASSERT_TRUE(oldAdvanced);
    deleteReleasedPages();
    EXPECT_FALSE(oldGeneral);
    EXPECT_FALSE(oldAdvanced);

    // From the advanced tab, back to English: the advanced tab stays selected.
    clickTab(*window, Module::advanced);
    // Sets the language through AppLanguage with the fixture's notifications instead of through
    // the popup, so the rebuild is driven by the notification alone.
    AppLanguage::set(AppLanguage::english, f_->defaults, f_->notifications);
    f_->loop.runUntilIdle();
    EXPECT_EQ(window->selectedModule(), Module::advanced);
    // Id 3 is the advanced button's index, matching the fourth tab title.
    EXPECT_EQ(window->toolbar()->buttonGroup()->checkedId(), 3);
    EXPECT_EQ(advancedPage(*window)->pinyinCard(), nullptr);
    EXPECT_TRUE(window->currentPage()->isVisible());
}

TEST_F(SettingsWindowTest, ReloadsAndTabSwitchesWriteNoSetting) {
    // These keys are stored before the observer subscribes, so they never count among the writes
    // checked below.
    ClipboardHotkeySetting::store(f_->defaults, KeyCombo::defaultClipboardHistory());
    f_->defaults.set(SettingsKey::ocrLanguageMode, DefaultsValue(std::string("automatic")));
    auto window = makeWindow();
    std::vector<std::string> writes;
    // Records every key written from here on; the subscription lives until the end of the test.
    auto subscription =
        f_->defaults.observeChanges([&writes](const std::string& key) { writes.push_back(key); });

    for (const auto module : {Module::advanced, Module::storage, Module::general, Module::appFilter}) {
        clickTab(*window, module);
    }
    f_->loop.runUntilIdle();
    // Settings changed by someone else: every page reloads, and writes nothing back.
    f_->defaults.set(SettingsKey::textAutoCleanupPolicy, DefaultsValue(std::string("sevenDays")));
    f_->defaults.set(SettingsKey::maxItemSizeInMB, DefaultsValue(std::int64_t{42}));
    f_->defaults.set(SettingsKey::imageOCREnabled, DefaultsValue(false));
    f_->defaults.set(SettingsKey::directClipboardPresentationMode, DefaultsValue(std::string("floating")));
    f_->loop.runUntilIdle();
    clickTab(*window, Module::advanced);
    f_->loop.runUntilIdle();
    // Four writes, one for each outside set call above: the tab clicks and the reloads they cause
    // add none.
    EXPECT_EQ(writes.size(), 4u);

    auto* general = generalPage(*window);
    EXPECT_EQ(general->textAutoCleanupPopup()->currentData().toString(), "sevenDays");
    EXPECT_EQ(general->maxSizeField()->text(), "42");
    auto* advanced = advancedPage(*window);
    EXPECT_FALSE(advanced->ocrToggle()->isChecked());
    // The OCR language popup follows the toggle: with OCR stored off it is disabled.
    EXPECT_FALSE(advanced->ocrLanguagePopup()->isEnabled());
    EXPECT_EQ(advanced->presentationPopup()->currentData().toString(), "floating");
    // Floating mode shows the floating list style row and hides the reset panel position button.
    EXPECT_TRUE(advanced->isFloatingListStyleRowShown());
    EXPECT_TRUE(advanced->resetPanelPositionButton()->isHidden());
}

TEST_F(SettingsWindowTest, ChangesMadeWithTheKeysOrAScreenReaderAreStoredAsClicksAre) {
    auto window = makeWindow();
    auto* page = generalPage(*window);
    // Space on the focused box, and the accessibility bus's toggle action (QAbstractButton::toggle()).
    page->captureImageToggle()->setFocus();
    // Space on the focused check box toggles it; it starts checked, so the first press stores
    // false and the toggle call after it stores true.
    QTest::keyClick(page->captureImageToggle(), Qt::Key_Space);
    EXPECT_EQ(f_->defaults.boolValue(SettingsKey::imageCaptureEnabled), false);
    page->captureImageToggle()->toggle();
    EXPECT_EQ(f_->defaults.boolValue(SettingsKey::imageCaptureEnabled), true);
    page->launchAtLoginToggle()->toggle();
    // Launch at login goes to the fixture's launchAtLogin fake, not to defaults; one toggle
    // records a single request to turn it on.
    EXPECT_EQ(f_->launchAtLogin.requests, std::vector<bool>{true});

    auto* advanced = advancedPage(*window);
    const bool ocr = advanced->ocrToggle()->isChecked();
    advanced->ocrToggle()->toggle();
    EXPECT_EQ(f_->defaults.boolValue(SettingsKey::imageOCREnabled), !ocr);
    // The arrow key on a focused pop-up.
    advanced->ocrModePopup()->setFocus();
    const int mode = advanced->ocrModePopup()->currentIndex();
    // Moves away from the current item whichever end it is at: down from index 0, up otherwise, so
    // the popup needs at least two items.
    QTest::keyClick(advanced->ocrModePopup(), mode == 0 ? Qt::Key_Down : Qt::Key_Up);
    ASSERT_NE(advanced->ocrModePopup()->currentIndex(), mode);
    f_->loop.runUntilIdle();
    // The view model's language mode must match the popup's new data after the loop runs, so a
    // keyboard change reaches the model as a click does.
    EXPECT_EQ(advanced->ocrModePopup()->currentData().toString().toStdString(),
              std::string(rawValue(advanced->viewModel().ocrConfiguration().languageMode)));

    // A reload shows the stored values and stores nothing itself.
    f_->defaults.set(SettingsKey::imageCaptureEnabled, false);
    // Changing a stored value from outside and switching tabs makes the general page reload; the
    // request count must not grow, so showing reloaded toggle states sends no launch request.
    const std::size_t launches = f_->launchAtLogin.requests.size();
    window->selectModule(Module::advanced);
    window->selectModule(Module::general);
    f_->loop.runUntilIdle();
    EXPECT_EQ(f_->launchAtLogin.requests.size(), launches);
}

TEST_F(SettingsWindowTest, UserActionsOnTheGeneralPageStoreTheirSettings) {
    auto window = makeWindow();
    auto* page = generalPage(*window);
    page->captureImageToggle()->click();
    EXPECT_EQ(f_->defaults.boolValue(SettingsKey::imageCaptureEnabled), false);

    // A shortened period asks; Cancel puts the popup back on the stored period.
    page->textAutoCleanupPopup()->setCurrentIndex(1);
    ASSERT_EQ(f_->alerts.heldCount(), 1u);
    f_->alerts.answer("Cancel");
    f_->loop.runUntilIdle();
    EXPECT_EQ(page->textAutoCleanupPopup()->currentData().toString(), "never");
    // Cancel leaves the key absent altogether, not written back as never.
    EXPECT_FALSE(f_->defaults.contains(SettingsKey::textAutoCleanupPolicy));

    page->maxSizeStepUpButton()->click();
    // One step up stores 11 at once; the field shows it only after the loop runs.
    EXPECT_EQ(f_->defaults.integerValue(SettingsKey::maxItemSizeInMB), 11);
    f_->loop.runUntilIdle();
    EXPECT_EQ(page->maxSizeField()->text(), "11");

    // Typed but never confirmed: stored when the user switches to another tab.
    page->maxSizeField()->setFocus();
    page->maxSizeField()->selectAll();
    // 900 replaces the selected text; the value stored on the tab switch is 500, so the typed
    // number is held to 500 when committed.
    QTest::keyClicks(page->maxSizeField(), "900");
    // Switching tabs hides the page and commits the pending text without Return.
    clickTab(*window, Module::storage);
    EXPECT_EQ(f_->defaults.integerValue(SettingsKey::maxItemSizeInMB), 500);
}

TEST_F(SettingsWindowTest, TheRecorderStopsWhenItsPageHidesClosesOrGoes) {
    auto window = makeWindow();
    auto* recorder = generalPage(*window)->keyComboRecorder();
    // The fixture logs each start and stop of recording into recordingCalls, true for a start and
    // false for a stop.
    recorder->startRecording();
    EXPECT_EQ(f_->recordingCalls, std::vector<bool>{true});
    clickTab(*window, Module::advanced);
    EXPECT_FALSE(recorder->isRecording());
    EXPECT_EQ(f_->recordingCalls, (std::vector<bool>{true, false}));

    // A key pressed after the page hid never becomes the shortcut.
    clickTab(*window, Module::general);
    recorder->startRecording();
    // Closing the window stops the recording before any key arrives.
    window->close();
    EXPECT_EQ(f_->recordingCalls, (std::vector<bool>{true, false, true, false}));
    QTest::keyClick(recorder, Qt::Key_K, Qt::ControlModifier);
    // Advances the fixture loop by 1 so any work the key press queued would run; no hotkey save
    // may come of it.
    f_->loop.advance(1);
    EXPECT_EQ(f_->hotkeySavedCalls, 0);

    // A page released by a language change in the middle of a recording.
    window->show();
    generalPage(*window)->keyComboRecorder()->startRecording();
    // The language change releases the general page while it records; the pair of calls checked
    // after deleteReleasedPages shows that recording was stopped.
    AppLanguage::set(AppLanguage::simplifiedChinese, f_->defaults, f_->notifications);
    f_->loop.runUntilIdle();
    deleteReleasedPages();
    EXPECT_EQ(f_->recordingCalls, (std::vector<bool>{true, false, true, false, true, false}));

    generalPage(*window)->keyComboRecorder()->startRecording();
    // Destroying the window outright must still end the last recording.
    window.reset();
    EXPECT_EQ(f_->recordingCalls.back(), false);
}

TEST_F(SettingsWindowTest, ToolbarReportsOnlyAChangeOfTab) {
    SettingsToolbar toolbar({"A", "B", "C"});
    QSignalSpy selected(&toolbar, &SettingsToolbar::tabSelected);
    // Clicking the button that is already selected emits nothing; only a change of tab is
    // reported.
    toolbar.buttonGroup()->button(0)->click();
    EXPECT_EQ(selected.count(), 0);
    toolbar.buttonGroup()->button(2)->click();
    ASSERT_EQ(selected.count(), 1);
    EXPECT_EQ(selected[0][0].toInt(), 2);
    // Selecting from code moves the checked button without emitting tabSelected.
    toolbar.setSelectedIndex(1);
    EXPECT_EQ(selected.count(), 1);
    EXPECT_EQ(toolbar.buttonGroup()->checkedId(), 1);
    // With one title, selectedIndex still reports 1 though only one button remains, so the index
    // is kept rather than clamped.
    toolbar.setTabTitles({"X"});
    EXPECT_EQ(toolbar.selectedIndex(), 1);
    EXPECT_EQ(toolbar.buttonGroup()->buttons().size(), 1);
}

TEST_F(SettingsWindowTest, TheCoordinatorReopensOnTheModuleLastShown) {
    // The coordinator creates the window on demand and registers it with the fixture's window
    // manager under the window's identifier.
    SettingsCoordinator coordinator(*f_->services);
    coordinator.showSettings(Module::advanced);
    ASSERT_NE(coordinator.window(), nullptr);
    EXPECT_EQ(coordinator.window()->selectedModule(), Module::advanced);
    EXPECT_EQ(f_->windowManager.window(SettingsWindowController::identifier), coordinator.window());
    coordinator.window()->close();
    // Closing releases the window; the short wait and the deferred-delete pass let it be
    // destroyed, after which the coordinator reports no window.
    QTest::qWait(20);
    deleteReleasedPages();
    EXPECT_EQ(coordinator.window(), nullptr);

    // Called without a module, it opens on the module shown last, advanced here.
    coordinator.showSettings();
    ASSERT_NE(coordinator.window(), nullptr);
    EXPECT_EQ(coordinator.window()->selectedModule(), Module::advanced);
    // A module can also be named by its raw string.
    coordinator.showSettingsModuleNamed(std::string("storage"));
    EXPECT_EQ(coordinator.window()->selectedModule(), Module::storage);
}

TEST_F(SettingsWindowTest, AdvancedPageShowsTheChannelsRowsAndTheCurrentIndex) {
    auto window = makeWindow(Module::advanced);
    f_->loop.runUntilIdle();
    auto* page = advancedPage(*window);
    // The stats label leads with the document count the fixture's search service reports.
    EXPECT_TRUE(page->searchIndexStatsLabel()->text().startsWith("1234 documents in index"));
    EXPECT_FALSE(page->isFloatingListStyleRowShown());
    page->presentationPopup()->setCurrentIndex(1);
    EXPECT_EQ(f_->defaults.stringValue(SettingsKey::directClipboardPresentationMode), "floating");
    EXPECT_TRUE(page->isFloatingListStyleRowShown());
    EXPECT_TRUE(page->resetPanelPositionButton()->isHidden());

    // The storage moved: the card reads the new service when the page is shown again.
    auto moved = std::make_shared<testing::FakeSearchService>();
    moved->stats.documentCount = 7;
    f_->searchService = moved;
    clickTab(*window, Module::general);
    clickTab(*window, Module::advanced);
    f_->loop.runUntilIdle();
    EXPECT_TRUE(page->searchIndexStatsLabel()->text().startsWith("7 documents in index"));

    // The appStore channel builds the advanced page without the accessibility card or the
    // presentation popup, and shows the reset panel position button.
    testing::SettingsWindowFixture store(DistributionChannel::appStore);
    SettingsWindowController storeWindow(*store.services, SettingsPageFactories::standard(),
                                         Module::advanced);
    auto* storePage = dynamic_cast<AdvancedSettingsViewController*>(storeWindow.page(Module::advanced));
    EXPECT_EQ(storePage->accessibilityCard(), nullptr);
    EXPECT_EQ(storePage->presentationPopup(), nullptr);
    EXPECT_FALSE(storePage->resetPanelPositionButton()->isHidden());
}

TEST_F(SettingsWindowTest, RebuildingTheIndexLeavesTheFocusAndTheScrollWhereTheUserWas) {
    // Rebuilds stay pending until finishRebuild, so the state during a rebuild can be observed.
    f_->searchService->holdRebuilds = true;
    auto window = makeWindow(Module::advanced);
    // Shrinks the window to its smallest content size so the advanced page overflows its scroll
    // area.
    window->resize(SettingsWindowController::minimumContentWidth,
                   SettingsWindowController::minimumContentHeight);
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    f_->loop.runUntilIdle();
    auto* page = advancedPage(*window);
    QScrollBar* scroll = page->scrollArea()->verticalScrollBar();
    // Scrolls the rebuild button into view, so any jump in scroll position once it is disabled
    // would show.
    page->scrollArea()->ensureWidgetVisible(page->rebuildButton());
    QCoreApplication::processEvents();
    ASSERT_GT(scroll->maximum(), 0) << "the page must scroll at this size for the check to mean anything";
    const int scrolled = scroll->value();

    QTest::mouseClick(page->rebuildButton(), Qt::LeftButton);
    // The mouse click gives the button focus, which disabling it during the rebuild must move
    // elsewhere.
    ASSERT_EQ(QApplication::focusWidget(), page->rebuildButton());
    f_->loop.runUntilIdle();
    QCoreApplication::processEvents();
    ASSERT_FALSE(page->rebuildButton()->isEnabled());
    // Focus must stay within the page but not land on a check box, where a following Space would
    // toggle a setting.
    EXPECT_EQ(qobject_cast<QCheckBox*>(QApplication::focusWidget()), nullptr);
    EXPECT_TRUE(page->isAncestorOf(QApplication::focusWidget()));
    EXPECT_EQ(scroll->value(), scrolled);
    // Space now presses nothing that stores a setting.
    const bool pasteBack = page->directReturnPasteToggle()->isChecked();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    EXPECT_EQ(page->directReturnPasteToggle()->isChecked(), pasteBack);

    // Ends the held rebuild; the button is enabled again and takes the focus back, with the scroll
    // position unchanged.
    f_->searchService->finishRebuild();
    f_->loop.runUntilIdle();
    QCoreApplication::processEvents();
    EXPECT_TRUE(page->rebuildButton()->isEnabled());
    EXPECT_EQ(QApplication::focusWidget(), page->rebuildButton());
    EXPECT_EQ(scroll->value(), scrolled);
}

TEST_F(SettingsWindowTest, ChangingPagesLeavesNoToolbarButtonFocused) {
    auto window = makeWindow(Module::general);
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    auto* firstCheckBox = generalPage(*window)->findChild<QCheckBox*>();
    ASSERT_NE(firstCheckBox, nullptr);
    // Focus starts on the first check box of the general page, set as if by the mouse.
    firstCheckBox->setFocus(Qt::MouseFocusReason);
    for (const Module module : {Module::storage, Module::appFilter, Module::advanced, Module::general}) {
        QAbstractButton* tab = window->toolbar()->buttonGroup()->button(static_cast<int>(indexOf(module)));
        QTest::mouseClick(tab, Qt::LeftButton);
        QCoreApplication::processEvents();
        EXPECT_EQ(window->selectedModule(), module);
        QWidget* focused = QApplication::focusWidget();
        // Focus must never sit on a toolbar button nor on a hidden widget of the page that just
        // hid; the class name identifies the widget when the check fails.
        EXPECT_FALSE(window->toolbar()->isAncestorOf(focused)) << focused->metaObject()->className();
        EXPECT_FALSE(focused && focused->isHidden());
    }
    // A keyboard user who tabbed to a tab and chose it stays there.
    QAbstractButton* storageTab =
        window->toolbar()->buttonGroup()->button(static_cast<int>(indexOf(Module::storage)));
    // A tab focus reason marks the keyboard path, where Space selects the tab and the focus is
    // expected to stay put.
    storageTab->setFocus(Qt::TabFocusReason);
    QTest::keyClick(storageTab, Qt::Key_Space);
    EXPECT_EQ(window->selectedModule(), Module::storage);
    EXPECT_EQ(QApplication::focusWidget(), storageTab);
}

// Every accessible name under `node`, depth first.
void collectAccessibleNames(QAccessibleInterface* node, QStringList& names, int depth = 0) {
    // The depth cap of 64 ends the walk on a tree that nests deeper or loops; every node's name is
    // added, empty ones too.
    if (!node || depth > 64) return;
    names << node->text(QAccessible::Name);
    for (int index = 0; index < node->childCount(); ++index)
        collectAccessibleNames(node->child(index), names, depth + 1);
}

// Starts from the window's own accessible interface, so the list covers every accessible node
// under it.
QStringList accessibleNames(QWidget* window) {
    QStringList names;
    collectAccessibleNames(QAccessible::queryAccessibleInterface(window), names);
    return names;
}

TEST_F(SettingsWindowTest, AssistiveTechnologiesChooseTabsAndSeeOnlyTheShownPage) {
    auto window = makeWindow(Module::general);
    // The texts come from L10n, so the test follows the strings of the window's language, English
    // here.
    const QString rebuild = QString::fromStdString(L10n::text(L10nKey::advancedRebuildIndexButton));
    const QString launchAtLogin = QString::fromStdString(L10n::text(L10nKey::generalLaunchAtLogin));
    EXPECT_TRUE(accessibleNames(window.get()).contains(launchAtLogin));
    // The rebuild button of the hidden advanced page must not reach the accessibility tree while
    // general is shown.
    EXPECT_FALSE(accessibleNames(window.get()).contains(rebuild));

    // A screen reader toggles the tab, as it does a check box: the page follows.
    QAccessibleInterface* advancedTab = QAccessible::queryAccessibleInterface(
        window->toolbar()->buttonGroup()->button(static_cast<int>(indexOf(Module::advanced))));
    ASSERT_NE(advancedTab, nullptr);
    ASSERT_NE(advancedTab->actionInterface(), nullptr);
    ASSERT_TRUE(
        advancedTab->actionInterface()->actionNames().contains(QAccessibleActionInterface::toggleAction()));
    // Runs the toggle action as a screen reader would; the window follows it to the advanced page.
    advancedTab->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    EXPECT_EQ(window->selectedModule(), Module::advanced);
    EXPECT_TRUE(window->page(Module::advanced)->isVisible());
    EXPECT_TRUE(accessibleNames(window.get()).contains(rebuild));
    EXPECT_FALSE(accessibleNames(window.get()).contains(launchAtLogin));

    // Toggling the tab already shown changes nothing.
    advancedTab->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    EXPECT_EQ(window->selectedModule(), Module::advanced);
    EXPECT_EQ(window->toolbar()->buttonGroup()->checkedId(), static_cast<int>(indexOf(Module::advanced)));
    window->selectModule(Module::general);
    EXPECT_FALSE(accessibleNames(window.get()).contains(rebuild));
    EXPECT_TRUE(accessibleNames(window.get()).contains(launchAtLogin));
}

// A screen reader tells the choices of a page apart by the labels they are labelled by (Qt names a pop-up by
// its value on this desktop): a pop-up without one says nothing of what it chooses, and two of them showing
// the same value ("Forever") sound the same.
TEST_F(SettingsWindowTest, EveryPopUpOfAPageIsLabelledForWhatItChooses) {
    // Runs for both languages, building a fresh window after writing each one to defaults.
    for (const char* language : {"en", "zh-Hans"}) {
        f_->defaults.set(AppLanguage::defaultsKey, DefaultsValue(std::string(language)));
        auto window = makeWindow(Module::general);
        for (const auto module : allSettingsModuleIdentifiers) {
            window->selectModule(module);
            QStringList labels;
            // Every combo box under the page is checked, found through the widget tree.
            for (QComboBox* popup : window->page(module)->findChildren<QComboBox*>()) {
                const auto relations =
                    QAccessible::queryAccessibleInterface(popup)->relations(QAccessible::Label);
                SCOPED_TRACE(language + (" " + popup->currentText().toStdString()));
                // Takes the name of the first labelling widget when a label relation exists,
                // otherwise the popup's own accessible name.
                const QString label = relations.isEmpty() ? popup->accessibleName()
                                                          : relations.front().first->text(QAccessible::Name);
                EXPECT_FALSE(label.isEmpty());
                // The label may not equal any item text, which would mean the popup is named only
                // by a value.
                for (int index = 0; index < popup->count(); ++index) EXPECT_NE(label, popup->itemText(index));
                // Labels are compared only within one page, since the list starts empty for each
                // module.
                EXPECT_FALSE(labels.contains(label)) << "two pop-ups share the label " << label.toStdString();
                labels << label;
            }
        }
    }
}

}  // namespace
}  // namespace quorvane
