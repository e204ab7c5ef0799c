/*
 * Joins a sheet destination to a writer of its kind of cells. begin() readies the destination and
 * picks a typed or text writer. blockSink() and write() pass each file to that writer, abandon()
 * drops a stopped file, and finish() flushes, adds the header and lets the destination store the
 * result.
 */
#include "targets/OneSheetTarget.h"

#include "writing/TextWriter.h"
#include "writing/TypedWriter.h"

using namespace JoinSteps;

OneSheetTarget::OneSheetTarget(const TargetContext& run,
                               std::unique_ptr<SheetDestination> destination)
    : DestinationTarget(run, std::move(destination)) {}

OneSheetTarget::~OneSheetTarget() = default;

bool OneSheetTarget::begin() {
    m_writer.reset();
    // A destination that cannot store anything ends the join, and m_writer stays null from the
    // reset above.
    if (!m_destination->begin())
        return false;
    // The rows go below the header row, when there is one.
    const int firstRow = m_run.layout.headerOnce() ? 1 : 0;
    // A write that failed ends the file's writing as a stop does: nothing can be stored.
    std::function<bool()> stopped = [this] {
        return !m_run.state.running() || m_destination->failed();
    };
    // A typed sink is tried first; when the destination gives neither sink, m_writer stays null
    // and every later call skips writing.
    if (TypedSink* typedRows = m_destination->typedRows())
        m_writer = std::make_unique<TypedWriter>(
            m_run.steps, m_run.layout, m_run.extent, *typedRows, m_destination->limits(), firstRow,
            TypedWriter::Steps{OneSheetWriteRows, OneSheetColumnWidths}, std::move(stopped),
            m_run.everySheetPlaced);
    else if (RowSink* textRows = m_destination->textRows())
        m_writer = std::make_unique<TextWriter>(
            m_run.steps, m_run.layout, m_run.extent, *textRows,
            TextWriter::Settings{OneSheetWriteRows, m_destination->limits(), firstRow,
                                 m_run.everySheetPlaced},
            std::move(stopped), [this](double share) { m_run.progress(m_current, share); });
    return true;
}

TypedBlockSink OneSheetTarget::blockSink(int index, const QString& input) {
    // Set before the null check, so the text writer's progress reports name this file.
    m_current = index;
    if (!m_writer)
        return {};
    m_writer->beginFile();
    return m_writer->blockSink(input);
}

bool OneSheetTarget::write(int, const QString& input, const QString&, InputRead& read) {
    if (m_writer)
        m_writer->writeFile(input, read);
    return true;
}

QList<PlacedSheet> OneSheetTarget::placedSheets() const {
    return m_writer ? m_writer->placedSheets() : QList<PlacedSheet>();
}

void OneSheetTarget::abandon(int) {
    // Only a destination that keeps stopped rows has a file to take back; the others keep nothing
    // after a stop.
    if (m_writer && m_destination->keepsStoppedRows())
        m_writer->dropFile(); // the file begun last
}

void OneSheetTarget::finish() {
    const RunState::Finish finish = m_run.state.mayFinish();
    // Returns early when nothing may be finished, when a write failed, or when a stopped run's
    // rows would not be kept anyway.
    if (finish == RunState::Finish::Nothing || m_destination->failed() ||
        (finish != RunState::Finish::Whole && !m_destination->keepsStoppedRows()))
        return;
    // Stopped or not, the rows written so far stand whole, under their header.
    if (m_writer) {
        m_writer->flush();
        if (m_run.layout.headerOnce())
            m_writer->writeHeader(OneSheetWriteHeader, m_run.layout.header());
    }
    if (finish != RunState::Finish::Whole)
        return;
    if (m_writer)
        m_writer->finish();
    // Checked again because the flush and the writer's finish can themselves fail a write.
    if (!m_destination->failed())
        m_destination->finish();
}
