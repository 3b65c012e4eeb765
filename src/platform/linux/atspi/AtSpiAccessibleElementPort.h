#pragma once

// The accessibility tree of the desktop's programs over AT-SPI2: the focused element of the front program and
// what its elements say of themselves. Used by the floating panel to find the caret. Main thread only: calls
// block until the program answers or the time-out passes. It follows the programs' focus events from the
// moment it is made and asks the element they last named first, before walking the program's windows.

#include <QDBusConnection>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/AccessibleElementPort.h"
#include "platform/Clock.h"
#include "platform/FrontmostApplicationProvider.h"
#include "platform/ScreenProvider.h"
#include "platform/linux/atspi/AtSpiBus.h"
#include "platform/linux/atspi/AtSpiElementReader.h"
#include "platform/linux/atspi/AtSpiFocusMemory.h"
#include "platform/linux/atspi/AtSpiFocusSearch.h"

namespace quorvane {

class AtSpiAccessibleElementPort final : public AccessibleElementPort {
public:
    static constexpr int callTimeoutMilliseconds = AtSpiBus::callTimeoutMilliseconds;
    static constexpr int focusSearchTimeoutMilliseconds = AtSpiFocusSearch::focusSearchTimeoutMilliseconds;
    static constexpr int focusSearchNodeLimit = AtSpiFocusSearch::focusSearchNodeLimit;
    static constexpr int recentFocusMilliseconds = AtSpiFocusMemory::recentFocusMilliseconds;
    static constexpr int grabSettleMilliseconds = AtSpiFocusSearch::grabSettleMilliseconds;
    static constexpr int grabPollMilliseconds = AtSpiFocusSearch::grabPollMilliseconds;
    static constexpr std::size_t reportedFocusLimit = AtSpiFocusMemory::reportedFocusLimit;
    static constexpr int childrenOneByOneLimit = AtSpiElementReader::childrenOneByOneLimit;
    static constexpr int unitsReuseMilliseconds = AtSpiElementReader::unitsReuseMilliseconds;

    // `frontmost` (may be null: every program is searched, and rectangles are taken as the X server's
    // pixels) names the program whose focus counts and places its window; `screens` (may be null: rectangles
    // stay in X server pixels) scales rectangles. Both must outlive the
    // port. `sessionBusAddress` picks a session bus other than the process's own (tests).
    explicit AtSpiAccessibleElementPort(const FrontmostApplicationProvider* frontmost,
                                        const QString& sessionBusAddress = {},
                                        const ScreenProvider* screens = nullptr);
    ~AtSpiAccessibleElementPort() override;
    AtSpiAccessibleElementPort(const AtSpiAccessibleElementPort&) = delete;
    AtSpiAccessibleElementPort& operator=(const AtSpiAccessibleElementPort&) = delete;

    AccessibilityResult<AccessibleElement> focusedElement() override;
    AccessibilityResult<std::string> role(const AccessibleElement& element) override;
    AccessibilityResult<AccessibleElement> window(const AccessibleElement& element) override;
    AccessibilityResult<ScreenRect> frame(const AccessibleElement& element) override;
    AccessibilityResult<std::string> value(const AccessibleElement& element) override;
    AccessibilityResult<std::string> selectedText(const AccessibleElement& element) override;
    AccessibilityResult<AccessibleTextRange> selectedTextRange(const AccessibleElement& element) override;
    AccessibilityResult<AccessibleTextRange> visibleCharacterRange(const AccessibleElement& element) override;
    AccessibilityResult<std::vector<AccessibleElement>> children(const AccessibleElement& element) override;
    AccessibilityResult<ScreenRect> boundsForRange(const AccessibleElement& element,
                                                   AccessibleTextRange range) override;
    AccessibilityResult<AccessibleTextMarkerRange> selectedTextMarkerRange(
        const AccessibleElement& element) override;
    AccessibilityResult<ScreenRect> boundsForTextMarkerRange(const AccessibleElement& element,
                                                             AccessibleTextMarkerRange range) override;

    // True when the accessibility bus is there, switched on and connected (connecting if need be).
    bool isAccessibilityBusAvailable();

private:
    class FocusFollower;
    // The steady clock the focus memory ages its reports by.
    class SteadyClock final : public Clock {
    public:
        Date now() const override;
    };

    // Asks the programs on a fresh accessibility connection for their focus events and listens to them.
    void followFocus(QDBusConnection& accessibility);
    // The element last reported focused, when it is the front program's and has the focus still, or lost it
    // only just now.
    std::optional<AccessibleElement> reportedFocus(const std::optional<std::int64_t>& frontProcess);
    // Hands the follower the focus events that arrived while the port waited on blocking calls.
    void takeArrivedFocusEvents();

    const FrontmostApplicationProvider* frontmost_;
    SteadyClock clock_;
    AtSpiFocusMemory memory_{clock_};
    AtSpiBus bus_;
    AtSpiElementReader reader_;
    AtSpiFocusSearch search_;
    // Made after the bus and gone before it: the bus delivers to it.
    std::unique_ptr<FocusFollower> focusFollower_;
};

}  // namespace quorvane
