#pragma once

// The accessibility bus (AT-SPI2 on D-Bus): found through the session bus (org.a11y.Bus) and switched on or
// off there (org.a11y.Status), with calls that each carry a short time-out. Used by the accessibility port's
// parts for every call they make. Main thread only: calls block until the program answers or time out, except
// connectInBackground(), which waits for the launcher on the event loop.

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "platform/AccessibleElementPort.h"

namespace quorvane {

class AtSpiBus final {
public:
    // Per D-Bus call: a program that hangs must not hold up the panel.
    static constexpr int callTimeoutMilliseconds = 250;

    struct Reply {
        QDBusMessage message;
        AccessibilityError error = AccessibilityError::success;

        bool ok() const { return error == AccessibilityError::success; }
        QVariant argument(int index) const;
        // A property's value, out of the variant Properties.Get wraps it in.
        QVariant propertyValue() const;
    };

    // `sessionBusAddress` picks a session bus other than the process's own (tests). `forget` runs when a new
    // accessibility connection replaces the old one (what was learnt of the old one no longer holds), and
    // `connected` once the new one is up.
    AtSpiBus(const QString& sessionBusAddress, std::function<void()> forget,
             std::function<void(QDBusConnection&)> connected);
    ~AtSpiBus();
    AtSpiBus(const AtSpiBus&) = delete;
    AtSpiBus& operator=(const AtSpiBus&) = delete;

    // A steady clock's reading, the one the parts' deadlines and ages are measured by.
    static std::int64_t nowMilliseconds();

    // Connects to the accessibility bus unless connected already; `unavailable` or `timedOut` when it
    // cannot be reached or is switched off. While connected, a switch that does not answer in time keeps
    // the connection in use.
    AccessibilityError ensure(bool quiet = false);
    // Connects as a quiet ensure() does without blocking the caller. A launcher too slow to answer (a loaded
    // machine) is asked again after `retryMilliseconds`, up to `attempts` times in all: connecting early is
    // what lets programs report their focus before the first lookup.
    void connectInBackground(int attempts = 5, int retryMilliseconds = 1000);
    Reply call(const AccessibleElement& element, const char* interface, const char* method,
               const QVariantList& arguments = {});
    Reply property(const AccessibleElement& element, const char* interface, const char* name);
    // The process of the program that owns `busName`; the bus must be connected.
    std::optional<std::int64_t> processId(const std::string& busName);

private:
    // The status answer read: nothing when the bus is switched on, else why it cannot be used.
    static std::optional<std::pair<QString, AccessibilityError>> whyUnavailable(const QDBusMessage& status);
    // Replaces the accessibility connection with one to `address`; false when it cannot be made.
    bool connectTo(const QString& address, QString& failure);
    void askAddressInBackground();
    bool isConnected() const { return accessibility_ && accessibility_->isConnected(); }

    // Owns the background connection's pending answers and timers: they go with the bus.
    std::unique_ptr<QObject> background_;
    std::function<void()> forget_;
    std::function<void(QDBusConnection&)> connected_;
    QString sessionConnectionName_;
    std::unique_ptr<QDBusConnection> session_;
    QString accessibilityConnectionName_;
    QString accessibilityAddress_;
    std::unique_ptr<QDBusConnection> accessibility_;
    bool busWasAvailable_ = true;
    // Process ids of the programs on the accessibility bus, by bus name (never reused while the bus lives).
    std::map<std::string, std::int64_t> processIds_;
};

}  // namespace quorvane
