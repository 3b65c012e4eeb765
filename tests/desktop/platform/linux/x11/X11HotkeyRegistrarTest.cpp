/*
 * Exercises the X11 hotkey registrar through HotkeyManager on the session display, typing
 * combinations with xdotool and counting how often the registered action runs. OtherClient opens a
 * second connection to grab keys, switch auto-repeat or move the Super keys between modifiers.
 * KeyPressCounter watches raw key presses reaching this program. Tests register the default
 * clipboard-history combination, Super+Shift+V, and TearDown clears Caps Lock and Num Lock so one
 * test's lock state does not leak into the next.
 */
#include <X11/keysym.h>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QWidget>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>

#include "desktop/support/DesktopSession.h"
#include "hotkeys/model/HotkeyManager.h"
#include "platform/linux/qt/QtMainQueue.h"
#include "platform/linux/x11/X11HotkeyRegistrar.h"
#include "platform/memory/InMemoryUserDefaults.h"
#include "support/LogCapture.h"

namespace quorvane {
namespace {

using testing::DesktopSession;

// The X keycode of the V position on the server's evdev keymap.
constexpr std::uint8_t kKeycodeV = 47 + 8;

// Succeeds only when the xdotool run exits with code 0.
bool xdotool(const QStringList& arguments) {
    return DesktopSession::run("xdotool", arguments).exitCode == 0;
}

// A second program on the same display, for grabs that are not ours and for changing the keyboard.
class OtherClient {
public:
    OtherClient() : connection_(xcb_connect(DesktopSession::display().c_str(), nullptr)) {}
    // Puts back a modifier mapping this client changed, so later tests type on the usual keyboard.
    ~OtherClient() {
        if (!savedMapping_.empty()) setMapping(savedMapping_, savedPerModifier_);
        xcb_disconnect(connection_);
    }

    // Root window of the connection's first screen, where the grabs are placed.
    xcb_window_t root() const { return xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root; }

    bool grab(std::uint8_t keycode, std::uint16_t modifiers) {
        // Grabs with owner events on and both modes asynchronous; the checked request turns a
        // refused grab into an error reply, so a non-null error means failure.
        auto* error =
            xcb_request_check(connection_, xcb_grab_key_checked(connection_, 1, root(), modifiers, keycode,
                                                                XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
        std::free(error);
        return error == nullptr;
    }

    // Moves the Super keys from their modifier to `target` (0 Shift ... 3 Mod1 ... 7 Mod5) until restored.
    bool moveSuperTo(int target) {
        int perModifierValue = 0;
        int* perModifier = &perModifierValue;
        auto* reply =
            xcb_get_modifier_mapping_reply(connection_, xcb_get_modifier_mapping(connection_), nullptr);
        *perModifier = reply->keycodes_per_modifier;
        const xcb_keycode_t* codes = xcb_get_modifier_mapping_keycodes(reply);
        std::vector<xcb_keycode_t> old(codes, codes + 8 * reply->keycodes_per_modifier);
        std::free(reply);
        xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(connection_);
        std::vector<xcb_keycode_t> moved = old;
        std::vector<xcb_keycode_t> supers;
        // Clears each modifier slot whose unshifted keysym is Super_L or Super_R and collects
        // those keycodes.
        for (auto& code : moved) {
            if (code == 0) continue;
            const auto keysym = xcb_key_symbols_get_keysym(symbols, code, 0);
            if (keysym == XK_Super_L || keysym == XK_Super_R) {
                supers.push_back(code);
                code = 0;
            }
        }
        xcb_key_symbols_free(symbols);
        // The collected keycodes go into the target modifier's row, at most keycodes_per_modifier
        // of them; with 4 per modifier and target 5, that is slots 20 to 23.
        for (std::size_t index = 0; index < supers.size() && index < std::size_t(*perModifier); ++index) {
            moved[target * *perModifier + index] = supers[index];
        }
        // The old table is kept for restoreMapping and the destructor.
        savedMapping_ = old;
        savedPerModifier_ = *perModifier;
        return setMapping(moved, *perModifier);
    }

    bool restoreMapping() {
        const bool restored = setMapping(savedMapping_, savedPerModifier_);
        savedMapping_.clear();
        return restored;
    }

    bool setMapping(std::vector<xcb_keycode_t> codes, int perModifier) {
        auto* reply = xcb_set_modifier_mapping_reply(
            connection_, xcb_set_modifier_mapping(connection_, perModifier, codes.data()), nullptr);
        // Any status other than success, such as the server reporting the mapping busy, counts as
        // failure, as does a missing reply.
        const bool ok = reply && reply->status == XCB_MAPPING_STATUS_SUCCESS;
        std::free(reply);
        return ok;
    }

    // Switches the server's repeating of held keys on or off (the test server starts with it off).
    bool setAutoRepeat(bool on) {
        const std::uint32_t mode = on ? XCB_AUTO_REPEAT_MODE_ON : XCB_AUTO_REPEAT_MODE_OFF;
        auto* error = xcb_request_check(
            connection_, xcb_change_keyboard_control_checked(connection_, XCB_KB_AUTO_REPEAT_MODE, &mode));
        std::free(error);
        return error == nullptr;
    }

    // The modifiers in effect now, lock states included.
    std::uint16_t modifierState() {
        auto* reply = xcb_query_pointer_reply(connection_, xcb_query_pointer(connection_, root()), nullptr);
        // A failed query reads as no modifiers, so TearDown then toggles nothing.
        const std::uint16_t mask = reply ? reply->mask : 0;
        std::free(reply);
        return mask;
    }

private:
    xcb_connection_t* connection_;
    std::vector<xcb_keycode_t> savedMapping_;
    int savedPerModifier_ = 0;
};

// Counts the presses of one key that reach this program, repeats included.
class KeyPressCounter final : public QAbstractNativeEventFilter {
public:
    explicit KeyPressCounter(std::uint8_t keycode) : keycode_(keycode) {
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
    ~KeyPressCounter() override { QCoreApplication::instance()->removeNativeEventFilter(this); }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override {
        if (eventType != "xcb_generic_event_t") return false;
        auto* event = static_cast<xcb_generic_event_t*>(message);
        // Masking with 0x7F drops the synthetic-event bit, so key presses sent by other clients
        // count too.
        if ((event->response_type & 0x7F) == XCB_KEY_PRESS &&
            reinterpret_cast<xcb_key_press_event_t*>(event)->detail == keycode_) {
            ++count;
        }
        // Returning false lets Qt handle the event as usual.
        return false;
    }

    int count = 0;

private:
    std::uint8_t keycode_;
};

class X11HotkeyRegistrarTest : public ::testing::Test {
protected:
    void SetUp() override {
        DESKTOP_SESSION_OR_SKIP();
        registrar_ = std::make_unique<X11HotkeyRegistrar>();
        manager_ =
            std::make_unique<HotkeyManager>("RegisteredHotkeys", *registrar_, defaults_, queue_, false);
    }
    void TearDown() override {
        // The manager was built on *registrar_, so it is destroyed first and never outlives it.
        manager_.reset();
        registrar_.reset();
        // Without a session SetUp skipped, and there is no display to query.
        if (!DesktopSession::available()) return;
        // Leave the locks off for the tests that follow, whatever this one stopped at.
        OtherClient observer;
        const std::uint16_t state = observer.modifierState();
        if (state & XCB_MOD_MASK_LOCK) xdotool({"key", "Caps_Lock"});
        if (state & XCB_MOD_MASK_2) xdotool({"key", "Num_Lock"});
    }

    bool registerDefault() {
        return manager_->registerHotkey(KeyCombo::defaultClipboardHistory(), [this] { ++runs_; });
    }
    // Presses `keys` and waits until the action ran once more, then a little longer for extra runs.
    bool pressAndWaitForRun(const QString& keys) {
        const int before = runs_;
        if (!xdotool({"key", keys})) return false;
        if (!DesktopSession::processEventsUntil([&] { return runs_ > before; }, std::chrono::seconds(3))) {
            return false;
        }
        DesktopSession::processEventsFor(std::chrono::milliseconds(300));
        // Any extra run in the 300 ms after the first makes this false.
        return runs_ == before + 1;
    }

    testing::LogCapture log_;
    InMemoryUserDefaults defaults_;
    QtMainQueue queue_;
    std::unique_ptr<X11HotkeyRegistrar> registrar_;
    std::unique_ptr<HotkeyManager> manager_;
    int runs_ = 0;
};

TEST_F(X11HotkeyRegistrarTest, PressedCombinationRunsItsActionExactlyOnceWithItsTimestamp) {
    ASSERT_TRUE(registerDefault());
    EXPECT_TRUE(pressAndWaitForRun("super+shift+v"));
    EXPECT_NE(manager_->lastHotkeyTimestamp(), 0u);

    // Other modifiers on the same key are not ours.
    ASSERT_TRUE(xdotool({"key", "shift+v"}));
    ASSERT_TRUE(xdotool({"key", "ctrl+super+shift+v"}));
    // Shift+V lacks Super and Control+Super+Shift+V has an extra modifier; neither may run the
    // action, so the count stays at 1.
    DesktopSession::processEventsFor(std::chrono::milliseconds(300));
    EXPECT_EQ(runs_, 1);

    // Held down until the server has repeated it: the repeats do not run it again.
    OtherClient keyboard;
    ASSERT_TRUE(keyboard.setAutoRepeat(true));
    // Counts raw presses of V, so repeats are seen even though the action must ignore them.
    KeyPressCounter presses(kKeycodeV);
    ASSERT_TRUE(xdotool({"keydown", "super+shift+v"}));
    const bool repeated =
        DesktopSession::processEventsUntil([&] { return presses.count >= 3; }, std::chrono::seconds(10));
    // Keys are released and repeat is turned off before asserting, so a failure does not leave
    // keys held or repeat on for later tests.
    ASSERT_TRUE(xdotool({"keyup", "v", "keyup", "shift", "keyup", "super"}));
    keyboard.setAutoRepeat(false);
    ASSERT_TRUE(repeated) << "the server did not repeat the held key";
    DesktopSession::processEventsFor(std::chrono::milliseconds(300));
    // One press from the first block and one held press: the repeats add nothing.
    EXPECT_EQ(runs_, 2);

    manager_->unregister(KeyCombo::defaultClipboardHistory());
    ASSERT_TRUE(xdotool({"key", "super+shift+v"}));
    DesktopSession::processEventsFor(std::chrono::milliseconds(300));
    // After unregistering, the same combination no longer reaches the action.
    EXPECT_EQ(runs_, 2);
}

TEST_F(X11HotkeyRegistrarTest, HeldPressesEachRunOnceWhenOurWindowHasTheFocusAtTheRelease) {
    // As with the panel: the action shows a window of ours, which has the focus by the time the finger
    // lets go.
    QWidget window;
    window.resize(200, 100);
    ASSERT_TRUE(manager_->registerHotkey(KeyCombo::defaultClipboardHistory(), [&] {
        ++runs_;
        window.show();
    }));
    for (int press = 1; press <= 3; ++press) {
        ASSERT_TRUE(xdotool({"keydown", "super+shift+v"}));
        const bool ran =
            DesktopSession::processEventsUntil([&] { return runs_ == press; }, std::chrono::seconds(3));
        // xdotool's --sync waits until the window has the focus, so the release below comes after
        // the focus change.
        const bool focused = ran && DesktopSession::processEventsUntil([&] { return window.isVisible(); }) &&
                             xdotool({"windowfocus", "--sync", QString::number(window.winId())});
        // Keeps the keys down a little after focusing, so the release arrives while our window has
        // the focus.
        std::this_thread::sleep_for(std::chrono::milliseconds(120));
        ASSERT_TRUE(xdotool({"keyup", "super+shift+v"}));
        // Asserts follow the release so a lost press never leaves Super+Shift+V held.
        ASSERT_TRUE(ran) << "press " << press << " was lost";
        ASSERT_TRUE(focused);
        DesktopSession::processEventsFor(std::chrono::milliseconds(200));
        window.hide();
        DesktopSession::processEventsFor(std::chrono::milliseconds(100));
    }
    EXPECT_EQ(runs_, 3);
}

TEST_F(X11HotkeyRegistrarTest, CapsLockAndNumLockDoNotStopTheHotKey) {
    ASSERT_TRUE(registerDefault());
    // The lock states go Caps; Caps and Num; then Num only, and the combination must run once in
    // each.
    ASSERT_TRUE(xdotool({"key", "Caps_Lock"}));
    EXPECT_TRUE(pressAndWaitForRun("super+shift+v"));
    ASSERT_TRUE(xdotool({"key", "Num_Lock"}));
    EXPECT_TRUE(pressAndWaitForRun("super+shift+v"));
    ASSERT_TRUE(xdotool({"key", "Caps_Lock"}));
    EXPECT_TRUE(pressAndWaitForRun("super+shift+v"));
}

TEST_F(X11HotkeyRegistrarTest, CombinationAnotherProgramGrabbedFailsAndLeavesNothingGrabbed) {
    auto other = std::make_unique<OtherClient>();
    // The other client takes only the Caps Lock variant of Super+Shift+V on the Mod4 mask, which
    // makes registering the whole combination fail.
    ASSERT_TRUE(other->grab(kKeycodeV, XCB_MOD_MASK_4 | XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_LOCK));

    EXPECT_FALSE(registerDefault());
    // The failure is logged with the combination's name and the registrar's code, and the
    // combination stays unregistered.
    EXPECT_TRUE(log_.contains("ERROR", "[HotkeyManager] Failed to register hotkey Super+Shift+V: 10"));
    EXPECT_FALSE(manager_->isRegistered(KeyCombo::defaultClipboardHistory()));

    // Once the other program lets go, the combination is free, so our failed attempt kept no variant.
    other.reset();
    OtherClient third;
    // A third client can grab the plain variant, which would fail had our attempt kept any of its
    // grabs.
    EXPECT_TRUE(third.grab(kKeycodeV, XCB_MOD_MASK_4 | XCB_MOD_MASK_SHIFT));
}

TEST_F(X11HotkeyRegistrarTest, ModifierMappingChangeGrabsAgainWithTheNewMasks) {
    ASSERT_TRUE(registerDefault());
    OtherClient other;
    ASSERT_TRUE(other.moveSuperTo(5 /* Mod3 */));
    // Gives the registrar time to see the mapping change and grab again before the press.
    DesktopSession::processEventsFor(std::chrono::milliseconds(300));
    EXPECT_TRUE(pressAndWaitForRun("super+shift+v")) << "a grab left on the old Mod4 mask misses the press";
    ASSERT_TRUE(other.restoreMapping());
    // Once more after the Super keys return, so the registrar must grab on the restored mask
    // again.
    DesktopSession::processEventsFor(std::chrono::milliseconds(300));
    EXPECT_TRUE(pressAndWaitForRun("super+shift+v"));
}

}  // namespace
}  // namespace quorvane
