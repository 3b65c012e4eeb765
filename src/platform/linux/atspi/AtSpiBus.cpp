#include "platform/linux/atspi/AtSpiBus.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QThread>
#include <QTimer>
#include <QVariantMap>
#include <atomic>
#include <chrono>

#include "base/Logger.h"

namespace quorvane {

namespace {

constexpr const char* kLogCategory = "AtSpiAccessibleElementPort";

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

QDBusMessage statusCall() {
    QDBusMessage status = QDBusMessage::createMethodCall("org.a11y.Bus", "/org/a11y/bus",
                                                         "org.freedesktop.DBus.Properties", "GetAll");
    status << QStringLiteral("org.a11y.Status");
    return status;
}

QDBusMessage addressCall() {
    return QDBusMessage::createMethodCall("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress");
}

QString connectionName(const char* kind) {
    static std::atomic<int> counter{0};
    return QStringLiteral("quorvane-%1-%2").arg(QString::fromLatin1(kind)).arg(++counter);
}

}  // namespace

QVariant AtSpiBus::Reply::argument(int index) const {
    const QVariantList arguments = message.arguments();
    return index < arguments.size() ? arguments[index] : QVariant();
}

QVariant AtSpiBus::Reply::propertyValue() const {
    return argument(0).value<QDBusVariant>().variant();
}

AtSpiBus::AtSpiBus(const QString& sessionBusAddress, std::function<void()> forget,
                   std::function<void(QDBusConnection&)> connected)
    : forget_(std::move(forget)), connected_(std::move(connected)) {
    if (sessionBusAddress.isEmpty()) {
        session_ = std::make_unique<QDBusConnection>(QDBusConnection::sessionBus());
    } else {
        sessionConnectionName_ = connectionName("session");
        session_ = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(sessionBusAddress, sessionConnectionName_));
    }
}

AtSpiBus::~AtSpiBus() {
    background_.reset();
    accessibility_.reset();
    if (!accessibilityConnectionName_.isEmpty())
        QDBusConnection::disconnectFromBus(accessibilityConnectionName_);
    session_.reset();
    if (!sessionConnectionName_.isEmpty()) QDBusConnection::disconnectFromBus(sessionConnectionName_);
}

std::int64_t AtSpiBus::nowMilliseconds() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

AccessibilityError AtSpiBus::ensure(bool quiet) {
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

    const QDBusMessage statusReply = session_->call(statusCall(), QDBus::Block, callTimeoutMilliseconds);
    if (const auto off = whyUnavailable(statusReply)) {
        // A launcher late to answer (a loaded machine) has not switched the bus off: the connection made
        // while it was on still serves.
        if (off->second == AccessibilityError::timedOut && isConnected()) return AccessibilityError::success;
        return unavailable(off->first, off->second);
    }

    if (!isConnected()) {
        const QDBusMessage addressReply =
            session_->call(addressCall(), QDBus::Block, callTimeoutMilliseconds);
        const QString address = addressReply.arguments().value(0).toString();
        if (addressReply.type() != QDBusMessage::ReplyMessage || address.isEmpty()) {
            return unavailable("no address: " + addressReply.errorMessage(), AccessibilityError::unavailable);
        }
        if (QString failure; !connectTo(address, failure)) {
            return unavailable(failure, AccessibilityError::unavailable);
        }
    }
    if (!busWasAvailable_) Logger::info("The accessibility bus is back", kLogCategory);
    busWasAvailable_ = true;
    return AccessibilityError::success;
}

std::optional<std::pair<QString, AccessibilityError>> AtSpiBus::whyUnavailable(const QDBusMessage& status) {
    if (status.type() != QDBusMessage::ReplyMessage) {
        const AccessibilityError error = errorFor(status) == AccessibilityError::timedOut
                                             ? AccessibilityError::timedOut
                                             : AccessibilityError::unavailable;
        return std::pair{status.errorMessage(), error};
    }
    const QVariantMap properties =
        qdbus_cast<QVariantMap>(status.arguments().value(0).value<QDBusArgument>());
    if (!properties.value("IsEnabled").toBool() && !properties.value("ScreenReaderEnabled").toBool()) {
        return std::pair{QStringLiteral("it is switched off"), AccessibilityError::unavailable};
    }
    return std::nullopt;
}

bool AtSpiBus::connectTo(const QString& address, QString& failure) {
    accessibility_.reset();
    if (!accessibilityConnectionName_.isEmpty())
        QDBusConnection::disconnectFromBus(accessibilityConnectionName_);
    processIds_.clear();
    if (forget_) forget_();
    accessibilityConnectionName_ = connectionName("a11y");
    accessibilityAddress_ = address;
    accessibility_ = std::make_unique<QDBusConnection>(
        QDBusConnection::connectToBus(address, accessibilityConnectionName_));
    if (!accessibility_->isConnected()) {
        failure = "cannot connect to " + address + ": " + accessibility_->lastError().message();
        return false;
    }
    if (connected_) connected_(*accessibility_);
    return true;
}

void AtSpiBus::connectInBackground(int attempts, int retryMilliseconds) {
    if (attempts <= 0 || isConnected() || !session_ || !session_->isConnected()) return;
    if (!background_) background_ = std::make_unique<QObject>();
    auto* answer = new QDBusPendingCallWatcher(session_->asyncCall(statusCall(), callTimeoutMilliseconds),
                                               background_.get());
    QObject::connect(answer, &QDBusPendingCallWatcher::finished, background_.get(),
                     [this, answer, attempts, retryMilliseconds] {
                         answer->deleteLater();
                         const auto off = whyUnavailable(answer->reply());
                         if (!off) {
                             askAddressInBackground();
                         } else if (off->second == AccessibilityError::timedOut) {
                             QTimer::singleShot(retryMilliseconds, background_.get(), [=, this] {
                                 connectInBackground(attempts - 1, retryMilliseconds);
                             });
                         }
                     });
}

void AtSpiBus::askAddressInBackground() {
    if (isConnected()) return;
    auto* answer = new QDBusPendingCallWatcher(session_->asyncCall(addressCall(), callTimeoutMilliseconds),
                                               background_.get());
    QObject::connect(answer, &QDBusPendingCallWatcher::finished, background_.get(), [this, answer] {
        answer->deleteLater();
        const QDBusMessage reply = answer->reply();
        const QString address = reply.arguments().value(0).toString();
        // A lookup may have connected meanwhile; the first lookup reports a failure, this stays quiet.
        if (reply.type() != QDBusMessage::ReplyMessage || address.isEmpty() || isConnected()) return;
        QString failure;
        connectTo(address, failure);
    });
}

AtSpiBus::Reply AtSpiBus::call(const AccessibleElement& element, const char* interface, const char* method,
                               const QVariantList& arguments) {
    Q_ASSERT(QThread::currentThread() == QCoreApplication::instance()->thread());
    if (!isConnected()) return {{}, AccessibilityError::unavailable};
    QDBusMessage message = QDBusMessage::createMethodCall(
        QString::fromStdString(element.owner), QString::fromStdString(element.path),
        QString::fromLatin1(interface), QString::fromLatin1(method));
    message.setArguments(arguments);
    QDBusMessage reply = accessibility_->call(message, QDBus::Block, callTimeoutMilliseconds);
    if (reply.type() != QDBusMessage::ReplyMessage) return {reply, errorFor(reply)};
    return {reply, AccessibilityError::success};
}

AtSpiBus::Reply AtSpiBus::property(const AccessibleElement& element, const char* interface,
                                   const char* name) {
    return call(element, "org.freedesktop.DBus.Properties", "Get",
                {QString::fromLatin1(interface), QString::fromLatin1(name)});
}

std::optional<std::int64_t> AtSpiBus::processId(const std::string& busName) {
    if (auto known = processIds_.find(busName); known != processIds_.end()) return known->second;
    QDBusMessage call = QDBusMessage::createMethodCall("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                       "org.freedesktop.DBus", "GetConnectionUnixProcessID");
    call << QString::fromStdString(busName);
    const QDBusMessage reply = accessibility_->call(call, QDBus::Block, callTimeoutMilliseconds);
    if (reply.type() != QDBusMessage::ReplyMessage) return std::nullopt;
    const auto pid = static_cast<std::int64_t>(reply.arguments().value(0).toUInt());
    processIds_[busName] = pid;
    return pid;
}

}  // namespace quorvane
