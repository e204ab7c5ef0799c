/*
 * Writes one typed sheet into a spreadsheet file the join makes itself. begin builds everything in
 * one step: the file with its sheet, the FormatSamples that give number formats and a default
 * width, the FileTypedRows sink that asks them, and the TypedWriter that feeds it. Cells come as
 * blocks through blockSink or as whole sheets through write. finish then writes the header, the
 * column widths and the commit, in that order.
 */
#include "targets/TypedSheetFileTarget.h"

#include "common/ErrorReport.h"
#include "reading/IntermediateFiles.h"
#include "resultfile/ResultFile.h"
#include "targets/FormatSamples.h"
#include "writing/TypedWriter.h"

using namespace JoinSteps;

namespace {
const QString OneSheetName = QStringLiteral("Sheet1");
} // namespace

TypedSheetFileTarget::TypedSheetFileTarget(const TargetContext& run, Calc::Office& office,
                                           const IntermediateFiles& files, const QString& path)
    : m_run(run), m_office(office), m_files(files), m_path(path) {}

TypedSheetFileTarget::~TypedSheetFileTarget() = default;

// The file's one sheet takes the rows as they come; with One header they wait on disk
// below the header to come.
bool TypedSheetFileTarget::begin() {
    return m_run.steps.step(OneSheetWriteRows, [&] {
        // The path must name a format ResultFileFormatFor knows, since its result is dereferenced
        // unchecked here and in finish.
        m_file = MakeResultFile(*ResultFileFormatFor(m_path), m_path, m_files.folder());
        m_file->addSheet(OneSheetName);
        m_samples = std::make_unique<FormatSamples>(m_office, *m_file,
                                                    m_files.folder() + QStringLiteral("/formats") +
                                                        m_file->sampleSuffix());
        const bool headerOnce = m_run.layout.headerOnce();
        // The callbacks read m_samples only when called, so it must exist before any row goes.
        // With a header once, the rows wait on disk in the run's folder.
        m_rows = std::make_unique<FileTypedRows>(
            *m_file,
            [this](const QList<Calc::NumberFormatRange>& formats) {
                return m_samples->numbersOf(formats);
            },
            [this] { return m_samples->defaultWidth(); },
            headerOnce ? m_files.folder() + QStringLiteral("/typed-rows") : QString());
        // With a header once, rows start at 1, leaving row 0 for the header.
        m_writer = std::make_unique<TypedWriter>(
            m_run.steps, m_run.layout, m_run.extent, *m_rows, KnownLimits, headerOnce ? 1 : 0,
            TypedWriter::Steps{OneSheetWriteRows, OneSheetColumnWidths}, m_run.stopWriting(),
            m_run.everySheetPlaced);
    });
}

// Read here, a sheet goes to the file a block of rows at a time as it is read, whatever
// its size; a reader hands over its sheets whole.
TypedBlockSink TypedSheetFileTarget::blockSink(int, const QString& input) {
    // Taken before this file's blocks arrive, so write can tell whether this file added any cell.
    m_contributionsBefore = m_run.extent.contributions();
    m_writer->beginFile();
    return [this, input](const QString& sheetName, const Calc::TypedCells& block,
                         qsizetype sheetRow, qsizetype width) {
        // Once the office is away or a write has failed, every later block is dropped.
        if (m_run.state.isOfficeAway() || failed())
            return;
        if (sheetRow == 0)
            m_writer->beginSheet(input, sheetName, block, width);
        m_writer->writeBlock(block, sheetRow);
    };
}

JoinTarget::Written TypedSheetFileTarget::write(int, const QString& input, const QString&,
                                                ReadAhead::Outcome read) {
    for (const TypedSheet& sheet : std::get<TypedReadOutcome>(read).sheets) {
        if (failed())
            break;
        m_writer->write(input, sheet);
    }
    // Compared with the count blockSink took: for example, 40 before and 40 now gives Nothing.
    return m_run.extent.contributions() > m_contributionsBefore ? Written::Cells : Written::Nothing;
}

QList<PlacedSheet> TypedSheetFileTarget::placedSheets() const {
    return m_writer ? m_writer->placedSheets() : QList<PlacedSheet>();
}

bool TypedSheetFileTarget::failed() const {
    return m_rows && m_rows->failed();
}

void TypedSheetFileTarget::finish() {
    if (!m_writer || m_run.state.mayFinish() != RunState::Finish::Whole || failed())
        return;
    if (m_run.layout.headerOnce())
        m_writer->writeHeader(OneSheetWriteHeader, m_run.layout.header());
    m_writer->finish();
    if (failed())
        return;
    // Widths go after every row, since each column takes the widest width any file gave it.
    m_run.steps.step(OneSheetColumnWidths, [&] { m_rows->finishWidths(); });
    if (failed())
        return;
    m_run.steps.step(OneSheetWriteRows, [&] {
        // m_written is set only when commit returns inside the step.
        m_file->commit();
        m_written = true;
    });
    if (m_written)
        ReportLeftOutCharacters(m_run.steps, OneSheetWriteRows, *ResultFileFormatFor(m_path),
                                *m_file);
}
