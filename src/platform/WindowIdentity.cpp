/*
 * Gives a window an application identity from its own properties when no desktop entry matches.
 * Blank or whitespace-only strings count as absent. A KDE desktop-file path is cut down to its
 * bare id. The first usable source becomes the bundle identifier.
 */
#include "platform/WindowIdentity.h"

namespace quorvane {

namespace {

std::optional<std::string> nonBlank(const std::optional<std::string>& value) {
    // Whitespace-only values are treated like missing ones, so "  " never becomes an id or a name.
    if (!value || value->find_first_not_of(" \t\r\n") == std::string::npos) return std::nullopt;
    return value;
}

std::optional<std::string> desktopFileId(const std::optional<std::string>& desktopFile) {
    auto file = nonBlank(desktopFile);
    if (!file) return std::nullopt;
    std::string id = *file;
    // Keeps only the last path component: "/usr/share/applications/org.foo.Bar.desktop" becomes
    // "org.foo.Bar.desktop".
    if (const auto slash = id.rfind('/'); slash != std::string::npos) id.erase(0, slash + 1);
    constexpr std::string_view suffix = ".desktop";
    // The strict size check leaves a bare ".desktop" untouched so the next line can reject it,
    // rather than cutting it to an empty id.
    if (id.size() > suffix.size() && id.ends_with(suffix)) id.resize(id.size() - suffix.size());
    // An empty id comes from a path ending in '/', such as "apps/".
    if (id.empty() || id == suffix) return std::nullopt;
    return id;
}

}  // namespace

std::optional<ApplicationIdentity> fallbackApplicationIdentity(const WindowIdentity& window) {
    auto id = nonBlank(window.gtkApplicationId);
    if (!id) id = desktopFileId(window.kdeDesktopFile);
    if (!id) id = nonBlank(window.wmClassName);
    if (!id) id = nonBlank(window.wmClassInstance);
    if (!id) return std::nullopt;
    const auto name = nonBlank(window.wmClassName);
    return ApplicationIdentity{*id, name ? *name : *id};
}

}  // namespace quorvane
