#include "platform/Pasteboard.h"

#include <algorithm>
#include <cctype>
#include <string_view>
#include <utility>

namespace quorvane {

bool Pasteboard::hasType(const std::string& type) const {
    const auto offered = types();
    return std::find(offered.begin(), offered.end(), type) != offered.end();
}

CopiedFiles Pasteboard::copiedFiles() const {
    for (const char* type : fileListTypes) {
        if (const auto list = data(type)) return copiedFilesFromList(*list, type);
    }
    return {};
}

namespace {

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Decodes %XX escapes; nothing when an escape is malformed or decodes to a NUL byte, or when the text holds
// a raw control character, which no URL carries (a raw NUL would cut the path short).
std::optional<std::string> percentDecoded(std::string_view text) {
    std::string decoded;
    decoded.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x20 || byte == 0x7F) return std::nullopt;
        if (text[i] != '%') {
            decoded.push_back(text[i]);
            continue;
        }
        if (i + 2 >= text.size()) return std::nullopt;
        const int high = hexValue(text[i + 1]);
        const int low = hexValue(text[i + 2]);
        if (high < 0 || low < 0 || (high == 0 && low == 0)) return std::nullopt;
        decoded.push_back(static_cast<char>(high * 16 + low));
        i += 2;
    }
    return decoded;
}

bool startsWithCaseless(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    return std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
    });
}

// A line of a list: a file on this machine, a file address that names no path here, or anything else (another
// scheme, another host).
struct FileURL {
    enum Kind { local, refused, elsewhere } kind = elsewhere;
    std::filesystem::path path;
};

// The address as it would be written escaped, for a log line.
std::string printable(std::string_view address) {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string shown;
    for (const char c : address) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte != 0x7F) {
            shown.push_back(c);
        } else {
            shown += {'%', digits[byte >> 4], digits[byte & 0xF]};
        }
    }
    return shown;
}

FileURL localPathFromFileURL(std::string_view uri) {
    constexpr std::string_view scheme = "file:";
    if (!startsWithCaseless(uri, scheme)) return {};
    std::string_view rest = uri.substr(scheme.size());
    // A query or fragment is no part of a file's path.
    rest = rest.substr(0, rest.find_first_of("?#"));
    if (rest.starts_with("//")) {
        rest.remove_prefix(2);
        const auto slash = rest.find('/');
        if (slash == std::string_view::npos) return {FileURL::refused, {}};
        const std::string_view host = rest.substr(0, slash);
        const bool thisMachine = host.empty() || (host.size() == 9 && startsWithCaseless(host, "localhost"));
        if (!thisMachine) return {};
        rest.remove_prefix(slash);
    }
    if (!rest.starts_with("/")) return {FileURL::refused, {}};
    auto path = percentDecoded(rest);
    if (!path) return {FileURL::refused, {}};
    return {FileURL::local, std::filesystem::path(std::move(*path))};
}

}  // namespace

CopiedFiles copiedFilesFromList(const Data& list, std::string_view type) {
    CopiedFiles files;
    std::string_view text(reinterpret_cast<const char*>(list.data()), list.size());
    // GTK programs end the list with a NUL, as a C string.
    constexpr std::string_view blanksAndNuls(" \t\r\n\0", 5);
    if (const auto nul = text.find('\0');
        nul != std::string_view::npos &&
        text.find_first_not_of(blanksAndNuls, nul) == std::string_view::npos) {
        text = text.substr(0, nul);
    }
    // The x-special lists name the action on their first line.
    bool actionLine = type == PasteboardType::gnomeCopiedFiles || type == PasteboardType::mateCopiedFiles;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) {
            line.remove_suffix(1);
        }
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
        if (std::exchange(actionLine, false) && (line == "copy" || line == "cut")) continue;
        if (line.empty() || line.front() == '#') continue;
        switch (auto read = localPathFromFileURL(line); read.kind) {
            case FileURL::local:
                files.paths.push_back(std::move(read.path));
                break;
            case FileURL::refused:
                files.refused.push_back(printable(line));
                break;
            case FileURL::elsewhere:
                break;
        }
    }
    return files;
}

std::vector<std::filesystem::path> localPathsFromURIList(const Data& uriList) {
    return copiedFilesFromList(uriList, PasteboardType::fileURLs).paths;
}

}  // namespace quorvane
