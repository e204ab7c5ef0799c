#pragma once

#include <functional>
#include <memory>

class QSocketNotifier;

// While it lives, SIGINT, SIGTERM and SIGHUP become a call of the handler on the
// event loop, so a program asked to end still closes its documents, removes its
// temporary folder and ends its private office instead of leaving them behind.
// Once it is gone, the signals end the program as they normally do.
class ExitSignalHandler {
public:
    explicit ExitSignalHandler(std::function<void()> handler);
    ~ExitSignalHandler();
    ExitSignalHandler(const ExitSignalHandler&) = delete;
    ExitSignalHandler& operator=(const ExitSignalHandler&) = delete;

    // Whether a signal came since this handler was made, also one that the event loop
    // has not handled yet (it came during a long call on the loop's thread).
    bool signalled() const;

private:
    std::unique_ptr<QSocketNotifier> m_notifier;
};
