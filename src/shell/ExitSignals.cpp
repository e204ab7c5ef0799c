/*
 * Turns SIGINT, SIGTERM and SIGHUP into calls of a handler in the Qt event loop: the signal
 * handler writes one byte to a pipe, and a notifier on its read end reads the byte and runs the
 * handler.
 */
#include "ExitSignals.h"

#include <QSocketNotifier>
#include <csignal>
#include <unistd.h>

namespace {
int signalPipe[2] = {-1, -1};

void forwardSignal(int) {
    const char byte = 1;
    // Only async-signal-safe work here: the event loop does the rest.
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &byte, 1);
}
} // namespace

void OnExitSignal(std::function<void()> handler) {
    // The pipe is made on the first call and reused by later ones; if it cannot be made, nothing
    // is installed.
    if (signalPipe[0] < 0 && ::pipe(signalPipe) != 0)
        return;
    auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read);
    QObject::connect(notifier, &QSocketNotifier::activated, notifier,
                     [handler = std::move(handler)] {
                         char byte;
                         [[maybe_unused]] const ssize_t got = ::read(signalPipe[0], &byte, 1);
                         handler();
                     });
    struct sigaction action = {};
    action.sa_handler = forwardSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : {SIGINT, SIGTERM, SIGHUP})
        sigaction(signal, &action, nullptr);
}
