#include "platform/linux/atspi/AtSpiAccessibleElementPort.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QTimer>

namespace quorvane {

namespace {

const AccessibleElement kRegistryRoot{"org.a11y.atspi.Registry", "/org/a11y/atspi/accessible/root"};

}  // namespace

// Receives the programs' focus events on the main thread and hands them to the port.
class AtSpiAccessibleElementPort::FocusFollower final : public QObject {
    Q_OBJECT

public:
    explicit FocusFollower(AtSpiAccessibleElementPort& port) : port_(port) {}

public slots:
    void stateChanged(const QDBusMessage& message) {
        const QVariantList arguments = message.arguments();
        if (arguments.size() < 2 || arguments[0].toString() != QLatin1String("focused")) return;
        port_.memory_.report({message.service().toStdString(), message.path().toStdString()},
                             arguments[1].toInt() != 0);
    }

private:
    AtSpiAccessibleElementPort& port_;
};

Date AtSpiAccessibleElementPort::SteadyClock::now() const {
    return Date(double(AtSpiBus::nowMilliseconds()) / 1000.0);
}

AtSpiAccessibleElementPort::AtSpiAccessibleElementPort(const FrontmostApplicationProvider* frontmost,
                                                       const QString& sessionBusAddress,
                                                       const ScreenProvider* screens)
    : frontmost_(frontmost),
      bus_(
          sessionBusAddress,
          [this] {
              reader_.forgetConnection();
              memory_.clear();
          },
          [this](QDBusConnection& accessibility) { followFocus(accessibility); }),
      reader_(bus_, frontmost, screens),
      search_(reader_) {
    // Focus moves before any lookup asks for it: connect once the program is up, without holding up its
    // start, and quietly, since a desktop without the bus is no fault until a caret is asked for.
    focusFollower_ = std::make_unique<FocusFollower>(*this);
    QTimer::singleShot(0, focusFollower_.get(), [this] { bus_.connectInBackground(); });
}

AtSpiAccessibleElementPort::~AtSpiAccessibleElementPort() = default;

void AtSpiAccessibleElementPort::followFocus(QDBusConnection& accessibility) {
    accessibility.connect(QString(), QString(), "org.a11y.atspi.Event.Object", "StateChanged",
                          focusFollower_.get(), SLOT(stateChanged(QDBusMessage)));
    // Programs send only the events someone registered for. Not waited for: the answer changes nothing here.
    QDBusMessage registration = QDBusMessage::createMethodCall(
        "org.a11y.atspi.Registry", "/org/a11y/atspi/registry", "org.a11y.atspi.Registry", "RegisterEvent");
    registration << QStringLiteral("object:state-changed:focused") << QStringList() << QString();
    accessibility.asyncCall(registration, callTimeoutMilliseconds);
}

void AtSpiAccessibleElementPort::takeArrivedFocusEvents() {
    // Blocking calls leave the events that came meanwhile queued; only the follower's are delivered here.
    if (focusFollower_) QCoreApplication::sendPostedEvents(focusFollower_.get(), QEvent::MetaCall);
}

std::optional<AccessibleElement> AtSpiAccessibleElementPort::reportedFocus(
    const std::optional<std::int64_t>& frontProcess) {
    using Standing = AtSpiFocusMemory::Standing;
    return memory_.recall([&](const AccessibleElement& element) {
        // Only the front program's: the focus of a window left behind is no caret to paste at.
        const auto owner = bus_.processId(element.owner);
        if (!owner) return Standing::passedOver;
        if (frontProcess ? *owner != *frontProcess : *owner == QCoreApplication::applicationPid())
            return Standing::passedOver;
        // Only text: Writer names its window's root pane focused right after the paragraph with the caret.
        const auto state = reader_.states(element);
        if (!state || !AtSpiElementReader::hasState(*state.value, ATSPI_STATE_EDITABLE))
            return Standing::passedOver;
        return AtSpiElementReader::hasState(*state.value, ATSPI_STATE_FOCUSED) ? Standing::focused
                                                                               : Standing::unfocused;
    });
}

bool AtSpiAccessibleElementPort::isAccessibilityBusAvailable() {
    return bus_.ensure() == AccessibilityError::success;
}

AccessibilityResult<AccessibleElement> AtSpiAccessibleElementPort::focusedElement() {
    using Result = AccessibilityResult<AccessibleElement>;
    if (const AccessibilityError error = bus_.ensure(); error != AccessibilityError::success) {
        return Result::failed(error);
    }
    std::optional<std::int64_t> processId;
    if (frontmost_) {
        if (auto application = frontmost_->frontmostApplication()) processId = application->processIdentifier;
    }
    // Asked of the program itself, not of the registry: a registry slow to answer (a loaded machine) does
    // not hold up a focus that was reported.
    takeArrivedFocusEvents();
    if (auto reported = reportedFocus(processId)) return {reported, AccessibilityError::success};

    const auto programs = reader_.children(kRegistryRoot);
    if (!programs) return Result::failed(programs.error);

    const std::int64_t ownProcess = QCoreApplication::applicationPid();
    std::vector<AccessibleElement> candidates;
    for (const auto& program : *programs.value) {
        const auto pid = bus_.processId(program.owner);
        if (!pid) continue;
        if (processId ? *pid == *processId : *pid != ownProcess) candidates.push_back(program);
    }

    const std::int64_t deadline = AtSpiBus::nowMilliseconds() + focusSearchTimeoutMilliseconds;
    int budget = focusSearchNodeLimit;
    // The active window first; the others only when the program marks none active.
    const auto search =
        search_.searchWindows(candidates, AtSpiFocusSearch::WindowChoice::activeOrAll, budget, deadline);
    if (search.focused) return {search.focused, AccessibilityError::success};
    if (search.exhausted) {
        takeArrivedFocusEvents();
        if (auto reported = reportedFocus(processId)) return {reported, AccessibilityError::success};
        return Result::failed(AccessibilityError::timedOut);
    }
    // Nothing has the focus: a held hot key's grab may have taken it just now, and its program told us so
    // while we searched.
    takeArrivedFocusEvents();
    if (auto reported = reportedFocus(processId)) return {reported, AccessibilityError::success};
    // Or it did not tell (Qt's bridge reports no loss to a listener that came after it): the front program
    // then marks no window active until the grab ends as the key comes up, and its field has the focus back.
    if (processId && search.foundInactiveProgram) {
        const auto arrived = [&] {
            takeArrivedFocusEvents();
            return reportedFocus(processId);
        };
        if (auto focused = search_.focusAfterGrab(candidates, budget, deadline, arrived))
            return {focused, AccessibilityError::success};
    }
    return Result::failed(AccessibilityError::noValue);
}

AccessibilityResult<std::string> AtSpiAccessibleElementPort::role(const AccessibleElement& element) {
    return reader_.role(element);
}

AccessibilityResult<AccessibleElement> AtSpiAccessibleElementPort::window(const AccessibleElement& element) {
    return reader_.window(element);
}

AccessibilityResult<ScreenRect> AtSpiAccessibleElementPort::frame(const AccessibleElement& element) {
    return reader_.frame(element);
}

AccessibilityResult<std::string> AtSpiAccessibleElementPort::value(const AccessibleElement& element) {
    return reader_.value(element);
}

AccessibilityResult<std::string> AtSpiAccessibleElementPort::selectedText(const AccessibleElement& element) {
    return reader_.selectedText(element);
}

AccessibilityResult<AccessibleTextRange> AtSpiAccessibleElementPort::selectedTextRange(
    const AccessibleElement& element) {
    return reader_.selectedTextRange(element);
}

AccessibilityResult<AccessibleTextRange> AtSpiAccessibleElementPort::visibleCharacterRange(
    const AccessibleElement& element) {
    return reader_.visibleCharacterRange(element);
}

AccessibilityResult<std::vector<AccessibleElement>> AtSpiAccessibleElementPort::children(
    const AccessibleElement& element) {
    return reader_.children(element);
}

AccessibilityResult<ScreenRect> AtSpiAccessibleElementPort::boundsForRange(const AccessibleElement& element,
                                                                           AccessibleTextRange range) {
    return reader_.boundsForRange(element, range);
}

AccessibilityResult<AccessibleTextMarkerRange> AtSpiAccessibleElementPort::selectedTextMarkerRange(
    const AccessibleElement& element) {
    return reader_.selectedTextMarkerRange(element);
}

AccessibilityResult<ScreenRect> AtSpiAccessibleElementPort::boundsForTextMarkerRange(
    const AccessibleElement& element, AccessibleTextMarkerRange range) {
    return reader_.boundsForTextMarkerRange(element, range);
}

}  // namespace quorvane

#include "AtSpiAccessibleElementPort.moc"
