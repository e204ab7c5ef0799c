#include "targets/TypedSheetTarget.h"

#include "writing/TypedWriter.h"

using namespace JoinSteps;

TypedSheetTarget::TypedSheetTarget(const TargetContext& run, Calc::Office& office)
    : DocumentTarget(run, office, true) {}

TypedSheetTarget::~TypedSheetTarget() = default;

// The first sheet of a new document, below the header row when there is one.
bool TypedSheetTarget::begin() {
    m_document.create(OneSheetResult);
    m_writer =
        std::make_unique<TypedWriter>(m_run.steps, m_run.layout, m_run.extent,
                                      m_document.firstSheet(), m_run.layout.headerOnce() ? 1 : 0,
                                      TypedWriter::Steps{OneSheetWriteRows, OneSheetColumnWidths},
                                      m_run.stopWriting(), m_run.everySheetPlaced);
    return true;
}

// Read here, a sheet goes to the result a block of rows at a time as it is read,
// whatever its size; a reader hands over its sheets whole.
TypedBlockSink TypedSheetTarget::blockSink(int, const QString& input) {
    m_contributionsBefore = m_run.extent.contributions();
    m_writer->beginFile();
    return [this, input](const QString& sheetName, const Calc::TypedCells& block,
                         qsizetype sheetRow, qsizetype width) {
        if (m_run.state.isOfficeAway())
            return;
        if (sheetRow == 0)
            m_writer->beginSheet(input, sheetName, block, width);
        m_writer->writeBlock(block, sheetRow);
    };
}

JoinTarget::Written TypedSheetTarget::write(int, const QString& input, const QString&,
                                            ReadAhead::Outcome read) {
    for (const TypedSheet& sheet : std::get<TypedReadOutcome>(read).sheets)
        m_writer->write(input, sheet);
    return m_run.extent.contributions() > m_contributionsBefore ? Written::Cells : Written::Nothing;
}

QList<PlacedSheet> TypedSheetTarget::placedSheets() const {
    return m_writer ? m_writer->placedSheets() : QList<PlacedSheet>();
}

void TypedSheetTarget::abandon(int) {
    m_writer->dropFile(); // the file whose blocks were last begun
}

void TypedSheetTarget::finish() {
    const RunState::Finish finish = m_run.state.mayFinish();
    if (finish == RunState::Finish::Nothing)
        return;
    // Stopped or not, the rows written so far stand under their header.
    if (m_run.layout.headerOnce())
        m_writer->writeHeader(OneSheetWriteHeader, m_run.layout.header());
    if (finish != RunState::Finish::Whole)
        return;
    m_writer->finish();
    m_document.removeOtherDefaultSheets();
}
