/*
 * Reads the focused text element, its caret, selection, text and on-screen rectangles from other
 * programs over the AT-SPI accessibility bus through blocking Qt D-Bus calls on the main thread.
 * The session bus is used only to check that accessibility is on and to find the accessibility
 * bus. ensureAccessibilityBus opens a private connection there, subscribes to focus state changes
 * and resets the caches tied to that connection. focusedElement trusts recently reported focus
 * events first, then walks the front program's windows depth first under a shared node budget and
 * deadline, and finally polls while a key grab settles. Rectangles are converted through the
 * active window's placement into device pixels, then into device-independent ones.
 */
#include "platform/linux/AtSpiAccessibleElementPort.h"

#include <atspi/atspi-constants.h>

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QThread>
#include <QTimer>
#include <QVariantMap>
#include <algorithm>
#include <atomic>
#include <chrono>

#include "base/Logger.h"
#include "platform/DevicePixels.h"

namespace quorvane {

namespace {

constexpr const char* kLogCategory = "AtSpiAccessibleElementPort";
constexpr const char* kAccessible = "org.a11y.atspi.Accessible";
constexpr const char* kComponent = "org.a11y.atspi.Component";
constexpr const char* kText = "org.a11y.atspi.Text";
// The registry root's children are the programs on the accessibility bus; focusedElement lists
// them before anything else.
const AccessibleElement kRegistryRoot{"org.a11y.atspi.Registry", "/org/a11y/atspi/accessible/root"};

// A steady clock, so changes to the wall clock cannot stretch or cut the search deadlines or the
// age of a reported focus loss.
std::int64_t nowMilliseconds() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// AT-SPI states form a 64-bit mask whose bit index is the state's enum value: a mask of 0b1000
// holds exactly the state whose value is 3.
bool hasState(std::uint64_t states, AtspiStateType state) {
    return (states >> static_cast<unsigned>(state)) & 1u;
}

// Matches by suffix only, so the same mapping holds whatever domain prefixes the error name. For
// example, "org.freedesktop.DBus.Error.UnknownMethod" becomes unsupported, and any name not listed
// becomes failure.
AccessibilityError errorFor(const QDBusMessage& reply) {
    const QString name = reply.errorName();
    if (name.endsWith(".NoReply") || name.endsWith(".Timeout") || name.endsWith(".TimedOut")) {
        return AccessibilityError::timedOut;
    }
    if (name.endsWith(".UnknownMethod") || name.endsWith(".UnknownInterface") ||
        name.endsWith(".UnknownObject") || name.endsWith(".UnknownProperty")) {
        return AccessibilityError::unsupported;
    }
    return AccessibilityError::failure;
}

// An AT-SPI object reference is a (bus name, object path) structure. Any other signature gives
// nothing rather than a misread element.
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

// An empty a(so) array gives an empty vector, which callers treat as "no children". That differs
// from nullopt, which means the reply had the wrong type.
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

// The role names the port speaks, for the AT-SPI roles of text; every other role keeps AT-SPI's name.
std::optional<std::string> portRole(std::uint32_t role, std::uint64_t states) {
    // For roles outside this list it returns nullopt, and role() then asks the program for its own
    // role name.
    switch (role) {
        case ATSPI_ROLE_PASSWORD_TEXT:
        case ATSPI_ROLE_EDITBAR:
        case ATSPI_ROLE_SPIN_BUTTON:
            return AccessibleRole::textField;
        case ATSPI_ROLE_ENTRY:
        case ATSPI_ROLE_TEXT:
            // Toolkits that mark neither state mean a single line far more often.
            return hasState(states, ATSPI_STATE_MULTI_LINE) ? AccessibleRole::textArea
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

// Each call yields a fresh name because connectToBus hands back an existing connection when the
// name is already in use. The counter is shared by all kinds and all ports, so the first session
// connection and then the first accessibility connection would be "quorvane-session-1" and
// "quorvane-a11y-2".
QString connectionName(const char* kind) {
    static std::atomic<int> counter{0};
    return QStringLiteral("quorvane-%1-%2").arg(QString::fromLatin1(kind)).arg(++counter);
}

}  // namespace

// Receives the programs' focus events on the main thread and hands them to the port.
class AtSpiAccessibleElementPort::FocusFollower final : public QObject {
    Q_OBJECT

public:
    explicit FocusFollower(AtSpiAccessibleElementPort& port) : port_(port) {}

public slots:
    // Only the "focused" state is followed. The second argument is non-zero for a gain and zero
    // for a loss. The sending connection's name and the object path together identify the element.
    void stateChanged(const QDBusMessage& message) {
        const QVariantList arguments = message.arguments();
        if (arguments.size() < 2 || arguments[0].toString() != QLatin1String("focused")) return;
        port_.focusReported({message.service().toStdString(), message.path().toStdString()},
                            arguments[1].toInt() != 0);
    }

private:
    AtSpiAccessibleElementPort& port_;
};

// Keeps the raw reply even when the call failed, so callers can read its arguments only after
// checking ok().
struct AtSpiAccessibleElementPort::Reply {
    QDBusMessage message;
    AccessibilityError error = AccessibilityError::success;

    bool ok() const { return error == AccessibilityError::success; }
    // An index past the reply's arguments yields an invalid QVariant, which later conversions
    // reject, instead of reading out of range.
    QVariant argument(int index) const {
        const QVariantList arguments = message.arguments();
        return index < arguments.size() ? arguments[index] : QVariant();
    }
    // A property's value, out of the variant Properties.Get wraps it in.
    QVariant propertyValue() const { return argument(0).value<QDBusVariant>().variant(); }
};

// An empty address means the default session bus. Any other address opens a private named
// connection, and the destructor later disconnects it by that name.
AtSpiAccessibleElementPort::AtSpiAccessibleElementPort(const FrontmostApplicationProvider* frontmost,
                                                       const QString& sessionBusAddress,
                                                       const ScreenProvider* screens)
    : frontmost_(frontmost), screens_(screens) {
    if (sessionBusAddress.isEmpty()) {
        session_ = std::make_unique<QDBusConnection>(QDBusConnection::sessionBus());
    } else {
        sessionConnectionName_ = connectionName("session");
        session_ = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(sessionBusAddress, sessionConnectionName_));
    }
    // Focus moves before any lookup asks for it: connect once the program is up, without holding up its
    // start, and quietly, since a desktop without the bus is no fault until a caret is asked for.
    focusFollower_ = std::make_unique<FocusFollower>(*this);
    // With the follower as context, the lambda runs on the next event-loop turn and is dropped if
    // the follower is destroyed first. Quiet mode neither logs nor changes busWasAvailable_.
    QTimer::singleShot(0, focusFollower_.get(), [this] { ensureAccessibilityBus(true); });
}

// The follower goes first so no queued focus slot reaches a port that is being torn down. Only
// connections this port opened by name are disconnected; the default session bus, whose name stays
// empty, is left alone.
AtSpiAccessibleElementPort::~AtSpiAccessibleElementPort() {
    focusFollower_.reset();
    accessibility_.reset();
    if (!accessibilityConnectionName_.isEmpty())
        QDBusConnection::disconnectFromBus(accessibilityConnectionName_);
    session_.reset();
    if (!sessionConnectionName_.isEmpty()) QDBusConnection::disconnectFromBus(sessionConnectionName_);
}

AccessibilityError AtSpiAccessibleElementPort::ensureAccessibilityBus(bool quiet) {
    // In quiet mode the error is returned silently. Otherwise a warning is logged only when the
    // bus goes from available to unavailable, so a run of failures logs once until success resets
    // busWasAvailable_.
    auto unavailable = [&](const QString& reason, AccessibilityError error) {
        if (quiet) return error;
        if (busWasAvailable_) {
            Logger::warning("Failed to reach the accessibility bus: " + reason.toStdString() +
                                "; carets are not read until it is back",
                            kLogCategory);
        }
        busWasAvailable_ = false;
        return error;
    };
    if (!session_ || !session_->isConnected()) {
        return unavailable("no session bus", AccessibilityError::unavailable);
    }

    QDBusMessage status = QDBusMessage::createMethodCall("org.a11y.Bus", "/org/a11y/bus",
                                                         "org.freedesktop.DBus.Properties", "GetAll");
    status << QStringLiteral("org.a11y.Status");
    // The status is asked on every call, even with a live connection, so switching accessibility
    // off is noticed on the next lookup.
    const QDBusMessage statusReply = session_->call(status, QDBus::Block, callTimeoutMilliseconds);
    if (statusReply.type() != QDBusMessage::ReplyMessage) {
        // A status call that timed out stays timedOut. Any other error, such as no org.a11y.Bus
        // service on the session bus, counts as unavailable.
        const AccessibilityError error = errorFor(statusReply) == AccessibilityError::timedOut
                                             ? AccessibilityError::timedOut
                                             : AccessibilityError::unavailable;
        return unavailable(statusReply.errorMessage(), error);
    }
    const QVariantMap properties =
        qdbus_cast<QVariantMap>(statusReply.arguments().value(0).value<QDBusArgument>());
    // Either flag is enough: a screen reader being on also turns the accessibility bus on.
    if (!properties.value("IsEnabled").toBool() && !properties.value("ScreenReaderEnabled").toBool()) {
        return unavailable("it is switched off", AccessibilityError::unavailable);
    }

    // The address is fetched and a connection opened only when there is none or it dropped; a
    // connected bus skips straight to success.
    if (!accessibility_ || !accessibility_->isConnected()) {
        QDBusMessage addressCall =
            QDBusMessage::createMethodCall("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress");
        const QDBusMessage addressReply = session_->call(addressCall, QDBus::Block, callTimeoutMilliseconds);
        const QString address = addressReply.arguments().value(0).toString();
        if (addressReply.type() != QDBusMessage::ReplyMessage || address.isEmpty()) {
            return unavailable("no address: " + addressReply.errorMessage(), AccessibilityError::unavailable);
        }
        // Everything cached belongs to the old connection: bus names map to process ids only on
        // that bus, and remembered elements name its connections. It is all dropped before
        // reconnecting.
        accessibility_.reset();
        if (!accessibilityConnectionName_.isEmpty()) {
            QDBusConnection::disconnectFromBus(accessibilityConnectionName_);
        }
        processIds_.clear();
        lastFocus_.reset();
        reportedFocus_.clear();
        // A new name each time, since the old name might still be registered and connectToBus
        // would return the old connection for it.
        accessibilityConnectionName_ = connectionName("a11y");
        accessibilityAddress_ = address;
        accessibility_ = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(address, accessibilityConnectionName_));
        if (!accessibility_->isConnected()) {
            return unavailable("cannot connect to " + address + ": " + accessibility_->lastError().message(),
                               AccessibilityError::unavailable);
        }
        // Subscribed once per new connection, so a reconnect renews the subscription and a live
        // connection does not repeat it.
        followFocus();
    }
    if (!busWasAvailable_) Logger::info("The accessibility bus is back", kLogCategory);
    busWasAvailable_ = true;
    return AccessibilityError::success;
}

void AtSpiAccessibleElementPort::followFocus() {
    // Empty service and path match StateChanged from any program and element. The slot runs in the
    // follower, on the main thread.
    accessibility_->connect(QString(), QString(), "org.a11y.atspi.Event.Object", "StateChanged",
                            focusFollower_.get(), SLOT(stateChanged(QDBusMessage)));
    // Programs send only the events someone registered for. Not waited for: the answer changes nothing here.
    QDBusMessage registration = QDBusMessage::createMethodCall(
        "org.a11y.atspi.Registry", "/org/a11y/atspi/registry", "org.a11y.atspi.Registry", "RegisterEvent");
    // The event string narrows the registration to focus state changes, the only events the
    // follower reads.
    registration << QStringLiteral("object:state-changed:focused") << QStringList() << QString();
    accessibility_->asyncCall(registration, callTimeoutMilliseconds);
}

// reportedFocus_ keeps gains newest first. A gain moves the element to the front with no loss
// time. A loss stamps the time only once, so a repeated loss keeps the earlier stamp. For example,
// with [A], gaining B gives [B, A]; losing A stamps A; losing an unknown C gives [B, A, C stamped
// now].
void AtSpiAccessibleElementPort::focusReported(const AccessibleElement& element, bool focused) {
    auto known = std::find_if(reportedFocus_.begin(), reportedFocus_.end(),
                              [&](const ReportedFocus& reported) { return reported.element == element; });
    if (focused) {
        if (known != reportedFocus_.end()) reportedFocus_.erase(known);
        reportedFocus_.insert(reportedFocus_.begin(), ReportedFocus{element, std::nullopt});
    } else if (known != reportedFocus_.end()) {
        if (!known->lostAtMilliseconds) known->lostAtMilliseconds = nowMilliseconds();
    } else {
        // An element losing the focus had it until now, even when its gain came before the port listened (a
        // program focused before ours started): when a grab takes it just then, it is the best guess.
        reportedFocus_.push_back(ReportedFocus{element, nowMilliseconds()});
    }
    // Truncation drops from the back, so old gains and stray losses are the first to go.
    if (reportedFocus_.size() > reportedFocusLimit) reportedFocus_.resize(reportedFocusLimit);
}

void AtSpiAccessibleElementPort::takeArrivedFocusEvents() {
    // Blocking calls leave the events that came meanwhile queued; only the follower's are delivered here.
    if (focusFollower_) QCoreApplication::sendPostedEvents(focusFollower_.get(), QEvent::MetaCall);
}

// Scans newest first and returns the first entry that passes. Entries are not removed, only
// restamped, so a later lookup can return the same element again.
std::optional<AccessibleElement> AtSpiAccessibleElementPort::reportedFocus(
    const std::optional<std::int64_t>& frontProcess) {
    for (ReportedFocus& reported : reportedFocus_) {
        // An entry lost longer ago than recentFocusMilliseconds is too old to be where a caret
        // still is; one never lost does not age.
        if (reported.lostAtMilliseconds &&
            nowMilliseconds() - *reported.lostAtMilliseconds > recentFocusMilliseconds) {
            continue;
        }
        // Only the front program's: the focus of a window left behind is no caret to paste at.
        const auto owner = processId(reported.element.owner);
        if (!owner) continue;
        // With a known front process only its elements pass: front pid 1234 keeps an element of
        // 1234 and skips one of 5678. Without one, everything but this program's own elements
        // passes.
        if (frontProcess ? *owner != *frontProcess : *owner == QCoreApplication::applicationPid()) continue;
        // Only text: Writer names its window's root pane focused right after the paragraph with the caret.
        const auto state = states(reported.element);
        // An element whose state cannot be read, for example because it is gone, is skipped like
        // any non-editable one.
        if (!state || !hasState(*state.value, ATSPI_STATE_EDITABLE)) continue;
        if (hasState(*state.value, ATSPI_STATE_FOCUSED)) {
            // Still focused: the loss stamp is cleared so the entry does not age out while it
            // keeps the focus.
            reported.lostAtMilliseconds.reset();
        } else if (!reported.lostAtMilliseconds) {
            // Its loss not reported yet: lost now, as far as the port can tell.
            reported.lostAtMilliseconds = nowMilliseconds();
        }
        return reported.element;
    }
    return std::nullopt;
}

bool AtSpiAccessibleElementPort::isAccessibilityBusAvailable() {
    // Not quiet, so an unreachable bus is logged here.
    return ensureAccessibilityBus() == AccessibilityError::success;
}

AtSpiAccessibleElementPort::Reply AtSpiAccessibleElementPort::call(const AccessibleElement& element,
                                                                   const char* interface, const char* method,
                                                                   const QVariantList& arguments) {
    // Blocking D-Bus calls are only made from the main thread, where the focus events are
    // delivered too.
    Q_ASSERT(QThread::currentThread() == QCoreApplication::instance()->thread());
    // Does not try to reconnect; only ensureAccessibilityBus does that.
    if (!accessibility_ || !accessibility_->isConnected()) return {{}, AccessibilityError::unavailable};
    QDBusMessage message = QDBusMessage::createMethodCall(
        QString::fromStdString(element.owner), QString::fromStdString(element.path),
        QString::fromLatin1(interface), QString::fromLatin1(method));
    message.setArguments(arguments);
    // Blocks for at most callTimeoutMilliseconds. A program that does not answer shows up as a
    // NoReply error, which errorFor maps to timedOut.
    QDBusMessage reply = accessibility_->call(message, QDBus::Block, callTimeoutMilliseconds);
    if (reply.type() != QDBusMessage::ReplyMessage) return {reply, errorFor(reply)};
    return {reply, AccessibilityError::success};
}

AtSpiAccessibleElementPort::Reply AtSpiAccessibleElementPort::property(const AccessibleElement& element,
                                                                       const char* interface,
                                                                       const char* name) {
    // The value comes back wrapped in a D-Bus variant; Reply::propertyValue unwraps it.
    return call(element, "org.freedesktop.DBus.Properties", "Get",
                {QString::fromLatin1(interface), QString::fromLatin1(name)});
}

AccessibilityResult<std::uint64_t> AtSpiAccessibleElementPort::states(const AccessibleElement& element) {
    const Reply reply = call(element, kAccessible, "GetState");
    if (!reply.ok()) return AccessibilityResult<std::uint64_t>::failed(reply.error);
    const QVariant value = reply.argument(0);
    if (!value.canConvert<QDBusArgument>()) {
        return AccessibilityResult<std::uint64_t>::failed(AccessibilityError::wrongType);
    }
    // GetState answers with 32-bit words, low half first: [0x4, 0x1] gives 0x100000004. Missing
    // words leave zero bits, and words past the second are ignored.
    const auto words = qdbus_cast<QList<uint>>(value.value<QDBusArgument>());
    std::uint64_t states = 0;
    if (!words.isEmpty()) states |= words[0];
    if (words.size() > 1) states |= static_cast<std::uint64_t>(words[1]) << 32;
    return {states, AccessibilityError::success};
}

// The budget is shared by the whole lookup and drops by one per element visited, root included: a
// budget of 2 visits two elements, then returns nothing. Callers tell a spent budget or deadline
// from a clean miss by checking both again afterwards.
std::optional<AccessibleElement> AtSpiAccessibleElementPort::searchFocus(const AccessibleElement& root,
                                                                         int& budget, std::int64_t deadline) {
    // Depth first through the elements on screen; lists that manage their own items are skipped, since a
    // focused text field is never one of thousands of rows. GTK 4 marks nothing below its window as showing,
    // only as visible: below a window that marks no element showing, visible ones count as on screen.
    struct Pending {
        AccessibleElement element;
        bool showingMarked = false;
    };
    std::vector<Pending> pending{{root, false}};
    while (!pending.empty()) {
        if (--budget < 0 || nowMilliseconds() > deadline) return std::nullopt;
        const Pending next = pending.back();
        const AccessibleElement& element = next.element;
        pending.pop_back();
        const auto state = states(element);
        // An element whose state cannot be read is dropped together with everything below it.
        if (!state) continue;
        if (hasState(*state.value, ATSPI_STATE_FOCUSED)) return element;
        const bool showing = hasState(*state.value, ATSPI_STATE_SHOWING);
        // Once an element below the root was marked showing, its descendants must be showing too.
        // If none is marked, visible is enough. Under a window whose panel is showing, a visible
        // but unshowing child is therefore skipped.
        const bool onScreen = showing || (!next.showingMarked && hasState(*state.value, ATSPI_STATE_VISIBLE));
        // The root is always expanded, even when it reports itself neither showing nor visible.
        if (!(element == root) && !onScreen) continue;
        if (hasState(*state.value, ATSPI_STATE_MANAGES_DESCENDANTS)) continue;
        const auto below = children(element);
        if (!below) continue;
        // The root's own showing flag does not count, so a window marked showing does not force
        // the stricter rule on its contents.
        const bool marked = next.showingMarked || (showing && !(element == root));
        // Children are pushed in reverse so the first child is popped first, keeping the walk in
        // document order.
        for (auto child = below.value->rbegin(); child != below.value->rend(); ++child)
            pending.push_back({*child, marked});
    }
    return std::nullopt;
}

std::optional<std::int64_t> AtSpiAccessibleElementPort::processId(const std::string& busName) {
    // Cached per bus name until the next reconnect. Failed lookups are not cached, so they are
    // asked again next time.
    if (auto known = processIds_.find(busName); known != processIds_.end()) return known->second;
    QDBusMessage call = QDBusMessage::createMethodCall("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                       "org.freedesktop.DBus", "GetConnectionUnixProcessID");
    call << QString::fromStdString(busName);
    // Asked of the accessibility bus's own daemon, since bus names are only meaningful on the bus
    // that assigned them.
    const QDBusMessage reply = accessibility_->call(call, QDBus::Block, callTimeoutMilliseconds);
    if (reply.type() != QDBusMessage::ReplyMessage) return std::nullopt;
    const auto pid = static_cast<std::int64_t>(reply.arguments().value(0).toUInt());
    processIds_[busName] = pid;
    return pid;
}

AccessibilityResult<AccessibleElement> AtSpiAccessibleElementPort::focusedElement() {
    using Result = AccessibilityResult<AccessibleElement>;
    if (const AccessibilityError error = ensureAccessibilityBus(); error != AccessibilityError::success) {
        return Result::failed(error);
    }
    // The registry is listed first, so a bus that cannot list its programs fails the lookup before
    // any reported focus is consulted.
    const auto programs = children(kRegistryRoot);
    if (!programs) return Result::failed(programs.error);

    // With no provider or no front application, processId stays empty and any program but this one
    // qualifies, as in reportedFocus.
    std::optional<std::int64_t> processId;
    if (frontmost_) {
        if (auto application = frontmost_->frontmostApplication()) processId = application->processIdentifier;
    }
    takeArrivedFocusEvents();
    if (auto reported = reportedFocus(processId)) return {reported, AccessibilityError::success};

    const std::int64_t ownProcess = QCoreApplication::applicationPid();
    std::vector<AccessibleElement> candidates;
    for (const auto& program : *programs.value) {
        const auto pid = this->processId(program.owner);
        if (!pid) continue;
        if (processId ? *pid == *processId : *pid != ownProcess) candidates.push_back(program);
    }

    // The deadline and budget are set once and shared by the window search and the grab polling,
    // which together cannot exceed them.
    const std::int64_t deadline = nowMilliseconds() + focusSearchTimeoutMilliseconds;
    int budget = focusSearchNodeLimit;
    // The active window first; the others only when the program marks none active.
    const WindowSearch search = searchWindows(candidates, WindowChoice::activeOrAll, budget, deadline);
    if (search.focused) return {search.focused, AccessibilityError::success};
    // The search ran out of time or elements: a focus event that arrived meanwhile is the last
    // chance before reporting timedOut.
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
        if (auto focused = focusAfterGrab(candidates, budget, deadline))
            return {focused, AccessibilityError::success};
    }
    return Result::failed(AccessibilityError::noValue);
}

std::vector<AccessibleElement> AtSpiAccessibleElementPort::activeWindows(
    const std::vector<AccessibleElement>& windows) {
    std::vector<AccessibleElement> active;
    for (const auto& window : windows) {
        // Windows whose state cannot be read are left out as not active.
        const auto state = states(window);
        if (state && hasState(*state.value, ATSPI_STATE_ACTIVE)) active.push_back(window);
    }
    return active;
}

AtSpiAccessibleElementPort::WindowSearch AtSpiAccessibleElementPort::searchWindows(
    const std::vector<AccessibleElement>& programs, WindowChoice choice, int& budget, std::int64_t deadline) {
    WindowSearch search;
    // Programs are searched in the registry's order, and the first focused element found ends the
    // search. A program with no windows adds nothing and does not count as inactive.
    for (const auto& program : programs) {
        const auto windows = children(program);
        if (!windows) continue;
        std::vector<AccessibleElement> searched = activeWindows(*windows.value);
        if (searched.empty() && !windows.value->empty()) {
            search.foundInactiveProgram = true;
            // Under activeOnly, an inactive program is only noted, so focusAfterGrab waits for a
            // window to turn active rather than walking every window each poll.
            if (choice == WindowChoice::activeOrAll) searched = *windows.value;
        }
        for (const auto& window : searched) {
            if (auto focused = searchFocus(window, budget, deadline)) {
                // Remembered so that asking for the focus's window needs no walk up the tree.
                lastFocus_ = std::make_pair(*focused, window);
                search.focused = focused;
                return search;
            }
            // Checked after each window so that a spent budget or deadline inside searchFocus is
            // reported as exhausted rather than as a clean miss.
            if (budget < 0 || nowMilliseconds() > deadline) {
                search.exhausted = true;
                return search;
            }
        }
    }
    return search;
}

std::optional<AccessibleElement> AtSpiAccessibleElementPort::focusAfterGrab(
    const std::vector<AccessibleElement>& programs, int& budget, std::int64_t deadline) {
    // Polls until whichever comes first, the lookup's deadline or grabSettleMilliseconds from now.
    const std::int64_t settled = std::min(deadline, nowMilliseconds() + grabSettleMilliseconds);
    while (nowMilliseconds() < settled) {
        // Sleeps before each search, so the first search comes one poll interval after the call.
        // The main thread is blocked meanwhile.
        QThread::msleep(grabPollMilliseconds);
        const WindowSearch search = searchWindows(programs, WindowChoice::activeOnly, budget, deadline);
        // Returns as soon as a window turns active with a focused element, or when the budget or
        // deadline runs out.
        if (search.focused || search.exhausted) return search.focused;
        // The loop does not consult reported focus itself; delivering the events keeps
        // reportedFocus_ current for later lookups.
        takeArrivedFocusEvents();
    }
    return std::nullopt;
}

AccessibilityResult<std::string> AtSpiAccessibleElementPort::role(const AccessibleElement& element) {
    using Result = AccessibilityResult<std::string>;
    const Reply reply = call(element, kAccessible, "GetRole");
    if (!reply.ok()) return Result::failed(reply.error);
    bool isNumber = false;
    const uint atspiRole = reply.argument(0).toUInt(&isNumber);
    if (!isNumber) return Result::failed(AccessibilityError::wrongType);
    // States are read for the multi-line flag. If they cannot be read, 0 is used and ENTRY and
    // TEXT count as single-line fields.
    const auto state = states(element);
    if (auto mapped = portRole(atspiRole, state ? *state.value : 0))
        return {mapped, AccessibilityError::success};
    // Roles without a port name are passed on under the program's own role name.
    const Reply name = call(element, kAccessible, "GetRoleName");
    if (!name.ok()) return Result::failed(name.error);
    return {name.argument(0).toString().toStdString(), AccessibilityError::success};
}

AccessibilityResult<AccessibleElement> AtSpiAccessibleElementPort::window(const AccessibleElement& element) {
    using Result = AccessibilityResult<AccessibleElement>;
    // Only the element most recently found focused has its window remembered.
    if (lastFocus_ && lastFocus_->first == element) return {lastFocus_->second, AccessibilityError::success};
    // The window is the ancestor whose parent is the program itself.
    AccessibleElement current = element;
    // Walks up at most 64 parents. For field → panel → frame → application it returns the frame,
    // the last element below the application.
    for (int depth = 0; depth < 64; ++depth) {
        const Reply parentReply = property(current, kAccessible, "Parent");
        if (!parentReply.ok()) return Result::failed(parentReply.error);
        const auto parent = objectReference(parentReply.propertyValue());
        if (!parent) return Result::failed(AccessibilityError::wrongType);
        // A null reference or an empty owner means the element hangs under no program, so it has
        // no window.
        if (parent->path == "/org/a11y/atspi/null" || parent->owner.empty()) {
            return Result::failed(AccessibilityError::noValue);
        }
        const Reply parentRole = call(*parent, kAccessible, "GetRole");
        if (!parentRole.ok()) return Result::failed(parentRole.error);
        if (parentRole.argument(0).toUInt() == ATSPI_ROLE_APPLICATION) {
            // The element itself sits directly under the program, so it is a window with no window
            // above it; programUnitsOf uses its own frame then.
            if (current == element) return Result::failed(AccessibilityError::noValue);
            return {current, AccessibilityError::success};
        }
        current = *parent;
    }
    return Result::failed(AccessibilityError::noValue);
}

std::optional<ProgramUnits> AtSpiAccessibleElementPort::programUnitsOf(const AccessibleElement& element,
                                                                       uint coordinates) {
    if (!frontmost_) return std::nullopt;
    // One lookup asks for several rectangles of one element: its window is looked for once.
    const std::int64_t now = nowMilliseconds();
    // One cached entry per element and coordinate type, reused for unitsReuseMilliseconds, so
    // several rectangles of one element share one window lookup.
    if (units_ && units_->element == element && units_->coordinates == coordinates &&
        now - units_->atMilliseconds < unitsReuseMilliseconds) {
        return units_->units;
    }
    // Written before the lookups, so a failed result is cached too, and a run of rectangle queries
    // does not repeat a failing walk.
    units_ = KnownUnits{element, coordinates, now, std::nullopt};
    const auto placement = frontmost_->activeWindowPlacement();
    if (!placement) return std::nullopt;
    // Another program's window says nothing of this one's units.
    const auto pid = processId(element.owner);
    // Refused only when both process ids are known and differ; an unknown id on either side lets
    // the placement be used.
    if (pid && placement->processIdentifier && *pid != *placement->processIdentifier) return std::nullopt;
    const auto holder = window(element);
    // A window has no window above it: it is its own.
    if (!holder && holder.error != AccessibilityError::noValue) return std::nullopt;
    // The window's frame is read in the same coordinate type as the rectangle being converted, so
    // programUnits relates like to like.
    const auto reported = deviceFrame(holder ? *holder.value : element, coordinates);
    if (!reported) return std::nullopt;
    auto units = programUnits(*reported.value, *placement);
    if (units) {
        Logger::debug("Program window reported at " + std::to_string(int(units->reportedWindow.x)) + "," +
                          std::to_string(int(units->reportedWindow.y)) + " is at " +
                          std::to_string(int(units->deviceOrigin.x)) + "," +
                          std::to_string(int(units->deviceOrigin.y)) + " on screen, scale " +
                          std::to_string(units->scale),
                      kLogCategory);
    }
    // Caches the result, including nullopt, under the entry stamped above.
    units_->units = units;
    return units;
}

ScreenRect AtSpiAccessibleElementPort::inOurPixels(const AccessibleElement& element,
                                                   const ScreenRect& reported, uint coordinates) {
    // Without units, the reported rectangle is taken as device pixels. Without a screen provider,
    // it is returned unconverted.
    const auto units = programUnitsOf(element, coordinates);
    const ScreenRect device = units ? units->devicePixels(reported) : reported;
    return screens_ ? deviceIndependentRect(device, screens_->screens()) : device;
}

AccessibilityResult<ScreenRect> AtSpiAccessibleElementPort::frame(const AccessibleElement& element) {
    auto box = deviceFrame(element);
    // Converted only on success; a failure passes through with its error.
    if (box) box.value = inOurPixels(element, *box.value, ATSPI_COORD_TYPE_SCREEN);
    return box;
}

AccessibilityResult<ScreenRect> AtSpiAccessibleElementPort::deviceFrame(const AccessibleElement& element,
                                                                        uint coordinates) {
    using Result = AccessibilityResult<ScreenRect>;
    // GetExtents answers with one (iiii) structure: x, y, width and height in the requested
    // coordinate type.
    const Reply reply = call(element, kComponent, "GetExtents", {QVariant::fromValue(coordinates)});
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

AccessibilityResult<std::string> AtSpiAccessibleElementPort::text(const AccessibleElement& element,
                                                                  std::int64_t start, std::int64_t end) {
    using Result = AccessibilityResult<std::string>;
    // Any reply that is not a string, including an empty or invalid one, is rejected as wrongType
    // below.
    const Reply reply = call(element, kText, "GetText", {int(start), int(end)});
    if (!reply.ok()) return Result::failed(reply.error);
    if (reply.argument(0).metaType().id() != QMetaType::QString)
        return Result::failed(AccessibilityError::wrongType);
    return {reply.argument(0).toString().toStdString(), AccessibilityError::success};
}

AccessibilityResult<std::string> AtSpiAccessibleElementPort::value(const AccessibleElement& element) {
    using Result = AccessibilityResult<std::string>;
    const Reply count = property(element, kText, "CharacterCount");
    if (!count.ok()) return Result::failed(count.error);
    // The whole text, from offset 0 up to CharacterCount. A count that is not a number reads as 0.
    return text(element, 0, count.propertyValue().toInt());
}

AccessibilityResult<std::int64_t> AtSpiAccessibleElementPort::caretOffset(const AccessibleElement& element) {
    using Result = AccessibilityResult<std::int64_t>;
    const Reply reply = property(element, kText, "CaretOffset");
    if (!reply.ok()) return Result::failed(reply.error);
    bool isNumber = false;
    const int offset = reply.propertyValue().toInt(&isNumber);
    if (!isNumber) return Result::failed(AccessibilityError::wrongType);
    // A negative offset means the element has no caret.
    if (offset < 0) return Result::failed(AccessibilityError::noValue);
    return {offset, AccessibilityError::success};
}

AccessibilityResult<AccessibleTextRange> AtSpiAccessibleElementPort::selectedTextRange(
    const AccessibleElement& element) {
    using Result = AccessibilityResult<AccessibleTextRange>;
    // The caret is required: without it the lookup fails even when a selection exists.
    const auto caret = caretOffset(element);
    if (!caret) return Result::failed(caret.error);
    const Reply count = call(element, kText, "GetNSelections");
    // Only the first selection is used. A failed count or selection call falls back to the caret
    // quietly rather than failing.
    if (count.ok() && count.argument(0).toInt() > 0) {
        const Reply selection = call(element, kText, "GetSelection", {0});
        if (selection.ok()) {
            const int start = selection.argument(0).toInt();
            const int end = selection.argument(1).toInt();
            if (start != end) {
                // Programs may report a selection backwards: start 10 and end 4 give location 4
                // and length 6.
                return {AccessibleTextRange{std::min(start, end), std::abs(end - start)},
                        AccessibilityError::success};
            }
        }
    }
    // No selection, or an empty one, gives the caret as a zero-length range.
    return {AccessibleTextRange{*caret.value, 0}, AccessibilityError::success};
}

AccessibilityResult<std::string> AtSpiAccessibleElementPort::selectedText(const AccessibleElement& element) {
    using Result = AccessibilityResult<std::string>;
    const auto state = states(element);
    if (!state) return Result::failed(state.error);
    // Read-only text (labels, documents) has a selection too, but no caret to paste at.
    if (!hasState(*state.value, ATSPI_STATE_EDITABLE)) return Result::failed(AccessibilityError::unsupported);
    const auto range = selectedTextRange(element);
    if (!range) return Result::failed(range.error);
    // A zero-length range is the caret alone, so an empty string is returned without asking the
    // program for text.
    if (range.value->length == 0) return {std::string(), AccessibilityError::success};
    return text(element, range.value->location, range.value->location + range.value->length);
}

AccessibilityResult<AccessibleTextRange> AtSpiAccessibleElementPort::visibleCharacterRange(
    const AccessibleElement& element) {
    using Result = AccessibilityResult<AccessibleTextRange>;
    // AT-SPI has no such attribute: the offsets under the frame's first and last corners stand for it.
    const auto box = deviceFrame(element);
    if (!box) return Result::failed(box.error);
    auto offsetAt = [&](double x, double y) {
        return call(element, kText, "GetOffsetAtPoint",
                    {int(x), int(y), QVariant::fromValue(uint(ATSPI_COORD_TYPE_SCREEN))});
    };
    // Inset by one pixel so each point lands inside the frame. A box spanning x 100–300 and y
    // 50–90 asks at (101, 51) and (299, 89).
    const Reply first = offsetAt(box.value->minX() + 1, box.value->minY() + 1);
    if (!first.ok()) return Result::failed(first.error);
    const Reply last = offsetAt(box.value->maxX() - 1, box.value->maxY() - 1);
    if (!last.ok()) return Result::failed(last.error);
    const int start = first.argument(0).toInt();
    const int end = last.argument(0).toInt();
    // A negative start, for example no character under the point, or an end before the start gives
    // no range.
    if (start < 0 || end < start) return Result::failed(AccessibilityError::noValue);
    return {AccessibleTextRange{start, end - start}, AccessibilityError::success};
}

AccessibilityResult<std::vector<AccessibleElement>> AtSpiAccessibleElementPort::children(
    const AccessibleElement& element) {
    using Result = AccessibilityResult<std::vector<AccessibleElement>>;
    const Reply reply = call(element, kAccessible, "GetChildren");
    // Any failure but a timeout falls back to asking child by child, since some programs do not
    // support GetChildren. A timeout is not retried that way, because more calls to a silent
    // program would only wait longer.
    if (!reply.ok() && reply.error != AccessibilityError::timedOut) return childrenOneByOne(element);
    if (!reply.ok()) return Result::failed(reply.error);
    auto elements = objectReferences(reply.argument(0));
    if (!elements) return Result::failed(AccessibilityError::wrongType);
    return {std::move(elements), AccessibilityError::success};
}

AccessibilityResult<std::vector<AccessibleElement>> AtSpiAccessibleElementPort::childrenOneByOne(
    const AccessibleElement& element) {
    using Result = AccessibilityResult<std::vector<AccessibleElement>>;
    const Reply count = property(element, kAccessible, "ChildCount");
    if (!count.ok()) return Result::failed(count.error);
    std::vector<AccessibleElement> elements;
    // Capped at childrenOneByOneLimit calls. A count that is not a number reads as 0 and gives no
    // children.
    const int total = std::min(count.propertyValue().toInt(), childrenOneByOneLimit);
    for (int index = 0; index < total; ++index) {
        const Reply child = call(element, kAccessible, "GetChildAtIndex", {index});
        // One failed child fails the whole list. References that cannot be decoded are skipped
        // without error.
        if (!child.ok()) return Result::failed(child.error);
        if (auto reference = objectReference(child.argument(0))) elements.push_back(*reference);
    }
    return {std::move(elements), AccessibilityError::success};
}

AccessibilityResult<ScreenRect> AtSpiAccessibleElementPort::textExtents(const AccessibleElement& element,
                                                                        const char* method,
                                                                        QVariantList arguments) {
    using Result = AccessibilityResult<ScreenRect>;
    // Screen coordinates are asked for first. The coordinate type actually used is passed on, so a
    // window-relative answer is placed through its window's frame.
    Reply reply = call(element, kText, method, arguments + QVariantList{uint(ATSPI_COORD_TYPE_SCREEN)});
    uint coordinates = ATSPI_COORD_TYPE_SCREEN;
    // GTK 4's text answers only in its window's coordinates ("Unsupported coordinate space").
    if (!reply.ok() && reply.error != AccessibilityError::timedOut) {
        coordinates = ATSPI_COORD_TYPE_WINDOW;
        reply = call(element, kText, method, arguments + QVariantList{coordinates});
    }
    if (!reply.ok()) return Result::failed(reply.error);
    // The extents come back as four separate arguments, x, y, width and height, not as one
    // structure.
    if (reply.message.arguments().size() != 4) return Result::failed(AccessibilityError::wrongType);
    const ScreenRect rect{double(reply.argument(0).toInt()), double(reply.argument(1).toInt()),
                          double(reply.argument(2).toInt()), double(reply.argument(3).toInt())};
    return {inOurPixels(element, rect, coordinates), AccessibilityError::success};
}

AccessibilityResult<ScreenRect> AtSpiAccessibleElementPort::characterExtents(const AccessibleElement& element,
                                                                             std::int64_t offset) {
    return textExtents(element, "GetCharacterExtents", {int(offset)});
}

AccessibilityResult<ScreenRect> AtSpiAccessibleElementPort::rangeExtents(const AccessibleElement& element,
                                                                         std::int64_t start,
                                                                         std::int64_t end) {
    auto extents = textExtents(element, "GetRangeExtents", {int(start), int(end)});
    // Empty only when both sides are zero or less. A range with width but no height, or the
    // reverse, still passes.
    if (extents && extents.value->width <= 0 && extents.value->height <= 0)
        return AccessibilityResult<ScreenRect>::failed(AccessibilityError::noValue);
    return extents;
}

AccessibilityResult<ScreenRect> AtSpiAccessibleElementPort::boundsForRange(const AccessibleElement& element,
                                                                           AccessibleTextRange range) {
    using Result = AccessibilityResult<ScreenRect>;
    // A negative location is rejected before any call.
    if (range.location < 0) return Result::failed(AccessibilityError::failure);
    if (range.length > 0) return rangeExtents(element, range.location, range.location + range.length);
    // The caret sits at the left edge of the character after it; at the end of the text there is none, so
    // it sits at the right edge of the character before it.
    auto at = characterExtents(element, range.location);
    if (!at) return at;
    // A caret has no width: only the character's left edge and height are kept.
    if (at.value->height > 0) return {ScreenRect{at.value->x, at.value->y, 0, at.value->height}, at.error};
    if (range.location == 0) return Result::failed(AccessibilityError::noValue);
    // At the end of text, such as caret 2 in "ab", character 2 has no box. Character 1 at x 20
    // with width 8 then puts the caret at x 28.
    auto before = characterExtents(element, range.location - 1);
    if (!before) return before;
    if (before.value->height <= 0) return Result::failed(AccessibilityError::noValue);
    return {ScreenRect{before.value->maxX(), before.value->y, 0, before.value->height}, before.error};
}

AccessibilityResult<AccessibleTextMarkerRange> AtSpiAccessibleElementPort::selectedTextMarkerRange(
    const AccessibleElement& element) {
    using Result = AccessibilityResult<AccessibleTextMarkerRange>;
    // AT-SPI marks text by offsets only; the marker range is the selection (or the caret) in offsets.
    const auto range = selectedTextRange(element);
    if (!range) return Result::failed(range.error);
    // A selection at 4 of length 6 gives markers 4..10; a caret at 7 gives 7..7.
    return {AccessibleTextMarkerRange{range.value->location, range.value->location + range.value->length},
            AccessibilityError::success};
}

AccessibilityResult<ScreenRect> AtSpiAccessibleElementPort::boundsForTextMarkerRange(
    const AccessibleElement& element, AccessibleTextMarkerRange range) {
    // Reversed markers are refused rather than swapped; otherwise they become a location and a
    // length for boundsForRange.
    if (range.end < range.start) return AccessibilityResult<ScreenRect>::failed(AccessibilityError::failure);
    return boundsForRange(element, {range.start, range.end - range.start});
}

}  // namespace quorvane

#include "AtSpiAccessibleElementPort.moc"
