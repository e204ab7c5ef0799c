#pragma once

#include "common/StopFlag.h"
#include "join/JoinRun.h"

#include <QFile>

// A join run here, on the test's thread, as its job would run it: the request is set
// field by field, and a stop may be asked from the progress the join reports.
class JoinHere {
public:
    JoinHere(Calc::Office& office, Prompts& prompts) : m_office(office), m_prompts(prompts) {}

    JoinRequest request; // paths and mode are given to run()

    // The join is to write its result file itself, as it does for an output of path's
    // kind; run() leaves the file it wrote (in the private folder) at path, where the
    // test reads it.
    void writeInto(const QString& path) {
        request.output = OutputFile::Named(path);
        m_writtenInto = path;
    }

    JoinResult run(const QStringList& paths, JoinMode mode, const ProgressSink& progress = {}) {
        request.paths = paths;
        request.mode = mode;
        JoinRun run(m_office, m_prompts, request, m_stop);
        const JoinResult result = run.execute(progress);
        m_stop.reset();
        if (!m_writtenInto.isEmpty() && QFile::exists(request.output->privatePath())) {
            QFile::remove(m_writtenInto);
            QFile::rename(request.output->privatePath(), m_writtenInto);
        }
        return result;
    }
    void requestStop() { m_stop.request(); }

private:
    Calc::Office& m_office;
    Prompts& m_prompts;
    StopFlag m_stop;
    QString m_writtenInto;
};
