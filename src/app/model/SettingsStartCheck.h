#pragma once

// Looks at the settings once at the start, in the instance that keeps running, before anything reads them: a
// value of the wrong shape is named in a WARNING and kept in a copy of the settings file before a later
// change can rewrite it (once per kept value: a later start over the same values says nothing new), and a
// lost storage folder (a settings file that could not be read at all, or a folder setting that is not a
// path) is said in an alert, since the history would otherwise seem to have vanished. From a file that could
// not be read, the ignored programs it still names are read back and stored, so they are never captured;
// when the list cannot be read whole, capture waits until the alert is answered. Main thread only.

#include <optional>
#include <string>
#include <vector>

#include "platform/AlertPresenter.h"
#include "platform/UserDefaults.h"

namespace quorvane {

class SettingsStartCheck {
public:
    struct Finding {
        std::vector<std::string> mistypedKeys;
        // Where the settings as they were read are kept; nothing when nothing needed keeping.
        std::optional<std::string> keptAs;
        // The chosen storage folder could not be read, so the default one is in use.
        bool storageFolderLost = false;
        // The whole file could not be read.
        bool fileUnreadable = false;
        // The ignored programs read back from a file that could not be read, stored again.
        std::vector<std::string> ignoredAppsReadBack;
        // The list of ignored programs may have named more than was read back (or could not be read):
        // nothing is captured until the alert is answered.
        bool captureHeld = false;
    };

    // Checks and keeps; a folder setting that is not a path is removed once kept, so it is said once.
    static Finding run(UserDefaults& userDefaults);
    // What to tell the user at the start; nothing when the history is where it was and nothing was lost.
    static std::optional<Alert> alert(const Finding& finding);

    // Names listed in the alert; more are summed up as "…".
    static constexpr std::size_t listedIgnoredApps = 10;
};

}  // namespace quorvane
