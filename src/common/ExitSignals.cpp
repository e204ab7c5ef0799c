#include "common/ExitSignals.h"

#include "common/Logging.h"

#include <QSocketNotifier>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {
int signalPipe[2] = {-1, -1};
// The undoing's own pipe: its thread wakes the moment a signal comes, whether or not
// the event loop runs then (a dialog's loop may be stuck waiting for a join that waits
// for the dialog).
int undoPipe[2] = {-1, -1};
constexpr int ExitSignals[] = {SIGINT, SIGTERM, SIGHUP};
// Written by the signal handler: lock-free, so they are safe to touch there.
std::atomic_bool signalArrived{false};
std::atomic_int undoAsked{0}; // signals that woke the undoing thread
// Signals are caught for the first handler to come (see CatchExitSignalsEarly).
std::atomic_bool catchingEarly{false};
static_assert(std::atomic_bool::is_always_lock_free && std::atomic_int::is_always_lock_free);

// What a signal undoes, and how far the undoing got.
struct Held {
    std::mutex mutex;
    std::condition_variable settled;
    std::map<std::uint64_t, std::function<void()>> undos;
    std::uint64_t nextId = 1;
    int undoneFor = 0;    // signals whose undoing has ended
    bool undoing = false; // a signal found something to undo
};

Held& held() {
    // Never destroyed: the undoing thread may still run while static objects go.
    static Held* const instance = new Held;
    return *instance;
}

void runUndo(const std::function<void()>& undo) {
    try {
        undo();
    } catch (const std::exception& e) {
        qCInfo(lcOffice) << "what a signal was to undo failed:" << e.what();
    } catch (...) {
        qCInfo(lcOffice) << "what a signal was to undo failed";
    }
}

void undoWhatIsHeld() {
    Held& h = held();
    std::vector<std::function<void()>> undos;
    {
        const std::lock_guard lock(h.mutex);
        for (auto& [id, undo] : h.undos)
            undos.push_back(std::move(undo));
        h.undos.clear();
        if (!undos.empty())
            h.undoing = true;
    }
    for (const std::function<void()>& undo : undos)
        runUndo(undo);
    const std::lock_guard lock(h.mutex);
    ++h.undoneFor;
    h.settled.notify_all();
}

void undoOnSignals() {
    for (;;) {
        char byte;
        const ssize_t got = ::read(undoPipe[0], &byte, 1);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return;
        undoWhatIsHeld();
    }
}

void startUndoing() {
    if (undoPipe[0] >= 0 || ::pipe2(undoPipe, O_CLOEXEC) != 0)
        return;
    // The handler never waits on a full pipe; the thread waits on an empty one.
    ::fcntl(undoPipe[1], F_SETFL, O_NONBLOCK);
    std::thread(undoOnSignals).detach();
}

void forwardSignal(int) {
    // Only async-signal-safe work here: the undoing thread and the event loop do the rest.
    const int savedErrno = errno;
    signalArrived = true;
    const char byte = 1;
    if (undoPipe[1] >= 0) {
        ++undoAsked;
        if (::write(undoPipe[1], &byte, 1) != 1)
            --undoAsked;
    }
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &byte, 1);
    errno = savedErrno;
}

void handleSignalsWith(void (*handler)(int)) {
    struct sigaction action = {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : ExitSignals)
        sigaction(signal, &action, nullptr);
}

// A new stretch of the program: a signal before it is not this one's.
void forgetEarlierSignals() {
    signalArrived = false;
    const std::lock_guard lock(held().mutex);
    held().undoing = false;
}
} // namespace

void CatchExitSignalsEarly() {
    catchingEarly = true;
    // No pipe is open yet: the handler only notes the signal.
    handleSignalsWith(forwardSignal);
}

ExitSignalHandler::ExitSignalHandler(std::function<void()> handler) {
    // A signal caught early is the first handler's to answer; any other that came before
    // a handler is not this one's.
    const bool caughtEarly = catchingEarly.exchange(false) && signalArrived;
    if (!caughtEarly)
        forgetEarlierSignals();
    if (signalPipe[0] < 0 && ::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    startUndoing();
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
    if (caughtEarly) {
        // Answered as soon as the event loop runs, as a signal that comes now would be.
        const char byte = 1;
        [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &byte, 1);
    }
}

ExitSignalHandler::~ExitSignalHandler() {
    if (m_notifier)
        handleSignalsWith(SIG_DFL);
    forgetEarlierSignals();
}

bool ExitSignalHandler::signalled() const {
    return signalArrived;
}

UndoneBySignal::UndoneBySignal(std::function<void()> undo) {
    Held& h = held();
    {
        const std::lock_guard lock(h.mutex);
        if (!signalArrived) {
            m_id = h.nextId++;
            h.undos.emplace(m_id, std::move(undo));
            return;
        }
    }
    runUndo(undo);
}

UndoneBySignal::~UndoneBySignal() {
    Held& h = held();
    const std::lock_guard lock(h.mutex);
    // After a signal, what is still held is the undoing's, which is about to take it.
    if (!signalArrived)
        h.undos.erase(m_id);
}

bool UndoneBySignal::handOver() {
    Held& h = held();
    const std::lock_guard lock(h.mutex);
    if (signalArrived || m_id == 0 || h.undos.erase(m_id) == 0)
        return false;
    m_handedOver = true;
    return true;
}

bool UndoneBySignal::undone() const {
    Held& h = held();
    const std::lock_guard lock(h.mutex);
    return !m_handedOver && (m_id == 0 || h.undos.count(m_id) == 0);
}

bool WaitForUndoneBySignal(int ms) {
    Held& h = held();
    std::unique_lock lock(h.mutex);
    return h.settled.wait_for(lock, std::chrono::milliseconds(ms),
                              [&h] { return h.undoneFor >= undoAsked; });
}

bool UndoingForSignal() {
    const std::lock_guard lock(held().mutex);
    return held().undoing;
}
