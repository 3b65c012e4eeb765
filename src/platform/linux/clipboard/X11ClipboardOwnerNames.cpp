/*
 * Builds the log name of a clipboard owner by trying several sources in turn. It first looks for a
 * class instance name on the owner and then on each ancestor, then for the process of any process
 * id found along that chain, then for the process of the client that created the owner, and last
 * for the owner's own title. Ancestors come from query-tree requests on the caller's connection,
 * each waited for in turn.
 */
#include "platform/linux/clipboard/X11ClipboardOwnerNames.h"

#include <optional>
#include <sstream>

#include "platform/linux/x11/X11Reply.h"

namespace quorvane {

X11ClipboardOwnerNames::X11ClipboardOwnerNames(xcb_connection_t* connection)
    : connection_(connection), programs_(connection) {}

std::string X11ClipboardOwnerNames::describe(xcb_window_t owner) const {
    std::ostringstream window;
    window << "window 0x" << std::hex << owner << ", program ";
    const std::string described = window.str();
    std::vector<std::optional<X11WindowProgram>> programs;
    // The lookups are kept so that the process-id pass below reuses them without asking the server
    // again.
    for (const xcb_window_t each : windowAndAncestors(owner)) {
        programs.push_back(programs_.program(each));
        if (programs.back() && programs.back()->identity.wmClassInstance)
            return described + *programs.back()->identity.wmClassInstance;
    }
    for (const auto& program : programs) {
        if (!program || !program->processIdentifier) continue;
        if (auto name = X11WindowProgramLookup::processName(*program->processIdentifier))
            return described + *name;
    }
    if (const auto id = programs_.clientProcessIdentifier(owner)) {
        if (auto name = X11WindowProgramLookup::processName(*id)) return described + *name;
    }
    // programs.front() is always the owner itself, because windowAndAncestors puts it first, so
    // only the owner's own title is used.
    if (programs.front() && programs.front()->identity.title)
        return described + "\"" + *programs.front()->identity.title + "\"";
    return described + "unknown";
}

std::vector<xcb_window_t> X11ClipboardOwnerNames::windowAndAncestors(xcb_window_t window) const {
    std::vector<xcb_window_t> windows{window};
    // A program's own windows nest no deeper than this under its frame.
    constexpr int deepest = 8;
    for (int depth = 0; depth < deepest; ++depth) {
        const auto tree =
            xcbReply(xcb_query_tree_reply(connection_, xcb_query_tree(connection_, windows.back()), nullptr));
        // A failed query or a parent that is the root ends the walk, so the root is never added;
        // with deepest at 8, at most nine windows come back.
        if (!tree || tree->parent == XCB_NONE || tree->parent == tree->root) break;
        windows.push_back(tree->parent);
    }
    return windows;
}

}  // namespace quorvane
