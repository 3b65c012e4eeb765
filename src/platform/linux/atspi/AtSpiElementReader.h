#pragma once

// What one element of a program's accessibility tree says of itself over the accessibility bus: its role,
// window, children, text, selection and rectangles. Used by the accessibility port and its focus search.
// Main thread only: every read blocks on the bus until the program answers or the call times out.
//
// Rectangles come from the programs in their own units (their scale, and for GTK 4 relative to their window);
// they are put into the X server's pixels by the program's window (its rectangle on the bus against the
// active X window's) and, given the screens, answered in Qt's device-independent pixels.

#include <atspi/atspi-constants.h>

#include <QVariantList>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/AccessibleElementPort.h"
#include "platform/DevicePixels.h"
#include "platform/FrontmostApplicationProvider.h"
#include "platform/ScreenProvider.h"
#include "platform/linux/atspi/AtSpiBus.h"

namespace quorvane {

class AtSpiElementReader final {
public:
    // Children asked for one at a time at most, where a program answers no list of them (GTK 4).
    static constexpr int childrenOneByOneLimit = 256;
    // How long an element's program units, once worked out, serve again: the span of one lookup.
    static constexpr int unitsReuseMilliseconds = 300;

    static bool hasState(std::uint64_t states, AtspiStateType state) {
        return (states >> static_cast<unsigned>(state)) & 1u;
    }

    // `frontmost` and `screens` may be null (rectangles stay in the X server's pixels); all must outlive
    // the reader.
    AtSpiElementReader(AtSpiBus& bus, const FrontmostApplicationProvider* frontmost,
                       const ScreenProvider* screens);

    // A found focus's window, so that asking for it needs no walk up the tree.
    void rememberWindow(const AccessibleElement& element, const AccessibleElement& window);
    // What was learnt of the programs on an accessibility connection that another replaced.
    void forgetConnection() {
        lastFocus_.reset();
        toolkits_.clear();
        paneShift_.reset();
        lineEditShift_.reset();
        programNames_.clear();
    }

    AccessibilityResult<std::uint64_t> states(const AccessibleElement& element);
    AccessibilityResult<std::string> role(const AccessibleElement& element);
    AccessibilityResult<AccessibleElement> window(const AccessibleElement& element);
    AccessibilityResult<ScreenRect> frame(const AccessibleElement& element);
    AccessibilityResult<std::string> value(const AccessibleElement& element);
    AccessibilityResult<std::string> selectedText(const AccessibleElement& element);
    AccessibilityResult<AccessibleTextRange> selectedTextRange(const AccessibleElement& element);
    AccessibilityResult<AccessibleTextRange> visibleCharacterRange(const AccessibleElement& element);
    AccessibilityResult<std::vector<AccessibleElement>> children(const AccessibleElement& element);
    AccessibilityResult<ScreenRect> boundsForRange(const AccessibleElement& element,
                                                   AccessibleTextRange range);
    AccessibilityResult<AccessibleTextMarkerRange> selectedTextMarkerRange(const AccessibleElement& element);
    AccessibilityResult<ScreenRect> boundsForTextMarkerRange(const AccessibleElement& element,
                                                             AccessibleTextMarkerRange range);

private:
    AccessibilityResult<AccessibleElement> parent(const AccessibleElement& element);
    // boundsForRange() as the program reports it.
    AccessibilityResult<ScreenRect> boundsAsReported(const AccessibleElement& element,
                                                     AccessibleTextRange range);
    // A single-line text field of a Qt program.
    bool isQtLineEdit(const AccessibleElement& element);
    // The program's toolkit ("Qt", "GTK", "VCL", ...); nothing while it does not answer.
    std::optional<std::string> toolkitOf(const AccessibleElement& element);
    // How far LibreOffice's text extents of `element` are off what it draws (AtSpiMisplacedPane), in its
    // units; nothing for other programs.
    std::optional<ScreenPoint> misplacedPaneShift(const AccessibleElement& element);
    // How far a Qt line edit draws its text off its characters' boxes (AtSpiLineEditText), in its units;
    // nothing for other fields.
    std::optional<ScreenPoint> lineEditTextShift(const AccessibleElement& element);
    struct KnownShift;
    // `known`'s shift while it is the element's and fresh, else the one `measure` finds, remembered there.
    std::optional<ScreenPoint> knownShift(std::optional<KnownShift>& known, const AccessibleElement& element,
                                          const std::function<std::optional<ScreenPoint>()>& measure);
    // The children by their count and index, for programs that answer no list of them.
    AccessibilityResult<std::vector<AccessibleElement>> childrenOneByOne(const AccessibleElement& element);
    // `coordinates`: the AT-SPI coordinate type the program answered in (the screen's, or its window's).
    ScreenRect inOurPixels(const AccessibleElement& element, const ScreenRect& reported, uint coordinates);
    // How `element`'s program's units map to the X server's pixels, when its window is the active one.
    std::optional<ProgramUnits> programUnitsOf(const AccessibleElement& element, uint coordinates);
    // The units LibreOffice's root pane gives on its GTK 3 plugin (AtSpiMisplacedPane), `client` being its
    // active X window; nothing for other programs.
    std::optional<ProgramUnits> libreOfficeUnits(const AccessibleElement& element, const ScreenRect& client,
                                                 uint coordinates);
    // A text extents method's answer for `arguments`, in our pixels; in the window's coordinates where the
    // program answers none on the screen.
    AccessibilityResult<ScreenRect> textExtents(const AccessibleElement& element, const char* method,
                                                QVariantList arguments);
    // The element's extents as the program reports them, in `coordinates` (an AT-SPI coordinate type).
    AccessibilityResult<ScreenRect> deviceFrame(const AccessibleElement& element, uint coordinates = 0);
    AccessibilityResult<std::int64_t> caretOffset(const AccessibleElement& element);
    AccessibilityResult<ScreenRect> characterExtents(const AccessibleElement& element, std::int64_t offset);
    AccessibilityResult<ScreenRect> rangeExtents(const AccessibleElement& element, std::int64_t start,
                                                 std::int64_t end);
    AccessibilityResult<std::string> text(const AccessibleElement& element, std::int64_t start,
                                          std::int64_t end);
    // The offsets where the line holding `offset` starts and ends.
    std::optional<std::pair<std::int64_t, std::int64_t>> lineAround(const AccessibleElement& element,
                                                                    std::int64_t offset);
    // The caret at `offset` of a text whose character boxes have no height, `caret` being where its box puts
    // it (our pixels).
    AccessibilityResult<ScreenRect> flatCaret(const AccessibleElement& element, std::int64_t offset,
                                              ScreenPoint caret, double characterWidth);

    AtSpiBus& bus_;
    const FrontmostApplicationProvider* frontmost_;
    const ScreenProvider* screens_;
    // The window the last focus search found the focused element in.
    std::optional<std::pair<AccessibleElement, AccessibleElement>> lastFocus_;
    // The last element's misplaced-pane shift, and its line-edit shift, for the span of one lookup; the
    // line-edit shift also starts the next measure of the same field.
    struct KnownShift {
        AccessibleElement element;
        std::int64_t atMilliseconds = 0;
        std::optional<ScreenPoint> shift;
    };
    std::optional<KnownShift> paneShift_;
    std::optional<KnownShift> lineEditShift_;
    // The program units last worked out, for the element they were asked for.
    struct KnownUnits {
        AccessibleElement element;
        uint coordinates = 0;
        std::int64_t atMilliseconds = 0;
        std::optional<ProgramUnits> units;
    };
    std::optional<KnownUnits> units_;
    // Each program's toolkit ("Qt", "GTK", ...) by its bus name, which is never reused while the bus lives.
    std::map<std::string, std::string> toolkits_;
    // And each program's name ("soffice", ...), likewise.
    std::map<std::string, std::string> programNames_;
};

}  // namespace quorvane
