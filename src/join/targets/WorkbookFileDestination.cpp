/*
 * Makes a workbook file the join writes itself, one sheet at a time. Each addSheet ends the
 * previous sheet's rows and opens a FileSheetRows for the new one, and finish commits the file.
 */
#include "targets/WorkbookFileDestination.h"

#include "common/ErrorReport.h"
#include "reading/IntermediateFiles.h"
#include "resultfile/ResultFile.h"

using namespace JoinSteps;

WorkbookFileDestination::WorkbookFileDestination(StepRunner& steps, const IntermediateFiles& files,
                                                 const QString& path, ResultFileFormat format)
    : WorkbookDestination(false), m_steps(steps), m_files(files), m_path(path), m_format(format) {}

WorkbookFileDestination::~WorkbookFileDestination() = default;

bool WorkbookFileDestination::begin() {
    return m_steps.step(WorkbookResult.createDocument,
                        [&] { m_file = MakeResultFile(m_format, m_path, m_files.folder()); });
}

bool WorkbookFileDestination::addSheet(const QString& name) {
    // Reading failed() before the reset keeps any failure of the previous sheet's rows, which
    // would be lost once they go.
    m_failed = failed(); // the sheet before's rows, which go now
    m_rows.reset();
    if (!m_steps.step(WorkbookInsertSheet, [&] { m_file->addSheet(name); })) {
        m_failed = true;
        return false;
    }
    m_rows.emplace(*m_file);
    return true;
}

void WorkbookFileDestination::finish() {
    m_steps.step(WorkbookWriteRows, [&] {
        // m_written is only set when commit returns.
        m_file->commit();
        m_written = true;
    });
    if (m_written)
        ReportLeftOutCharacters(m_steps, WorkbookWriteRows, m_format, *m_file);
}
