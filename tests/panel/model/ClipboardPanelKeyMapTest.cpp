/*
 * Tests ClipboardPanelKeyMap::handleKeyDown, which maps a key event to calls on a
 * ClipboardPanelKeyTarget and returns whether the key was consumed. A false return leaves the key
 * to the search field or the focused text. RecordingKeyTarget answers each state query from a
 * plain field the test sets, and logs every action as a word, so each check compares the exact
 * sequence of calls one press made. The event carries the key code, then command, control, repeat
 * and shift flags; the tests' messages call command Ctrl and control Super.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "panel/model/ClipboardPanelKeyMap.h"

namespace quorvane {
namespace {

using Key = KeyCode;

// Records every call as a word; the queries answer what the test set.
class RecordingKeyTarget final : public ClipboardPanelKeyTarget {
public:
    // The state queries only read the fields below, so a test sets the panel's state by assigning
    // them before a press.
    bool isSearchFieldEditing() const override { return editing; }
    bool searchFieldHasSelection() const override { return searchSelection.has_value(); }
    bool searchFieldHasMarkedText() const override { return composing; }
    bool hasGhostSuffix() const override { return ghost; }
    bool isShowingFilterSuggestions() const override { return suggestions; }
    bool isDetailTextFocused() const override { return detailFocused; }

    // The comma operator logs the call first, then returns the configured answer, so the test
    // decides whether a suggestion was there to cancel.
    bool cancelFilterSuggestion() override { return note("cancelSuggestion"), suggestionToCancel; }
    bool acceptSelectedFilterSuggestion() override { return note("acceptSuggestion"), suggestionToAccept; }
    void acceptGhost() override { note("acceptGhost"); }
    void focusSearchField() override { note("focusSearch"); }
    void selectAllSearchTextLater() override { note("selectAllSearch"); }
    // The result tells the key map whether there was detail text to select; on false Command+A is
    // not consumed.
    bool selectAllDetailText() override { return note("selectAllDetail"), detailHasText; }
    std::optional<std::string> selectedSearchText() const override { return searchSelection; }
    std::optional<std::string> selectedDetailText() const override { return detailSelection; }
    void copyPlainText(const std::string& text) override { note("copy:" + text); }
    void copySelectedItem() override { note("copyItem"); }
    void pasteIntoSearchField() override { note("pasteIntoSearch"); }
    void moveFilterSuggestionSelection(bool up) override { note(up ? "suggestionUp" : "suggestionDown"); }
    void moveViewModelSelection(bool up) override { note(up ? "viewModelUp" : "viewModelDown"); }
    void moveSelection(bool up) override { note(up ? "moveUp" : "moveDown"); }
    void confirmSelection() override { note("confirm"); }
    void confirmSelectionAsPlainText() override { note("confirmPlain"); }
    void saveSelectedItem() override { note("save"); }
    void toggleDetailFormat() override { note("format"); }
    void dismissPanel() override { note("hide"); }
    void openSelectedItemWithDefaultApp() override { note("open"); }
    void pinSelectedItem() override { note("pin"); }
    void showActionsMenuForSelectedItem() override { note("actions"); }
    void openSettings() override { note("settings"); }
    void deleteSelectedItem() override { note("delete"); }
    // Its result decides whether the key is consumed: without a preview Shift+Command+Y passes on.
    bool togglePinnedPreview() override { return note("togglePreview"), hasPreview; }

    // Defaults model a panel editing its search field with nothing selected, composed, suggested
    // or focused elsewhere.
    bool editing = true;
    std::optional<std::string> searchSelection;
    bool composing = false;
    bool ghost = false;
    bool suggestions = false;
    bool detailFocused = false;
    bool hasPreview = false;
    bool suggestionToCancel = false;
    bool suggestionToAccept = false;
    bool detailHasText = false;
    std::optional<std::string> detailSelection;
    // Mutable because `note` is const, so const overrides could log through it as well.
    mutable std::vector<std::string> calls;

private:
    void note(std::string call) const { calls.push_back(std::move(call)); }
};

class ClipboardPanelKeyMapTest : public ::testing::Test {
protected:
    // Presses the key and returns whether it was consumed; `calls` holds what it did.
    bool press(std::uint16_t key, bool command = false, bool control = false, bool repeat = false) {
        target.calls.clear();
        return ClipboardPanelKeyMap::handleKeyDown({key, command, control, repeat}, target);
    }
    // The fifth field is shift; control and repeat stay off.
    bool pressShifted(std::uint16_t key, bool command = false) {
        target.calls.clear();
        return ClipboardPanelKeyMap::handleKeyDown({key, command, false, false, true}, target);
    }
    using Calls = std::vector<std::string>;

    RecordingKeyTarget target;
};

// Escape tries to cancel a suggestion first, and hides the panel only when there was none to
// cancel.
TEST_F(ClipboardPanelKeyMapTest, EscapeCancelsASuggestionFirstAndHidesOnTheSecondPress) {
    target.suggestionToCancel = true;
    EXPECT_TRUE(press(Key::escape));
    EXPECT_EQ(target.calls, (Calls{"cancelSuggestion"}));

    target.suggestionToCancel = false;
    EXPECT_TRUE(press(Key::escape));
    EXPECT_EQ(target.calls, (Calls{"cancelSuggestion", "hide"}));
}

// Tab accepts a suggestion if one was taken, else the ghost suffix if there is one; with neither
// it is still consumed, to keep focus in the field.
TEST_F(ClipboardPanelKeyMapTest, TabAcceptsASuggestionElseTheGhostAndIsAlwaysSwallowed) {
    target.suggestionToAccept = true;
    target.ghost = true;
    EXPECT_TRUE(press(Key::tab));
    EXPECT_EQ(target.calls, (Calls{"acceptSuggestion"}));

    target.suggestionToAccept = false;
    EXPECT_TRUE(press(Key::tab));
    EXPECT_EQ(target.calls, (Calls{"acceptSuggestion", "acceptGhost"}));

    target.ghost = false;
    EXPECT_TRUE(press(Key::tab)) << "focus must not move out of the search field";
    EXPECT_EQ(target.calls, (Calls{"acceptSuggestion"}));
}

// Command+A selects the search text while editing, else the detail text; with no detail text the
// key is not consumed.
TEST_F(ClipboardPanelKeyMapTest, CommandAInTheFieldSelectsTheSearchTextElseTheDetail) {
    EXPECT_TRUE(press(Key::a, true));
    EXPECT_EQ(target.calls, (Calls{"selectAllSearch"}));

    target.editing = false;
    target.detailHasText = true;
    EXPECT_TRUE(press(Key::a, true));
    EXPECT_EQ(target.calls, (Calls{"selectAllDetail"}));

    target.detailHasText = false;
    EXPECT_FALSE(press(Key::a, true));
    EXPECT_FALSE(press(Key::a)) << "a plain A is typing";
    EXPECT_TRUE(target.calls.empty());
}

// Copy order: search selection, then a non-empty detail selection, then the whole entry. An empty
// detail selection falls through to the entry, and while suggestions show the key is consumed
// without any call.
TEST_F(ClipboardPanelKeyMapTest, CommandCCopiesSearchSelectionThenDetailSelectionThenTheEntry) {
    target.searchSelection = "alp";
    target.detailSelection = "detail words";
    EXPECT_TRUE(press(Key::c, true));
    EXPECT_EQ(target.calls, (Calls{"copy:alp"}));

    target.searchSelection.reset();
    EXPECT_TRUE(press(Key::c, true));
    EXPECT_EQ(target.calls, (Calls{"copy:detail words"}));

    target.detailSelection = "";
    EXPECT_TRUE(press(Key::c, true));
    EXPECT_EQ(target.calls, (Calls{"copyItem"}));

    target.suggestions = true;
    EXPECT_TRUE(press(Key::c, true));
    EXPECT_TRUE(target.calls.empty()) << "nothing is copied while suggestions show";
}

// Outside editing, Command+V is not consumed and nothing is pasted.
TEST_F(ClipboardPanelKeyMapTest, CommandVPastesIntoTheFieldOnlyWhileEditing) {
    EXPECT_TRUE(press(Key::v, true));
    EXPECT_EQ(target.calls, (Calls{"pasteIntoSearch"}));
    target.editing = false;
    EXPECT_FALSE(press(Key::v, true));
    EXPECT_TRUE(target.calls.empty());
}

// Up goes to the view model directly, Down through moveSelection, and Control+N acts as Down;
// suggestions take Up for themselves.
TEST_F(ClipboardPanelKeyMapTest, UpAndDownTakeDifferentPaths) {
    EXPECT_TRUE(press(Key::up));
    EXPECT_EQ(target.calls, (Calls{"viewModelUp"}));
    EXPECT_TRUE(press(Key::down));
    EXPECT_EQ(target.calls, (Calls{"moveDown"})) << "Down goes through the controller to load more";
    EXPECT_TRUE(press(Key::n, false, true));
    EXPECT_EQ(target.calls, (Calls{"moveDown"}));

    target.suggestions = true;
    EXPECT_TRUE(press(Key::up));
    EXPECT_EQ(target.calls, (Calls{"suggestionUp"}));
}

// With control held, P moves up even with command as well; command alone pins, and a plain P is
// typing.
TEST_F(ClipboardPanelKeyMapTest, ControlPMovesUpEvenWithCommandWhileCommandPAlonePins) {
    EXPECT_TRUE(press(Key::p, true, true));
    EXPECT_EQ(target.calls, (Calls{"viewModelUp"}));
    EXPECT_TRUE(press(Key::p, true));
    EXPECT_EQ(target.calls, (Calls{"pin"}));
    EXPECT_FALSE(press(Key::p)) << "a plain P is typing";
}

// Return confirms, and with command it confirms as plain text. A repeat is consumed but does
// nothing, and while composing Return is left to the input method.
TEST_F(ClipboardPanelKeyMapTest, ReturnConfirmsOnceAndLeavesComposingToTheInputMethod) {
    EXPECT_TRUE(press(Key::returnKey));
    EXPECT_EQ(target.calls, (Calls{"confirm"}));
    EXPECT_TRUE(press(Key::returnKey, true));
    EXPECT_EQ(target.calls, (Calls{"confirmPlain"}));

    EXPECT_TRUE(press(Key::returnKey, false, false, true));
    EXPECT_TRUE(target.calls.empty()) << "holding Return confirms once";

    target.composing = true;
    EXPECT_FALSE(press(Key::returnKey));
    EXPECT_TRUE(target.calls.empty());
}

// Each shortcut is checked with command (consumed, actions as listed) and without (not consumed,
// no calls). Command+comma hides the panel before opening settings.
TEST_F(ClipboardPanelKeyMapTest, CommandShortcutsReachTheirActions) {
    const std::vector<std::pair<std::uint16_t, Calls>> cases = {
        {Key::s, {"save"}},
        {Key::f, {"format"}},
        {Key::h, {"hide"}},
        {Key::w, {"hide"}},
        {Key::o, {"open"}},
        {Key::k, {"actions"}},
        {Key::comma, {"hide", "settings"}},
        {Key::deleteKey, {"delete"}},
    };
    for (const auto& [key, calls] : cases) {
        EXPECT_TRUE(press(key, true)) << key;
        EXPECT_EQ(target.calls, calls) << key;
        EXPECT_FALSE(press(key)) << "without Ctrl, key " << key << " is typing";
        EXPECT_TRUE(target.calls.empty()) << key;
    }
}

// With suggestions showing, Command+F and Command+Delete are consumed but call nothing.
TEST_F(ClipboardPanelKeyMapTest, FormatAndDeleteAreSwallowedButIdleWhileSuggestionsShow) {
    target.suggestions = true;
    EXPECT_TRUE(press(Key::f, true));
    EXPECT_TRUE(press(Key::deleteKey, true));
    EXPECT_TRUE(target.calls.empty());
}

// Plain letters, Space and Backspace are not consumed, and neither is an unmapped key even with
// command.
TEST_F(ClipboardPanelKeyMapTest, OtherKeysPassOnToTheSearchField) {
    EXPECT_FALSE(press(9 /* V */));
    EXPECT_FALSE(press(0x31 /* Space */));
    EXPECT_FALSE(press(Key::deleteKey)) << "Backspace edits the search text";
    EXPECT_FALSE(press(122 /* F1 */, true));
    EXPECT_TRUE(target.calls.empty());
}

// Extra modifiers are ignored by Escape, Down, Return and Up, but Command+N is still no shortcut.
TEST_F(ClipboardPanelKeyMapTest, ModifiersTheKeyDoesNotUseChangeNothing) {
    EXPECT_TRUE(press(Key::escape, true));
    EXPECT_EQ(target.calls, (Calls{"cancelSuggestion", "hide"}));
    EXPECT_TRUE(press(Key::down, true));
    EXPECT_EQ(target.calls, (Calls{"moveDown"})) << "Ctrl+Down moves like Down";
    EXPECT_TRUE(press(Key::returnKey, false, true));
    EXPECT_EQ(target.calls, (Calls{"confirm"})) << "Super+Return confirms like Return";
    EXPECT_TRUE(pressShifted(Key::up));
    EXPECT_EQ(target.calls, (Calls{"viewModelUp"}));
    EXPECT_FALSE(press(Key::n, true)) << "Ctrl+N is no shortcut";
    EXPECT_FALSE(press(Key::n)) << "plain letters are typing";
    EXPECT_TRUE(target.calls.empty());
}

// Composing wins even over the repeat rule that would otherwise consume a held Return.
TEST_F(ClipboardPanelKeyMapTest, ComposingKeepsEvenARepeatedReturn) {
    target.composing = true;
    EXPECT_FALSE(press(Key::returnKey, false, false, true)) << "the input method gets its Return";
    EXPECT_TRUE(target.calls.empty());
}

// The search selection counts only while editing; otherwise the copy falls through to the entry.
TEST_F(ClipboardPanelKeyMapTest, ASearchFieldSelectionCountsOnlyWhileTheFieldIsEdited) {
    target.editing = false;
    target.searchSelection = "alp";
    EXPECT_TRUE(press(Key::c, true));
    EXPECT_EQ(target.calls, (Calls{"copyItem"}));
}

// Y toggles the preview only with both Shift and command, and only when togglePinnedPreview
// reports a preview.
TEST_F(ClipboardPanelKeyMapTest, CtrlShiftYPinsThePreviewOnlyWhereThePanelHasOne) {
    target.hasPreview = true;
    EXPECT_TRUE(pressShifted(Key::y, true));
    EXPECT_EQ(target.calls, (Calls{"togglePreview"}));
    EXPECT_FALSE(press(Key::y, true)) << "Y pins the preview only with Shift";
    EXPECT_TRUE(target.calls.empty());

    target.hasPreview = false;
    EXPECT_FALSE(pressShifted(Key::y, true)) << "without a preview the key passes on";
}

// With the detail text focused, navigation keys with any of these modifiers go to the text, while
// Control+P still moves the list. Escape and Tab return focus to the search field instead of
// hiding or accepting.
TEST_F(ClipboardPanelKeyMapTest, InThePanesTextItsOwnKeysMoveAndSelectAndEscapeOrTabLeaveIt) {
    target.detailFocused = true;
    for (const std::uint16_t key :
         {Key::left, Key::right, Key::home, Key::end, Key::up, Key::down, Key::pageUp, Key::pageDown}) {
        EXPECT_FALSE(press(key)) << key;
        EXPECT_FALSE(pressShifted(key)) << "Shift+" << key << " selects in the text";
        EXPECT_FALSE(press(key, true)) << "Ctrl+" << key;
    }
    EXPECT_TRUE(target.calls.empty());
    EXPECT_TRUE(press(Key::p, false, true)) << "Super+P still moves the list";
    EXPECT_EQ(target.calls, (Calls{"viewModelUp"}));

    EXPECT_TRUE(press(Key::escape));
    EXPECT_EQ(target.calls, (Calls{"focusSearch"})) << "Escape leaves the text, not the panel";
    EXPECT_TRUE(press(Key::tab));
    EXPECT_EQ(target.calls, (Calls{"focusSearch"}));

    target.detailFocused = false;
    EXPECT_TRUE(press(Key::down));
    EXPECT_EQ(target.calls, (Calls{"moveDown"}));
    EXPECT_FALSE(press(Key::left)) << "Left edits in the search field";
}

}  // namespace
}  // namespace quorvane
