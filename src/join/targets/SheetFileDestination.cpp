/*
 * Makes a one-sheet result as a file the join writes itself. Text rows go straight into the file.
 * When the header must come first and the file cannot leave its first row for it, the rows are
 * kept aside and written into a fresh file by finish(). Typed rows go to a sink that takes number
 * formats and a default width from office samples. finish() then commits or builds the file.
 */
#include "targets/SheetFileDestination.h"

#include "common/ErrorReport.h"
#include "reading/IntermediateFiles.h"
#include "resultfile/ResultFile.h"
#include "targets/FormatSamples.h"
#include "writing/TypedWriter.h"

using namespace JoinSteps;

namespace {
const QString OneSheetName = QStringLiteral("Sheet1");
} // namespace

SheetFileDestination::SheetFileDestination(StepRunner& steps, const IntermediateFiles& files,
                                           const QString& path, ResultFileFormat format,
                                           bool headerOnce, Calc::Office* office)
    : SheetDestination(office != nullptr), m_steps(steps), m_headerOnce(headerOnce),
      m_office(office), m_files(files), m_path(path), m_format(format),
      m_rowsKept(files.csvRowsPath()) {}

SheetFileDestination::~SheetFileDestination() = default;

bool SheetFileDestination::begin() {
    if (typed())
        return beginTyped();
    bool headerLast = false;
    if (!m_steps.step(OneSheetWriteRows, [&] {
            m_file = MakeResultFile(m_format, m_path, m_files.folder());
            m_file->addSheet(OneSheetName);
            // headerLast: the file leaves its first row for a header written after the rows.
            headerLast = m_headerOnce && m_file->leaveFirstRow();
        }))
        return false; // reported: nothing can be stored
    // With one header but no first row left free, the rows go to m_rowsKept until finish().
    if (m_headerOnce && !headerLast) {
        m_file.reset(); // made again for the rows once they are all in
        return true;
    }
    m_fileRows.emplace(*m_file, headerLast);
    return true;
}

// Typed rows wait on disk below a header to come.
bool SheetFileDestination::beginTyped() {
    return m_steps.step(OneSheetWriteRows, [&] {
        m_file = MakeResultFile(m_format, m_path, m_files.folder());
        m_file->addSheet(OneSheetName);
        m_samples = std::make_unique<FormatSamples>(*m_office, *m_file,
                                                    m_files.folder() + QStringLiteral("/formats") +
                                                        m_file->sampleSuffix());
        m_typedRows = std::make_unique<FileTypedRows>(
            *m_file,
            [this](const QList<Calc::NumberFormatRange>& formats) {
                return m_samples->numbersOf(formats);
            },
            [this] { return m_samples->defaultWidth(); },
            m_headerOnce ? m_files.folder() + QStringLiteral("/typed-rows") : QString());
    });
}

RowSink* SheetFileDestination::textRows() {
    if (typed())
        return nullptr;
    // Without file rows, text goes to the kept rows, which finish() writes into a new file.
    return m_fileRows ? static_cast<RowSink*>(&*m_fileRows) : &m_rowsKept;
}

TypedSink* SheetFileDestination::typedRows() {
    return m_typedRows.get();
}

// A spreadsheet file holds what a sheet of the office holds.
Calc::Sheet::Limits SheetFileDestination::limits() const {
    return KnownLimits;
}

bool SheetFileDestination::failed() const {
    return m_rowsKept.failed() || (m_fileRows && m_fileRows->failed()) ||
           (m_typedRows && m_typedRows->failed());
}

void SheetFileDestination::finish() {
    if (m_typedRows) {
        // Widths are settled before the commit, and a failure here keeps the file from being
        // stored.
        m_steps.step(OneSheetColumnWidths, [&] { m_typedRows->finishWidths(); });
        if (failed())
            return;
    }
    m_steps.step(OneSheetWriteRows, [&] {
        // No file means the text rows were kept aside, so the file is made now and filled from
        // them.
        if (!m_file) {
            m_file = MakeResultFile(m_format, m_path, m_files.folder());
            m_rowsKept.finishInto(*m_file, OneSheetName);
            m_written = !m_rowsKept.failed();
            return;
        }
        m_file->commit();
        m_written = true;
    });
    // The check runs only once the file is written.
    if (m_written)
        ReportLeftOutCharacters(m_steps, OneSheetWriteRows, m_format, *m_file);
}
