#pragma once

#include "common/StopFlag.h"
#include "join/JoinRun.h"

// A join run here, on the test's thread, as its job would run it: the request is set
// field by field, and a stop may be asked from the progress the join reports.
class JoinHere {
public:
    JoinHere(Calc::Office& office, Prompts& prompts) : m_office(office), m_prompts(prompts) {}

    JoinRequest request; // paths and mode are given to run()

    JoinResult run(const QStringList& paths, JoinMode mode, const ProgressSink& progress = {}) {
        request.paths = paths;
        request.mode = mode;
        JoinRun run(m_office, m_prompts, request, m_stop);
        const JoinResult result = run.execute(progress);
        m_stop.reset();
        return result;
    }
    void requestStop() { m_stop.request(); }

private:
    Calc::Office& m_office;
    Prompts& m_prompts;
    StopFlag m_stop;
};
