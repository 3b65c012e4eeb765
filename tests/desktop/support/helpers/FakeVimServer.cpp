// A window of class gvim/Gvim whose program serves Vim's X11 client-server protocol as gvim does, without
// being Vim: it registers "<comm window> <name>" in the root window's VimRegistry, answers every expression
// with the mode it is started with ("FakeVimServer <mode> [name [hang]]", GVIM by default; mode "silent"
// answers nothing; "hang" tells its mode late, just inside a client's deadline, and then answers nothing
// more, as a gvim that hangs) and prints what it is given: "focus" once active, "keys <keys>" for each "k"
// command, "expr <expression>" for each expression and "key <keys>" for each key pressed in its window.

#include <xcb/xcb.h>

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QTextStream>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "ActivateUntilFocused.h"

namespace {

// Interns with only-if-exists off, so the atom is created when missing. A failed reply yields
// XCB_ATOM_NONE.
xcb_atom_t atom(xcb_connection_t* connection, const char* name) {
    const auto cookie = xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name);
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    const xcb_atom_t result = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(reply);
    return result;
}

// The comm window is created on Qt's own connection, so Comm property changes arrive through this
// filter.
class VimServer : public QAbstractNativeEventFilter {
public:
    VimServer(xcb_connection_t* connection, xcb_window_t root, const char* name, std::string mode, bool hangs,
              QTextStream& out)
        : connection_(connection), mode_(std::move(mode)), hangs_(hangs), out_(out) {
        comm_ = atom(connection, "Comm");
        commWindow_ = xcb_generate_id(connection);
        // Selecting PropertyChange is what lets a client's append to Comm be seen.
        const std::uint32_t values[] = {XCB_EVENT_MASK_PROPERTY_CHANGE};
        xcb_create_window(connection, XCB_COPY_FROM_PARENT, commWindow_, root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, values);
        char entry[64];
        // For example, window 0x2a00001 and name GVIM give "2a00001 GVIM". The trailing NUL is
        // written as well (length + 1), and appending leaves other servers' entries in place.
        const int length =
            std::snprintf(entry, sizeof entry, "%x %s", static_cast<unsigned>(commWindow_), name);
        xcb_change_property(connection, XCB_PROP_MODE_APPEND, root, atom(connection, "VimRegistry"),
                            XCB_ATOM_STRING, 8, static_cast<std::uint32_t>(length + 1), entry);
        xcb_flush(connection);
    }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type != "xcb_generic_event_t") return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        // Masking with 0x7f clears the sent-event bit, so synthetic notifications match as well.
        if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY) return false;
        const auto* notify = reinterpret_cast<const xcb_property_notify_event_t*>(event);
        // Deleting the property (below) produces a notification of its own, which the NEW_VALUE
        // check drops.
        if (notify->window != commWindow_ || notify->atom != comm_ || notify->state != XCB_PROPERTY_NEW_VALUE)
            return false;
        // Reading with delete set empties Comm, so each command is handled once and the next
        // append starts fresh.
        xcb_get_property_reply_t* reply = xcb_get_property_reply(
            connection_, xcb_get_property(connection_, 1, commWindow_, comm_, XCB_ATOM_STRING, 0, 100000),
            nullptr);
        if (reply) {
            handle(std::string(static_cast<const char*>(xcb_get_property_value(reply)),
                               static_cast<std::size_t>(xcb_get_property_value_length(reply))));
            std::free(reply);
        }
        // Only handled Comm notifications are consumed; every other event goes on to Qt.
        return true;
    }

private:
    // Each message is a letter, a NUL, then options that start with '-' and end in NUL. For
    // example, "\0c\0-n GVIM\0-s mode(1)\0-r 1a00002 7\0" gives letter 'c', script "mode(1)" and
    // reference "1a00002 7". Options other than -s and -r are skipped.
    void handle(const std::string& bytes) {
        std::size_t at = 0;
        while (at < bytes.size()) {
            if (bytes[at] == '\0') {
                ++at;
                continue;
            }
            const char letter = bytes[at];
            at += 2;
            std::string script;
            std::string reference;
            while (at < bytes.size() && bytes[at] == '-') {
                // With no NUL left, the option runs to the end and `at` moves past the size, which
                // ends both loops.
                const auto end = std::min(bytes.find('\0', at), bytes.size());
                const std::string option = bytes.substr(at, end - at);
                if (option.rfind("-s ", 0) == 0) script = option.substr(3);
                if (option.rfind("-r ", 0) == 0) reference = option.substr(3);
                at = end + 1;
            }
            if (letter == 'k') out_ << "keys " << QString::fromStdString(script) << Qt::endl;
            if (letter == 'c') answer(script, reference);
        }
    }

    void answer(const std::string& expression, const std::string& reference) {
        out_ << "expr " << QString::fromStdString(expression) << Qt::endl;
        unsigned window = 0;
        char serial[32] = {};
        // The expression is printed even when no reply follows: in silent mode, or when the
        // reference lacks a hex window and a serial.
        if (mode_ == "silent" || std::sscanf(reference.c_str(), "%x %31s", &window, serial) != 2) return;
        if (hangs_) {
            // Only the first expression gets a reply; every later one goes unanswered.
            if (answered_) return;
            answered_ = true;
            // The serial is copied because the char array is gone by the time the timer fires.
            const std::string later(serial);
            QTimer::singleShot(hangAnswerDelayMs, [this, expression, window, later] {
                reply(expression, window, later.c_str());
            });
            return;
        }
        reply(expression, window, serial);
    }

    void reply(const std::string& expression, unsigned window, const char* serial) {
        // The result is "\0r\0-E utf-8\0-s <serial>\0-r <result>\0", appended to the client's own
        // Comm property.
        std::string bytes{'\0', 'r', '\0'};
        bytes += "-E utf-8";
        bytes.push_back('\0');
        // As Vim does: the serial under "-s", the result under "-r".
        bytes += std::string("-s ") + serial;
        bytes.push_back('\0');
        // "mode(1)" is answered with the start mode, for example "i"; every other expression gets
        // "1".
        bytes += "-r " + (expression == "mode(1)" ? mode_ : std::string("1"));
        bytes.push_back('\0');
        xcb_change_property(connection_, XCB_PROP_MODE_APPEND, window, comm_, XCB_ATOM_STRING, 8,
                            static_cast<std::uint32_t>(bytes.size()), bytes.data());
        xcb_flush(connection_);
    }

    xcb_connection_t* connection_;
    xcb_window_t commWindow_ = 0;
    xcb_atom_t comm_ = 0;
    // Well inside a client's 150 ms, even on a busy machine.
    static constexpr int hangAnswerDelayMs = 50;

    std::string mode_;
    bool hangs_ = false;
    // Set once the single delayed reply is scheduled in hang mode.
    bool answered_ = false;
    QTextStream& out_;
};

class KeyWindow : public QWidget {
public:
    explicit KeyWindow(QTextStream& out) : out_(out) { setFocusPolicy(Qt::StrongFocus); }

protected:
    void keyPressEvent(QKeyEvent* event) override {
        const int key = event->key();
        // Lone modifier presses are dropped, so Ctrl+W prints just "key Ctrl+W".
        if (key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Alt || key == Qt::Key_Meta)
            return;
        out_ << "key " << QKeySequence(event->keyCombination()).toString(QKeySequence::PortableText)
             << Qt::endl;
    }

private:
    QTextStream& out_;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        // Exit code 2 means bad arguments; 3 means Qt is not running on X11.
        QTextStream(stderr) << "usage: FakeVimServer <mode>|silent [name [hang]]" << Qt::endl;
        return 2;
    }
    // Set before QApplication so the xcb platform uses "gvim" as the WM_CLASS instance, with
    // "Gvim" as the class.
    qputenv("RESOURCE_NAME", "gvim");
    QApplication application(argc, argv);
    QApplication::setApplicationName("Gvim");
    auto* x11 = application.nativeInterface<QNativeInterface::QX11Application>();
    if (!x11) return 3;
    xcb_connection_t* connection = x11->connection();
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;

    QTextStream out(stdout);
    const bool hangs = argc > 3 && std::strcmp(argv[3], "hang") == 0;
    // The server lives on main's stack and stays registered as a filter until exec returns.
    VimServer server(connection, screen->root, argc > 2 ? argv[2] : "GVIM", argv[1], hangs, out);
    application.installNativeEventFilter(&server);

    KeyWindow window(out);
    window.setWindowTitle("Fake gvim");
    window.resize(360, 120);
    window.move(240, 180);
    QTimer activation;
    activateUntilFocused(window, activation, out);
    return application.exec();
}
