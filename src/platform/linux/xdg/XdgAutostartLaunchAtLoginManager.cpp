/*
 * Manages launch at login through one autostart desktop entry. status reads the entry and reports
 * enabled only when it parses and deadEntryReason finds nothing that would stop the desktop from
 * starting it. A missing, malformed or dead entry counts as not registered. setEnabled takes
 * status first, then writes a fresh entry whose Exec quotes this executable, or removes the file.
 * standard derives both paths from the environment and /proc/self/exe; without either one, status
 * is unknown and setEnabled throws.
 */
#include "platform/linux/xdg/XdgAutostartLaunchAtLoginManager.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <system_error>

#include "base/AtomicFile.h"
#include "base/Logger.h"
#include "platform/linux/xdg/DesktopEntry.h"

namespace quorvane {
namespace {

constexpr const char* kLogCategory = "LaunchAtLogin";

// Quotes a path for the Exec key: inside double quotes, `"`, `` ` ``, `$` and `\` are escaped, and the
// desktop-entry string escape doubles every backslash once more.
std::string execArgument(const std::filesystem::path& path) {
    std::string quoted = "\"";
    for (const char c : path.string()) {
        // Each special character gets two backslashes: one for the quoting inside Exec, doubled by
        // the string escape. Example: a$b is written as "a\\$b".
        if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += "\\\\";
        quoted += c;
    }
    quoted += '"';
    return quoted;
}

// The program an Exec value starts: its first argument, unquoted. None when there is none or
// its quotes are unbalanced.
std::optional<std::string> execProgram(std::string_view exec) {
    // Example: '  "/opt/my app/run" --x' gives /opt/my app/run, and 'run --x' gives run. An empty
    // or blank line gives none.
    std::size_t at = exec.find_first_not_of(" \t");
    if (at == std::string_view::npos) return std::nullopt;
    if (exec[at] != '"') {
        const std::size_t end = exec.find_first_of(" \t", at);
        // Unquoted, the program runs up to the next space or tab; npos takes the rest of the line.
        return std::string(exec.substr(at, end == std::string_view::npos ? end : end - at));
    }
    std::string program;
    for (++at; at < exec.size(); ++at) {
        // An empty quoted program ("") counts as none.
        if (exec[at] == '"') return program.empty() ? std::nullopt : std::optional(program);
        // A backslash makes the next character literal, so \" does not end the program.
        if (exec[at] == '\\' && at + 1 < exec.size()) ++at;
        program += exec[at];
    }
    // The closing quote was never found.
    return std::nullopt;
}

bool isRunnableFile(const std::filesystem::path& path) {
    std::error_code error;
    // Needs a regular file that access() reports as executable for the real user.
    return std::filesystem::is_regular_file(path, error) && ::access(path.c_str(), X_OK) == 0;
}

// Whether the session would find `program` as it looks for it: a path as it is, a bare name on PATH.
bool isRunnableProgram(const std::string& program) {
    // A name with a slash is taken as is, but it must be absolute; a relative path such as bin/app
    // counts as not runnable.
    if (program.find('/') != std::string::npos) return program.front() == '/' && isRunnableFile(program);
    const char* value = std::getenv("PATH");
    // With PATH unset or empty, this fixed list is searched.
    std::string_view path = value && *value ? value : "/usr/local/bin:/usr/bin:/bin";
    while (true) {
        const std::size_t colon = path.find(':');
        const std::string_view folder = path.substr(0, colon);
        // Empty PATH parts are skipped, not taken as the current folder.
        if (!folder.empty() && isRunnableFile(std::filesystem::path(folder) / program)) return true;
        if (colon == std::string_view::npos) return false;
        path.remove_prefix(colon + 1);
    }
}

// Why the desktop would not start this entry at sign-in; none when it would.
std::optional<std::string> deadEntryReason(const DesktopEntry& entry) {
    // The checks run in this order, so the first reason found is the one reported.
    if (entry.isTrue("Hidden")) return "it is hidden";
    // Only the exact value "false" switches the entry off.
    if (entry.value("X-GNOME-Autostart-enabled") == "false") return "it is switched off";
    // TryExec names a program as it is; Exec is a command line whose first argument is the program.
    if (const auto tryExec = entry.value("TryExec"); tryExec && !tryExec->empty()) {
        if (!isRunnableProgram(*tryExec)) return "its program " + *tryExec + " does not exist";
    }
    const auto exec = entry.value("Exec");
    // An entry without Exec is dead.
    if (!exec) return "it names no program";
    const auto program = execProgram(*exec);
    if (!program) return "its Exec line cannot be read";
    if (!isRunnableProgram(*program)) return "its program " + *program + " does not exist";
    return std::nullopt;
}

}  // namespace

XdgAutostartLaunchAtLoginManager::XdgAutostartLaunchAtLoginManager(
    std::optional<std::filesystem::path> autostartEntry, std::optional<std::filesystem::path> executable)
    : autostartEntry_(std::move(autostartEntry)), executable_(std::move(executable)) {}

XdgAutostartLaunchAtLoginManager XdgAutostartLaunchAtLoginManager::standard() {
    std::optional<std::filesystem::path> config;
    // Both XDG_CONFIG_HOME and HOME must be absolute here. Without either, the entry path stays
    // empty and status is unknown.
    if (const char* value = std::getenv("XDG_CONFIG_HOME"); value && *value == '/') {
        config = value;
    } else if (const char* home = std::getenv("HOME"); home && *home == '/') {
        config = std::filesystem::path(home) / ".config";
    }
    std::optional<std::filesystem::path> entry;
    if (config) entry = *config / "autostart" / "tech.zanto.QuorvaneApp.desktop";
    // This process's executable; when the link cannot be read, status stays unknown.
    std::optional<std::filesystem::path> executable = programOf("/proc/self/exe");
    return XdgAutostartLaunchAtLoginManager(std::move(entry), std::move(executable));
}

std::optional<std::filesystem::path> XdgAutostartLaunchAtLoginManager::programOf(
    const std::filesystem::path& processLink) {
    std::error_code error;
    const std::string program = std::filesystem::read_symlink(processLink, error).string();
    // An unreadable link or an empty target gives nullopt.
    if (error || program.empty()) return std::nullopt;
    constexpr std::string_view kDeleted = " (deleted)";
    // The kernel appends " (deleted)" to a program replaced on disk. Removing it leaves the path,
    // which now holds the successor.
    if (program.ends_with(kDeleted)) return program.substr(0, program.size() - kDeleted.size());
    return program;
}

LaunchAtLoginStatus XdgAutostartLaunchAtLoginManager::status() const {
    // Without either path there is nothing to check.
    if (!autostartEntry_ || !executable_) return LaunchAtLoginStatus::unknown;
    std::ifstream in(*autostartEntry_, std::ios::binary);
    // An entry that cannot be opened, whether missing or unreadable, counts as not registered.
    if (!in) return LaunchAtLoginStatus::notRegistered;
    std::stringstream contents;
    contents << in.rdbuf();
    try {
        const DesktopEntry entry = DesktopEntry::parse(contents.str());
        if (const auto reason = deadEntryReason(entry)) {
            Logger::info(
                "Autostart entry " + autostartEntry_->string() + " will not start Quorvane: " + *reason,
                kLogCategory);
            return LaunchAtLoginStatus::notRegistered;
        }
        return LaunchAtLoginStatus::enabled;
    } catch (const DesktopEntryError& error) {
        // The desktop would not start a malformed entry either; registering again replaces it.
        Logger::warning("Autostart entry " + autostartEntry_->string() + " is malformed: " + error.what(),
                        kLogCategory);
        return LaunchAtLoginStatus::notRegistered;
    }
}

void XdgAutostartLaunchAtLoginManager::setEnabled(bool enabled) {
    const LaunchAtLoginStatus current = status();
    // unknown means there is no entry path or no executable to write, so the call throws
    // LaunchAtLoginManagerError.
    if (current == LaunchAtLoginStatus::unknown) throw LaunchAtLoginManagerError();
    // requiresApproval counts as on, although status never returns it.
    const bool isOn =
        current == LaunchAtLoginStatus::enabled || current == LaunchAtLoginStatus::requiresApproval;
    // Nothing is written when the state already matches, so a working entry is left as it is.
    if (enabled == isOn) return;
    if (enabled) {
        // A dead or malformed entry reads as off, so enabling overwrites it with a fresh entry.
        const std::string contents =
            "[Desktop Entry]\n"
            "Type=Application\n"
            "Name=Quorvane\n"
            "Exec=" +
            execArgument(*executable_) +
            "\n"
            "Icon=tech.zanto.QuorvaneApp\n"
            "Terminal=false\n"
            "X-GNOME-Autostart-enabled=true\n";
        writeFileAtomically(*autostartEntry_, contents, 0644);
    } else {
        std::error_code error;
        // Reached only when status found a working entry. Any failure to remove it throws a
        // system_error naming the path.
        std::filesystem::remove(*autostartEntry_, error);
        if (error) throw std::system_error(error, "Cannot remove " + autostartEntry_->string());
    }
}

}  // namespace quorvane
