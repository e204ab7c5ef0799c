#pragma once

#include "targets/JoinTarget.h"
#include "targets/ResultDocument.h"

// The base of the results held in a new document in the office, which goes with the
// office when the office goes away.
class DocumentTarget : public JoinTarget {
public:
    ResultDocument* document() override { return &m_document; }

protected:
    // withoutUndo: see ResultDocument.
    DocumentTarget(const TargetContext& run, Calc::Office& office, bool withoutUndo)
        : m_run(run), m_document(office, run.steps, withoutUndo) {}

    TargetContext m_run;
    ResultDocument m_document;
};
