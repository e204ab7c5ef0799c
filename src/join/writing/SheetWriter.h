#pragma once

#include "common/ReportOrigins.h"
#include "reading/InputRead.h"
#include "writing/RowPlacer.h"
#include "writing/SheetLayout.h"

#include <QStringList>
#include <optional>

class StepRunner;

// Writes the sheets of one file after another into one sheet of the result, each file's
// rows below the previous file's, placed by the layout. The text and the typed writer
// differ in what a sheet's cells are and where they go; what a file is to the sheet is
// kept here, once: where it began, whether rows of it went to the sheet already, and
// taking it back when the join stops inside it.
class SheetWriter {
public:
    Q_DISABLE_COPY(SheetWriter)
    virtual ~SheetWriter() = default;

    // A file begins: its sheets follow, as they are read (blockSink()) or once read
    // (writeFile()).
    void beginFile();
    // A typed sheet's blocks as they are read, when the writer takes them so; see
    // ReadCalcCells. None by default: the sheets come whole to writeFile().
    virtual TypedBlockSink blockSink(const QString& input) {
        Q_UNUSED(input);
        return {};
    }
    // What was read of the file begun, at input: the sheets a block sink did not take.
    virtual void writeFile(const QString& input, InputRead& read) = 0;
    // Takes back what the file begun gave (the join stopped inside it), the rows waiting
    // and those handed to the sheet, so that the sheet holds whole files only; the
    // extent and the layout are as before it.
    void dropFile();
    // Hands the rows waiting to the sheet: after the last file, or before the join stops
    // or loses its office, so every file written so far is whole.
    virtual void flush() {}
    // The header row at the top (the rows were written below it).
    virtual void writeHeader(ReportStep step, QStringList header) = 0;
    // Hands over the rows waiting, reports what did not fit and notes the sheet's extent.
    virtual void finish() = 0;
    // Where each sheet written went (see RowPlacer).
    const QList<PlacedSheet>& placedSheets() const { return m_placer.placedSheets(); }

protected:
    // firstRow: the row the first file's rows go to; everySheetPlaced: see RowPlacer.
    SheetWriter(StepRunner& steps, SheetLayout& layout, JoinExtent& extent,
                Calc::Sheet::Limits limits, int firstRow, bool everySheetPlaced)
        : m_steps(steps), m_layout(layout), m_placer(extent, limits, firstRow, everySheetPlaced) {}

    // Rows of the file begun, up to lastRow, go to the sheet now: they are to be taken
    // back there too.
    void handingOver(qint64 lastRow) {
        if (m_file && lastRow >= m_file->placed.nextRow)
            m_file->handedOver = true;
    }
    // Takes back the rows from `row` on: those waiting to be handed over, and those the
    // sheet holds when handedOver.
    virtual void takeBackFrom(qint64 row, bool handedOver) = 0;

    StepRunner& m_steps;
    SheetLayout& m_layout;
    RowPlacer m_placer;

private:
    // Where the file being written began, and whether rows of it went to the sheet.
    struct FileStart {
        RowPlacer::Mark placed;
        SheetLayout::Mark layout;
        bool handedOver = false;
    };
    std::optional<FileStart> m_file;
};
