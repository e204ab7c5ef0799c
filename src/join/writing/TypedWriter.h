#pragma once

#include "calc/Calc.h"
#include "common/ReportOrigins.h"
#include "reading/TypedRead.h"
#include "writing/RowPlacer.h"
#include "writing/SheetLayout.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

class StepRunner;

// Writes sheets read with their types into one sheet of the result, each below the
// one before, placed by the layout: the values a block of rows at a time, each block
// with its number formats; each column is as wide as the widest of its sheets'. Rows and
// cells past the sheet's limits are left out, and reported by finish().
class TypedWriter {
public:
    struct Steps {
        ReportStep rows;   // writing a block, and the losses
        ReportStep widths; // the columns' widths
    };

    // firstRow: the row the first sheet's rows go to. stopped: asked before every block.
    TypedWriter(StepRunner& steps, SheetLayout& layout, JoinExtent& extent,
                std::shared_ptr<Calc::Sheet> sheet, int firstRow, Steps at,
                std::function<bool()> stopped);

    void write(const QString& input, const TypedSheet& sheet);
    // The same a block at a time, as a sheet is read: beginSheet() with the block that
    // starts at its row 0 (its first row's texts, its columns' widths) and the used
    // area's width, then writeBlock() with every block, in order, from row 0 on.
    void beginSheet(const QString& input, const QString& sheetName, const Calc::TypedCells& first,
                    qsizetype width);
    void writeBlock(const Calc::TypedCells& cells, qsizetype sheetRow);
    // A file begins: its sheets follow. dropFile() takes back what it gave, when the
    // join stopped inside it, so that the sheet holds whole files only.
    void beginFile();
    void dropFile();
    // The header row at the top (the rows were written below it).
    void writeHeader(ReportStep step, const QStringList& header);
    // Reports what did not fit and notes the sheet's extent.
    void finish();
    // Where each sheet written went (see RowPlacer).
    const QList<PlacedSheet>& placedSheets() const { return m_placer.placedSheets(); }

private:
    void widenColumns(const QList<int>& columns, const QList<int>& widths);

    StepRunner& m_steps;
    SheetLayout& m_layout;
    std::shared_ptr<Calc::Sheet> m_sheet;
    Steps m_at;
    std::function<bool()> m_stopped;
    RowPlacer m_placer;
    QList<int> m_widths; // of the result's columns so far; 0: as the office makes it
    // Where the file being written began; whether any of its rows went to the sheet.
    std::optional<RowPlacer::Mark> m_filePlaced;
    SheetLayout::Mark m_fileLayout;
    bool m_fileWritten = false;
    // The sheet being written: where it came from and where its columns go.
    QString m_input;
    QString m_sheetName;
    QList<int> m_columns;
};
