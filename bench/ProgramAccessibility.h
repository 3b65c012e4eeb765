#pragma once

// Another program's accessible tree on a private accessibility bus, read as a screen reader reads it: its
// buttons found by name, with their place on the screen, for a bench to click them as a person does. And a
// probe that asks the program's accessible root for its name every 50 ms on a thread of its own: Qt's bridge
// answers on the program's main thread, so the gaps between answers are the times it did not run its loop.
// The reader is used on one thread; the probe keeps to its own.

#include <atspi/atspi-constants.h>

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QRect>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "desktop/support/AtSpiCalls.h"

namespace bench {

struct AccessibleNode {
    QString service;
    QString path;
    QString role;
    QString name;
    bool showing = false;
    bool enabled = false;
    std::vector<QString> ancestors;  // paths, the application's first
};

namespace accessibility {

using quorvane::testing::atspi::call;
using quorvane::testing::atspi::children;
using quorvane::testing::atspi::firstReply;
using quorvane::testing::atspi::kAccessible;
inline const QString kRootPath = QStringLiteral("/org/a11y/atspi/accessible/root");

// The accessibility bus that the session bus at `sessionBusAddress` names, under the connection `name`.
inline QDBusConnection connect(const QString& sessionBusAddress, const QString& name) {
    QDBusConnection session = QDBusConnection::connectToBus(sessionBusAddress, name + "-session");
    const QString address =
        firstReply(call(session, "org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress")).toString();
    return QDBusConnection::connectToBus(address, name + "-a11y");
}

}  // namespace accessibility

class ProgramAccessibility {
public:
    ProgramAccessibility(const QString& sessionBusAddress, qint64 pid) : pid_(pid) {
        static std::atomic<int> counter{0};
        name_ = QStringLiteral("flows-bench-reader-%1").arg(++counter);
        bus_ = accessibility::connect(sessionBusAddress, name_);
    }
    ~ProgramAccessibility() {
        QDBusConnection::disconnectFromBus(name_ + "-session");
        QDBusConnection::disconnectFromBus(name_ + "-a11y");
    }
    ProgramAccessibility(const ProgramAccessibility&) = delete;
    ProgramAccessibility& operator=(const ProgramAccessibility&) = delete;

    // The program's bus name once it has joined the bus; empty before.
    const QString& service() {
        if (!service_.isEmpty() || !bus_.isConnected()) return service_;
        for (const auto& [service, path] :
             accessibility::children(bus_, "org.a11y.atspi.Registry", accessibility::kRootPath)) {
            if (bus_.interface()->servicePid(service).value() == uint(pid_)) service_ = service;
        }
        return service_;
    }

    // Every node of the program's windows, depth first, up to `limit` of them.
    std::vector<AccessibleNode> tree(std::size_t limit = 4000) {
        std::vector<AccessibleNode> nodes;
        if (service().isEmpty()) return nodes;
        std::vector<std::pair<QString, std::vector<QString>>> pending{{accessibility::kRootPath, {}}};
        while (!pending.empty() && nodes.size() < limit) {
            auto [path, ancestors] = std::move(pending.back());
            pending.pop_back();
            AccessibleNode node{service_, path, {}, {}, false, false, std::move(ancestors)};
            node.role =
                accessibility::firstReply(
                    accessibility::call(bus_, service_, path, accessibility::kAccessible, "GetRoleName"))
                    .toString();
            node.name = quorvane::testing::atspi::property(bus_, service_, path, "Name");
            const QList<uint> words = quorvane::testing::atspi::stateWords(bus_, service_, path);
            const uint states = words.isEmpty() ? 0 : words[0];
            node.showing = (states & (1u << ATSPI_STATE_SHOWING)) != 0;
            node.enabled = (states & (1u << ATSPI_STATE_ENABLED)) != 0;
            const auto found = accessibility::children(bus_, service_, path);
            std::vector<QString> lineage = node.ancestors;
            lineage.push_back(path);
            for (auto child = found.rbegin(); child != found.rend(); ++child)
                pending.emplace_back(child->second, lineage);
            nodes.push_back(std::move(node));
        }
        return nodes;
    }

    // The first showing node named `name` whose role is one of `roles` (any role when empty), and that
    // takes input when `enabled`.
    std::optional<AccessibleNode> find(const QString& name, const QStringList& roles = {},
                                       bool enabled = false) {
        for (AccessibleNode& node : tree()) {
            if (node.showing && node.name == name && (roles.isEmpty() || roles.contains(node.role)) &&
                (!enabled || node.enabled))
                return std::move(node);
        }
        return std::nullopt;
    }

    // The names of the node's first `limit` children, in order: the rows a list shows.
    std::vector<QString> childNames(const AccessibleNode& node, std::size_t limit) {
        std::vector<QString> names;
        for (const auto& [service, path] : accessibility::children(bus_, node.service, node.path)) {
            if (names.size() >= limit) break;
            names.push_back(quorvane::testing::atspi::property(bus_, service, path, "Name"));
        }
        return names;
    }

    // How many characters the node's text holds; -1 when it has no text.
    int characterCount(const AccessibleNode& node) {
        const QVariant value = accessibility::firstReply(
            accessibility::call(bus_, node.service, node.path, "org.freedesktop.DBus.Properties", "Get",
                                {QStringLiteral("org.a11y.atspi.Text"), QStringLiteral("CharacterCount")}));
        return value.isValid() ? value.toInt() : -1;
    }

    // Where the node is on the screen; none when the program does not say.
    std::optional<QRect> extents(const AccessibleNode& node) { return extentsOf(node.service, node.path); }

    // The part of the node that shows: its place cut to every ancestor's (a scrolled page's viewport); none
    // when nothing of it shows.
    std::optional<QRect> visibleExtents(const AccessibleNode& node) {
        auto visible = extents(node);
        for (const QString& ancestor : node.ancestors) {
            if (!visible) break;
            // The application itself has no place.
            if (ancestor == accessibility::kRootPath) continue;
            if (const auto outer = extentsOf(node.service, ancestor)) {
                const QRect cut = visible->intersected(*outer);
                visible = cut.isEmpty() ? std::nullopt : std::optional<QRect>(cut);
            }
        }
        return visible;
    }

private:
    std::optional<QRect> extentsOf(const QString& service, const QString& path) {
        const QDBusMessage reply = accessibility::call(bus_, service, path, "org.a11y.atspi.Component",
                                                       "GetExtents", {uint(ATSPI_COORD_TYPE_SCREEN)});
        const QVariant value = accessibility::firstReply(reply);
        if (!value.canConvert<QDBusArgument>()) return std::nullopt;
        int x = 0, y = 0, width = 0, height = 0;
        const auto argument = value.value<QDBusArgument>();
        argument.beginStructure();
        argument >> x >> y >> width >> height;
        argument.endStructure();
        if (width <= 0 || height <= 0) return std::nullopt;
        return QRect(x, y, width, height);
    }

    qint64 pid_;
    QString name_;
    QDBusConnection bus_{QString()};
    QString service_;
};

// Asks the program's accessible root for its name every `period`, the next call once the last is answered;
// keeps the time of every answer.
class AccessibilityProbe {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::milliseconds period{50};

    AccessibilityProbe(const QString& sessionBusAddress, QString service)
        : sessionBusAddress_(sessionBusAddress), service_(std::move(service)) {
        thread_ = std::thread([this] { run(); });
    }
    ~AccessibilityProbe() {
        stopping_ = true;
        thread_.join();
    }
    AccessibilityProbe(const AccessibilityProbe&) = delete;
    AccessibilityProbe& operator=(const AccessibilityProbe&) = delete;

    // The longest the program was late to answer (the gap between two answers less the period) among the
    // answers from `from` on, counting the wait for the next answer up to now; -1 without answers.
    int longestLateMillisecondsSince(Clock::time_point from) const {
        std::lock_guard lock(mutex_);
        auto first = std::lower_bound(answers_.begin(), answers_.end(), from);
        if (first == answers_.end()) return -1;
        // The gap that spans `from` counts: a stall that began before the mark is still one the flow met.
        if (first != answers_.begin()) --first;
        Clock::duration longest{};
        for (auto answer = first; answer + 1 < answers_.end(); ++answer)
            longest = std::max(longest, *(answer + 1) - *answer);
        longest = std::max(longest, Clock::now() - answers_.back());
        return int(std::chrono::duration_cast<std::chrono::milliseconds>(longest - period).count());
    }
    // How long ago the program last answered.
    std::chrono::milliseconds sinceLastAnswer() const {
        std::lock_guard lock(mutex_);
        if (answers_.empty()) return std::chrono::milliseconds::max();
        return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - answers_.back());
    }

private:
    void run() {
        static std::atomic<int> counter{0};
        const QString name = QStringLiteral("flows-bench-probe-%1").arg(++counter);
        {
            QDBusConnection bus = accessibility::connect(sessionBusAddress_, name);
            while (!stopping_) {
                const auto asked = Clock::now();
                // A stalled program answers late; the call waits for it (at most five minutes).
                const QDBusMessage reply = accessibility::call(bus, service_, accessibility::kRootPath,
                                                               "org.freedesktop.DBus.Properties", "Get",
                                                               {accessibility::kAccessible, "Name"}, 300'000);
                if (reply.type() == QDBusMessage::ReplyMessage) {
                    std::lock_guard lock(mutex_);
                    answers_.push_back(Clock::now());
                }
                std::this_thread::sleep_until(asked + period);
            }
        }
        QDBusConnection::disconnectFromBus(name + "-session");
        QDBusConnection::disconnectFromBus(name + "-a11y");
    }

    QString sessionBusAddress_;
    QString service_;
    std::atomic<bool> stopping_{false};
    mutable std::mutex mutex_;
    std::vector<Clock::time_point> answers_;
    std::thread thread_;
};

}  // namespace bench
