#pragma once

#include "join/Calc.h"
#include "join/RowPlacer.h"
#include "join/SheetLayout.h"
#include "join/TypedRead.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class StepRunner;

// Writes sheets read with their types into one sheet of the result, each below the
// one before, placed by the layout: the values a block of rows at a time, each block
// with its number formats; each column is as wide as the widest of its sheets'. Rows and
// cells past the sheet's limits are left out, and reported by finish().
class TypedWriter {
public:
    struct Lines {
        int rows;   // writing a block, and the losses
        int widths; // the columns' widths
    };

    // firstRow: the row the first sheet's rows go to. stopped: asked before every block.
    TypedWriter(StepRunner& steps, SheetLayout& layout, JoinExtent& extent,
                std::shared_ptr<Calc::Sheet> sheet, int firstRow, Lines lines,
                std::function<bool()> stopped);

    bool hasSheet() const { return m_sheet != nullptr; }
    void write(const QString& input, const TypedSheet& sheet);
    // The header row at the top (the rows were written below it).
    void writeHeader(int line, const QStringList& header);
    // Reports what did not fit and notes the sheet's extent.
    void finish();

private:
    void widenColumns(const QList<int>& columns, const QList<int>& widths);

    StepRunner& m_steps;
    SheetLayout& m_layout;
    std::shared_ptr<Calc::Sheet> m_sheet;
    Lines m_lines;
    std::function<bool()> m_stopped;
    RowPlacer m_placer;
    QList<int> m_widths; // of the result's columns so far; 0: as the office makes it
};
