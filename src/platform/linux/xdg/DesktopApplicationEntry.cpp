#include "platform/linux/xdg/DesktopApplicationEntry.h"

#include <fstream>

#include "platform/linux/xdg/DesktopEntry.h"

namespace quorvane {
namespace fs = std::filesystem;
namespace {

DesktopApplicationEntry refused(DesktopApplicationEntry::Outcome outcome, std::string reason) {
    DesktopApplicationEntry entry;
    entry.outcome = outcome;
    entry.reason = std::move(reason);
    return entry;
}

// The file's bytes, or why they cannot be read.
std::optional<std::string> readSmallFile(const fs::path& path, std::string& failure) {
    std::error_code error;
    if (!fs::is_regular_file(path, error)) {
        failure = "not a regular file";
        return std::nullopt;
    }
    const auto size = fs::file_size(path, error);
    if (error) {
        failure = error.message();
        return std::nullopt;
    }
    if (size > DesktopApplicationEntry::maximumFileSize) {
        failure = "file too large (" + std::to_string(size) + " bytes)";
        return std::nullopt;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        failure = "cannot be opened";
        return std::nullopt;
    }
    std::string contents(static_cast<std::size_t>(size), '\0');
    in.read(contents.data(), static_cast<std::streamsize>(size));
    if (in.bad()) {
        failure = "read error";
        return std::nullopt;
    }
    contents.resize(static_cast<std::size_t>(in.gcount()));
    return contents;
}

}  // namespace

DesktopApplicationEntry DesktopApplicationEntry::read(const fs::path& file, const std::string& identifier) {
    std::string failure;
    const auto contents = readSmallFile(file, failure);
    if (!contents) return refused(Outcome::malformed, failure);
    DesktopEntry entry;
    try {
        entry = DesktopEntry::parse(*contents);
    } catch (const DesktopEntryError& error) {
        return refused(Outcome::malformed, error.what());
    }
    // Hidden means deleted, whatever else the file says (a bare "Hidden=true" hides a system entry).
    if (entry.isTrue("Hidden")) return refused(Outcome::masked, "the entry is hidden");
    const auto type = entry.value("Type");
    if (!type) return refused(Outcome::malformed, "no Type");
    // Links and folders are not applications, but they still take the id.
    if (*type != "Application") return refused(Outcome::masked, "not an application entry");
    const auto name = entry.value("Name");
    if (!name || name->empty()) return refused(Outcome::malformed, "no Name");

    InstalledApplication application;
    application.identifier = identifier;
    application.name = *name;
    application.localizedNames = entry.localizedValues("Name");
    application.icon = entry.value("Icon").value_or("");
    application.startupWMClass = entry.value("StartupWMClass").value_or("");
    application.exec = entry.value("Exec").value_or("");
    application.desktopFilePath = file.string();
    application.noDisplay = entry.isTrue("NoDisplay");
    DesktopApplicationEntry read;
    read.outcome = Outcome::application;
    read.application = std::move(application);
    return read;
}

}  // namespace quorvane
