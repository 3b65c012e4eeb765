/*
 * Reads an application's accessible tree and node details from the accessibility bus, as a screen
 * reader would. Each public read wraps its D-Bus calls in a lambda that onWorker runs on its own
 * thread, while the calling thread keeps processing events so a bridge answering on the main
 * thread can reply. The worker finds the accessibility bus by asking the session bus's
 * org.a11y.Bus for its address, and connects under names built from connectionName_; the
 * destructor disconnects both names. tree produces a flat, depth-first list of nodes, which find
 * and childrenOf then filter without touching the bus. AccessibilityBusMembership points this
 * process's environment at the private session bus and restores the previous address afterwards.
 */
#include "desktop/support/AtSpiTreeReader.h"

#include <atspi/atspi-constants.h>
#include <unistd.h>

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <atomic>
#include <cstdlib>
#include <future>

#include "desktop/support/AtSpiCalls.h"
#include "desktop/support/DesktopSession.h"

namespace quorvane::testing {
namespace {

// Caps the walk so that a huge or cyclic tree still ends; past the cap the result holds only the
// first 3000 nodes visited.
constexpr std::size_t kNodeLimit = 3000;
using atspi::call;
using atspi::children;
using atspi::firstReply;
using atspi::kAccessible;
using atspi::property;

// Turns the state words into state numbers: bit b of word w is state w*32+b, so bit 3 set in word
// 1 gives 35. The result is empty when the call fails.
std::vector<unsigned> states(QDBusConnection& bus, const QString& service, const QString& path) {
    const QList<uint> words = atspi::stateWords(bus, service, path);
    std::vector<unsigned> set;
    for (int word = 0; word < words.size(); ++word) {
        for (unsigned bit = 0; bit < 32; ++bit) {
            if (words[word] & (1u << bit)) set.push_back(unsigned(word) * 32 + bit);
        }
    }
    return set;
}

}  // namespace

AccessibilityBusMembership::AccessibilityBusMembership(const QString& sessionBusAddress) {
    // One flag for the whole program: only the first membership changes the environment and
    // reports joined(); any later one leaves joined_ false, and its destructor does nothing.
    static bool taken = false;
    if (taken) return;
    taken = joined_ = true;
    // Kept so the destructor can restore the address the program had, or unset the variable when
    // there was none.
    if (const char* previous = std::getenv("DBUS_SESSION_BUS_ADDRESS"))
        previousAddress_ = QByteArray(previous);
    setenv("DBUS_SESSION_BUS_ADDRESS", sessionBusAddress.toUtf8().constData(), 1);
    setenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1", 1);
}

AccessibilityBusMembership::~AccessibilityBusMembership() {
    if (!joined_) return;
    // Later tests of the program speak to the session bus they had.
    if (previousAddress_) {
        setenv("DBUS_SESSION_BUS_ADDRESS", previousAddress_->constData(), 1);
    } else {
        unsetenv("DBUS_SESSION_BUS_ADDRESS");
    }
}

bool AtSpiNode::has(unsigned state) const {
    return std::find(states.begin(), states.end(), state) != states.end();
}

QString describe(const std::vector<AtSpiNode>& tree) {
    QString lines = QStringLiteral("%1 nodes of this program").arg(tree.size());
    for (const AtSpiNode& node : tree) {
        // Two spaces of indent per depth level; " (showing)" is added only for nodes carrying
        // ATSPI_STATE_SHOWING.
        lines += QStringLiteral("\n%1%2 '%3'%4")
                     .arg(QString(node.depth * 2, ' '), node.role, node.name,
                          node.has(ATSPI_STATE_SHOWING) ? QStringLiteral(" (showing)") : QString());
    }
    return lines;
}

AtSpiTreeReader::AtSpiTreeReader(QString sessionBusAddress)
    : sessionBusAddress_(std::move(sessionBusAddress)) {
    // Each reader gets distinct connection names, such as "atspi-tree-reader-1-session", so two
    // readers never share or disconnect each other's named connections.
    static std::atomic<int> counter{0};
    connectionName_ = QStringLiteral("atspi-tree-reader-%1").arg(++counter);
}

AtSpiTreeReader::~AtSpiTreeReader() {
    QDBusConnection::disconnectFromBus(connectionName_ + "-session");
    QDBusConnection::disconnectFromBus(connectionName_ + "-a11y");
}

template <typename Result>
Result AtSpiTreeReader::onWorker(std::function<Result()> work) {
    // std::launch::async forces a separate thread, so the blocking calls leave this thread free to
    // turn its event loop.
    auto future = std::async(std::launch::async, std::move(work));
    // Events are processed for at most 30 seconds; after that, future.get() still blocks until the
    // work finishes.
    DesktopSession::processEventsUntil(
        [&] { return future.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
        std::chrono::seconds(30));
    return future.get();
}

std::vector<AtSpiNode> AtSpiTreeReader::tree() {
    return tree(getpid());
}

std::vector<AtSpiNode> AtSpiTreeReader::tree(std::int64_t processId) {
    return onWorker<std::vector<AtSpiNode>>([this, processId] {
        std::vector<AtSpiNode> nodes;
        QDBusConnection session =
            QDBusConnection::connectToBus(sessionBusAddress_, connectionName_ + "-session");
        const QString address =
            firstReply(call(session, "org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress"))
                .toString();
        if (address.isEmpty()) return nodes;
        QDBusConnection bus = QDBusConnection::connectToBus(address, connectionName_ + "-a11y");
        if (!bus.isConnected()) return nodes;

        std::vector<AtSpiNode> pending;
        for (const auto& [service, path] :
             children(bus, "org.a11y.atspi.Registry", "/org/a11y/atspi/accessible/root")) {
            // Keeps only the registry's top-level applications whose bus connection belongs to
            // processId; each becomes a root at depth 0 with no parent path.
            if (bus.interface()->servicePid(service).value() == uint(processId))
                pending.push_back(AtSpiNode{service, path, {}, {}, {}, {}, {}, 0});
        }
        // The stack is popped from the back, so a node's subtree is finished before its next
        // sibling is read.
        while (!pending.empty() && nodes.size() < kNodeLimit) {
            AtSpiNode node = std::move(pending.back());
            pending.pop_back();
            node.role = firstReply(call(bus, node.busName, node.path, kAccessible, "GetRoleName")).toString();
            node.name = property(bus, node.busName, node.path, "Name");
            node.description = property(bus, node.busName, node.path, "Description");
            node.states = states(bus, node.busName, node.path);
            const auto found = children(bus, node.busName, node.path);
            // Depth first, in the children's order.
            for (auto child = found.rbegin(); child != found.rend(); ++child) {
                // Each child records its parent's path and depth+1; childrenOf relies on that
                // parentPath.
                pending.push_back(
                    AtSpiNode{child->first, child->second, node.path, {}, {}, {}, {}, node.depth + 1});
            }
            nodes.push_back(std::move(node));
        }
        return nodes;
    });
}

std::optional<QString> AtSpiTreeReader::text(const AtSpiNode& node) {
    return onWorker<std::optional<QString>>([this, node]() -> std::optional<QString> {
        QDBusConnection bus = accessibilityBus();
        const QDBusMessage reply =
            call(bus, node.busName, node.path, "org.a11y.atspi.Text", "GetText", {0, -1});
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return std::nullopt;
        return reply.arguments().front().toString();
    });
}

std::optional<int> AtSpiTreeReader::characterCount(const AtSpiNode& node) {
    return onWorker<std::optional<int>>([this, node]() -> std::optional<int> {
        QDBusConnection bus = accessibilityBus();
        const QVariant value =
            firstReply(call(bus, node.busName, node.path, "org.freedesktop.DBus.Properties", "Get",
                            {QStringLiteral("org.a11y.atspi.Text"), QStringLiteral("CharacterCount")}));
        // Invalid when the Get call fails, for example when the node has no Text interface.
        if (!value.isValid()) return std::nullopt;
        return value.toInt();
    });
}

std::optional<QRect> AtSpiTreeReader::extents(const AtSpiNode& node) {
    return onWorker<std::optional<QRect>>([this, node]() -> std::optional<QRect> {
        QDBusConnection bus = accessibilityBus();
        constexpr unsigned screenCoordinates = 0;
        const QDBusMessage reply =
            call(bus, node.busName, node.path, "org.a11y.atspi.Component", "GetExtents", {screenCoordinates});
        const QVariant value = firstReply(reply);
        if (!value.canConvert<QDBusArgument>()) return std::nullopt;
        const auto argument = value.value<QDBusArgument>();
        int x = 0, y = 0, width = 0, height = 0;
        argument.beginStructure();
        // The reply's structure of four integers is read in the order x, y, width, height.
        argument >> x >> y >> width >> height;
        argument.endStructure();
        return QRect(x, y, width, height);
    });
}

QDBusConnection AtSpiTreeReader::accessibilityBus() const {
    // Runs on each read; connectToBus with a name already in use returns that existing connection,
    // so successive reads reuse the same two connections.
    QDBusConnection session = QDBusConnection::connectToBus(sessionBusAddress_, connectionName_ + "-session");
    const QString address =
        firstReply(call(session, "org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress")).toString();
    return QDBusConnection::connectToBus(address, connectionName_ + "-a11y");
}

namespace {

// Asked by index until a name comes back empty: bridges differ in whether they publish a count.
QStringList actionNamesOn(QDBusConnection& bus, const AtSpiNode& node) {
    QStringList names;
    // At most 16 action names are read.
    for (int index = 0; index < 16; ++index) {
        const QString name =
            firstReply(call(bus, node.busName, node.path, "org.a11y.atspi.Action", "GetName", {index}))
                .toString();
        if (name.isEmpty()) break;
        names.push_back(name);
    }
    return names;
}

}  // namespace

bool AtSpiTreeReader::doAction(const AtSpiNode& node, const QString& action) {
    return onWorker<bool>([this, node, action] {
        QDBusConnection bus = accessibilityBus();
        const QStringList names = actionNamesOn(bus, node);
        for (int index = 0; index < names.size(); ++index) {
            // The position in the names list is passed as the DoAction index, so this relies on
            // actionNamesOn keeping the bridge's order.
            if (names[index].compare(action, Qt::CaseInsensitive) != 0) continue;
            const QDBusMessage reply =
                call(bus, node.busName, node.path, "org.a11y.atspi.Action", "DoAction", {index});
            // True only for a normal reply whose first value is true; only the first matching name
            // is tried.
            return reply.type() == QDBusMessage::ReplyMessage && firstReply(reply).toBool();
        }
        return false;
    });
}

QStringList AtSpiTreeReader::actionNames(const AtSpiNode& node) {
    return onWorker<QStringList>([this, node] {
        QDBusConnection bus = accessibilityBus();
        return actionNamesOn(bus, node);
    });
}

std::vector<AtSpiNode> AtSpiTreeReader::find(const std::vector<AtSpiNode>& tree, const QString& role,
                                             const QString& name) {
    std::vector<AtSpiNode> found;
    for (const AtSpiNode& node : tree) {
        // An empty name matches any name; nodes that are not showing are always left out.
        if (node.role == role && (name.isEmpty() || node.name == name) && node.has(ATSPI_STATE_SHOWING))
            found.push_back(node);
    }
    return found;
}

std::vector<AtSpiNode> AtSpiTreeReader::childrenOf(const std::vector<AtSpiNode>& tree,
                                                   const AtSpiNode& parent) {
    std::vector<AtSpiNode> found;
    for (const AtSpiNode& node : tree) {
        // The bus name must match too, because the same path can occur in different applications.
        if (node.parentPath == parent.path && node.busName == parent.busName) found.push_back(node);
    }
    return found;
}

}  // namespace quorvane::testing
