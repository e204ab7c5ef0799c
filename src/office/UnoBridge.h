#pragma once

#include <QDeadlineTimer>
#include <QString>
#include <functional>
#include <memory>

namespace Calc {
class ServiceManager;
}

// Our end of the UNO bridge to an office listening on a named pipe: the local
// component context (the office's libraries loaded in this process) and the remote
// one it resolves. The local context is made with the bridge and disposed with it.
// Its header shows no UNO type, so the bridge can be tested on its own.
class UnoBridge {
public:
    // programFolder: the office's program folder, whose libraries and type registry
    // the local end must match. Throws when they cannot be started.
    UnoBridge(const QString& programFolder, QString pipeName);
    ~UnoBridge();
    UnoBridge(const UnoBridge&) = delete;
    UnoBridge& operator=(const UnoBridge&) = delete;

    // One attempt to reach the office on the pipe; false when nothing answers, with
    // the reason kept in lastError().
    bool resolve();
    // Attempts until the office answers or the deadline passes; betweenTries runs
    // after each failed attempt (and may throw to give up early).
    bool resolveWithin(QDeadlineTimer deadline, const std::function<void()>& betweenTries);
    // The reason the last attempt failed, in the bridge's words; "" after a success.
    const QString& lastError() const { return m_lastError; }

    // Whether the office reached last still answers; when it does not, it is forgotten.
    bool alive();
    // The office's objects, as the join uses them; throws when it was not reached.
    std::shared_ptr<Calc::ServiceManager> serviceManager() const;

private:
    struct Contexts; // the local and the remote component context
    QString m_pipe;
    std::unique_ptr<Contexts> m_contexts;
    QString m_lastError;
};
