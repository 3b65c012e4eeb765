/*
 * Builds a floating clipboard panel controller over in-memory doubles for the screen, window
 * activation, paste poster, accessibility and anchor, for widget tests. The private base
 * WithWidgetApplication comes first among the bases, so the shared QApplication exists before any
 * member widget is constructed. Members are initialised in declaration order: the doubles first,
 * then the controller built from them, then the item actions. The constructor body then seeds
 * three text entries, sets an active window and hands the item actions to the controller. Tests
 * call showWithEntries to open the panel and answer every search it starts.
 */
#pragma once

// The panel controller over the floating window and the panel test doubles: the shared view model fixture,
// window activation, the paste keystroke, the accessibility check, a fixed anchor and one screen, offscreen
// widgets.

#include <QApplication>

#include "floating/widgets/FloatingClipboardPanel.h"
#include "panel/support/PanelControllers.h"
#include "panel/support/PanelViewModelFixture.h"
#include "platform/memory/InMemoryScreenProvider.h"
#include "platform/memory/InMemoryWindowActivation.h"
#include "platform/memory/RecordingPasteShortcutPoster.h"
#include "platform/memory/RecordingWorkspaceOpener.h"
#include "preferences/SettingsAccessors.h"
#include "support/QtTestApplication.h"
#include "support/TemporaryDirectory.h"

namespace quorvane::testing {

// Makes one QApplication for the whole process on the first call and never deletes it. It picks
// the offscreen platform only when QT_QPA_PLATFORM is unset, so a platform named in the
// environment still wins. argc and argv are static because QApplication keeps referring to them
// for as long as it lives. waitForPooledWorkAfterEachTest runs once, right after the application
// is made.
inline QApplication& floatingWidgetApplication() {
    static QApplication* application = [] {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "tests_floating";
        static char* argv[] = {name, nullptr};
        auto* made = new QApplication(argc, argv);
        waitForPooledWorkAfterEachTest();
        return made;
    }();
    return *application;
}

// Accessibility double: the trusted flag decides both status and isTrusted, requestPermission only
// counts calls into requests, and the settings and URL openers do nothing.
class FakeAccessibilityPermissionManager final : public AccessibilityPermissionManagerProtocol {
public:
    AccessibilityPermissionStatus status() const override {
        return trusted ? AccessibilityPermissionStatus::authorized
                       : AccessibilityPermissionStatus::notDetermined;
    }
    bool isTrusted() const override { return trusted; }
    bool hasRequestedPermission() const override { return false; }
    void requestPermission() override { ++requests; }
    void openSystemSettings() override {}
    void openURL(const std::string&) override {}

    bool trusted = true;
    int requests = 0;
};

// Anchor double: resolveAnchor hands back the anchor field and mouseAnchor wraps the mouse point.
// Each counts its own calls, so a test can tell which path the controller took.
class FixedAnchorResolver final : public ClipboardFloatingAnchorResolving {
public:
    FloatingPanelAnchor resolveAnchor() override {
        ++calls;
        return anchor;
    }
    FloatingPanelAnchor mouseAnchor() override {
        ++mouseCalls;
        return FloatingPanelAnchor::mouse(mouse);
    }
    FloatingPanelAnchor anchor = FloatingPanelAnchor::mouse({500, 300});
    ScreenPoint mouse{640, 480};
    int calls = 0;
    int mouseCalls = 0;
};

// A base that makes the application before any member widget is built.
struct WithWidgetApplication {
    WithWidgetApplication() { floatingWidgetApplication(); }
};

class FloatingPanelTestFixture : private WithWidgetApplication, public PanelViewModelFixture {
protected:
    // Each of the ids a, b and c gets both an index entry and a content snapshot under the same
    // id, so listing an entry and loading its content both find it.
    FloatingPanelTestFixture() {
        for (const auto& [id, text] : std::vector<std::pair<std::string, std::string>>{
                 {"a", "alpha"}, {"b", "bravo"}, {"c", "charlie"}}) {
            history->entries.push_back(textEntry(id, text));
            ClipboardHistoryContentSnapshot content;
            content.id = id;
            content.content = text;
            history->contents[id] = content;
        }
        activation.setActiveWindow(ReturnTarget{42, 4242});
        // This is done here rather than in a member initialiser because itemActions is declared
        // after controllerPointer, so it is only built once the controller exists.
        controller.setItemActions(&itemActions);
    }

    // Shows the panel and answers its loads, including the one the emptied search text starts once its
    // debounce ran out.
    void showWithEntries(bool hasMore = false) {
        controller.showPanel();
        loop.runUntilIdle();
        // runUntilIdle first lets the show's immediate work run. Advancing 0.01 past the debounce
        // then makes the debounced search for the emptied text fire.
        loop.advance(ClipboardPanelViewModel::searchDebounceSeconds + 0.01);
        // Keeps answering while any search is pending, with the loop run after each answer, so a
        // load started by an earlier answer is answered too. With hasMore, every page reports that
        // more entries follow.
        while (!search->pending.empty()) {
            search->answer(pageOf(history->entries, hasMore));
            loop.runUntilIdle();
        }
    }

    InMemoryScreenProvider screens{ScreenRect{0, 0, 1920, 1080}};
    InMemoryWindowActivation activation;
    RecordingPasteShortcutPoster poster{&activation};
    PasteBackPerformer pasteBack{loop, activation, poster, pasteboard};
    FakeAccessibilityPermissionManager accessibility;
    FixedAnchorResolver anchors;
    RecordingWorkspaceOpener workspace;
    ClipboardSearchAutoCompleteManager completions{defaults, nullptr};
    TemporaryDirectory temporary;
    // What the footer is told of the program's state, as the shell would tell it.
    ClipboardFooterUpdateState footerState;
    int updateChecks = 0;
    // Routes the footer's state query to footerState and each update check to the updateChecks
    // counter, so tests set one and read the other. The lambdas capture this, which holds because
    // the fixture owns the controller.
    ClipboardPanelController::Options options() {
        ClipboardPanelController::Options options;
        options.updateState = [this] { return footerState; };
        options.checkForUpdates = [this] { ++updateChecks; };
        return options;
    }
    // The controller is built in a member initialiser, so everything it takes, options() included,
    // must be declared above it. Moving a dependency below this line would hand the controller an
    // object that is not yet constructed.
    std::unique_ptr<ClipboardPanelController> controllerPointer =
        makeFloatingPanelController({*viewModel, defaults, loop, clock, pasteboard, screens, activation,
                                     pasteBack, accessibility, completions},
                                    anchors, options());
    ClipboardPanelController& controller = *controllerPointer;
    // The static_cast is unchecked. It holds only because the controller came from
    // makeFloatingPanelController.
    FloatingClipboardPanel& panel() { return static_cast<FloatingClipboardPanel&>(controller.window()); }
    // The program's shared entry actions, writing into the temporary folder.
    std::vector<ClipboardHistoryIndexSnapshot> pinned;
    // The pin presenter records each pinned entry in pinned and returns nullptr, so no pin window
    // is made. The last dependency supplies the temporary folder's path.
    ClipboardItemActions itemActions{
        ClipboardItemActions::Dependencies{*viewModel,
                                           workspace,
                                           [this](const ClipboardHistoryIndexSnapshot& entry,
                                                  std::shared_ptr<const ClipboardHistoryContentSnapshot>,
                                                  PinCopyHandler) -> PinWindowPresenting* {
                                               pinned.push_back(entry);
                                               return nullptr;
                                           },
                                           {},
                                           {},
                                           [this] { return temporary.path(); }}};
};

}  // namespace quorvane::testing
