/*
 * Keeps user settings in one JSON object file. The constructor loads the file into the base
 * class's initial values, and each change handed to didChange rewrites the whole file atomically
 * with mode 0600. A file that cannot be used is handled in one of two ways. One that is not a
 * regular file, or is too large, is renamed aside at once by setAside. One that is read but does
 * not parse is held in unreadable_ and copied beside the file later, when keepUnreadableFile is
 * called or before the first rewrite. Copies go under numbered ".corrupt" names chosen by
 * corruptCopyPath, and write failures are recorded under saveFailureMutex_ for saveFailure and
 * saveFailureCode.
 */
#include "platform/linux/xdg/JsonFileUserDefaults.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <system_error>

#include "base/AtomicFile.h"
#include "base/Logger.h"

namespace quorvane {
namespace {

constexpr const char* kLogCategory = "UserDefaults";
// How many names corruptCopyPath tries: ".corrupt", then ".corrupt.2" up to ".corrupt.9".
constexpr int kCorruptCopyNames = 9;

// Reads the whole file as raw bytes. It gives nullopt only when the file cannot be opened, so an
// empty file gives an empty string.
std::optional<std::string> contentsOf(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return std::nullopt;
    std::ostringstream contents;
    contents << file.rdbuf();
    return contents.str();
}

}  // namespace

// XDG_CONFIG_HOME is used only when it starts with '/'; otherwise $HOME/.config when HOME is
// nonempty, else the temp directory. Example: HOME=/home/a with no XDG_CONFIG_HOME gives
// /home/a/.config/Quorvane/settings.json.
std::filesystem::path JsonFileUserDefaults::standardPath() {
    std::filesystem::path base;
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && *config == '/') {
        base = config;
    } else if (const char* home = std::getenv("HOME"); home && *home) {
        base = std::filesystem::path(home) / ".config";
    } else {
        base = std::filesystem::temp_directory_path();
    }
    return base / "Quorvane" / "settings.json";
}

// Closes the descriptor it holds.
struct FileDescriptor {
    // -1 means no descriptor. A failed open also stores -1, so the destructor closes only a
    // descriptor that was really opened.
    int fd = -1;
    ~FileDescriptor() {
        if (fd >= 0) ::close(fd);
    }
};

JsonFileUserDefaults::JsonFileUserDefaults(std::filesystem::path path) : path_(std::move(path)) {
    // Non-blocking, so a FIFO in its place cannot hold up the start; whatever is found is checked before
    // a byte is read.
    FileDescriptor file{::open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)};
    // Every open failure starts with defaults, but only a missing file (ENOENT) is silent; other
    // errors, such as EACCES, are logged.
    if (file.fd < 0) {
        if (errno != ENOENT) {
            Logger::error("Failed to read settings file " + path_.string() + ": " + std::strerror(errno) +
                              ", starting with defaults",
                          kLogCategory);
        }
        return;  // first run
    }
    struct stat status {};
    // fstat on the open descriptor checks the very object that will be read, not whatever the path
    // names later. A failed fstat counts as not regular.
    const bool regular = ::fstat(file.fd, &status) == 0 && S_ISREG(status.st_mode);
    if (!regular || status.st_size > static_cast<off_t>(maximumFileBytes)) {
        // Example: the 4 MiB limit divided by 1024 * 1024 gives "4 MB" in the message.
        setAside(regular ? "it is larger than " + std::to_string(maximumFileBytes / (1024 * 1024)) + " MB"
                         : "it is not a regular file");
        return;
    }
    std::string contents;
    char buffer[65536];
    for (;;) {
        // EINTR retries the read. Any other error, or 0 at end of file, ends the loop with what
        // was read so far.
        const ssize_t count = ::read(file.fd, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) break;
        contents.append(buffer, static_cast<std::size_t>(count));
        // It may grow while it is read.
        if (contents.size() > maximumFileBytes) {
            setAside("it is larger than " + std::to_string(maximumFileBytes / (1024 * 1024)) + " MB");
            return;
        }
    }
    // Bad JSON yields a discarded value instead of an exception. Valid JSON that is not an object,
    // such as an array or a number, is treated the same way.
    auto json = nlohmann::json::parse(contents, nullptr, /*allow_exceptions=*/false);
    if (json.is_discarded() || !json.is_object()) {
        // The raw text is only held here and keptAs stays empty. The copy is made later by
        // keepUnreadableFileLocked, since unreadableKeepTried_ is still false.
        unreadable_ = UnreadableFile{std::move(contents), std::nullopt};
        return;
    }
    // Each top-level key becomes one initial value, converted by DefaultsValue::fromJson.
    for (const auto& [key, value] : json.items())
        initialValues().emplace(key, DefaultsValue::fromJson(value));
}

void JsonFileUserDefaults::setAside(const std::string& reason) {
    // Moved, not copied: a device or a FIFO has no contents worth copying, and copying one may never end.
    // Never read, so never equal to a kept copy: the next free name.
    const auto aside = corruptCopyPath([](const std::string&) { return false; });
    std::error_code error;
    // With an error_code, rename reports failure instead of throwing. The file then stays in place
    // and the warning says why.
    std::filesystem::rename(path_, aside, error);
    Logger::warning("Settings file " + path_.string() + " set aside: " + reason + "; starting with defaults" +
                        (error ? " (it could not be moved: " + error.message() + ")"
                               : " (kept as " + aside.string() + ")"),
                    kLogCategory);
    // text stays empty because nothing was read, so didChange does not refuse to rewrite. keptAs
    // is set only when the move succeeded, and then with keptBefore false.
    unreadable_ = UnreadableFile{std::nullopt, std::nullopt};
    if (!error) unreadable_->keptAs = KeptCopy{aside.string(), false};
    // Marks the keep as done, so keepUnreadableFileLocked returns at once instead of reading text,
    // which is empty here.
    unreadableKeepTried_ = true;
}

std::filesystem::path JsonFileUserDefaults::corruptCopyPath(const SameCopyTest& holdsTheSame) const {
    std::filesystem::path last;
    for (int number = 1; number <= kCorruptCopyNames; ++number) {
        last = path_.string() + ".corrupt" + (number == 1 ? std::string() : "." + std::to_string(number));
        std::error_code error;
        if (!std::filesystem::exists(std::filesystem::symlink_status(last, error))) return last;
        // A name whose file cannot be opened gives nullopt here and is passed over like a
        // different copy.
        if (const auto kept = contentsOf(last); kept && holdsTheSame(*kept)) return last;
    }
    // All names taken by other copies: the last one is given up, the older ones are kept.
    return last;
}

std::optional<UserDefaults::KeptCopy> JsonFileUserDefaults::keepCopy(const std::string& contents,
                                                                     const SameCopyTest& holdsTheSame) {
    const auto aside = corruptCopyPath(holdsTheSame);
    // corruptCopyPath returns either a free name or a matching one; reading it again tells the two
    // apart. A match reports keptBefore true and writes nothing.
    if (const auto kept = contentsOf(aside); kept && holdsTheSame(*kept))
        return KeptCopy{aside.string(), true};
    // When all nine names hold other copies, the write overwrites the last one.
    try {
        writeFileAtomically(aside, contents, 0600);
        return KeptCopy{aside.string(), false};
    } catch (const std::exception& error) {
        Logger::error(std::string("Failed to keep a copy of the settings file: ") + error.what(),
                      kLogCategory);
        // A failed write becomes nullopt, which didChange treats as "not kept" and therefore
        // refuses to rewrite the file.
        return std::nullopt;
    }
}

std::optional<UserDefaults::KeptCopy> JsonFileUserDefaults::keepCopyOfUnreadableValues(
    const std::vector<std::string>& keys) {
    // Keeps the file as it is on disk now; nullopt when it cannot be opened.
    const auto contents = contentsOf(path_);
    if (!contents) return std::nullopt;
    std::map<std::string, std::optional<DefaultsValue>> values;
    // Current values are taken once, so every candidate copy is compared against the same
    // snapshot.
    for (const auto& key : keys) values.emplace(key, object(key));
    // A copy that holds these values as they are now needs no successor: the rest of the file is read.
    return keepCopy(*contents, [&](const std::string& copy) {
        if (copy == *contents) return true;
        const auto json = nlohmann::json::parse(copy, nullptr, /*allow_exceptions=*/false);
        if (json.is_discarded() || !json.is_object()) return false;
        for (const auto& [key, value] : values) {
            const auto found = json.find(key);
            const auto kept = found == json.end()
                                  ? std::nullopt
                                  : std::optional<DefaultsValue>(DefaultsValue::fromJson(*found));
            // A copy matches when each key has the same value or is absent on both sides. Example:
            // keys {a} with current a=1 match a copy holding a=1 and other keys, but not a copy
            // without a, because nullopt differs from 1.
            if (kept != value) return false;
        }
        return true;
    });
}

// Makes the copy at most once and returns the recorded state, including keptAs. The result is
// nullopt when the file was read fine or was missing.
std::optional<UserDefaults::UnreadableFile> JsonFileUserDefaults::keepUnreadableFile() {
    std::lock_guard lock(unreadableMutex_);
    keepUnreadableFileLocked();
    return unreadable_;
}

void JsonFileUserDefaults::keepUnreadableFileLocked() {
    // The flag is set even when the copy fails, so the attempt runs once per instance and later
    // calls report the first outcome.
    if (!unreadable_ || unreadableKeepTried_) return;
    unreadableKeepTried_ = true;
    const std::string& contents = *unreadable_->text;
    // Only a byte-identical copy counts as the same here.
    unreadable_->keptAs = keepCopy(contents, [&](const std::string& copy) { return copy == contents; });
    const auto& kept = unreadable_->keptAs;
    // An identical copy from before means an earlier run already reported this file, so only INFO
    // is logged.
    if (kept && kept->keptBefore) {
        Logger::info("Settings file " + path_.string() + " still cannot be read; it is kept as " + kept->path,
                     kLogCategory);
        return;
    }
    Logger::error("Failed to read settings file " + path_.string() + ", starting with defaults" +
                      (kept ? " (kept as " + kept->path + ")" : std::string()),
                  kLogCategory);
}

// Runs with the full map after each change. It first makes sure unreadable text is copied aside;
// if that failed, the file is left untouched and an io_error is recorded. Otherwise it writes the
// whole map as JSON indented by 2 and records or clears the failure.
void JsonFileUserDefaults::didChange(const std::map<std::string, DefaultsValue>& values) {
    bool unkept = false;
    {
        // What the file held is kept before the rewrite replaces it; without a copy it is not replaced.
        std::lock_guard lock(unreadableMutex_);
        keepUnreadableFileLocked();
        // Only text that was read but not kept blocks the write. A file that was set aside has no
        // text and never blocks.
        unkept = unreadable_ && unreadable_->text && !unreadable_->keptAs;
    }
    if (unkept) {
        Logger::error("Failed to write settings file: " + path_.string() +
                          " could not be read nor kept, and is left as it is",
                      kLogCategory);
        std::lock_guard lock(saveFailureMutex_);
        // io_error stands for the refused write, and saveFailure_ takes its message text.
        saveFailureCode_ = std::make_error_code(std::errc::io_error);
        saveFailure_ = saveFailureCode_->message();
        return;
    }
    auto json = nlohmann::json::object();
    // The JSON is rebuilt from values each time, so a key gone from the map disappears from the
    // file.
    for (const auto& [key, value] : values) json[key] = value.toJson();
    std::optional<std::string> failure;
    std::optional<std::error_code> failureCode;
    try {
        // The rename below would replace a file the user made read-only.
        if (::faccessat(AT_FDCWD, path_.c_str(), W_OK, AT_EACCESS) != 0 && errno != ENOENT)
            throw std::system_error(errno, std::generic_category(), path_.string());
        writeFileAtomically(path_, json.dump(2), 0600);
    } catch (const std::system_error& error) {
        Logger::error(std::string("Failed to write settings file: ") + error.what(), kLogCategory);
        failure = error.code().message();
        failureCode = error.code();
    } catch (const std::exception& error) {
        Logger::error(std::string("Failed to write settings file: ") + error.what(), kLogCategory);
        failure = error.what();
    }
    std::lock_guard lock(saveFailureMutex_);
    // Recovery is logged only on the first success after a failure.
    if (saveFailure_ && !failure)
        Logger::info("Saving settings works again: " + path_.string(), kLogCategory);
    // Both fields are overwritten on every call, so a success clears the previous failure and its
    // code.
    saveFailure_ = std::move(failure);
    saveFailureCode_ = failureCode;
}

std::optional<std::error_code> JsonFileUserDefaults::saveFailureCode() const {
    std::lock_guard lock(saveFailureMutex_);
    return saveFailureCode_;
}

std::optional<std::string> JsonFileUserDefaults::saveFailure() const {
    std::lock_guard lock(saveFailureMutex_);
    return saveFailure_;
}

}  // namespace quorvane
