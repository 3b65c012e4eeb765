#pragma once

// The elements the programs last reported gaining or losing the focus, latest first, and since when each
// lost it. The accessibility port asks it before walking a program's tree, since a hot key's grab takes a
// field's focus just before the lookup. Main thread only (fed by the port's focus events).

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "platform/AccessibleElementPort.h"
#include "platform/Clock.h"

namespace quorvane {

class AtSpiFocusMemory final {
public:
    // How long an element that lost the focus still stands in when nothing else has it: a hot key held as
    // long as people hold it, and the turn of the event loop before the lookup.
    static constexpr int recentFocusMilliseconds = 1500;
    // Focus reports kept: a program may name a window after the text that has the caret.
    static constexpr std::size_t reportedFocusLimit = 4;

    // What the asker finds of a remembered element as it is now.
    enum class Standing {
        // Not wanted (another program's, or no text): the next one is tried.
        passedOver,
        focused,
        unfocused,
    };

    // `clock` must outlive the memory.
    explicit AtSpiFocusMemory(const Clock& clock) : clock_(clock) {}

    void report(const AccessibleElement& element, bool focused);
    // The latest element that has the focus still or lost it only just now, and that `standing` does not pass
    // over. Its loss counts from now when `standing` finds it unfocused and none was reported.
    std::optional<AccessibleElement> recall(
        const std::function<Standing(const AccessibleElement&)>& standing);
    void clear() { reported_.clear(); }

private:
    // The element that last reported the focus, and since when it no longer has it (none: it still has).
    struct ReportedFocus {
        AccessibleElement element;
        std::optional<std::int64_t> lostAtMilliseconds;
    };

    std::int64_t nowMilliseconds() const;

    const Clock& clock_;
    std::vector<ReportedFocus> reported_;
};

}  // namespace quorvane
