/*
 * Writes the join's rows through a CsvResult kept at the run's intermediate rows path, and in
 * finish has it make the CSV file at path in one step. A finish that throws or fails leaves
 * fileWritten false; rows and columns are limited only by int's largest value.
 */
#include "targets/CsvFileDestination.h"

#include "common/ErrorReport.h"
#include "reading/IntermediateFiles.h"

#include <limits>

using namespace JoinSteps;

CsvFileDestination::CsvFileDestination(StepRunner& steps, const IntermediateFiles& files,
                                       const QString& path)
    : SheetDestination(false), m_steps(steps), m_path(path), m_rows(files.csvRowsPath()) {}

Calc::Sheet::Limits CsvFileDestination::limits() const {
    return {std::numeric_limits<int>::max(), std::numeric_limits<int>::max()};
}

void CsvFileDestination::finish() {
    m_steps.step(OneSheetWriteRows, [&] {
        m_rows.finish(m_path);
        m_written = !m_rows.failed();
    });
}
