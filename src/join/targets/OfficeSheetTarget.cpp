#include "targets/OfficeSheetTarget.h"

#include "calc/Calc.h"
#include "writing/TextWriter.h"

using namespace JoinSteps;

// A text writer and the sheet it writes into.
struct OfficeSheetTarget::SheetWriter {
    SheetWriter(const TargetContext& run, std::shared_ptr<Calc::Sheet> sheet,
                const std::function<void(double)>& progress)
        : rows(sheet), writer(run.steps, run.layout, run.extent, rows,
                              {OneSheetWriteRows, LimitsOf(*sheet), run.layout.headerOnce() ? 1 : 0,
                               run.everySheetPlaced},
                              run.stopWriting(), progress) {}
    SheetRows rows;
    TextWriter writer;
};

OfficeSheetTarget::OfficeSheetTarget(const TargetContext& run, Calc::Office& office)
    : DocumentTarget(run, office, false) {}

OfficeSheetTarget::~OfficeSheetTarget() = default;

bool OfficeSheetTarget::begin() {
    m_document.create(OneSheetResult);
    m_writer.reset();
    if (const std::shared_ptr<Calc::Sheet> sheet = m_document.firstSheet())
        m_writer = std::make_unique<SheetWriter>(
            m_run, sheet, [this](double share) { m_run.progress(m_current, share); });
    return true;
}

JoinTarget::Written OfficeSheetTarget::write(int index, const QString& input, const QString&,
                                             ReadAhead::Outcome read) {
    m_current = index;
    QList<SheetText> sheets = std::move(std::get<ExportOutcome>(read).sheets);
    if (sheets.isEmpty())
        return Written::Nothing;
    if (!m_writer)
        return Written::Cells;
    // A text input's rows are read as they are written: only then is it known whether
    // any holds a cell, or its header a column.
    const qint64 before = m_run.extent.contributions();
    m_writer->writer.write(input, std::move(sheets));
    return m_run.extent.contributions() > before ? Written::Cells : Written::Nothing;
}

QList<PlacedSheet> OfficeSheetTarget::placedSheets() const {
    return m_writer ? m_writer->writer.placedSheets() : QList<PlacedSheet>();
}

void OfficeSheetTarget::abandon(int index) {
    if (m_writer && index == m_current)
        m_writer->writer.dropFile();
}

void OfficeSheetTarget::finish() {
    const RunState::Finish finish = m_run.state.mayFinish();
    if (finish == RunState::Finish::Nothing || !m_writer || !m_document.get())
        return;
    // Stopped or not, the rows read so far are written whole, under their header.
    m_writer->writer.flush();
    if (m_run.layout.headerOnce())
        m_writer->writer.writeHeader(OneSheetWriteHeader, m_run.layout.header());
    if (finish != RunState::Finish::Whole)
        return;
    m_writer->writer.finish();
    m_document.removeOtherDefaultSheets();
}
