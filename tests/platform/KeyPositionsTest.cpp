/*
 * Checks the key position table from every side. Each position found by its key code must also be
 * found by its X keycode and its US keysym. No two positions may share a key code, input code,
 * keysym or name. Known positions of a US keyboard and the named KeyCode constants are then
 * checked one by one against the table.
 */
#include <gtest/gtest.h>

#include <set>
#include <utility>

#include "platform/KeyPositions.h"

namespace quorvane {
namespace {

// Tries every 16-bit key code. insert returns false on a duplicate, so the four sets catch any
// code or name that two positions share.
TEST(KeyPositionsTest, EveryPositionIsFoundBackByEachOfItsCodes) {
    std::set<std::uint16_t> keyCodes;
    std::set<std::uint16_t> inputCodes;
    std::set<std::uint32_t> keysyms;
    std::set<std::string_view> names;
    for (std::uint32_t code = 0; code <= 0xFFFF; ++code) {
        const auto position = KeyPositions::ofKeyCode(static_cast<std::uint16_t>(code));
        if (!position) continue;
        SCOPED_TRACE(std::string(position->name));
        EXPECT_TRUE(keyCodes.insert(position->keyCode).second);
        EXPECT_TRUE(inputCodes.insert(position->inputCode).second) << "two keys on one position";
        EXPECT_TRUE(keysyms.insert(position->usKeysym).second);
        EXPECT_TRUE(names.insert(position->name).second);
        // The X keycode lookup takes the input code plus 8: for V, input code 47 is X keycode 55.
        EXPECT_EQ(KeyPositions::ofXKeycode(position->inputCode + 8)->keyCode, code);
        EXPECT_EQ(KeyPositions::ofUsKeysym(position->usKeysym)->keyCode, code);
    }
    // Letters, digits, punctuation, F1-F20, editing and arrow keys, the keypad.
    EXPECT_EQ(keyCodes.size(), 99u);
}

TEST(KeyPositionsTest, KnownPositionsOfAUsKeyboard) {
    EXPECT_EQ(KeyPositions::ofKeyCode(9)->inputCode, 47u);   // V
    EXPECT_EQ(KeyPositions::ofXKeycode(55)->keyCode, 9u);    // V on an evdev server
    EXPECT_EQ(KeyPositions::ofUsKeysym('K')->keyCode, 40u);  // either case
    EXPECT_EQ(KeyPositions::ofUsKeysym(0xffc2)->name, "F5");
    EXPECT_EQ(KeyPositions::ofXKeycode(66), std::nullopt);  // Caps Lock
    // A keycode with no position in the table, however small, gives nullopt rather than a near
    // key.
    EXPECT_EQ(KeyPositions::ofXKeycode(3), std::nullopt);
    EXPECT_EQ(KeyPositions::ofKeyCode(10), std::nullopt);
}

// Each named constant must lead to the position whose name matches, so a mistyped constant that
// finds another key, or none, fails here.
TEST(KeyPositionsTest, TheNamedKeyCodesAreTheKeysTheirNamesSay) {
    const std::pair<std::uint16_t, std::string_view> named[] = {
        {KeyCode::a, "A"},
        {KeyCode::s, "S"},
        {KeyCode::f, "F"},
        {KeyCode::h, "H"},
        {KeyCode::c, "C"},
        {KeyCode::v, "V"},
        {KeyCode::w, "W"},
        {KeyCode::y, "Y"},
        {KeyCode::o, "O"},
        {KeyCode::p, "P"},
        {KeyCode::returnKey, "Return"},
        {KeyCode::k, "K"},
        {KeyCode::comma, ","},
        {KeyCode::n, "N"},
        {KeyCode::tab, "Tab"},
        {KeyCode::deleteKey, "Backspace"},
        {KeyCode::escape, "Esc"},
        {KeyCode::home, "Home"},
        {KeyCode::pageUp, "PgUp"},
        {KeyCode::end, "End"},
        {KeyCode::pageDown, "PgDown"},
        {KeyCode::left, "Left"},
        {KeyCode::right, "Right"},
        {KeyCode::down, "Down"},
        {KeyCode::up, "Up"},
    };
    // ASSERT stops at a missing position so it is never dereferenced empty, and the streamed name
    // says which constant failed.
    for (const auto& [code, name] : named) {
        const auto position = KeyPositions::ofKeyCode(code);
        ASSERT_TRUE(position) << name;
        EXPECT_EQ(position->name, name);
    }
}

}  // namespace
}  // namespace quorvane
