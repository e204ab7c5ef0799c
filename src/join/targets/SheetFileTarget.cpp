#include "targets/SheetFileTarget.h"

#include "reading/IntermediateFiles.h"
#include "resultfile/ResultFile.h"

#include <limits>

using namespace JoinSteps;

namespace {
const QString OneSheetName = QStringLiteral("Sheet1");
} // namespace

SheetFileTarget::SheetFileTarget(const TargetContext& run, const IntermediateFiles& files,
                                 const QString& path, std::optional<ResultFileFormat> format)
    : m_run(run), m_files(files), m_path(path), m_format(format), m_csv(files.csvRowsPath()) {}

SheetFileTarget::~SheetFileTarget() = default;

// A spreadsheet file takes the rows as they come, the header that goes above them once
// every file is read too when its format can take it last; else the rows wait on disk
// (as a CSV file's always do).
bool SheetFileTarget::begin() {
    if (!m_format)
        return true;
    bool headerLast = false;
    if (!m_run.steps.step(OneSheetWriteRows, [&] {
            m_file = MakeResultFile(*m_format, m_path, m_files.folder());
            m_file->addSheet(OneSheetName);
            headerLast = m_run.layout.headerOnce() && m_file->leaveFirstRow();
        }))
        return false; // reported: nothing can be stored
    if (m_run.layout.headerOnce() && !headerLast) {
        m_file.reset(); // made again for the rows once they are all in
        return true;
    }
    m_fileRows.emplace(*m_file, headerLast);
    return true;
}

JoinTarget::Written SheetFileTarget::write(int index, const QString& input, const QString&,
                                           ReadAhead::Outcome read) {
    m_current = index;
    QList<SheetText> sheets = std::move(std::get<ExportOutcome>(read).sheets);
    if (sheets.isEmpty())
        return Written::Nothing;
    if (!m_writer) {
        // A CSV file holds every row and every field: nothing is cut to a sheet's size. A
        // spreadsheet file holds what a sheet of the office holds.
        constexpr Calc::Sheet::Limits unlimited{std::numeric_limits<int>::max(),
                                                std::numeric_limits<int>::max()};
        RowSink& rows = m_fileRows ? static_cast<RowSink&>(*m_fileRows) : m_csv;
        m_writer.emplace(
            m_run.steps, m_run.layout, m_run.extent, rows,
            TextWriter::Settings{OneSheetWriteRows, m_format ? KnownLimits : unlimited,
                                 m_run.layout.headerOnce() ? 1 : 0, m_run.everySheetPlaced},
            m_run.stopWriting(), [this](double share) { m_run.progress(m_current, share); });
    }
    // A text input's rows are read as they are written: only then is it known whether
    // any holds a cell, or its header a column.
    const qint64 before = m_run.extent.contributions();
    m_writer->write(input, std::move(sheets));
    return m_run.extent.contributions() > before ? Written::Cells : Written::Nothing;
}

bool SheetFileTarget::failed() const {
    return m_csv.failed() || (m_fileRows && m_fileRows->failed());
}

void SheetFileTarget::finish() {
    if (m_run.state.mayFinish() != RunState::Finish::Whole || failed())
        return;
    if (!m_writer) {
        m_written = true; // as whole as it can be: no input gave a cell
        return;
    }
    if (m_run.layout.headerOnce())
        m_writer->writeHeader(OneSheetWriteHeader, m_run.layout.header());
    m_writer->finish();
    if (failed())
        return;
    m_run.steps.step(OneSheetWriteRows, [&] {
        if (m_file) {
            m_file->commit();
            m_written = true;
            return;
        }
        if (m_format) {
            m_file = MakeResultFile(*m_format, m_path, m_files.folder());
            m_csv.finishInto(*m_file, OneSheetName);
        } else {
            m_csv.finish(m_path);
        }
        m_written = !m_csv.failed();
    });
    if (m_written && m_file)
        ReportLeftOutCharacters(m_run.steps, OneSheetWriteRows, *m_format, *m_file);
}
