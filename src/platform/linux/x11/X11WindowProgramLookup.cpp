/*
 * Reads what identifies the program behind an X window, on a connection the caller owns and keeps
 * alive. It reads toolkit application ids, WM_CLASS, titles and process ids. program() sends all
 * six property requests before awaiting any reply, so it costs one round trip. A process id comes
 * either from the window's own _NET_WM_PID, which the client writes, or from the X-Resource
 * extension's client query, which the server answers for local clients. processName() reads /proc,
 * and applicationIdentity() asks the caller's resolver before the fallback.
 */
#include "platform/linux/x11/X11WindowProgramLookup.h"

#include <xcb/res.h>

#include <fstream>

#include "platform/linux/x11/X11Properties.h"

namespace quorvane {

X11WindowProgramLookup::X11WindowProgramLookup(xcb_connection_t* connection) : connection_(connection) {
    const auto [gtkApplicationId, kdeDesktopFile, processId, name] = internAtoms(
        connection_, {"_GTK_APPLICATION_ID", "_KDE_NET_WM_DESKTOP_FILE", "_NET_WM_PID", "_NET_WM_NAME"});
    gtkApplicationId_ = gtkApplicationId;
    kdeDesktopFile_ = kdeDesktopFile;
    processId_ = processId;
    name_ = name;
}

std::optional<X11WindowProgram> X11WindowProgramLookup::program(xcb_window_t window) const {
    const auto gtkCookie = askProperty(connection_, window, gtkApplicationId_);
    const auto kdeCookie = askProperty(connection_, window, kdeDesktopFile_);
    const auto classCookie = askProperty(connection_, window, XCB_ATOM_WM_CLASS);
    const auto processCookie = askProperty(connection_, window, processId_);
    const auto netNameCookie = askProperty(connection_, window, name_);
    const auto nameCookie = askProperty(connection_, window, XCB_ATOM_WM_NAME);
    const auto gtk = takeProperty(connection_, gtkCookie);
    const auto kde = takeProperty(connection_, kdeCookie);
    const auto wmClass = takeProperty(connection_, classCookie);
    const auto process = takeProperty(connection_, processCookie);
    const auto netName = takeProperty(connection_, netNameCookie);
    const auto name = takeProperty(connection_, nameCookie);
    // Nothing only when all six properties are missing or the window is gone; otherwise a program
    // with whichever fields were found.
    if (!gtk && !kde && !wmClass && !process && !netName && !name) return std::nullopt;

    X11WindowProgram program;
    program.identity.gtkApplicationId = propertyFirstString(gtk.get());
    program.identity.kdeDesktopFile = propertyFirstString(kde.get());
    const auto classes = propertyStrings(wmClass.get());
    // WM_CLASS holds the instance, then the class; an empty part stays unset. For example,
    // "\0Foo\0" splits into "" and "Foo", which gives only wmClassName.
    if (!classes.empty() && !classes[0].empty()) program.identity.wmClassInstance = classes[0];
    if (classes.size() > 1 && !classes[1].empty()) program.identity.wmClassName = classes[1];
    program.identity.title = propertyFirstString(netName.get());
    // _NET_WM_NAME is preferred; WM_NAME is used when it is missing or empty.
    if (!program.identity.title) program.identity.title = propertyFirstString(name.get());
    // A pid of 0 is treated as no pid.
    if (const auto pid = propertyCardinal(process.get()); pid && *pid > 0) program.processIdentifier = *pid;
    return program;
}

std::optional<std::int64_t> X11WindowProgramLookup::processIdentifier(xcb_window_t window) const {
    const auto process = takeProperty(connection_, askProperty(connection_, window, processId_));
    if (const auto pid = propertyCardinal(process.get()); pid && *pid > 0) return *pid;
    return std::nullopt;
}

std::optional<WindowClass> X11WindowProgramLookup::windowClass(xcb_window_t window) const {
    const auto reply = takeProperty(connection_, askProperty(connection_, window, XCB_ATOM_WM_CLASS));
    // Unlike program(), any 8-bit WM_CLASS yields a WindowClass, even with empty names. "\0Foo\0"
    // gives instance "" and className "Foo".
    if (!reply || reply->format != 8) return std::nullopt;
    // Two NUL-terminated names, instance then class; a malformed value may lack the NULs.
    const auto names = propertyStrings(reply.get());
    WindowClass windowClass;
    if (!names.empty()) windowClass.instance = names[0];
    if (names.size() > 1) windowClass.className = names[1];
    return windowClass;
}

// Asks the server which local process owns the client that created the window, independent of the
// window's properties.
std::optional<std::int64_t> X11WindowProgramLookup::clientProcessIdentifier(xcb_window_t window) const {
    const xcb_query_extension_reply_t* extension = xcb_get_extension_data(connection_, &xcb_res_id);
    // Without the X-Resource extension there is no client pid to ask for.
    if (!extension || !extension->present) return std::nullopt;
    xcb_res_client_id_spec_t spec{window, XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID};
    xcb_generic_error_t* error = nullptr;
    const auto reply = xcbReply(
        xcb_res_query_client_ids_reply(connection_, xcb_res_query_client_ids(connection_, 1, &spec), &error));
    // Frees the error; a window the server does not know gives nothing.
    const XcbReply<xcb_generic_error_t> unknown(error);
    if (!reply) return std::nullopt;
    for (auto ids = xcb_res_query_client_ids_ids_iterator(reply.get()); ids.rem;
         xcb_res_client_id_value_next(&ids)) {
        // Only an entry carrying the pid mask counts, and only when it holds at least one 32-bit
        // value.
        if ((ids.data->spec.mask & XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID) &&
            xcb_res_client_id_value_value_length(ids.data) >= 1) {
            return *xcb_res_client_id_value_value(ids.data);
        }
    }
    return std::nullopt;
}

// Uses the first line of the kernel's short command name; an unreadable file, such as one for a
// process that has exited, gives nothing.
std::optional<std::string> X11WindowProgramLookup::processName(std::int64_t processIdentifier) {
    std::ifstream comm("/proc/" + std::to_string(processIdentifier) + "/comm");
    std::string program;
    if (std::getline(comm, program) && !program.empty()) return program;
    return std::nullopt;
}

std::optional<ApplicationIdentity> X11WindowProgramLookup::applicationIdentity(
    const WindowIdentity& window, const ApplicationIdentityResolver& resolver) {
    std::optional<ApplicationIdentity> identity;
    // An empty answer from the resolver, like having no resolver, falls through to
    // fallbackApplicationIdentity.
    if (resolver) identity = resolver(window);
    if (!identity) identity = fallbackApplicationIdentity(window);
    return identity;
}

}  // namespace quorvane
