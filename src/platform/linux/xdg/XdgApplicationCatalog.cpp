/*
 * Lists installed desktop applications by walking the "applications" subfolder of each XDG data
 * directory in order of precedence. scan reads every .desktop file under a folder and derives its
 * desktop-file id from the relative path. It keeps the first usable entry for each id, so earlier
 * folders mask later ones. The result is cached in applications_ along with stamps (existence and
 * modification time) of every scanned folder and subfolder. applicationEntries rescans when a
 * stamp differs or after reload; mutex_ guards the cache and the stamps.
 */
#include "platform/linux/xdg/XdgApplicationCatalog.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <optional>
#include <set>

#include "base/Logger.h"
#include "platform/linux/xdg/DesktopApplicationEntry.h"

namespace quorvane {
namespace fs = std::filesystem;
namespace {

constexpr std::string_view kLogCategory = "ApplicationCatalog";
constexpr std::string_view desktopSuffix = ".desktop";

// Splits a colon-separated list and drops empty parts; null gives an empty list. Example:
// "/a::/b:" gives /a and /b.
std::vector<fs::path> splitPathList(const char* value) {
    std::vector<fs::path> paths;
    if (!value) return paths;
    std::string_view rest(value);
    while (!rest.empty()) {
        const auto colon = rest.find(':');
        const auto part = rest.substr(0, colon);
        // With no colon left, the whole rest is consumed, which ends the loop.
        rest.remove_prefix(colon == std::string_view::npos ? rest.size() : colon + 1);
        if (!part.empty()) paths.emplace_back(part);
    }
    return paths;
}

// "kde/okular.desktop" under a folder has the id "kde-okular".
std::string desktopFileId(const fs::path& relative) {
    std::string id;
    for (const auto& part : relative) {
        if (!id.empty()) id.push_back('-');
        id += part.string();
    }
    // scan passes only names with the ".desktop" extension and a nonempty stem, so cutting those 8
    // characters always leaves at least one.
    id.resize(id.size() - desktopSuffix.size());
    return id;
}

void warnSkipped(const fs::path& path, std::string_view reason) {
    Logger::warning("Failed to read desktop entry " + path.string() + ", skipped: " + std::string(reason),
                    kLogCategory);
}

// The file as an application; a malformed one is logged and leaves its id free for a later folder.
DesktopApplicationEntry readDesktopFile(const fs::path& path, const std::string& identifier) {
    auto read = DesktopApplicationEntry::read(path, identifier);
    if (read.outcome == DesktopApplicationEntry::Outcome::malformed) warnSkipped(path, read.reason);
    return read;
}

}  // namespace

// Only the folder paths are stored; nothing is read until the first lookup.
XdgApplicationCatalog::XdgApplicationCatalog(std::vector<fs::path> dataDirectories) {
    for (const auto& directory : dataDirectories) applicationFolders_.push_back(directory / "applications");
}

XdgApplicationCatalog::XdgApplicationCatalog() : XdgApplicationCatalog(dataDirectoriesFromEnvironment()) {}

std::vector<fs::path> XdgApplicationCatalog::dataDirectoriesFromEnvironment() {
    std::vector<fs::path> directories;
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    // A nonempty XDG_DATA_HOME wins, else $HOME/.local/share. With neither set, only the system
    // directories are searched.
    if (dataHome && *dataHome) {
        directories.emplace_back(dataHome);
    } else if (const char* home = std::getenv("HOME"); home && *home) {
        directories.push_back(fs::path(home) / ".local/share");
    }
    auto dataDirs = splitPathList(std::getenv("XDG_DATA_DIRS"));
    // An XDG_DATA_DIRS that is unset or has only empty parts falls back to the two defaults.
    if (dataDirs.empty()) dataDirs = {"/usr/local/share", "/usr/share"};
    directories.insert(directories.end(), dataDirs.begin(), dataDirs.end());
    // Relative paths from either source are dropped after joining.
    std::erase_if(directories, [](const fs::path& path) { return path.is_relative(); });
    return directories;
}

std::shared_ptr<const std::vector<InstalledApplication>> XdgApplicationCatalog::applicationEntries() const {
    std::lock_guard lock(mutex_);
    // A first call or a changed folder rescans under the lock. Callers holding an older shared
    // vector keep it alive unchanged.
    if (!applications_ || foldersChanged()) scan();
    return applications_;
}

void XdgApplicationCatalog::reload() {
    std::lock_guard lock(mutex_);
    // A null cache makes the next applicationEntries call scan whatever the stamps say.
    applications_.reset();
}

XdgApplicationCatalog::FolderStamp XdgApplicationCatalog::stampOf(const fs::path& folder) {
    FolderStamp stamp{folder, false, {}};
    std::error_code error;
    // A missing folder, or one that cannot be read, gets exists false and a default time. When it
    // appears later, its stamp differs and triggers a rescan.
    if (!fs::is_directory(folder, error)) return stamp;
    stamp.modified = fs::last_write_time(folder, error);
    stamp.exists = !error;
    return stamp;
}

bool XdgApplicationCatalog::foldersChanged() const {
    // Each recorded folder, subfolders included, is stamped again and compared. Adding or removing
    // an entry in a folder changes its modification time.
    return std::any_of(stamps_.begin(), stamps_.end(),
                       [](const FolderStamp& stamp) { return stampOf(stamp.path) != stamp; });
}

void XdgApplicationCatalog::scan() const {
    std::vector<FolderStamp> stamps;
    std::map<std::string, InstalledApplication> found;
    std::set<std::string> taken;
    // taken spans all folders: an id claimed in an earlier folder is skipped in later ones.
    for (const auto& folder : applicationFolders_) {
        stamps.push_back(stampOf(folder));
        if (!stamps.back().exists) continue;

        // Sorted, so that two files with the same id in one folder resolve the same way every time.
        std::map<fs::path, fs::path> files;  // relative path -> full path
        std::error_code error;
        // Subfolders denied by permissions are skipped. Any other error stops listing this folder,
        // but the files already found are still read.
        fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, error);
        for (; !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
            const auto& path = it->path();
            std::error_code typeError;
            // Real subfolders are stamped so that changes inside them trigger a rescan; a
            // symlinked folder is neither stamped nor entered.
            if (it->is_directory(typeError) && !it->is_symlink(typeError)) {
                stamps.push_back(stampOf(path));
                continue;
            }
            if (path.extension() != desktopSuffix || path.stem().empty()) continue;
            // Keyed by relative path. Example: applications/kde/okular.desktop gets the key
            // kde/okular.desktop and later the id kde-okular.
            files.emplace(path.lexically_relative(folder), path);
        }
        if (error) {
            Logger::warning("Failed to list " + folder.string() + ": " + error.message(), kLogCategory);
        }
        for (const auto& [relative, path] : files) {
            const auto identifier = desktopFileId(relative);
            // Two paths can share an id, such as a-b.desktop and a/b.desktop; the first in path
            // order wins.
            if (taken.contains(identifier)) continue;
            auto result = readDesktopFile(path, identifier);
            // A malformed file does not claim its id, so a later file or folder can supply it.
            if (result.outcome == DesktopApplicationEntry::Outcome::malformed) continue;
            taken.insert(identifier);
            // An entry read without an application, such as a Hidden one, still claims the id and
            // masks later ones.
            if (result.application) found.emplace(identifier, std::move(*result.application));
        }
    }
    auto applications = std::make_shared<std::vector<InstalledApplication>>();
    applications->reserve(found.size());
    // found is a map, so the vector comes out sorted by id.
    for (auto& [identifier, application] : found) applications->push_back(std::move(application));
    applications_ = std::move(applications);
    // Stamps are replaced together with the list, so foldersChanged compares against this scan.
    stamps_ = std::move(stamps);
}

}  // namespace quorvane
