#pragma once

#include <QtGlobal>

#include <cstdint>
#include <functional>
#include <memory>

class QSocketNotifier;

// While it lives, SIGINT, SIGTERM and SIGHUP become a call of the handler on the
// event loop, so a program asked to end still closes its documents, removes its
// temporary folder and ends its private office instead of leaving them behind.
// Once it is gone, the signals end the program as they normally do.
class ExitSignalHandler {
public:
    Q_DISABLE_COPY(ExitSignalHandler)
    explicit ExitSignalHandler(std::function<void()> handler);
    ~ExitSignalHandler();

    // Whether a signal came since this handler was made, also one that the event loop
    // has not handled yet (it came during a long call on the loop's thread).
    bool signalled() const;

private:
    std::unique_ptr<QSocketNotifier> m_notifier;
};

// From now on until the first ExitSignalHandler is made, SIGINT, SIGTERM and SIGHUP are
// kept for it instead of ending the program: main() calls it first, so that a signal in
// the program's first moments (Qt's start, the arguments read) is answered as any other.
void CatchExitSignalsEarly();

// Something the program made that the user has not been given yet, such as a result
// document still hidden in their own office: a signal must not leave it behind. While
// it is held here, a signal (see ExitSignalHandler) undoes it at once, on a thread of
// its own: whatever the program's threads are doing then (a dialog's loop, a join
// waiting for an answer), and without any of them waiting on an office that no longer
// answers. Handed over, it is the user's, and a signal leaves it.
class UndoneBySignal {
public:
    Q_DISABLE_COPY(UndoneBySignal)
    // undo is run once at most, on the signals' own thread; when a signal has come
    // already, here and now.
    explicit UndoneBySignal(std::function<void()> undo);
    // No longer held (it went its own way, with its office say). A signal that came
    // before still undoes it.
    ~UndoneBySignal();

    // Gives it to the user: a signal leaves it from now on. False when a signal came
    // first: it is undone, or being undone, and is not to be handed over.
    bool handOver();
    // A signal has undone it (or is undoing it).
    bool undone() const;

private:
    std::uint64_t m_id = 0; // 0: undone already when it was made
    bool m_handedOver = false;
};

// Waits, at most ms, until what a signal began to undo is undone: the program's end
// calls it before its office connection goes, so that the undoing's office calls are
// not cut off. True when nothing is left undoing.
bool WaitForUndoneBySignal(int ms);

// A signal is undoing what the program held: a document closed from now on may have
// been closed by the program's end, and a call it refuses is no failure to report.
bool UndoingForSignal();
