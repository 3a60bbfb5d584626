/*
 * Carries SIGTERM from a signal handler to an event loop: the handler writes one byte into a
 * socket pair, and a notifier on the other end runs the callback. The pair and the notifier are
 * set up before the handler is installed, so a signal always finds a reader.
 */
#include "tressel/runtime/termination_request.h"

#include <QCoreApplication>
#include <QtGlobal>

#ifdef Q_OS_UNIX
#include <QSocketNotifier>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace tressel {

#ifdef Q_OS_UNIX
namespace {

int requestPipe[2] = {-1, -1};

// Only a write is safe inside a signal handler: the event loop does the rest.
void onSignal(int) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(requestPipe[0], &byte, 1);
}

} // namespace

void onTerminationRequest(std::function<void()> onRequest) {
    if (requestPipe[0] >= 0) return;
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, requestPipe) != 0) return;
    auto* notifier = new QSocketNotifier(requestPipe[1], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [onRequest = std::move(onRequest)] {
        char bytes[16];
        // Several signals may have left bytes before the loop wakes; the non-blocking socket is
        // read until empty, so they end in one call.
        while (::read(requestPipe[1], bytes, sizeof bytes) > 0) {
        }
        onRequest();
    });
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
}
#else
void onTerminationRequest(std::function<void()>) {}
#endif

} // namespace tressel
