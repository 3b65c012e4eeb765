/*
 * Tests the performer that pastes the chosen entry back into the window the panel was opened from.
 * The performer asks for that window to be activated, waits until it is active and has settled,
 * and waits until the clipboard write is built. It then picks a paste keystroke from the window's
 * class, writes the primary selection where that key reads it, and reports a PasteBackOutcome
 * through the completion. All waiting happens on a manual run loop driven by a fake clock, so time
 * passes only in loop_.advance and outcomes never arrive inside paste. For gvim with a Vim server,
 * the keys go through the server instead.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "panel/model/PasteBackPerformer.h"
#include "platform/memory/FakeClock.h"
#include "platform/memory/InMemoryPasteboard.h"
#include "platform/memory/InMemoryVimRemote.h"
#include "platform/memory/InMemoryWindowActivation.h"
#include "platform/memory/ManualRunLoop.h"
#include "platform/memory/RecordingPasteShortcutPoster.h"
#include "support/LogCapture.h"

namespace quorvane {
namespace {

// A clipboard that prepares what it serves of a write behind the scenes, as the desktop's does.
class PreparingPasteboard : public InMemoryPasteboard {
public:
    // Tests flip built to make the clipboard appear to be still preparing the write.
    bool isWriteBuilt() const override { return built; }
    bool writePrimarySelection(const std::string& text) override {
        ++primaryWrites;
        // Another program's newer selection kept it from us: it is being taken again.
        if (primaryTakenLate) built = false;
        return InMemoryPasteboard::writePrimarySelection(text);
    }
    bool built = true;
    bool primaryTakenLate = false;
    int primaryWrites = 0;
};

class PasteBackPerformerTest : public ::testing::Test {
protected:
    // The panel starts as the active window, so every paste has to ask for the target's
    // activation.
    PasteBackPerformerTest() { activation_.setActiveWindow(panel_); }

    void paste(double settleDelay = 0.1) {
        performer_.paste(editor_, settleDelay,
                         [this](PasteBackOutcome outcome) { outcomes_.push_back(outcome); });
    }

    // 0x2a00003 is 44040195 in decimal, which is the window number the log lines below expect.
    const ReturnTarget editor_{0x2a00003, 4242};
    const ReturnTarget panel_{0x3c00001, 100};
    FakeClock clock_;
    ManualRunLoop loop_{clock_};
    InMemoryWindowActivation activation_;
    RecordingPasteShortcutPoster poster_{&activation_};
    PreparingPasteboard pasteboard_;
    // The performer is declared after everything it is given, so it is built after them and
    // destroyed before them.
    PasteBackPerformer performer_{loop_, activation_, poster_, pasteboard_};
    std::vector<PasteBackOutcome> outcomes_;
    testing::LogCapture logs_;
};

TEST_F(PasteBackPerformerTest, PostsOnceIntoTheTargetOnlyAfterItBecameActiveAndSettled) {
    // Five activation checks must pass before the editor counts as active. At 0.05 s nothing is
    // posted yet, and by 0.55 s exactly one keystroke has been posted.
    activation_.setChecksUntilActive(5);
    paste(0.1);
    loop_.advance(0.05);
    EXPECT_EQ(poster_.postCount(), 0) << "not active yet, or not settled";
    loop_.advance(0.5);

    ASSERT_EQ(poster_.postCount(), 1);
    EXPECT_EQ(poster_.postedInto().front(), std::optional<ReturnTarget>(editor_));
    EXPECT_EQ(poster_.keystrokes(), std::vector<PasteKeystroke>{PasteKeystroke::controlV});
    // Its class is unreadable, so Ctrl+V is only a guess.
    EXPECT_TRUE(logs_.contains("INFO", "Sent Ctrl+V to window 44040195 (class unreadable)"));
    EXPECT_FALSE(logs_.contains("INFO", "Pasted into window"));
    EXPECT_EQ(activation_.requests(), std::vector<ReturnTarget>{editor_});
    EXPECT_EQ(outcomes_, std::vector<PasteBackOutcome>{PasteBackOutcome::posted});
    EXPECT_FALSE(performer_.isBusy());
}

// The target asks for the entry as soon as the key arrives: the key waits until the clipboard has prepared
// it (which would otherwise stop the program), for a bounded time, and only while the target stays active.
TEST_F(PasteBackPerformerTest, TheKeystrokeWaitsForTheClipboardToPrepareTheEntryButNotForever) {
    ASSERT_TRUE(pasteboard_.writeText("Grüße 🎉 中文", std::nullopt, std::nullopt));
    // The entry is written but its write is not built, so the performer must not post a key yet.
    pasteboard_.built = false;
    paste(0.1);
    loop_.advance(2);
    EXPECT_EQ(poster_.postCount(), 0) << "the entry is still being prepared";
    EXPECT_TRUE(performer_.isBusy());
    pasteboard_.built = true;
    loop_.advance(0.1);
    // Once the write is built, the next step of the loop posts the key.
    EXPECT_EQ(poster_.postCount(), 1);

    pasteboard_.built = false;
    activation_.setActiveWindow(panel_);
    paste(0.1);
    loop_.advance(1);
    // Making the panel active during the wait stands for the user leaving the target, which ends
    // this paste with targetNotActive.
    activation_.setActiveWindow(panel_);
    loop_.advance(1);
    EXPECT_EQ(poster_.postCount(), 1) << "the user left the target while it waited";

    activation_.setActiveWindow(panel_);
    paste(0.1);
    // The write is still unbuilt here. One second short of writeBuildTimeout nothing is posted,
    // and past it the key is posted anyway.
    loop_.advance(PasteBackPerformer::writeBuildTimeout - 1);
    EXPECT_EQ(poster_.postCount(), 1);
    loop_.advance(2);
    EXPECT_EQ(poster_.postCount(), 2) << "posted once the bound passed";
    EXPECT_EQ(outcomes_,
              (std::vector<PasteBackOutcome>{PasteBackOutcome::posted, PasteBackOutcome::targetNotActive,
                                             PasteBackOutcome::posted}));
}

TEST_F(PasteBackPerformerTest, TargetThatNeverBecomesActiveGetsNoKeystrokeAndAWarning) {
    // With -1 in this fake, the target never becomes active.
    activation_.setChecksUntilActive(-1);
    paste();
    loop_.advance(5);

    EXPECT_EQ(poster_.postCount(), 0);
    EXPECT_EQ(outcomes_, std::vector<PasteBackOutcome>{PasteBackOutcome::targetNotActive});
    EXPECT_TRUE(logs_.contains("WARNING", "did not become active; not pasting"));

    // The next paste-back is not blocked by the failed one.
    activation_.setChecksUntilActive(0);
    // The failed paste has cleared the busy state, so this one posts normally.
    paste();
    loop_.advance(1);
    EXPECT_EQ(poster_.postCount(), 1);
}

TEST_F(PasteBackPerformerTest, GoneTargetOrFocusLostWhileSettlingPostsNothing) {
    // Activation requests are refused, yet the outcome is still delivered later on the loop.
    activation_.setAcceptsRequests(false);
    paste();
    EXPECT_TRUE(outcomes_.empty()) << "the completion never runs inside the call";
    loop_.advance(1);
    EXPECT_EQ(outcomes_, std::vector<PasteBackOutcome>{PasteBackOutcome::targetNotActive});

    activation_.setAcceptsRequests(true);
    paste(0.1);
    // By 0.05 s the target is active but still inside its 0.1 s settle delay, so switching to the
    // panel now counts as lost focus.
    loop_.advance(0.05);  // active, settling
    activation_.setActiveWindow(panel_);
    loop_.advance(1);
    EXPECT_EQ(poster_.postCount(), 0);
    EXPECT_EQ(outcomes_.back(), PasteBackOutcome::targetNotActive);
    EXPECT_TRUE(logs_.contains("WARNING", "lost focus before the paste"));
}

TEST_F(PasteBackPerformerTest, DoubleRequestPastesOnce) {
    paste();
    // The second call arrives while the first is busy, so its ignoredWhileBusy outcome comes
    // before the first's posted outcome, and activation is requested once.
    paste();
    loop_.advance(1);
    EXPECT_EQ(poster_.postCount(), 1);
    EXPECT_EQ(activation_.requests().size(), 1u);
    EXPECT_EQ(outcomes_,
              (std::vector<PasteBackOutcome>{PasteBackOutcome::ignoredWhileBusy, PasteBackOutcome::posted}));
}

TEST_F(PasteBackPerformerTest, AlreadyActiveTargetIsNotActivatedAgainAndFailedPostIsReported) {
    // The target is already active, so no activation is requested. The poster then fails, which
    // gives postFailed.
    activation_.setActiveWindow(editor_);
    poster_.setSucceeds(false);
    paste();
    loop_.advance(1);
    EXPECT_TRUE(activation_.requests().empty());
    EXPECT_EQ(outcomes_, std::vector<PasteBackOutcome>{PasteBackOutcome::postFailed});
}

TEST_F(PasteBackPerformerTest, DestroyedPerformerLeavesNoLateKeystroke) {
    {
        // The performer is destroyed inside its settle delay, so nothing it scheduled on the loop
        // may post afterward.
        PasteBackPerformer shortLived(loop_, activation_, poster_, pasteboard_);
        shortLived.paste(editor_, 0.1);
    }
    loop_.advance(1);
    EXPECT_EQ(poster_.postCount(), 0);
}

TEST_F(PasteBackPerformerTest, TerminalsGetTheirOwnPasteKeyAndXtermTheEntryOnThePrimarySelection) {
    const std::string text = "Grüße שלום 🎉\n中文";
    ASSERT_TRUE(pasteboard_.writeText(text, std::nullopt, std::nullopt));
    // kitty gets Ctrl+Shift+V, which reads the clipboard, so the primary selection is left
    // unwritten.
    activation_.setWindowClass(editor_.window, WindowClass{"kitty", "kitty"});
    paste();
    loop_.advance(1);
    EXPECT_EQ(poster_.keystrokes(), std::vector<PasteKeystroke>{PasteKeystroke::controlShiftV});
    EXPECT_EQ(pasteboard_.primarySelection(), std::nullopt) << "kitty pastes the clipboard";
    EXPECT_TRUE(logs_.contains("INFO", "with Ctrl+Shift+V (terminal kitty)"));

    activation_.setActiveWindow(panel_);
    // xterm gets Shift+Insert, so the entry's text is also written to the primary selection that
    // key reads.
    activation_.setWindowClass(editor_.window, WindowClass{"xterm", "XTerm"});
    paste();
    loop_.advance(1);
    EXPECT_EQ(poster_.keystrokes(),
              (std::vector<PasteKeystroke>{PasteKeystroke::controlShiftV, PasteKeystroke::shiftInsert}));
    EXPECT_EQ(pasteboard_.primarySelection(), text);
    EXPECT_EQ(outcomes_, (std::vector<PasteBackOutcome>{PasteBackOutcome::posted, PasteBackOutcome::posted}));
}

// Shift+Insert reads the primary selection at once: it waits until our write there is taken, once written,
// and not beyond the bound.
TEST_F(PasteBackPerformerTest, XtermsShiftInsertWaitsUntilThePrimarySelectionIsOurs) {
    const std::string text = "Grüße שלום 🎉\n中文";
    ASSERT_TRUE(pasteboard_.writeText(text, std::nullopt, std::nullopt));
    activation_.setWindowClass(editor_.window, WindowClass{"xterm", "XTerm"});
    // The performer's own primary write leaves the write unbuilt, so the key must wait until the
    // test marks it built.
    pasteboard_.primaryTakenLate = true;
    paste();
    loop_.advance(2);
    EXPECT_EQ(poster_.postCount(), 0) << "the primary selection is still another program's";
    EXPECT_EQ(pasteboard_.primarySelection(), text);
    pasteboard_.built = true;
    loop_.advance(0.1);
    EXPECT_EQ(poster_.keystrokes(), std::vector<PasteKeystroke>{PasteKeystroke::shiftInsert});
    // The primary selection was written once during the wait, not rewritten on each check.
    EXPECT_EQ(pasteboard_.primaryWrites, 1);

    activation_.setActiveWindow(panel_);
    paste();
    // The second paste's primary write again leaves the write unbuilt, so it posts only after
    // writeBuildTimeout. That makes primaryWrites 2, one per paste.
    loop_.advance(PasteBackPerformer::writeBuildTimeout - 1);
    EXPECT_EQ(poster_.postCount(), 1);
    loop_.advance(2);
    EXPECT_EQ(poster_.postCount(), 2) << "posted once the bound passed";
    EXPECT_EQ(pasteboard_.primaryWrites, 2);
    EXPECT_EQ(outcomes_, (std::vector<PasteBackOutcome>{PasteBackOutcome::posted, PasteBackOutcome::posted}));
}

TEST_F(PasteBackPerformerTest, EditorsGetShiftInsertOnlyGvimTheEntryOnThePrimaryAndNoConfirmedPaste) {
    ASSERT_TRUE(pasteboard_.writeText("first line\n\tsecond", std::nullopt, std::nullopt));
    // emacs gets Shift+Insert, reads the clipboard, and is logged as a paste made.
    activation_.setWindowClass(editor_.window, WindowClass{"emacs", "Emacs"});
    paste();
    loop_.advance(1);
    EXPECT_EQ(poster_.keystrokes(), std::vector<PasteKeystroke>{PasteKeystroke::shiftInsert});
    EXPECT_EQ(pasteboard_.primarySelection(), std::nullopt) << "emacs yanks the clipboard";
    EXPECT_TRUE(logs_.contains("INFO", "Pasted into window 44040195 with Shift+Insert (emacs)"));

    activation_.setActiveWindow(panel_);
    // Without a Vim remote, gvim gets Shift+Insert and the primary selection, but the log says
    // only that the key was sent.
    activation_.setWindowClass(editor_.window, WindowClass{"gvim", "Gvim"});
    paste();
    loop_.advance(1);
    EXPECT_EQ(poster_.keystrokes(),
              (std::vector<PasteKeystroke>{PasteKeystroke::shiftInsert, PasteKeystroke::shiftInsert}));
    EXPECT_EQ(pasteboard_.primarySelection(), "first line\n\tsecond");
    // Without Debian's mapping (gvim -u NONE) the key types "<S-Insert>": sent, not a paste made.
    EXPECT_TRUE(logs_.contains("INFO", "Sent Shift+Insert to window 44040195 (gvim)"));
    EXPECT_TRUE(logs_.contains("INFO", "the paste is not confirmed"));
    EXPECT_FALSE(logs_.contains("INFO", "Pasted into window 44040195 with Shift+Insert (gvim)"));
}

TEST_F(PasteBackPerformerTest, AWindowOfAnUnknownProgramGetsCtrlVAndTheLogSaysWhatWasSentWhere) {
    // An unknown program's window gets Ctrl+V and is logged with both class names, never as a
    // paste made.
    activation_.setWindowClass(editor_.window, WindowClass{"notes", "Notes"});
    paste();
    loop_.advance(1);
    EXPECT_EQ(poster_.keystrokes(), std::vector<PasteKeystroke>{PasteKeystroke::controlV});
    EXPECT_TRUE(logs_.contains("INFO", "Sent Ctrl+V to window 44040195 (class notes/Notes)"));
    EXPECT_FALSE(logs_.contains("INFO", "Pasted into window"));
    EXPECT_EQ(outcomes_, std::vector<PasteBackOutcome>{PasteBackOutcome::posted});
}

TEST_F(PasteBackPerformerTest, UnknownTerminalOrAnImageForXtermGetsNoKeystrokeAndAWarningNoSuccessLine) {
    ASSERT_TRUE(pasteboard_.writeText("ls -la", std::nullopt, std::nullopt));
    // The log names the terminal by its lowercased class. No key is posted and the outcome is
    // notPasteable.
    activation_.setWindowClass(editor_.window, WindowClass{"Eterm", "Eterm"});
    paste();
    loop_.advance(1);
    EXPECT_EQ(poster_.postCount(), 0);
    EXPECT_EQ(outcomes_, std::vector<PasteBackOutcome>{PasteBackOutcome::notPasteable});
    EXPECT_TRUE(logs_.contains("WARNING", "No paste key is known for the terminal eterm"));
    EXPECT_TRUE(logs_.contains("WARNING", "the entry is on the clipboard, not pasted"));

    // An image on the clipboard: Shift+Insert would paste whatever the primary selection held before.
    activation_.setActiveWindow(panel_);
    // The clipboard now holds only image data, so for xterm there is no text to put on the primary
    // selection.
    pasteboard_.replaceItem({{PasteboardType::png, dataFromString("\x89PNG\r\n\x1a\n")}});
    activation_.setWindowClass(editor_.window, WindowClass{"xterm", "XTerm"});
    paste();
    loop_.advance(1);
    EXPECT_EQ(poster_.postCount(), 0);
    EXPECT_EQ(pasteboard_.primarySelection(), std::nullopt);
    EXPECT_EQ(outcomes_.back(), PasteBackOutcome::notPasteable);
    EXPECT_FALSE(logs_.contains("INFO", "Pasted into window"));
}

// gvim with a Vim server gets, through it, the keys that paste the clipboard in its mode with no mapping,
// and the paste is reported made only when the server took them.
class GvimPasteBackTest : public PasteBackPerformerTest {
protected:
    // The entry looks like Vim key notation. The tests check that the server receives only
    // register keys, never this text.
    GvimPasteBackTest() {
        activation_.setWindowClass(editor_.window, WindowClass{"gvim", "Gvim"});
        EXPECT_TRUE(pasteboard_.writeText("<Esc>:q!\n\u00e9", std::nullopt, std::nullopt));
        vim_.serve(editor_.window, "GVIM1");
        performer_.setVimRemote(&vim_);
    }

    // The remote runs on the same loop, so its answers arrive only as the loop advances.
    InMemoryVimRemote vim_{loop_};
};

TEST_F(GvimPasteBackTest, EachModeGetsItsOwnKeysThroughTheServerAndNoShiftInsert) {
    // Insert and replace modes get <C-R><C-O>+, normal modes "+P, visual modes including block
    // (the \x16 character) "+p, and command-line mode <C-R><C-R>+.
    const std::pair<std::string, std::string> cases[] = {
        {"i", "<C-R><C-O>+"}, {"R", "<C-R><C-O>+"}, {"Rv", "<C-R><C-O>+"}, {"ic", "<C-R><C-O>+"},
        {"n", "\"+P"},        {"niI", "\"+P"},      {"v", "\"+p"},         {"V", "\"+p"},
        {"\x16", "\"+p"},     {"c", "<C-R><C-R>+"},
    };
    for (const auto& [mode, keys] : cases) {
        SCOPED_TRACE(mode);
        // Each case starts with the panel active, so each paste activates the editor again.
        activation_.setActiveWindow(panel_);
        vim_.setMode(mode);
        paste();
        loop_.advance(1);
        ASSERT_FALSE(vim_.sent().empty());
        EXPECT_EQ(vim_.sent().back(), (InMemoryVimRemote::Sent{"GVIM1", keys}));
        // Block selection's Ctrl+V is shown as Vim shows it, not as a control character in the log.
        const std::string shown = mode == "\x16" ? "^V" : mode;
        EXPECT_TRUE(logs_.contains("INFO", "Pasted into window 44040195 (gvim, mode " + shown + ")"));
        EXPECT_EQ(outcomes_.back(), PasteBackOutcome::posted);
    }
    // Exactly one send happened per mode. No keystroke was posted, and the primary selection was
    // never written.
    EXPECT_EQ(vim_.sent().size(), std::size(cases));
    EXPECT_EQ(poster_.postCount(), 0);
    EXPECT_EQ(pasteboard_.primarySelection(), std::nullopt) << "the + register reads the clipboard";
}

TEST_F(GvimPasteBackTest, NoServerNoAnswerOrAModeWithoutKeysKeepsTheUnconfirmedShiftInsert) {
    // A nullopt mode makes the server give no answer.
    const auto pasteWith = [this](std::optional<std::string> mode) {
        activation_.setActiveWindow(panel_);
        vim_.setMode(std::move(mode));
        paste();
        loop_.advance(1);
    };
    pasteWith(std::nullopt);
    EXPECT_TRUE(logs_.contains("WARNING", "Vim server GVIM1 did not tell its mode in time"));
    // An operator pending would take the keys as its motion; select mode and a terminal have no such keys.
    for (const char* mode : {"no", "nov", "s", "t", "r", "!", "cv\n\x13"}) pasteWith(mode);
    EXPECT_TRUE(logs_.contains("INFO", "No paste keys are known for Vim mode no"));
    // Control characters in a mode name are logged in caret notation.
    EXPECT_TRUE(logs_.contains("INFO", "No paste keys are known for Vim mode cv^J^S;"));
    // noServer serves no window, so the performer finds no server for the editor and never asks it
    // for a mode.
    InMemoryVimRemote noServer(loop_);
    noServer.setMode("i");
    performer_.setVimRemote(&noServer);
    pasteWith("i");
    performer_.setVimRemote(&vim_);
    EXPECT_TRUE(logs_.contains("INFO", "No Vim server serves window 44040195"));
    EXPECT_TRUE(noServer.askedModes().empty());

    EXPECT_TRUE(vim_.sent().empty() && noServer.sent().empty());
    // Nine Shift+Insert keys: one for the unanswered mode, seven for the modes without keys, and
    // one for the missing server.
    EXPECT_EQ(poster_.keystrokes(), std::vector<PasteKeystroke>(9, PasteKeystroke::shiftInsert));
    EXPECT_EQ(pasteboard_.primarySelection(), "<Esc>:q!\n\u00e9");
    EXPECT_TRUE(logs_.contains("INFO", "Sent Shift+Insert to window 44040195 (gvim)"));
    EXPECT_FALSE(logs_.contains("INFO", "Pasted into window"));
}

TEST_F(GvimPasteBackTest, KeysTheServerDidNotConfirmAreNotAPasteMadeNorFollowedByShiftInsert) {
    vim_.setMode("i");
    // The server will not confirm the keys. The outcome must then be neither a confirmed paste nor
    // a Shift+Insert fallback.
    vim_.setTakesKeys(false);
    paste();
    loop_.advance(1);
    EXPECT_EQ(poster_.postCount(), 0) << "the keys may still arrive: a second paste must not follow";
    EXPECT_TRUE(logs_.contains("WARNING",
                               "Sent <C-R><C-O>+ to Vim server GVIM1 of window 44040195; it did "
                               "not confirm taking them, so the paste is not confirmed"));
    EXPECT_FALSE(logs_.contains("INFO", "Pasted into window"));

    // An image has no text for the + register: the old way, which reports it not pasteable.
    activation_.setActiveWindow(panel_);
    vim_.setTakesKeys(true);
    pasteboard_.replaceItem({{PasteboardType::png, dataFromString("\x89PNG\r\n\x1a\n")}});
    paste();
    loop_.advance(1);
    // The one asked mode belongs to the first paste, so the image paste asks none. sent() holds no
    // entry for the untaken keys either.
    EXPECT_TRUE(vim_.askedModes().size() == 1 && vim_.sent().empty());
    EXPECT_EQ(outcomes_.back(), PasteBackOutcome::notPasteable);
}

// The server's answers are waited for on the loop, not in it: each step returns at once, the fallback comes
// when the deadline has passed, and a user who left the window meanwhile gets no key in the window they went
// to.
TEST_F(GvimPasteBackTest, AServerThatDoesNotAnswerIsWaitedForOnTheLoopUntilItsDeadline) {
    vim_.setMode(std::nullopt);
    paste(0.1);
    // 0.1 s of settling plus 0.02 s is enough for the server to be found and asked.
    loop_.advance(0.1 + 0.02);  // settled, the server found and asked for its mode
    ASSERT_EQ(vim_.askedModes().size(), 1u);
    // Just short of answerDeadline, the performer is still busy with nothing posted and no
    // outcome.
    loop_.advance(VimRemote::answerDeadline - 0.01);
    EXPECT_TRUE(performer_.isBusy());
    EXPECT_EQ(poster_.postCount(), 0) << "the fallback came before the server's deadline";
    EXPECT_TRUE(outcomes_.empty());
    // Past the deadline, the fallback Shift+Insert goes into the editor.
    loop_.advance(0.02);
    EXPECT_EQ(poster_.keystrokes(), std::vector<PasteKeystroke>{PasteKeystroke::shiftInsert});
    EXPECT_EQ(poster_.postedInto().back(), std::optional<ReturnTarget>(editor_));
    EXPECT_EQ(outcomes_, std::vector<PasteBackOutcome>{PasteBackOutcome::posted});

    activation_.setActiveWindow(panel_);
    paste(0.1);
    loop_.advance(0.2);  // asked, not answered yet
    // The user switched to the panel while the mode was unanswered, so no key goes there.
    activation_.setActiveWindow(panel_);
    loop_.advance(1);
    EXPECT_EQ(poster_.postCount(), 1) << "Shift+Insert went to the window the user went to";
    EXPECT_EQ(outcomes_.back(), PasteBackOutcome::targetNotActive);
    EXPECT_TRUE(logs_.contains("WARNING", "lost focus before the paste"));
}

// A second paste while the first waits for its server is ignored, and the first's answers paste into the
// first gvim only; the next paste gets answers of its own.
TEST_F(GvimPasteBackTest, ASecondPasteDuringTheFirstIsIgnoredAndTheirAnswersDoNotMix) {
    // 0x4400007 is 71303175 in decimal, the window number in the log below. That second gvim is
    // served as GVIM2.
    const ReturnTarget other{0x4400007, 5151};
    vim_.serve(other.window, "GVIM2");
    activation_.setWindowClass(other.window, WindowClass{"gvim", "Gvim"});
    // Answers arrive 0.12 s after they are asked, so at 0.2 s the first paste is still waiting for
    // its mode.
    vim_.setAnswerDelay(0.12);
    vim_.setMode("n");
    paste(0.05);
    loop_.advance(0.2);  // the first waits for its mode
    performer_.paste(other, 0.05, [this](PasteBackOutcome outcome) { outcomes_.push_back(outcome); });
    loop_.advance(1);
    EXPECT_EQ(outcomes_,
              (std::vector<PasteBackOutcome>{PasteBackOutcome::ignoredWhileBusy, PasteBackOutcome::posted}));
    // Only GVIM1 got keys: the normal-mode "+P from the first paste.
    EXPECT_EQ(vim_.sent(), (std::vector<InMemoryVimRemote::Sent>{{"GVIM1", "\"+P"}}));

    vim_.setMode("i");
    // The editor is still active from the first paste, so this paste targets the other window and
    // asks GVIM2 for its own mode.
    performer_.paste(other, 0.05, [this](PasteBackOutcome outcome) { outcomes_.push_back(outcome); });
    loop_.advance(1);
    EXPECT_EQ(vim_.sent().back(), (InMemoryVimRemote::Sent{"GVIM2", "<C-R><C-O>+"}));
    EXPECT_EQ(vim_.askedModes(), (std::vector<std::string>{"GVIM1", "GVIM2"}));
    EXPECT_TRUE(logs_.contains("INFO", "Pasted into window 71303175 (gvim, mode i)"));
    EXPECT_EQ(poster_.postCount(), 0);
}

// An answer that comes after its performer is gone does nothing; a remote that goes first completes what it
// was asked unanswered, and the paste falls back instead of hanging busy.
TEST_F(GvimPasteBackTest, AnAnswerOutlivingThePerformerOrTheRemoteIsSafe) {
    vim_.setMode("i");
    vim_.setAnswerDelay(0.1);
    {
        PasteBackPerformer shortLived(loop_, activation_, poster_, pasteboard_);
        shortLived.setVimRemote(&vim_);
        // The mode question is still pending when the performer goes out of scope.
        shortLived.paste(editor_, 0.05);
        loop_.advance(0.2);
        ASSERT_EQ(vim_.askedModes().size(), 1u);
        ASSERT_EQ(vim_.pendingCount(), 1u);
    }
    loop_.advance(1);
    // The late answer finds no performer, so no keys are sent and no keystroke is posted.
    EXPECT_TRUE(vim_.sent().empty()) << "keys were sent for a performer that is gone";
    EXPECT_EQ(poster_.postCount(), 0);

    activation_.setActiveWindow(panel_);
    {
        InMemoryVimRemote shortLived(loop_);
        shortLived.serve(editor_.window, "GVIM1");
        shortLived.setMode("i");
        shortLived.setAnswerDelay(0.1);
        performer_.setVimRemote(&shortLived);
        paste(0.05);
        loop_.advance(0.2);
        ASSERT_EQ(shortLived.askedModes().size(), 1u);
        // The remote is detached and then destroyed while its question is pending. The performer
        // must then fall back to Shift+Insert and stop being busy.
        performer_.setVimRemote(nullptr);
    }
    loop_.advance(1);
    EXPECT_FALSE(performer_.isBusy());
    EXPECT_EQ(poster_.keystrokes(), std::vector<PasteKeystroke>{PasteKeystroke::shiftInsert});
    EXPECT_EQ(outcomes_, std::vector<PasteBackOutcome>{PasteBackOutcome::posted});
}

}  // namespace
}  // namespace quorvane
