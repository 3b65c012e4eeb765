/*
 * Checks how pasteMethodFor picks the keystroke that pastes into a window, judged from its
 * instance and class names. Known terminals get Shift+Insert reading the primary selection, or
 * Ctrl+Shift+V. Editors whose Ctrl+V is not paste get Shift+Insert. Names that look like a
 * terminal but are not known get no keystroke at all. Any other window, and one whose class cannot
 * be read, gets Ctrl+V as a guess. A terminal's class outweighs an editor's name in its instance.
 */
#include <gtest/gtest.h>

#include "platform/PasteKeys.h"

namespace quorvane {
namespace {

// Wraps the two names in a WindowClass so each case below reads as one pair, instance first.
PasteMethod methodFor(const std::string& instance, const std::string& className) {
    return pasteMethodFor(WindowClass{instance, className});
}

// The lists mix cases on purpose: XTerm beside xterm, URxvt beside urxvt, so a match cannot depend
// on the case of either name.
TEST(PasteKeysTest, TerminalsGetTheirOwnPasteKeyWhateverTheCaseOfTheirClass) {
    // xterm and urxvt paste the primary selection with Shift+Insert.
    for (const auto& [instance, className] : {std::pair{"xterm", "XTerm"},
                                              {"uxterm", "UXTerm"},
                                              {"urxvt", "URxvt"},
                                              {"urxvt-256color", "URxvt-256color"}}) {
        // urxvt-256color shows that a suffix after a known terminal's name still matches it.
        const auto method = methodFor(instance, className);
        EXPECT_EQ(method.keystroke, PasteKeystroke::shiftInsert) << instance;
        EXPECT_TRUE(method.needsPrimarySelection()) << instance;
        EXPECT_TRUE(method.isTerminal()) << instance;
        EXPECT_TRUE(method.isKnownProgram()) << instance;
    }
    // Ctrl+Shift+V pastes the clipboard, so none of these terminals needs the primary selection.
    for (const auto& [instance, className] : {std::pair{"gnome-terminal-server", "Gnome-terminal"},
                                              {"konsole", "konsole"},
                                              {"xfce4-terminal", "Xfce4-terminal"},
                                              {"mate-terminal", "Mate-terminal"},
                                              {"lxterminal", "Lxterminal"},
                                              {"qterminal", "qterminal"},
                                              {"tilix", "Tilix"},
                                              {"terminator", "Terminator"},
                                              {"Alacritty", "Alacritty"},
                                              {"kitty", "kitty"},
                                              {"org.wezfurlong.wezterm", "org.wezfurlong.wezterm"},
                                              {"foot", "foot"},
                                              {"st-256color", "st-256color"},
                                              {"st", "St"}}) {
        const auto method = methodFor(instance, className);
        EXPECT_EQ(method.keystroke, PasteKeystroke::controlShiftV) << instance;
        EXPECT_FALSE(method.needsPrimarySelection()) << instance;
        EXPECT_TRUE(method.isTerminal()) << instance;
    }
}

// program names the editor found, whichever name matched: vim under class Gvim still reports gvim.
TEST(PasteKeysTest, EditorsWhoseCtrlVIsNotPasteGetShiftInsertReadingTheirOwnSelection) {
    // gvim's Shift+Insert puts the primary selection, emacs's yanks the clipboard.
    for (const auto& [instance, className] : {std::pair{"gvim", "Gvim"}, {"vim", "Gvim"}}) {
        const auto method = methodFor(instance, className);
        EXPECT_EQ(method.keystroke, PasteKeystroke::shiftInsert) << instance;
        EXPECT_TRUE(method.needsPrimarySelection()) << instance;
        EXPECT_EQ(method.program, "gvim");
        EXPECT_FALSE(method.isTerminal()) << instance;
        EXPECT_FALSE(method.isConfirmed()) << "gvim pastes with it only through its setup's mapping";
    }
    // emacs started under another name keeps its class.
    for (const auto& [instance, className] : {std::pair{"emacs", "Emacs"}, {"emacs-gtk", "Emacs"}}) {
        // emacs-gtk is found through its class Emacs, since its instance differs from the plain
        // name.
        const auto method = methodFor(instance, className);
        EXPECT_EQ(method.keystroke, PasteKeystroke::shiftInsert) << instance;
        // Unlike gvim, its Shift+Insert reads the clipboard, so no primary selection is needed.
        EXPECT_FALSE(method.needsPrimarySelection()) << instance;
        EXPECT_EQ(method.program, "emacs");
        EXPECT_FALSE(method.isTerminal()) << instance;
        EXPECT_TRUE(method.isConfirmed()) << instance;
    }
    // A terminal named after the editor it runs still pastes the terminal's way.
    for (const auto& [instance, className] : {std::pair{"emacs", "XTerm"}, {"gvim", "kitty"}}) {
        // Both windows count as terminals, and program is not the editor named in the instance, so
        // the class is weighed before the instance.
        const auto method = methodFor(instance, className);
        EXPECT_TRUE(method.isTerminal()) << className;
        EXPECT_NE(method.program, instance) << className;
    }
    // emacs inside XTerm takes xterm's Shift+Insert, and with it the primary selection.
    EXPECT_TRUE(methodFor("emacs", "XTerm").needsPrimarySelection());
}

// A window can count as a terminal and still have no keystroke: nullopt means no key is known,
// which is not the same as Ctrl+V.
TEST(PasteKeysTest, UnknownTerminalsGetNoKeyAndOtherWindowsCtrlV) {
    // Named like a terminal, but its paste key is not known.
    for (const auto& [instance, className] : {std::pair{"Eterm", "Eterm"},
                                              {"cathode-terminal", "Cathode-terminal"},
                                              {"fancyterm", "FancyTerm"}}) {
        // Eterm, cathode-terminal and FancyTerm are taken as terminals from their names alone.
        const auto method = methodFor(instance, className);
        EXPECT_EQ(method.keystroke, std::nullopt) << instance;
        EXPECT_TRUE(method.isTerminal()) << instance;
    }
    // The second list holds near misses. A bare term, gvimdiff-notes and xemacsish contain or
    // resemble known names, yet none may match. An empty pair must fall through too.
    for (const auto& [instance, className] : {std::pair{"gedit", "Gedit"},
                                              {"CaretTestWindow", "CaretTestWindow"},
                                              {"", ""},
                                              {"stellarium", "Stellarium"},
                                              {"term", "Term"},
                                              {"navigator", "firefox"},
                                              {"gvimdiff-notes", "Notes"},
                                              {"xemacsish", "Editor"}}) {
        // Each near miss, and the empty pair, falls through to the same Ctrl+V guess.
        const auto method = methodFor(instance, className);
        EXPECT_EQ(method.keystroke, PasteKeystroke::controlV) << instance;
        EXPECT_FALSE(method.isTerminal()) << instance;
        EXPECT_FALSE(method.isKnownProgram()) << instance << ": Ctrl+V is a guess there";
        EXPECT_FALSE(method.needsPrimarySelection()) << instance;
    }
    // nullopt stands for a window whose class could not be read; it gets the same guess and is not
    // a known program.
    EXPECT_EQ(pasteMethodFor(std::nullopt).keystroke, PasteKeystroke::controlV) << "class unreadable";
    EXPECT_FALSE(pasteMethodFor(std::nullopt).isKnownProgram());
}

}  // namespace
}  // namespace quorvane
