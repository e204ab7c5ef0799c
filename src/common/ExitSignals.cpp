#include "common/ExitSignals.h"

#include <QSocketNotifier>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {
int signalPipe[2] = {-1, -1};
constexpr int ExitSignals[] = {SIGINT, SIGTERM, SIGHUP};
volatile std::sig_atomic_t signalArrived = 0;

void forwardSignal(int) {
    signalArrived = 1;
    const char byte = 1;
    // Only async-signal-safe work here: the event loop does the rest.
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &byte, 1);
}

void handleSignalsWith(void (*handler)(int)) {
    struct sigaction action = {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : ExitSignals)
        sigaction(signal, &action, nullptr);
}
} // namespace

ExitSignalHandler::ExitSignalHandler(std::function<void()> handler) {
    signalArrived = 0;
    if (signalPipe[0] < 0 && ::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    // A signal that came after the last handler ended is not this one's.
    char stale;
    while (::read(signalPipe[0], &stale, 1) > 0) {
    }
    m_notifier = std::make_unique<QSocketNotifier>(signalPipe[0], QSocketNotifier::Read);
    QObject::connect(m_notifier.get(), &QSocketNotifier::activated, m_notifier.get(),
                     [handler = std::move(handler)] {
                         char byte;
                         [[maybe_unused]] const ssize_t got = ::read(signalPipe[0], &byte, 1);
                         handler();
                     });
    handleSignalsWith(forwardSignal);
}

ExitSignalHandler::~ExitSignalHandler() {
    if (m_notifier)
        handleSignalsWith(SIG_DFL);
}

bool ExitSignalHandler::signalled() const {
    return signalArrived != 0;
}
