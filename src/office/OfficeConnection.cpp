#include "office/OfficeConnection.h"

#include "common/Errors.h"
#include "office/UnoBridge.h"

#include <QRandomGenerator>
#include <optional>
#include <unistd.h>

namespace {

constexpr int StartSeconds = 60;
// How long a private office is given to end by itself when the program ends.
constexpr int EndMs = 5000;

QString pipeNameFor(OfficeKind kind) {
    // A private office's pipe is ours alone; the user's office is shared by our runs.
    if (kind == OfficeKind::Headless)
        return QStringLiteral("orrindale_headless_%1_%2")
            .arg(getpid())
            .arg(QRandomGenerator::global()->generate());
    return QStringLiteral("orrindale_%1").arg(getuid());
}

class LibreOffice : public Calc::Office {
public:
    explicit LibreOffice(OfficeKind kind) : m_process(kind, pipeNameFor(kind)) {}

    ~LibreOffice() override {
        // The private office ends with the program, and its throwaway profile with it.
        if (m_bridge && m_process.started() && m_process.kind() == OfficeKind::Headless)
            m_bridge->terminateOffice();
        m_process.stop(EndMs);
    }

    std::shared_ptr<Calc::ServiceManager> serviceManager() override {
        connect(StartSeconds * 1000);
        return m_bridge->serviceManager();
    }

    void connect(int timeoutMs) override {
        if (!bridge().alive())
            reach(timeoutMs);
    }

    bool isHeadless() const override { return m_process.kind() == OfficeKind::Headless; }

private:
    // The bridge is made at the first use: making it loads the office's libraries.
    UnoBridge& bridge() {
        if (!m_bridge)
            m_bridge.emplace(OfficeProcess::programFolder(), m_process.pipeName());
        return *m_bridge;
    }

    void reach(int timeoutMs) {
        // An office may already listen on our pipe; otherwise start one and wait for it.
        if (bridge().resolve())
            return;
        m_process.start();
        if (bridge().resolveWithin(QDeadlineTimer(timeoutMs),
                                   [this] { m_process.checkLauncher(); }))
            return;
        QString message =
            QStringLiteral("LibreOffice did not answer within %1 seconds").arg(timeoutMs / 1000);
        if (!bridge().lastError().isEmpty())
            message += QStringLiteral(" (the last attempt: %1)").arg(bridge().lastError());
        throw OrrindaleError(message + QLatin1Char('.'));
    }

    OfficeProcess m_process;
    std::optional<UnoBridge> m_bridge;
};

} // namespace

std::unique_ptr<Calc::Office> CreateOffice(OfficeKind kind) {
    return std::make_unique<LibreOffice>(kind);
}

bool OfficeProgramInstalled() {
    return !OfficeProcess::program().isEmpty();
}
