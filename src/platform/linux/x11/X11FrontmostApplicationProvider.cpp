/*
 * Finds the front window by reading _NET_ACTIVE_WINDOW on the chosen screen's root and rejecting
 * windows that are not viewable. From that window it either names the program or measures where
 * the window sits. Both public queries go through activeWindow() and need the connection the
 * constructor made; without it they return nothing. Process and window identities come from
 * X11WindowProgramLookup on the same connection, and the resolver is asked only when the window
 * belongs to another process.
 */
#include "platform/linux/x11/X11FrontmostApplicationProvider.h"

#include <unistd.h>

#include <string>

#include "base/Logger.h"
#include "platform/linux/x11/X11Properties.h"
#include "platform/linux/x11/X11WindowProgramLookup.h"

namespace quorvane {
namespace {

// The window inside the margins GTK names round it (left, right, top, bottom), when they leave some of it.
std::optional<ScreenRect> insideFrameExtents(const xcb_get_property_reply_t* reply,
                                             const ScreenRect& window) {
    // Four 32-bit margins take 16 bytes; a shorter value or another format gives no content
    // rectangle.
    if (!reply || reply->format != 32 || xcb_get_property_value_length(reply) < 16) return std::nullopt;
    const auto* sides = static_cast<const std::uint32_t*>(xcb_get_property_value(reply));
    const double left = sides[0], right = sides[1], top = sides[2], bottom = sides[3];
    // For an 800x600 window with margins 10, 10, 20, 30 the result is {x+10, y+20, 780, 550}.
    // Margins that cover a whole side leave nothing.
    if (left + right >= window.width || top + bottom >= window.height) return std::nullopt;
    return ScreenRect{window.x + left, window.y + top, window.width - left - right,
                      window.height - top - bottom};
}

}  // namespace

X11FrontmostApplicationProvider::X11FrontmostApplicationProvider(ApplicationIdentityResolver resolver,
                                                                 const char* displayName,
                                                                 std::string ownBundleIdentifier)
    : resolver_(std::move(resolver)), ownBundleIdentifier_(std::move(ownBundleIdentifier)) {
    int screenNumber = 0;
    xcb_connection_t* connection = xcb_connect(displayName, &screenNumber);
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        Logger::error("Failed to connect to the X display; the frontmost application stays unknown",
                      "FrontmostApplication");
        return;
    }
    connection_ = connection;
    auto screens = xcb_setup_roots_iterator(xcb_get_setup(connection_));
    // Walks the screen list to the screen the display name chose; ":0.1", for example, gives
    // screenNumber 1.
    for (int i = 0; i < screenNumber && screens.rem > 0; ++i) xcb_screen_next(&screens);
    root_ = screens.data->root;
    // Both atoms are interned in one batch, and the results come back in list order.
    const auto atoms = internAtoms(connection_, {"_NET_ACTIVE_WINDOW", "_GTK_FRAME_EXTENTS"});
    activeWindowAtom_ = atoms[0];
    gtkFrameExtentsAtom_ = atoms[1];
    programs_ = std::make_unique<X11WindowProgramLookup>(connection_);
}

X11FrontmostApplicationProvider::~X11FrontmostApplicationProvider() {
    if (connection_) xcb_disconnect(connection_);
}

std::optional<xcb_window_t> X11FrontmostApplicationProvider::activeWindow() const {
    // A missing value or window 0 both mean that no window is active.
    const auto reply = takeProperty(connection_, askProperty(connection_, root_, activeWindowAtom_));
    const auto window = propertyCardinal(reply.get());
    if (!window || *window == XCB_WINDOW_NONE) return std::nullopt;
    // Window managers leave a hidden panel marked active when there is nothing to return to: a window that
    // is not on screen is no window in front.
    const auto attributes = xcbReply(xcb_get_window_attributes_reply(
        connection_, xcb_get_window_attributes(connection_, *window), nullptr));
    if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE) return std::nullopt;
    return *window;
}

std::optional<ProgramWindowPlacement> X11FrontmostApplicationProvider::activeWindowPlacement() const {
    if (!connection_) return std::nullopt;
    const auto window = activeWindow();
    if (!window) return std::nullopt;
    // All three requests are sent before any reply is awaited, so they cost one round trip instead
    // of three.
    const auto extentsCookie = askProperty(connection_, *window, gtkFrameExtentsAtom_);
    const auto originCookie = xcb_translate_coordinates(connection_, *window, root_, 0, 0);
    const auto client =
        xcbReply(xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, *window), nullptr));
    const auto origin = xcbReply(xcb_translate_coordinates_reply(connection_, originCookie, nullptr));
    const auto extents = takeProperty(connection_, extentsCookie);
    if (!client || !origin) return std::nullopt;

    ProgramWindowPlacement placement;
    placement.processIdentifier = programs_->processIdentifier(*window);
    // The origin comes from the translation because geometry x and y are relative to the parent,
    // which is the frame under a reparenting window manager.
    placement.client = {double(origin->dst_x), double(origin->dst_y), double(client->width),
                        double(client->height)};
    // The frame stays equal to the client area when no window manager frame is found.
    placement.frame = placement.client;
    placement.content = insideFrameExtents(extents.get(), placement.client);
    // The window manager's frame is the root's child that holds the window.
    xcb_window_t current = *window;
    // The walk is bounded at 16 levels, so a deep or looping tree ends with the frame still equal
    // to the client area.
    for (int depth = 0; depth < 16; ++depth) {
        const auto tree =
            xcbReply(xcb_query_tree_reply(connection_, xcb_query_tree(connection_, current), nullptr));
        if (!tree) break;
        if (tree->parent == root_ || tree->parent == XCB_WINDOW_NONE) {
            // A window that is itself a child of the root has no separate frame.
            if (current == *window) break;
            const auto frame = xcbReply(
                xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, current), nullptr));
            if (frame) {
                // A root child's geometry is already in root coordinates, and the border lies on
                // each side: an 800-wide frame with border 1 gives 802.
                placement.frame = {double(frame->x), double(frame->y),
                                   double(frame->width + 2 * frame->border_width),
                                   double(frame->height + 2 * frame->border_width)};
            }
            break;
        }
        current = tree->parent;
    }
    return placement;
}

std::optional<FrontmostApplication> X11FrontmostApplicationProvider::frontmostApplication() const {
    if (!connection_) return std::nullopt;
    const auto window = activeWindow();
    if (!window) return std::nullopt;

    const auto program = programs_->program(*window);
    if (!program) return std::nullopt;

    FrontmostApplication application;
    application.window = program->identity;
    application.processIdentifier = program->processIdentifier;

    // Our own windows carry no desktop-file id the resolver would map to ours; the process tells.
    if (!ownBundleIdentifier_.empty() && application.processIdentifier == std::int64_t{getpid()}) {
        application.bundleIdentifier = ownBundleIdentifier_;
        // The WM_CLASS name is used when present, otherwise the bundle identifier.
        application.name = application.window.wmClassName.value_or(ownBundleIdentifier_);
        return application;
    }
    // When the resolver finds nothing, the bundle identifier and name keep their defaults and only
    // the window identity and process are reported.
    if (const auto identity = X11WindowProgramLookup::applicationIdentity(application.window, resolver_)) {
        application.bundleIdentifier = identity->bundleIdentifier;
        application.name = identity->name;
    }
    return application;
}

}  // namespace quorvane
