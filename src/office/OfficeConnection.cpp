#include "office/OfficeConnection.h"

#include "common/Errors.h"
#include "common/Logging.h"
#include "office/UnoBridge.h"

#include <QRandomGenerator>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <optional>
#include <unistd.h>

namespace {

constexpr int StartSeconds = 60;
// How often a thread waiting for the office looks whether it should stop.
constexpr int WaitSliceMs = 100;
// How long the start-up check waits for an office that is slow to start.
constexpr int StartupWaitMs = 5 * 60 * 1000;
// How long a private office is given to end after SIGTERM before it is killed.
constexpr int EndGraceMs = 1000;
// How long an office of ours that answered once and no longer does is waited for
// before it is taken for hung and ended.
constexpr int HungOfficeMs = 10000;
// After a wait for the office gave up, the next ones (a join's other files) wait only
// this long, until the office answers again or is reached on purpose (connect).
constexpr int RetryMs = 2000;

// A private office's pipe is ours alone (its role, our process, a random number); the
// user's office is shared by our runs.
QString pipeNameFor(OfficeKind kind, const char* role = "headless") {
    if (kind == OfficeKind::Headless)
        return QStringLiteral("orrindale_%1_%2_%3")
            .arg(QLatin1String(role))
            .arg(getpid())
            .arg(QRandomGenerator::global()->generate());
    return QStringLiteral("orrindale_%1").arg(getuid());
}

class LibreOffice : public Calc::Office {
public:
    explicit LibreOffice(OfficeKind kind, const char* role = "headless")
        : m_process(kind, pipeNameFor(kind, role)) {}

    // The private office ends with the program, and its throwaway profile with it. It
    // is not asked over the bridge to close its documents first: disposing a large
    // result took the office 10 to 20 seconds, for nothing anyone keeps.
    ~LibreOffice() override { m_process.stop(EndGraceMs); }

    std::shared_ptr<Calc::ServiceManager> serviceManager() override {
        const int timeoutMs = m_gaveUp ? RetryMs : StartSeconds * 1000;
        const std::unique_lock lock = reachOffice(timeoutMs);
        return m_bridge->serviceManager();
    }

    void connect(int timeoutMs) override { reachOffice(timeoutMs); }

    void beginWork() override { m_gaveUp = false; }

    bool isHeadless() const override { return m_process.kind() == OfficeKind::Headless; }

    void endIfPrivate() override {
        stopWaiting();
        m_process.stop(0); // the user's own office is left: stop() ends private ones only
    }

private:
    // The bridge is made at the first use: making it loads the office's libraries.
    UnoBridge& bridge() {
        if (!m_bridge)
            m_bridge.emplace(OfficeProcess::programFolder(), m_process.pipeName());
        return *m_bridge;
    }

    // Reaches the office unless it answers already, and keeps others from reaching it
    // meanwhile: a thread that wants the office while another waits for it waits for
    // the same office (it never starts a second one).
    std::unique_lock<std::timed_mutex> reachOffice(int timeoutMs) {
        const QDeadlineTimer deadline(timeoutMs);
        std::unique_lock lock(m_reaching, std::defer_lock);
        while (!lock.try_lock_for(std::chrono::milliseconds(WaitSliceMs))) {
            if (stopRequested())
                throw StopRequestedError();
            if (deadline.hasExpired())
                throw OrrindaleError(noAnswer(timeoutMs));
        }
        if (!bridge().alive()) {
            // An office that did not answer is waited for in full once a join; the files
            // after it do not wait the whole time again each.
            try {
                reach(deadline, timeoutMs);
                m_gaveUp = false;
            } catch (const StopRequestedError&) {
                throw;
            } catch (const OrrindaleError&) {
                m_gaveUp = true;
                throw;
            }
        }
        return lock;
    }

    void reach(QDeadlineTimer deadline, int timeoutMs) {
        const auto whileWaiting = [this] {
            if (stopRequested())
                throw StopRequestedError();
            m_process.checkLauncher();
        };
        // An office may already listen on our pipe; otherwise start one (unless the one
        // started is still on its way) and wait for it.
        if (bridge().resolve()) {
            m_answered = true;
            return;
        }
        if (m_answered && m_process.launching()) {
            // The office we started answered before and has gone away, but its process
            // runs on: told to quit, an office may stay without windows and never answer
            // again. It gets a few seconds, then it is ended and a new one started.
            if (bridge().resolveWithin(QDeadlineTimer(std::min(HungOfficeMs, timeoutMs)),
                                       whileWaiting))
                return;
            qCInfo(lcOffice) << "the office no longer answers on its pipe: it is ended";
            m_process.endHung(EndGraceMs);
        }
        if (!m_process.launching())
            m_process.start();
        if (bridge().resolveWithin(deadline, whileWaiting)) {
            m_answered = true;
            return;
        }
        throw OrrindaleError(noAnswer(timeoutMs));
    }

    QString noAnswer(int timeoutMs) {
        QString message =
            QStringLiteral("LibreOffice did not answer within %1 seconds").arg(timeoutMs / 1000);
        if (m_bridge && !m_bridge->lastError().isEmpty())
            message += QStringLiteral(" (the last attempt: %1)").arg(m_bridge->lastError());
        return message + QLatin1Char('.');
    }

    OfficeProcess m_process;
    std::optional<UnoBridge> m_bridge;
    std::timed_mutex m_reaching;
    bool m_answered = false;          // the office answered on the pipe once
    std::atomic_bool m_gaveUp{false}; // the last wait for the office gave up
};

} // namespace

std::unique_ptr<Calc::Office> CreateOffice(OfficeKind kind) {
    return std::make_unique<LibreOffice>(kind);
}

std::unique_ptr<Calc::Office> MakeReaderOffice() {
    return std::make_unique<LibreOffice>(OfficeKind::Headless, "reader");
}

bool OfficeProgramInstalled() {
    return !OfficeProcess::program().isEmpty();
}

bool OfficeNotMissing(Calc::Office& office) {
    if (!OfficeProgramInstalled())
        return false;
    try {
        office.connect(StartupWaitMs);
    } catch (const OfficeMissingError& e) {
        qCInfo(lcOffice) << "the office is missing:" << e.description();
        return false;
    } catch (const OrrindaleError& e) {
        qCInfo(lcOffice) << "the start-up check gave up waiting:" << e.description();
    }
    return true;
}
