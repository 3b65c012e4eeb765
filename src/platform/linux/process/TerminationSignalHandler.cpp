/*
 * Turns termination signals into a Qt signal through a self-pipe. The handler writes the signal
 * number as one byte into one end of a socket pair, and a QSocketNotifier on the other end reads
 * it on the main thread and emits terminationRequested. The pair is kept at file scope because a
 * signal handler cannot reach an object.
 */
#include "platform/linux/process/TerminationSignalHandler.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QSocketNotifier>

#include "base/Logger.h"

namespace quorvane {
namespace {

// -1 marks the pair as not created; the destructor closes it only when set.
int signalPipe[2] = {-1, -1};

// Only async-signal-safe work here: hand the number to the main thread through the pipe.
void forwardSignal(int signalNumber) {
    // Signal numbers fit in one byte, so a single write carries the whole message.
    const unsigned char byte = static_cast<unsigned char>(signalNumber);
    [[maybe_unused]] const ssize_t ignored = ::write(signalPipe[1], &byte, 1);
}

}  // namespace

TerminationSignalHandler::TerminationSignalHandler(QObject* parent) : QObject(parent) {
    // When this fails, no handler is installed and the signals keep their previous dispositions.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalPipe) != 0) {
        Logger::error("Failed to create the termination signal pipe", "TerminationSignalHandler");
        return;
    }
    ::fcntl(signalPipe[1], F_SETFL, O_NONBLOCK);
    // Reading happens only when the notifier reports data, so the main thread never blocks on the
    // pipe.
    notifier_ = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] {
        unsigned char byte = 0;
        // One byte per activation; bytes still waiting make the notifier fire again.
        if (::read(signalPipe[0], &byte, 1) == 1) emit terminationRequested(byte);
    });

    struct sigaction action {};
    action.sa_handler = forwardSignal;
    sigemptyset(&action.sa_mask);
    // SA_RESTART resumes system calls the signal interrupted instead of failing them with EINTR.
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
    // A closed terminal or an ended session sends SIGHUP; started under nohup it stays ignored.
    struct sigaction hangUp {};
    ::sigaction(SIGHUP, nullptr, &hangUp);
    // Remembered so the destructor restores SIGHUP only when this constructor replaced it.
    hangUpHandled_ = hangUp.sa_handler != SIG_IGN;
    if (hangUpHandled_) ::sigaction(SIGHUP, &action, nullptr);
}

TerminationSignalHandler::~TerminationSignalHandler() {
    ::signal(SIGINT, SIG_DFL);
    ::signal(SIGTERM, SIG_DFL);
    if (hangUpHandled_) ::signal(SIGHUP, SIG_DFL);
    if (signalPipe[0] >= 0) {
        ::close(signalPipe[0]);
        ::close(signalPipe[1]);
        // Resetting to -1 keeps a second close from running on descriptors that may have been
        // reused.
        signalPipe[0] = signalPipe[1] = -1;
    }
}

}  // namespace quorvane
