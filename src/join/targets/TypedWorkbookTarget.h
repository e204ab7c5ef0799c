#pragma once

#include "targets/WorkbookTarget.h"

// A new workbook document keeping the cells' types: a sheet per file, as a workbook's,
// into which the office copies each sheet taken whole.
class TypedWorkbookTarget : public WorkbookTarget {
public:
    TypedWorkbookTarget(const TargetContext& run, Calc::Office& office, int sheetNameLimit)
        : WorkbookTarget(run, office, sheetNameLimit, true) {}

    InputReading reading() const override { return {true, m_run.sheets, true}; }

protected:
    void fill(int index, const QString& input, const std::shared_ptr<Calc::Sheet>& sheet,
              const QString& sheetName, ReadAhead::Outcome& read, int taken) override;
};
