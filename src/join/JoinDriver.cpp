#include "join/JoinDriver.h"

#include "calc/Calc.h"
#include "join/JoinRun.h"

namespace {
// While a join runs: its running flag is set and the office watches its stop flag,
// however the join ends.
class RunningScope {
public:
    RunningScope(std::atomic_bool& running, Calc::Office& office, StopFlag& stop)
        : m_running(running), m_office(office), m_stop(stop) {
        m_office.watchStopFlag(&stop);
    }
    ~RunningScope() {
        m_office.watchStopFlag(nullptr);
        m_stop.reset();
        m_running = false;
    }
    RunningScope(const RunningScope&) = delete;
    RunningScope& operator=(const RunningScope&) = delete;

private:
    std::atomic_bool& m_running;
    Calc::Office& m_office;
    StopFlag& m_stop;
};
} // namespace

JoinDriver::JoinDriver(Calc::Office& office, Prompts& prompts)
    : m_office(office), m_prompts(prompts) {}

JoinDriver::Result JoinDriver::run(const QStringList& paths, JoinMode mode,
                                   const ProgressSink& progress, const PointerSink& pointer) {
    if (m_running.exchange(true))
        return {};
    // A stop asked for before the run got here (its job just started) is kept; the
    // flag is cleared when the run ends.
    const RunningScope running(m_running, m_office, m_stop);
    const PointerSink setPointer = pointer ? pointer : [](int) {};
    JoinRun run(m_office, m_prompts, m_stop, m_options, m_resultFile, m_resultStoredOnly,
                m_makeReader, paths, progress, setPointer);
    return run.execute(mode);
    // the private folder goes with the run, whatever failed
}
