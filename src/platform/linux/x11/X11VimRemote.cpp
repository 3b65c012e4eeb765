#include "platform/linux/x11/X11VimRemote.h"

#include <poll.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <vector>

#include "base/Logger.h"
#include "base/ThreadRule.h"
#include "platform/linux/x11/X11Properties.h"
#include "platform/linux/x11/X11WindowProgramLookup.h"

namespace quorvane {

namespace {

constexpr const char* kLogCategory = "VimRemote";

struct RegistryEntry {
    xcb_window_t window = 0;
    std::string name;
};

// "<hex window> <NAME>" entries; malformed ones (the registry is anyone's to write) are skipped.
std::vector<RegistryEntry> registryEntries(const xcb_get_property_reply_t* reply) {
    std::vector<RegistryEntry> entries;
    for (const std::string& entry : propertyStrings(reply)) {
        const auto space = entry.find(' ');
        if (space == std::string::npos || space + 1 >= entry.size()) continue;
        RegistryEntry parsed;
        const auto [end, error] = std::from_chars(entry.data(), entry.data() + space, parsed.window, 16);
        if (error != std::errc() || end != entry.data() + space || parsed.window == 0) continue;
        parsed.name = entry.substr(space + 1);
        entries.push_back(std::move(parsed));
    }
    return entries;
}

// One command: NUL, its letter, NUL, then "-x value" options each ended by a NUL.
std::string command(char letter, const std::vector<std::string>& options) {
    std::string bytes{'\0', letter, '\0'};
    for (const auto& option : options) {
        bytes += option;
        bytes.push_back('\0');
    }
    return bytes;
}

// The result of the reply to `serial` among the commands in `bytes`, when there is one.
std::optional<std::string> replyTo(std::string_view bytes, unsigned serial) {
    const std::string wanted = std::to_string(serial);
    std::size_t at = 0;
    while (at < bytes.size()) {
        if (bytes[at] == '\0') {
            ++at;
            continue;
        }
        const char letter = bytes[at];
        at += 2;
        std::optional<std::string> result;
        bool ours = false;
        while (at < bytes.size() && bytes[at] == '-') {
            auto end = bytes.find('\0', at);
            if (end == std::string_view::npos) end = bytes.size();
            const std::string_view option = bytes.substr(at, end - at);
            // In a reply "-s" carries the serial and "-r" the result, the other way round from a command.
            if (option.size() >= 3 && option[1] == 'r') result = std::string(option.substr(3));
            if (option.size() >= 3 && option[1] == 's') ours = option.substr(3) == wanted;
            at = end + 1;
        }
        if (letter == 'r' && ours) return result ? result : std::string();
    }
    return std::nullopt;
}

}  // namespace

X11VimRemote::X11VimRemote(MainQueue& mainQueue, std::optional<std::string> displayName,
                           std::chrono::milliseconds deadline)
    : mainQueue_(mainQueue), deadline_(deadline) {
    // A display that does not answer must not hold the main thread either.
    worker_.async([this, displayName = std::move(displayName)] { connect(displayName); });
}

X11VimRemote::~X11VimRemote() {
    stopping_ = true;
    // The worker runs it after every request still queued, then stops.
    worker_.async([this] { disconnect(); });
}

void X11VimRemote::connect(const std::optional<std::string>& displayName) {
    int screenNumber = 0;
    xcb_connection_t* connection = xcb_connect(displayName ? displayName->c_str() : nullptr, &screenNumber);
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        Logger::error("Failed to connect to the X display; Vim servers cannot be reached", kLogCategory);
        return;
    }
    connection_ = connection;
    auto screens = xcb_setup_roots_iterator(xcb_get_setup(connection_));
    for (int i = 0; i < screenNumber && screens.rem > 0; ++i) xcb_screen_next(&screens);
    root_ = screens.data->root;
    const auto atoms = internAtoms(connection_, {"VimRegistry", "Comm"});
    registryAtom_ = atoms[0];
    commAtom_ = atoms[1];
    programs_ = std::make_unique<X11WindowProgramLookup>(connection_);

    replyWindow_ = xcb_generate_id(connection_);
    const std::uint32_t values[] = {1, XCB_EVENT_MASK_PROPERTY_CHANGE};
    xcb_create_window(connection_, XCB_COPY_FROM_PARENT, replyWindow_, root_, -1, -1, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT,
                      XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, values);
    xcb_flush(connection_);
}

void X11VimRemote::disconnect() {
    if (!connection_) return;
    programs_.reset();
    xcb_destroy_window(connection_, replyWindow_);
    xcb_disconnect(std::exchange(connection_, nullptr));
}

template <class Answer, class Completion>
void X11VimRemote::request(std::function<Answer()> ask, Completion completion) {
    QUORVANE_EXPECT_ON(mainQueue_);
    worker_.async([this, ask = std::move(ask), completion = std::move(completion)]() mutable {
        Answer answer{};
        if (!stopping_) answer = ask();
        mainQueue_.post([completion = std::move(completion), answer = std::move(answer)]() mutable {
            if (completion) completion(std::move(answer));
        });
    });
}

void X11VimRemote::serverFor(const ReturnTarget& target, TextCompletion completion) {
    request<std::optional<std::string>>([this, target] { return findServer(target); }, std::move(completion));
}

void X11VimRemote::mode(const std::string& server, TextCompletion completion) {
    request<std::optional<std::string>>([this, server] { return evaluate(server, "mode(1)"); },
                                        std::move(completion));
}

void X11VimRemote::sendKeys(const std::string& server, std::string_view keys, KeysCompletion completion) {
    // The server handles the commands of one append in order: its answer to the expression after the keys
    // says it has taken them.
    request<bool>(
        [this, server, keysCommand = command('k', {"-n " + server, "-s " + std::string(keys)})] {
            return evaluate(server, "1", keysCommand).has_value();
        },
        std::move(completion));
}

std::optional<std::string> X11VimRemote::findServer(const ReturnTarget& target) {
    if (!connection_ || target.window == 0) return std::nullopt;
    auto process = programs_->clientProcessIdentifier(static_cast<xcb_window_t>(target.window));
    if (!process) process = target.processIdentifier;
    if (!process) return std::nullopt;
    const auto registry = takeProperty(connection_, askProperty(connection_, root_, registryAtom_));
    for (const RegistryEntry& entry : registryEntries(registry.get())) {
        // An entry of a server that is gone has no client.
        if (programs_->clientProcessIdentifier(entry.window) == process) {
            found_ = {entry.name, entry.window};
            return entry.name;
        }
    }
    return std::nullopt;
}

std::optional<xcb_window_t> X11VimRemote::commWindowOf(const std::string& server) const {
    // The registry may still list a server that crashed under the same name.
    if (found_ && found_->first == server) return found_->second;
    const auto registry = takeProperty(connection_, askProperty(connection_, root_, registryAtom_));
    for (const RegistryEntry& entry : registryEntries(registry.get())) {
        if (entry.name == server) return entry.window;
    }
    return std::nullopt;
}

std::optional<std::string> X11VimRemote::evaluate(const std::string& server, std::string_view expression,
                                                  const std::string& before) {
    if (!connection_) return std::nullopt;
    const auto window = commWindowOf(server);
    if (!window) return std::nullopt;
    const unsigned serial = ++serial_;
    char reference[32];
    std::snprintf(reference, sizeof reference, "-r %x %u", static_cast<unsigned>(replyWindow_), serial);
    const std::string bytes =
        before + command('c', {"-n " + server, "-s " + std::string(expression), reference, "-E utf-8"});
    // Appended, not replaced: other clients may have commands waiting there. A window that is gone gives
    // an error event, which awaitReply passes over.
    xcb_change_property(connection_, XCB_PROP_MODE_APPEND, *window, commAtom_, XCB_ATOM_STRING, 8,
                        static_cast<std::uint32_t>(bytes.size()), bytes.data());
    xcb_flush(connection_);
    auto result = awaitReply(serial);
    if (!result) Logger::warning("Vim server " + server + " did not answer in time", kLogCategory);
    return result;
}

std::optional<std::string> X11VimRemote::awaitReply(unsigned serial) {
    const auto deadline = std::chrono::steady_clock::now() + deadline_;
    while (true) {
        while (const auto event = xcbReply(xcb_poll_for_event(connection_))) {
            if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY) continue;
            const auto* notify = reinterpret_cast<const xcb_property_notify_event_t*>(event.get());
            if (notify->window != replyWindow_ || notify->atom != commAtom_ ||
                notify->state != XCB_PROPERTY_NEW_VALUE)
                continue;
            // Taken and deleted at once, so the next reply starts a fresh property.
            const auto reply =
                xcbReply(xcb_get_property_reply(connection_,
                                                xcb_get_property(connection_, 1, replyWindow_, commAtom_,
                                                                 XCB_ATOM_STRING, 0, maximumPropertyUnits),
                                                nullptr));
            if (!reply || reply->format != 8) continue;
            const std::string_view bytes(
                static_cast<const char*>(xcb_get_property_value(reply.get())),
                static_cast<std::size_t>(xcb_get_property_value_length(reply.get())));
            if (auto result = replyTo(bytes, serial)) return result;
        }
        if (xcb_connection_has_error(connection_)) return std::nullopt;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0 || stopping_) return std::nullopt;
        pollfd descriptor{xcb_get_file_descriptor(connection_), POLLIN, 0};
        // In short steps, so that the program's end does not wait out the deadline.
        ::poll(&descriptor, 1, static_cast<int>(std::min<long long>(left.count() + 1, 10)));
    }
}

}  // namespace quorvane
