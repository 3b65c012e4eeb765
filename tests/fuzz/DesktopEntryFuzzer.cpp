// A .desktop file of an installed program, as the application list and the ignored programs read it.

#include <fstream>

#include "FuzzSupport.h"
#include "base/Utf8.h"
#include "platform/linux/xdg/DesktopApplicationFileReader.h"
#include "platform/linux/xdg/DesktopEntry.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    quorvane::fuzz::silenceLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace quorvane;
    const auto contents = fuzz::asText(data, size);
    bool parsed = false;
    try {
        const auto entry = DesktopEntry::parse(contents);
        parsed = true;
        for (const auto& [key, value] : entry.values) {
            fuzz::require(isValidUtf8(key) && isValidUtf8(value), "an entry holds invalid UTF-8");
            fuzz::require(value.find('\0') == std::string::npos, "an entry value holds a NUL");
        }
        (void)entry.localizedValues("Name");
    } catch (const DesktopEntryError&) {
    }

    const auto file = fuzz::scratchFolder() / "fuzzed.desktop";
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<long>(size));
    const auto application = DesktopApplicationFileReader().applicationAt(file);
    // The reader answers only for an entry that parses, and names it after its file.
    if (application) {
        fuzz::require(parsed, "an application from an entry that does not parse");
        fuzz::require(application->identifier == "fuzzed" && !application->name.empty(),
                      "a nameless application");
    }
    return 0;
}
