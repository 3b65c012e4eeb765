#include "platform/linux/atspi/AtSpiFocusSearch.h"

#include <QThread>
#include <algorithm>

#include "platform/linux/atspi/AtSpiBus.h"

namespace quorvane {

std::optional<AccessibleElement> AtSpiFocusSearch::searchFocus(const AccessibleElement& root, int& budget,
                                                               std::int64_t deadline) {
    // Depth first through the elements on screen; lists that manage their own items are skipped, since a
    // focused text field is never one of thousands of rows. GTK 4 marks nothing below its window as showing,
    // only as visible: below a window that marks no element showing, visible ones count as on screen.
    struct Pending {
        AccessibleElement element;
        bool showingMarked = false;
    };
    std::vector<Pending> pending{{root, false}};
    // A focused element without text, whose own focused text may lie below it (KDE's editor marks its
    // view's containers focused as well as the text), and how far below it is still looked for.
    std::optional<AccessibleElement> focusedContainer;
    int containerBudget = focusedContainerNodeLimit;
    while (!pending.empty()) {
        if (--budget < 0 || AtSpiBus::nowMilliseconds() > deadline) return focusedContainer;
        if (focusedContainer && --containerBudget < 0) return focusedContainer;
        const Pending next = pending.back();
        const AccessibleElement& element = next.element;
        pending.pop_back();
        const auto state = reader_.states(element);
        if (!state) continue;
        if (AtSpiElementReader::hasState(*state.value, ATSPI_STATE_FOCUSED)) {
            if (AtSpiElementReader::hasState(*state.value, ATSPI_STATE_EDITABLE)) return element;
            if (!focusedContainer) {
                // The focus is within it, if anywhere: nothing beside it is looked at any more.
                focusedContainer = element;
                pending.clear();
            }
        }
        const bool showing = AtSpiElementReader::hasState(*state.value, ATSPI_STATE_SHOWING);
        const bool onScreen = showing || (!next.showingMarked &&
                                          AtSpiElementReader::hasState(*state.value, ATSPI_STATE_VISIBLE));
        if (!(element == root) && !onScreen) continue;
        if (AtSpiElementReader::hasState(*state.value, ATSPI_STATE_MANAGES_DESCENDANTS)) continue;
        const auto below = reader_.children(element);
        if (!below) continue;
        const bool marked = next.showingMarked || (showing && !(element == root));
        for (auto child = below.value->rbegin(); child != below.value->rend(); ++child)
            pending.push_back({*child, marked});
    }
    return focusedContainer;
}

std::vector<AccessibleElement> AtSpiFocusSearch::activeWindows(
    const std::vector<AccessibleElement>& windows) {
    std::vector<AccessibleElement> active;
    for (const auto& window : windows) {
        const auto state = reader_.states(window);
        if (state && AtSpiElementReader::hasState(*state.value, ATSPI_STATE_ACTIVE)) active.push_back(window);
    }
    return active;
}

AtSpiFocusSearch::WindowSearch AtSpiFocusSearch::searchWindows(const std::vector<AccessibleElement>& programs,
                                                               WindowChoice choice, int& budget,
                                                               std::int64_t deadline) {
    WindowSearch search;
    for (const auto& program : programs) {
        const auto windows = reader_.children(program);
        if (!windows) continue;
        std::vector<AccessibleElement> searched = activeWindows(*windows.value);
        if (searched.empty() && !windows.value->empty()) {
            search.foundInactiveProgram = true;
            if (choice == WindowChoice::activeOrAll) searched = *windows.value;
        }
        for (const auto& window : searched) {
            if (auto focused = searchFocus(window, budget, deadline)) {
                // Remembered so that asking for the focus's window needs no walk up the tree.
                reader_.rememberWindow(*focused, window);
                search.focused = focused;
                return search;
            }
            if (budget < 0 || AtSpiBus::nowMilliseconds() > deadline) {
                search.exhausted = true;
                return search;
            }
        }
    }
    return search;
}

std::optional<AccessibleElement> AtSpiFocusSearch::focusAfterGrab(
    const std::vector<AccessibleElement>& programs, int& budget, std::int64_t deadline,
    const ArrivedFocus& arrivedFocus) {
    const std::int64_t settled = std::min(deadline, AtSpiBus::nowMilliseconds() + grabSettleMilliseconds);
    while (AtSpiBus::nowMilliseconds() < settled) {
        QThread::msleep(grabPollMilliseconds);
        const WindowSearch search = searchWindows(programs, WindowChoice::activeOnly, budget, deadline);
        if (search.focused || search.exhausted) return search.focused;
        // On a busy machine the program's report that the grab took its focus may come only now.
        if (auto reported = arrivedFocus()) return reported;
    }
    return std::nullopt;
}

}  // namespace quorvane
