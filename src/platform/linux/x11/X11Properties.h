#pragma once

// Interning atoms, reading window properties and telling which client created a window, on an xcb
// connection, for the X11 classes that each hold one (or use Qt's).

#include <xcb/xcb.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "platform/linux/x11/X11Reply.h"

namespace quorvane {

// The atoms of `names`, in order, all asked for before any answer is awaited: one round trip for the lot.
// XCB_ATOM_NONE for a name the server did not answer.
template <std::size_t N>
std::array<xcb_atom_t, N> internAtoms(xcb_connection_t* connection, const char* const (&names)[N]) {
    std::array<xcb_intern_atom_cookie_t, N> cookies{};
    for (std::size_t index = 0; index < N; ++index) {
        const auto length = static_cast<std::uint16_t>(std::strlen(names[index]));
        cookies[index] = xcb_intern_atom(connection, 0, length, names[index]);
    }
    std::array<xcb_atom_t, N> atoms{};
    for (std::size_t index = 0; index < N; ++index) {
        const auto reply = xcbReply(xcb_intern_atom_reply(connection, cookies[index], nullptr));
        atoms[index] = reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
    }
    return atoms;
}

// The X resource ids one client creates (its windows among them): an id with (id & ~mask) == base is that
// client's. Empty (creating nothing) when made of no connection.
struct X11ClientResources {
    std::uint32_t base = 0;
    std::uint32_t mask = 0;

    static X11ClientResources of(xcb_connection_t* connection) {
        if (!connection) return {};
        const xcb_setup_t* setup = xcb_get_setup(connection);
        return {setup->resource_id_base, setup->resource_id_mask};
    }
    bool created(std::uint32_t id) const { return mask != 0 && (id & ~mask) == base; }
};

// The bytes of an 8-bit property, split at NUL characters (WM_CLASS holds two strings); none for a reply of
// another format or no reply.
inline std::vector<std::string> propertyStrings(const xcb_get_property_reply_t* reply) {
    if (!reply || reply->format != 8) return {};
    const char* bytes = static_cast<const char*>(xcb_get_property_value(reply));
    const int length = xcb_get_property_value_length(reply);
    std::vector<std::string> parts;
    std::string current;
    for (int i = 0; i < length; ++i) {
        if (bytes[i] == '\0') {
            parts.push_back(std::move(current));
            current.clear();
        } else {
            current.push_back(bytes[i]);
        }
    }
    if (!current.empty()) parts.push_back(std::move(current));
    return parts;
}

// Window properties are written by other programs: at most this many 32-bit units of each are read.
constexpr std::uint32_t maximumPropertyUnits = 1024;

inline xcb_get_property_cookie_t askProperty(xcb_connection_t* connection, xcb_window_t window,
                                             xcb_atom_t property) {
    return xcb_get_property(connection, 0, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0,
                            maximumPropertyUnits);
}

// The answer to askProperty(); nothing when the property is missing or the window is gone.
inline XcbReply<xcb_get_property_reply_t> takeProperty(xcb_connection_t* connection,
                                                       xcb_get_property_cookie_t cookie) {
    xcb_generic_error_t* error = nullptr;
    auto reply = xcbReply(xcb_get_property_reply(connection, cookie, &error));
    const XcbReply<xcb_generic_error_t> missing(error);
    if (reply && (reply->type == XCB_ATOM_NONE || reply->format == 0)) reply.reset();
    return reply;
}

// The first 32-bit value of a property (a window id, a process id); nothing for another format.
inline std::optional<std::uint32_t> propertyCardinal(const xcb_get_property_reply_t* reply) {
    if (!reply || reply->format != 32 || xcb_get_property_value_length(reply) < 4) return std::nullopt;
    std::uint32_t value = 0;
    std::memcpy(&value, xcb_get_property_value(reply), sizeof value);
    return value;
}

// The first string of an 8-bit property; nothing when it is missing or empty.
inline std::optional<std::string> propertyFirstString(const xcb_get_property_reply_t* reply) {
    auto parts = propertyStrings(reply);
    if (parts.empty() || parts.front().empty()) return std::nullopt;
    return std::move(parts.front());
}

}  // namespace quorvane
