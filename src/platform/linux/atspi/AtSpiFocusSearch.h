#pragma once

// The walk through a program's windows on the accessibility bus for the element that has the focus, and the
// wait for it after a hot key's grab. Used by the accessibility port when no focus report will do. Main
// thread only: it blocks on the bus, within the node budget and deadline its caller gives.

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "platform/AccessibleElementPort.h"
#include "platform/linux/atspi/AtSpiElementReader.h"

namespace quorvane {

class AtSpiFocusSearch final {
public:
    // For the whole search of the focused element in a program's tree.
    static constexpr int focusSearchTimeoutMilliseconds = 1000;
    // Elements visited at most by that search.
    static constexpr int focusSearchNodeLimit = 4000;
    // Elements looked at below a focused element that holds no text, for the text it passes the focus to.
    static constexpr int focusedContainerNodeLimit = 64;
    // How long a front program with no active window is watched for the focus coming back after the hot
    // key's grab (the key held, and quorvane late on a busy machine), and how often it is asked.
    static constexpr int grabSettleMilliseconds = 800;
    static constexpr int grabPollMilliseconds = 25;

    // Which windows of a program a search looks through.
    enum class WindowChoice {
        activeOnly,
        // A program that marks no window active has all of them searched.
        activeOrAll,
    };
    struct WindowSearch {
        std::optional<AccessibleElement> focused;
        // The node budget or the deadline ran out before every window was searched.
        bool exhausted = false;
        // Some program had windows but marked none of them active.
        bool foundInactiveProgram = false;
    };

    // Takes the focus reports that arrived meanwhile and answers the element they name, if any.
    using ArrivedFocus = std::function<std::optional<AccessibleElement>()>;

    // `reader` must outlive the search.
    explicit AtSpiFocusSearch(AtSpiElementReader& reader) : reader_(reader) {}

    // Searches the chosen windows of `programs` in order for the focus and remembers it with its window.
    WindowSearch searchWindows(const std::vector<AccessibleElement>& programs, WindowChoice choice,
                               int& budget, std::int64_t deadline);
    // The focus in the first active window of `programs` once one is active again, or the one a report
    // that comes in meanwhile names, within the settle time.
    std::optional<AccessibleElement> focusAfterGrab(const std::vector<AccessibleElement>& programs,
                                                    int& budget, std::int64_t deadline,
                                                    const ArrivedFocus& arrivedFocus);

private:
    std::optional<AccessibleElement> searchFocus(const AccessibleElement& root, int& budget,
                                                 std::int64_t deadline);
    std::vector<AccessibleElement> activeWindows(const std::vector<AccessibleElement>& windows);

    AtSpiElementReader& reader_;
};

}  // namespace quorvane
