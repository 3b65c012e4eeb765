#pragma once

// The accessibility bus's calls as a screen reader makes them, blocking, on any thread with a connection of
// its own: for the tests' tree reader and the benches that click another program's buttons.

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QList>
#include <QString>
#include <QVariant>
#include <utility>
#include <vector>

namespace quorvane::testing::atspi {

inline const QString kAccessible = QStringLiteral("org.a11y.atspi.Accessible");

// Bridges answer on a main thread that a loaded machine and the sanitizers slow down.
inline QDBusMessage call(QDBusConnection& bus, const QString& service, const QString& path,
                         const QString& interface, const QString& method, const QVariantList& arguments = {},
                         int timeoutMilliseconds = 10'000) {
    QDBusMessage message = QDBusMessage::createMethodCall(service, path, interface, method);
    message.setArguments(arguments);
    return bus.call(message, QDBus::Block, timeoutMilliseconds);
}

inline QVariant firstReply(const QDBusMessage& reply) {
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return {};
    QVariant value = reply.arguments().front();
    if (value.canConvert<QDBusVariant>()) value = value.value<QDBusVariant>().variant();
    return value;
}

// The node's children: their bus names and paths, in order.
inline std::vector<std::pair<QString, QString>> children(QDBusConnection& bus, const QString& service,
                                                         const QString& path) {
    std::vector<std::pair<QString, QString>> found;
    const QVariant value = firstReply(call(bus, service, path, kAccessible, "GetChildren"));
    if (!value.canConvert<QDBusArgument>()) return found;
    const auto argument = value.value<QDBusArgument>();
    argument.beginArray();
    while (!argument.atEnd()) {
        QString child;
        QDBusObjectPath childPath;
        argument.beginStructure();
        argument >> child >> childPath;
        argument.endStructure();
        found.emplace_back(child, childPath.path());
    }
    argument.endArray();
    return found;
}

// A property of the node's Accessible interface ("Name", "Description").
inline QString property(QDBusConnection& bus, const QString& service, const QString& path,
                        const QString& name) {
    return firstReply(call(bus, service, path, "org.freedesktop.DBus.Properties", "Get", {kAccessible, name}))
        .toString();
}

// The node's state set as the bus sends it: words of 32 states each.
inline QList<uint> stateWords(QDBusConnection& bus, const QString& service, const QString& path) {
    const QVariant value = firstReply(call(bus, service, path, kAccessible, "GetState"));
    QList<uint> words;
    if (value.canConvert<QDBusArgument>()) {
        value.value<QDBusArgument>() >> words;
    } else {
        words = value.value<QList<uint>>();
    }
    return words;
}

}  // namespace quorvane::testing::atspi
