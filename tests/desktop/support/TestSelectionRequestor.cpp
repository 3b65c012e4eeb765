#include "desktop/support/TestSelectionRequestor.h"

#include <poll.h>

#include <cstdlib>
#include <cstring>

namespace quorvane::testing {

namespace {

constexpr std::chrono::seconds ownerDeadline{30};

xcb_atom_t atomNamed(xcb_connection_t* c, const std::string& name) {
    auto* reply = xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(name.size()), name.c_str()), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

std::string atomName(xcb_connection_t* c, xcb_atom_t atom) {
    auto* reply = xcb_get_atom_name_reply(c, xcb_get_atom_name(c, atom), nullptr);
    std::string name = reply ? std::string(xcb_get_atom_name_name(reply),
                                           static_cast<std::size_t>(xcb_get_atom_name_name_length(reply)))
                             : std::string();
    std::free(reply);
    return name;
}

}  // namespace

TestSelectionRequestor::TestSelectionRequestor(Options options)
    : options_(std::move(options)), c_(xcb_connect(nullptr, nullptr)) {
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
    window_ = xcb_generate_id(c_);
    const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(c_, XCB_COPY_FROM_PARENT, window_, screen->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &mask);
    property_ = atomNamed(c_, "QUORVANE_TEST_PASTE");
}

TestSelectionRequestor::~TestSelectionRequestor() {
    resume();
    if (thread_.joinable()) thread_.join();
    xcb_disconnect(c_);
}

void TestSelectionRequestor::start() {
    thread_ = std::thread([this] {
        Result result = paste();
        std::lock_guard lock(mutex_);
        result_ = std::move(result);
        done_ = true;
        changed_.notify_all();
    });
}

void TestSelectionRequestor::resume() {
    std::lock_guard lock(mutex_);
    resumed_ = true;
    changed_.notify_all();
}

std::optional<TestSelectionRequestor::Result> TestSelectionRequestor::waitFor(std::chrono::seconds limit) {
    std::unique_lock lock(mutex_);
    if (!changed_.wait_for(lock, limit, [this] { return done_; })) return std::nullopt;
    return result_;
}

xcb_generic_event_t* TestSelectionRequestor::nextEvent(std::chrono::seconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        if (xcb_generic_event_t* event = xcb_poll_for_event(c_)) return event;
        if (xcb_connection_has_error(c_)) return nullptr;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return nullptr;
        pollfd fd{xcb_get_file_descriptor(c_), POLLIN, 0};
        ::poll(&fd, 1, static_cast<int>(left.count()));
    }
}

std::optional<std::string> TestSelectionRequestor::takeProperty(std::string& type) {
    auto* reply = xcb_get_property_reply(
        c_, xcb_get_property(c_, 1, window_, property_, XCB_GET_PROPERTY_TYPE_ANY, 0, UINT32_MAX / 4),
        nullptr);
    if (!reply) return std::nullopt;
    type = atomName(c_, reply->type);
    std::string bytes(static_cast<const char*>(xcb_get_property_value(reply)),
                      static_cast<std::size_t>(xcb_get_property_value_length(reply)));
    std::free(reply);
    return bytes;
}

TestSelectionRequestor::Result TestSelectionRequestor::paste() {
    Result result;
    xcb_convert_selection(c_, window_, atomNamed(c_, options_.selection), atomNamed(c_, options_.target),
                          property_, options_.time);
    xcb_flush(c_);
    for (;;) {
        xcb_generic_event_t* event = nextEvent(ownerDeadline);
        if (!event) {
            result.failure = "the owner did not answer";
            return result;
        }
        const bool notify = (event->response_type & 0x7f) == XCB_SELECTION_NOTIFY;
        const xcb_atom_t property = notify ? reinterpret_cast<xcb_selection_notify_event_t*>(event)->property
                                           : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
        std::free(event);
        if (!notify) continue;
        heard_ = true;
        if (property == XCB_ATOM_NONE) {
            result.failure = "the owner refused";
            return result;
        }
        break;
    }
    std::string type;
    auto first = takeProperty(type);
    if (!first) {
        result.failure = "the answer could not be read";
        return result;
    }
    if (type != "INCR") {
        result.answered = true;
        result.bytes = std::move(*first);
        return result;
    }
    // Deleting the announcement asked for the first piece.
    result.inPieces = true;
    for (;;) {
        xcb_generic_event_t* event = nextEvent(ownerDeadline);
        if (!event) {
            result.failure = "a piece did not come after " + std::to_string(result.bytes.size()) + " bytes";
            return result;
        }
        const bool newPiece =
            (event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY &&
            reinterpret_cast<xcb_property_notify_event_t*>(event)->state == XCB_PROPERTY_NEW_VALUE &&
            reinterpret_cast<xcb_property_notify_event_t*>(event)->atom == property_;
        std::free(event);
        if (!newPiece) continue;
        const auto piece = takeProperty(type);
        if (!piece) {
            result.failure = "a piece could not be read";
            return result;
        }
        if (piece->empty()) break;
        result.bytes += *piece;
        if (options_.vanishAfterBytes && result.bytes.size() >= *options_.vanishAfterBytes) {
            xcb_destroy_window(c_, window_);
            xcb_flush(c_);
            result.failure = "vanished";
            return result;
        }
        if (options_.holdAfterBytes && result.bytes.size() >= *options_.holdAfterBytes) {
            options_.holdAfterBytes.reset();
            held_ = true;
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [this] { return resumed_; });
            held_ = false;
        }
    }
    result.answered = true;
    return result;
}

}  // namespace quorvane::testing
