/*
 * Decides at start-up whether this process is the running instance. acquire tries the lock file;
 * on success it builds a guard that holds the lock and listens on the socket beside it, and on
 * failure it sends the reopen line to the holder and returns nullptr. Afterwards acceptConnections
 * reads one line from each client that connects and runs onReopen when that line is exactly the
 * request.
 */
#include "platform/linux/process/SingleInstanceGuard.h"

#include <QLocalSocket>
#include <QPointer>
#include <chrono>
#include <system_error>
#include <thread>

#include "base/Logger.h"

namespace quorvane {
namespace {

constexpr const char* kLogCategory = "AppDelegate";
// The trailing newline lets the receiver's canReadLine see a whole line, and the received line,
// newline included, must equal this text.
constexpr char kReopenRequest[] = "reopen\n";

// True only when a connection was made and the write finished within 500 ms; it does not wait for
// the running instance to act on it.
bool sendReopenRequest(const std::filesystem::path& socketPath) {
    // The winner may still be between taking the lock and listening: try for about a second.
    for (int attempt = 0; attempt < 20; ++attempt) {
        QLocalSocket socket;
        socket.connectToServer(QString::fromStdString(socketPath.string()));
        if (socket.waitForConnected(50)) {
            socket.write(kReopenRequest);
            const bool sent = socket.waitForBytesWritten(500);
            // Disconnecting once the bytes are written lets the receiver's disconnected handler
            // delete its side of the socket.
            socket.disconnectFromServer();
            return sent;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

}  // namespace

std::unique_ptr<SingleInstanceGuard> SingleInstanceGuard::acquire(const std::filesystem::path& folder,
                                                                  std::function<void()> onReopen) {
    // tryAcquire gives nothing when another process holds the lock; the folder being unusable
    // throws instead of landing here.
    std::optional<ExclusiveFileLock> lock = ExclusiveFileLock::tryAcquire(folder / "instance.lock");
    if (!lock) {
        if (!sendReopenRequest(folder / "instance.socket")) {
            Logger::warning("Failed to reach the running instance", kLogCategory);
        }
        // nullptr tells the caller that another instance runs and this process should end.
        return nullptr;
    }
    std::unique_ptr<SingleInstanceGuard> guard(
        new SingleInstanceGuard(std::move(*lock), folder / "instance.socket", std::move(onReopen)));
    // A failed listen is only logged: the guard still holds the lock, but reopen requests then go
    // unanswered.
    guard->listen();
    return guard;
}

SingleInstanceGuard::SingleInstanceGuard(ExclusiveFileLock lock, std::filesystem::path socketPath,
                                         std::function<void()> onReopen)
    : lock_(std::move(lock)), socketPath_(std::move(socketPath)), onReopen_(std::move(onReopen)) {}

SingleInstanceGuard::~SingleInstanceGuard() {
    server_.close();
}

void SingleInstanceGuard::listen() {
    // Holding the lock makes any socket file left behind a crashed instance's: safe to replace.
    QLocalServer::removeServer(QString::fromStdString(socketPath_.string()));
    // UserAccessOption limits the socket to the same user.
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_.listen(QString::fromStdString(socketPath_.string()))) {
        Logger::error("Failed to listen for reopen requests: " + server_.errorString().toStdString(),
                      kLogCategory);
        return;
    }
    // Connected only after listening succeeds, so a failed listen leaves no handler.
    connect(&server_, &QLocalServer::newConnection, this, &SingleInstanceGuard::acceptConnections);
}

void SingleInstanceGuard::acceptConnections() {
    // One newConnection signal may stand for several clients, so the loop drains every pending
    // one.
    while (QLocalSocket* socket = server_.nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        // The QPointer turns null if the socket was deleted before a later readyRead runs.
        connect(socket, &QLocalSocket::readyRead, this, [this, socket = QPointer<QLocalSocket>(socket)] {
            // A partial line returns here and waits for the next readyRead.
            if (!socket || !socket->canReadLine()) return;
            const QByteArray line = socket->readLine();
            if (line == kReopenRequest && onReopen_) onReopen_();
            // The client is dropped after its first line, whatever it said, so each connection
            // asks at most once.
            socket->disconnectFromServer();
        });
    }
}

}  // namespace quorvane
