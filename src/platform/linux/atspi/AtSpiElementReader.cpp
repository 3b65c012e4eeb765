#include "platform/linux/atspi/AtSpiElementReader.h"

#include <QDBusArgument>
#include <QDBusObjectPath>
#include <algorithm>
#include <cstdlib>

#include "base/Logger.h"
#include "platform/FlatCaretBoxes.h"
#include "platform/linux/atspi/AtSpiLineEditText.h"
#include "platform/linux/atspi/AtSpiMisplacedPane.h"

namespace quorvane {

namespace {

constexpr const char* kLogCategory = "AtSpiAccessibleElementPort";
constexpr const char* kAccessible = "org.a11y.atspi.Accessible";
constexpr const char* kComponent = "org.a11y.atspi.Component";
constexpr const char* kText = "org.a11y.atspi.Text";
constexpr const char* kApplication = "org.a11y.atspi.Application";
// Where every program answers for itself as a whole.
constexpr const char* kApplicationRoot = "/org/a11y/atspi/accessible/root";

using Reply = AtSpiBus::Reply;

std::optional<AccessibleElement> objectReference(const QVariant& value) {
    if (!value.canConvert<QDBusArgument>()) return std::nullopt;
    const QDBusArgument argument = value.value<QDBusArgument>();
    if (argument.currentSignature() != "(so)") return std::nullopt;
    QString owner;
    QDBusObjectPath path;
    argument.beginStructure();
    argument >> owner >> path;
    argument.endStructure();
    return AccessibleElement{owner.toStdString(), path.path().toStdString()};
}

std::optional<std::vector<AccessibleElement>> objectReferences(const QVariant& value) {
    if (!value.canConvert<QDBusArgument>()) return std::nullopt;
    const QDBusArgument argument = value.value<QDBusArgument>();
    if (argument.currentSignature() != "a(so)") return std::nullopt;
    std::vector<AccessibleElement> elements;
    argument.beginArray();
    while (!argument.atEnd()) {
        QString owner;
        QDBusObjectPath path;
        argument.beginStructure();
        argument >> owner >> path;
        argument.endStructure();
        elements.push_back({owner.toStdString(), path.path().toStdString()});
    }
    argument.endArray();
    return elements;
}

// A text extents method's answer: x, y, width and height.
std::optional<ScreenRect> rectangleOf(const Reply& reply) {
    if (reply.message.arguments().size() != 4) return std::nullopt;
    return ScreenRect{double(reply.argument(0).toInt()), double(reply.argument(1).toInt()),
                      double(reply.argument(2).toInt()), double(reply.argument(3).toInt())};
}

// The role names the port speaks, for the AT-SPI roles of text; every other role keeps AT-SPI's name.
std::optional<std::string> portRole(std::uint32_t role, std::uint64_t states) {
    switch (role) {
        case ATSPI_ROLE_PASSWORD_TEXT:
        case ATSPI_ROLE_EDITBAR:
        case ATSPI_ROLE_SPIN_BUTTON:
            return AccessibleRole::textField;
        case ATSPI_ROLE_ENTRY:
        case ATSPI_ROLE_TEXT:
            // Toolkits that mark neither state mean a single line far more often.
            return AtSpiElementReader::hasState(states, ATSPI_STATE_MULTI_LINE) ? AccessibleRole::textArea
                                                                                : AccessibleRole::textField;
        case ATSPI_ROLE_DOCUMENT_TEXT:
        case ATSPI_ROLE_PARAGRAPH:
        case ATSPI_ROLE_TERMINAL:
            return AccessibleRole::textArea;
        case ATSPI_ROLE_COMBO_BOX:
            return AccessibleRole::comboBox;
        case ATSPI_ROLE_DOCUMENT_WEB:
        case ATSPI_ROLE_DOCUMENT_FRAME:
            return AccessibleRole::webArea;
        default:
            return std::nullopt;
    }
}

}  // namespace

AtSpiElementReader::AtSpiElementReader(AtSpiBus& bus, const FrontmostApplicationProvider* frontmost,
                                       const ScreenProvider* screens)
    : bus_(bus), frontmost_(frontmost), screens_(screens) {}

void AtSpiElementReader::rememberWindow(const AccessibleElement& element, const AccessibleElement& window) {
    lastFocus_ = std::make_pair(element, window);
}

AccessibilityResult<std::uint64_t> AtSpiElementReader::states(const AccessibleElement& element) {
    const Reply reply = bus_.call(element, kAccessible, "GetState");
    if (!reply.ok()) return AccessibilityResult<std::uint64_t>::failed(reply.error);
    const QVariant value = reply.argument(0);
    if (!value.canConvert<QDBusArgument>()) {
        return AccessibilityResult<std::uint64_t>::failed(AccessibilityError::wrongType);
    }
    const auto words = qdbus_cast<QList<uint>>(value.value<QDBusArgument>());
    std::uint64_t states = 0;
    if (!words.isEmpty()) states |= words[0];
    if (words.size() > 1) states |= static_cast<std::uint64_t>(words[1]) << 32;
    return {states, AccessibilityError::success};
}

AccessibilityResult<std::string> AtSpiElementReader::role(const AccessibleElement& element) {
    using Result = AccessibilityResult<std::string>;
    const Reply reply = bus_.call(element, kAccessible, "GetRole");
    if (!reply.ok()) return Result::failed(reply.error);
    bool isNumber = false;
    const uint atspiRole = reply.argument(0).toUInt(&isNumber);
    if (!isNumber) return Result::failed(AccessibilityError::wrongType);
    const auto state = states(element);
    if (auto mapped = portRole(atspiRole, state ? *state.value : 0))
        return {mapped, AccessibilityError::success};
    const Reply name = bus_.call(element, kAccessible, "GetRoleName");
    if (!name.ok()) return Result::failed(name.error);
    return {name.argument(0).toString().toStdString(), AccessibilityError::success};
}

AccessibilityResult<AccessibleElement> AtSpiElementReader::parent(const AccessibleElement& element) {
    using Result = AccessibilityResult<AccessibleElement>;
    const Reply reply = bus_.property(element, kAccessible, "Parent");
    if (!reply.ok()) return Result::failed(reply.error);
    auto parent = objectReference(reply.propertyValue());
    if (!parent) return Result::failed(AccessibilityError::wrongType);
    if (parent->path == "/org/a11y/atspi/null" || parent->owner.empty()) {
        return Result::failed(AccessibilityError::noValue);
    }
    return {std::move(parent), AccessibilityError::success};
}

AccessibilityResult<AccessibleElement> AtSpiElementReader::window(const AccessibleElement& element) {
    using Result = AccessibilityResult<AccessibleElement>;
    if (lastFocus_ && lastFocus_->first == element) return {lastFocus_->second, AccessibilityError::success};
    // The window is the ancestor whose parent is the program itself; where the chain ends before the program
    // (a LibreOffice window may have no parent on the bus), the topmost ancestor is.
    AccessibleElement current = element;
    for (int depth = 0; depth < 64; ++depth) {
        const auto parent = this->parent(current);
        if (!parent) {
            if (parent.error == AccessibilityError::noValue && current != element) {
                return {current, AccessibilityError::success};
            }
            return Result::failed(parent.error);
        }
        const Reply parentRole = bus_.call(*parent.value, kAccessible, "GetRole");
        if (!parentRole.ok()) return Result::failed(parentRole.error);
        if (parentRole.argument(0).toUInt() == ATSPI_ROLE_APPLICATION) {
            if (current == element) return Result::failed(AccessibilityError::noValue);
            return {current, AccessibilityError::success};
        }
        current = *parent.value;
    }
    return Result::failed(AccessibilityError::noValue);
}

std::optional<ProgramUnits> AtSpiElementReader::programUnitsOf(const AccessibleElement& element,
                                                               uint coordinates) {
    if (!frontmost_) return std::nullopt;
    // One lookup asks for several rectangles of one element: its window is looked for once.
    const std::int64_t now = AtSpiBus::nowMilliseconds();
    if (units_ && units_->element == element && units_->coordinates == coordinates &&
        now - units_->atMilliseconds < unitsReuseMilliseconds) {
        return units_->units;
    }
    units_ = KnownUnits{element, coordinates, now, std::nullopt};
    const auto placement = frontmost_->activeWindowPlacement();
    if (!placement) return std::nullopt;
    // Another program's window says nothing of this one's units.
    const auto pid = bus_.processId(element.owner);
    if (pid && placement->processIdentifier && *pid != *placement->processIdentifier) return std::nullopt;
    const auto holder = window(element);
    // A window has no window above it: it is its own.
    if (!holder && holder.error != AccessibilityError::noValue) return std::nullopt;
    std::optional<ProgramUnits> units = libreOfficeUnits(element, placement->client, coordinates);
    if (!units) {
        const auto reported = deviceFrame(holder ? *holder.value : element, coordinates);
        if (!reported) return std::nullopt;
        units = programUnits(*reported.value, *placement);
    }
    if (units) {
        Logger::debug("Program window reported at " + std::to_string(int(units->reportedWindow.x)) + "," +
                          std::to_string(int(units->reportedWindow.y)) + " is at " +
                          std::to_string(int(units->deviceOrigin.x)) + "," +
                          std::to_string(int(units->deviceOrigin.y)) + " on screen, scale " +
                          std::to_string(units->scale),
                      kLogCategory);
    }
    units_->units = units;
    return units;
}

ScreenRect AtSpiElementReader::inOurPixels(const AccessibleElement& element, const ScreenRect& reported,
                                           uint coordinates) {
    const auto units = programUnitsOf(element, coordinates);
    const ScreenRect device = units ? units->devicePixels(reported) : reported;
    return screens_ ? deviceIndependentRect(device, screens_->screens()) : device;
}

AccessibilityResult<ScreenRect> AtSpiElementReader::frame(const AccessibleElement& element) {
    auto box = deviceFrame(element);
    if (box) box.value = inOurPixels(element, *box.value, ATSPI_COORD_TYPE_SCREEN);
    return box;
}

AccessibilityResult<ScreenRect> AtSpiElementReader::deviceFrame(const AccessibleElement& element,
                                                                uint coordinates) {
    using Result = AccessibilityResult<ScreenRect>;
    const Reply reply = bus_.call(element, kComponent, "GetExtents", {QVariant::fromValue(coordinates)});
    if (!reply.ok()) return Result::failed(reply.error);
    const QVariant value = reply.argument(0);
    if (!value.canConvert<QDBusArgument>()) return Result::failed(AccessibilityError::wrongType);
    const QDBusArgument argument = value.value<QDBusArgument>();
    if (argument.currentSignature() != "(iiii)") return Result::failed(AccessibilityError::wrongType);
    int x = 0, y = 0, width = 0, height = 0;
    argument.beginStructure();
    argument >> x >> y >> width >> height;
    argument.endStructure();
    return {ScreenRect{double(x), double(y), double(width), double(height)}, AccessibilityError::success};
}

AccessibilityResult<std::string> AtSpiElementReader::text(const AccessibleElement& element,
                                                          std::int64_t start, std::int64_t end) {
    using Result = AccessibilityResult<std::string>;
    const Reply reply = bus_.call(element, kText, "GetText", {int(start), int(end)});
    if (!reply.ok()) return Result::failed(reply.error);
    if (reply.argument(0).metaType().id() != QMetaType::QString)
        return Result::failed(AccessibilityError::wrongType);
    return {reply.argument(0).toString().toStdString(), AccessibilityError::success};
}

AccessibilityResult<std::string> AtSpiElementReader::value(const AccessibleElement& element) {
    using Result = AccessibilityResult<std::string>;
    const Reply count = bus_.property(element, kText, "CharacterCount");
    if (!count.ok()) return Result::failed(count.error);
    return text(element, 0, count.propertyValue().toInt());
}

AccessibilityResult<std::int64_t> AtSpiElementReader::caretOffset(const AccessibleElement& element) {
    using Result = AccessibilityResult<std::int64_t>;
    const Reply reply = bus_.property(element, kText, "CaretOffset");
    if (!reply.ok()) return Result::failed(reply.error);
    bool isNumber = false;
    const int offset = reply.propertyValue().toInt(&isNumber);
    if (!isNumber) return Result::failed(AccessibilityError::wrongType);
    if (offset < 0) return Result::failed(AccessibilityError::noValue);
    return {offset, AccessibilityError::success};
}

AccessibilityResult<AccessibleTextRange> AtSpiElementReader::selectedTextRange(
    const AccessibleElement& element) {
    using Result = AccessibilityResult<AccessibleTextRange>;
    const auto caret = caretOffset(element);
    if (!caret) return Result::failed(caret.error);
    const Reply count = bus_.call(element, kText, "GetNSelections");
    if (count.ok() && count.argument(0).toInt() > 0) {
        const Reply selection = bus_.call(element, kText, "GetSelection", {0});
        if (selection.ok()) {
            const int start = selection.argument(0).toInt();
            const int end = selection.argument(1).toInt();
            if (start != end) {
                return {AccessibleTextRange{std::min(start, end), std::abs(end - start)},
                        AccessibilityError::success};
            }
        }
    }
    return {AccessibleTextRange{*caret.value, 0}, AccessibilityError::success};
}

AccessibilityResult<std::string> AtSpiElementReader::selectedText(const AccessibleElement& element) {
    using Result = AccessibilityResult<std::string>;
    const auto state = states(element);
    if (!state) return Result::failed(state.error);
    // Read-only text (labels, documents) has a selection too, but no caret to paste at.
    if (!hasState(*state.value, ATSPI_STATE_EDITABLE)) return Result::failed(AccessibilityError::unsupported);
    const auto range = selectedTextRange(element);
    if (!range) return Result::failed(range.error);
    if (range.value->length == 0) return {std::string(), AccessibilityError::success};
    return text(element, range.value->location, range.value->location + range.value->length);
}

AccessibilityResult<AccessibleTextRange> AtSpiElementReader::visibleCharacterRange(
    const AccessibleElement& element) {
    using Result = AccessibilityResult<AccessibleTextRange>;
    // AT-SPI has no such attribute: the offsets under the frame's first and last corners stand for it.
    const auto box = deviceFrame(element);
    if (!box) return Result::failed(box.error);
    auto offsetAt = [&](double x, double y) {
        return bus_.call(element, kText, "GetOffsetAtPoint",
                         {int(x), int(y), QVariant::fromValue(uint(ATSPI_COORD_TYPE_SCREEN))});
    };
    const Reply first = offsetAt(box.value->minX() + 1, box.value->minY() + 1);
    if (!first.ok()) return Result::failed(first.error);
    const Reply last = offsetAt(box.value->maxX() - 1, box.value->maxY() - 1);
    if (!last.ok()) return Result::failed(last.error);
    const int start = first.argument(0).toInt();
    const int end = last.argument(0).toInt();
    if (start < 0 || end < start) return Result::failed(AccessibilityError::noValue);
    return {AccessibleTextRange{start, end - start}, AccessibilityError::success};
}

AccessibilityResult<std::vector<AccessibleElement>> AtSpiElementReader::children(
    const AccessibleElement& element) {
    using Result = AccessibilityResult<std::vector<AccessibleElement>>;
    const Reply reply = bus_.call(element, kAccessible, "GetChildren");
    if (!reply.ok() && reply.error != AccessibilityError::timedOut) return childrenOneByOne(element);
    if (!reply.ok()) return Result::failed(reply.error);
    auto elements = objectReferences(reply.argument(0));
    if (!elements) return Result::failed(AccessibilityError::wrongType);
    return {std::move(elements), AccessibilityError::success};
}

AccessibilityResult<std::vector<AccessibleElement>> AtSpiElementReader::childrenOneByOne(
    const AccessibleElement& element) {
    using Result = AccessibilityResult<std::vector<AccessibleElement>>;
    const Reply count = bus_.property(element, kAccessible, "ChildCount");
    if (!count.ok()) return Result::failed(count.error);
    std::vector<AccessibleElement> elements;
    const int total = std::min(count.propertyValue().toInt(), childrenOneByOneLimit);
    for (int index = 0; index < total; ++index) {
        const Reply child = bus_.call(element, kAccessible, "GetChildAtIndex", {index});
        if (!child.ok()) return Result::failed(child.error);
        if (auto reference = objectReference(child.argument(0))) elements.push_back(*reference);
    }
    return {std::move(elements), AccessibilityError::success};
}

AccessibilityResult<ScreenRect> AtSpiElementReader::textExtents(const AccessibleElement& element,
                                                                const char* method, QVariantList arguments) {
    using Result = AccessibilityResult<ScreenRect>;
    Reply reply = bus_.call(element, kText, method, arguments + QVariantList{uint(ATSPI_COORD_TYPE_SCREEN)});
    uint coordinates = ATSPI_COORD_TYPE_SCREEN;
    // GTK 4's text answers only in its window's coordinates ("Unsupported coordinate space").
    if (!reply.ok() && reply.error != AccessibilityError::timedOut) {
        coordinates = ATSPI_COORD_TYPE_WINDOW;
        reply = bus_.call(element, kText, method, arguments + QVariantList{coordinates});
    }
    if (!reply.ok()) return Result::failed(reply.error);
    auto rect = rectangleOf(reply);
    if (!rect) return Result::failed(AccessibilityError::wrongType);
    if (coordinates == ATSPI_COORD_TYPE_SCREEN) {
        auto by = misplacedPaneShift(element);
        // A box of no size stands for a character the program has none for (past the text's end).
        if (!by && (rect->width > 0 || rect->height > 0)) by = lineEditTextShift(element);
        if (by) {
            rect->x += by->x;
            rect->y += by->y;
        }
    }
    return {inOurPixels(element, *rect, coordinates), AccessibilityError::success};
}

std::optional<ScreenPoint> AtSpiElementReader::knownShift(
    std::optional<KnownShift>& known, const AccessibleElement& element,
    const std::function<std::optional<ScreenPoint>()>& measure) {
    const std::int64_t now = AtSpiBus::nowMilliseconds();
    if (known && known->element == element && now - known->atMilliseconds < unitsReuseMilliseconds)
        return known->shift;
    known = KnownShift{element, now, measure()};
    return known->shift;
}

std::optional<ScreenPoint> AtSpiElementReader::misplacedPaneShift(const AccessibleElement& element) {
    if (toolkitOf(element) != "VCL") return std::nullopt;
    return knownShift(paneShift_, element, [&] {
        // The element's extents and its ancestors' up to the window; the pane sits a few levels up.
        std::vector<ScreenRect> chain;
        AccessibleElement current = element;
        for (int depth = 0; depth < 32; ++depth) {
            const auto extents = deviceFrame(current, ATSPI_COORD_TYPE_SCREEN);
            if (!extents) break;
            chain.push_back(*extents.value);
            const auto up = parent(current);
            if (!up) break;
            current = *up.value;
        }
        return AtSpiMisplacedPane::shiftAlong(chain);
    });
}

std::optional<ScreenPoint> AtSpiElementReader::lineEditTextShift(const AccessibleElement& element) {
    // The shift found for the field last time is where the search starts: a hot key pressed again in the
    // same field rarely finds it moved or scrolled.
    std::optional<double> expected;
    if (lineEditShift_ && lineEditShift_->element == element && lineEditShift_->shift)
        expected = lineEditShift_->shift->x;
    return knownShift(lineEditShift_, element, [&]() -> std::optional<ScreenPoint> {
        if (!isQtLineEdit(element)) return std::nullopt;
        const auto caret = caretOffset(element);
        const auto field = deviceFrame(element, ATSPI_COORD_TYPE_SCREEN);
        if (!caret || !field || !field.value->isFinite() || field.value->width <= 0) return std::nullopt;
        const int left = int(field.value->minX());
        const int right = int(field.value->maxX()) - 1;
        const int lineY = int(field.value->midY());
        const AtSpiLineEditText::OffsetAt offsetAt = [&](int x) -> std::optional<std::int64_t> {
            const Reply reply = bus_.call(element, kText, "GetOffsetAtPoint",
                                          {x, lineY, QVariant::fromValue(uint(ATSPI_COORD_TYPE_SCREEN))});
            bool read = false;
            const int offset = reply.ok() ? reply.argument(0).toInt(&read) : -1;
            if (!read || offset < 0) return std::nullopt;
            return offset;
        };
        // The character before the caret, or after it where the one before has scrolled out of sight.
        for (const std::int64_t character : {*caret.value - 1, *caret.value}) {
            if (character < 0) continue;
            const Reply reply = bus_.call(element, kText, "GetCharacterExtents",
                                          {int(character), uint(ATSPI_COORD_TYPE_SCREEN)});
            const auto box = reply.ok() ? rectangleOf(reply) : std::nullopt;
            if (!box) return std::nullopt;
            if (const auto by = AtSpiLineEditText::shift(*box, character, left, right, offsetAt, expected))
                return ScreenPoint{*by, 0};
        }
        return std::nullopt;
    });
}

std::optional<ProgramUnits> AtSpiElementReader::libreOfficeUnits(const AccessibleElement& element,
                                                                 const ScreenRect& client, uint coordinates) {
    // LibreOffice names itself "soffice"; on its own toolkit ("VCL") the misplaced pane is found instead.
    if (coordinates != ATSPI_COORD_TYPE_SCREEN || toolkitOf(element) == "VCL") return std::nullopt;
    auto program = programNames_.find(element.owner);
    if (program == programNames_.end()) {
        const Reply name = bus_.property({element.owner, kApplicationRoot}, kAccessible, "Name");
        if (!name.ok()) return std::nullopt;
        program = programNames_.emplace(element.owner, name.propertyValue().toString().toStdString()).first;
    }
    if (program->second != "soffice") return std::nullopt;
    AccessibleElement current = element;
    for (int depth = 0; depth < 32; ++depth) {
        const Reply role = bus_.call(current, kAccessible, "GetRole");
        if (!role.ok()) return std::nullopt;
        if (role.argument(0).toUInt() == ATSPI_ROLE_ROOT_PANE) {
            const auto pane = deviceFrame(current, coordinates);
            if (!pane) return std::nullopt;
            return AtSpiMisplacedPane::unitsBelowMenuBar(*pane.value, client);
        }
        const auto up = parent(current);
        if (!up) return std::nullopt;
        current = *up.value;
    }
    return std::nullopt;
}

std::optional<std::string> AtSpiElementReader::toolkitOf(const AccessibleElement& element) {
    auto toolkit = toolkits_.find(element.owner);
    if (toolkit == toolkits_.end()) {
        const Reply name = bus_.property({element.owner, kApplicationRoot}, kApplication, "ToolkitName");
        // Asked again next time when the program did not answer.
        if (!name.ok()) return std::nullopt;
        toolkit = toolkits_.emplace(element.owner, name.propertyValue().toString().toStdString()).first;
    }
    return toolkit->second;
}

AccessibilityResult<ScreenRect> AtSpiElementReader::characterExtents(const AccessibleElement& element,
                                                                     std::int64_t offset) {
    return textExtents(element, "GetCharacterExtents", {int(offset)});
}

AccessibilityResult<ScreenRect> AtSpiElementReader::rangeExtents(const AccessibleElement& element,
                                                                 std::int64_t start, std::int64_t end) {
    auto extents = textExtents(element, "GetRangeExtents", {int(start), int(end)});
    if (extents && extents.value->width <= 0 && extents.value->height <= 0)
        return AccessibilityResult<ScreenRect>::failed(AccessibilityError::noValue);
    return extents;
}

AccessibilityResult<ScreenRect> AtSpiElementReader::boundsForRange(const AccessibleElement& element,
                                                                   AccessibleTextRange range) {
    auto bounds = boundsAsReported(element, range);
    if (bounds && bounds.value->height > 0 && isQtLineEdit(element)) {
        // Qt's line edit gives its characters' boxes at its top edge but draws its line in its middle, a
        // few pixels lower (more at a larger scale): placed by the box, the panel would stand on the text.
        if (const auto field = frame(element); field && field.value->height > bounds.value->height) {
            bounds.value->y = field.value->y + (field.value->height - bounds.value->height) / 2;
        }
    }
    return bounds;
}

bool AtSpiElementReader::isQtLineEdit(const AccessibleElement& element) {
    // The toolkit first: it is known after the first lookup, the rest is asked each time.
    if (toolkitOf(element) != "Qt") return false;
    const auto state = states(element);
    if (!state || hasState(*state.value, ATSPI_STATE_MULTI_LINE)) return false;
    const Reply role = bus_.call(element, kAccessible, "GetRole");
    if (!role.ok()) return false;
    const uint atspiRole = role.argument(0).toUInt();
    return atspiRole == ATSPI_ROLE_ENTRY || atspiRole == ATSPI_ROLE_TEXT ||
           atspiRole == ATSPI_ROLE_PASSWORD_TEXT;
}

AccessibilityResult<ScreenRect> AtSpiElementReader::boundsAsReported(const AccessibleElement& element,
                                                                     AccessibleTextRange range) {
    using Result = AccessibilityResult<ScreenRect>;
    if (range.location < 0) return Result::failed(AccessibilityError::failure);
    if (range.length > 0) return rangeExtents(element, range.location, range.location + range.length);
    // The caret sits at the left edge of the character after it; at the end of the text there is none, so
    // it sits at the right edge of the character before it.
    auto at = characterExtents(element, range.location);
    if (!at) return at;
    if (at.value->height > 0) return {ScreenRect{at.value->x, at.value->y, 0, at.value->height}, at.error};
    std::optional<ScreenRect> before;
    if (range.location > 0) {
        auto box = characterExtents(element, range.location - 1);
        if (!box) return box;
        if (box.value->height > 0)
            return {ScreenRect{box.value->maxX(), box.value->y, 0, box.value->height}, box.error};
        before = box.value;
    }
    // KDE's editor view answers boxes of no height: their tops and left edges still place the caret.
    if (isFlatCharacterBox(*at.value))
        return flatCaret(element, range.location, at.value->origin(), at.value->width);
    if (before && isFlatCharacterBox(*before))
        return flatCaret(element, range.location, {before->maxX(), before->y}, before->width);
    return Result::failed(AccessibilityError::noValue);
}

std::optional<std::pair<std::int64_t, std::int64_t>> AtSpiElementReader::lineAround(
    const AccessibleElement& element, std::int64_t offset) {
    const Reply reply =
        bus_.call(element, kText, "GetTextAtOffset", {int(offset), uint(ATSPI_TEXT_BOUNDARY_LINE_START)});
    if (!reply.ok() || reply.message.arguments().size() != 3) return std::nullopt;
    bool startRead = false, endRead = false;
    const int start = reply.argument(1).toInt(&startRead);
    const int end = reply.argument(2).toInt(&endRead);
    if (!startRead || !endRead || start < 0 || end < start || offset < start) return std::nullopt;
    return std::make_pair(start, end);
}

AccessibilityResult<ScreenRect> AtSpiElementReader::flatCaret(const AccessibleElement& element,
                                                              std::int64_t offset, ScreenPoint caret,
                                                              double characterWidth) {
    using Result = AccessibilityResult<ScreenRect>;
    const auto view = frame(element);
    if (!view) return Result::failed(view.error);
    FlatCaretReadings readings;
    readings.caret = caret;
    readings.view = *view.value;
    readings.characterWidth = characterWidth;
    if (const auto holder = parent(element)) {
        if (const auto box = frame(*holder.value)) readings.viewParent = *box.value;
    }
    if (const auto line = lineAround(element, offset)) {
        const auto boxAt = [&](std::int64_t at) -> std::optional<ScreenRect> {
            const auto box = characterExtents(element, at);
            return box && box.value->isFinite() ? box.value : std::nullopt;
        };
        if (const auto start = boxAt(line->first)) readings.lineStartX = start->x;
        // The end of the line above, and the start of the line below.
        if (line->first > 0) {
            if (const auto above = boxAt(line->first - 1)) readings.lineAboveY = above->y;
        }
        if (line->second > line->first) {
            if (const auto below = boxAt(line->second); below && below->y != caret.y)
                readings.lineBelowY = below->y;
        }
    }
    const auto rect = caretFromFlatBoxes(readings);
    if (!rect) return Result::failed(AccessibilityError::noValue);
    return {rect, AccessibilityError::success};
}

AccessibilityResult<AccessibleTextMarkerRange> AtSpiElementReader::selectedTextMarkerRange(
    const AccessibleElement& element) {
    using Result = AccessibilityResult<AccessibleTextMarkerRange>;
    // AT-SPI marks text by offsets only; the marker range is the selection (or the caret) in offsets.
    const auto range = selectedTextRange(element);
    if (!range) return Result::failed(range.error);
    return {AccessibleTextMarkerRange{range.value->location, range.value->location + range.value->length},
            AccessibilityError::success};
}

AccessibilityResult<ScreenRect> AtSpiElementReader::boundsForTextMarkerRange(
    const AccessibleElement& element, AccessibleTextMarkerRange range) {
    if (range.end < range.start) return AccessibilityResult<ScreenRect>::failed(AccessibilityError::failure);
    return boundsForRange(element, {range.start, range.end - range.start});
}

}  // namespace quorvane
