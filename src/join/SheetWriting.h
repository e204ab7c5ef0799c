#pragma once

#include "join/Calc.h"
#include "join/SheetLayout.h"
#include "join/TypedRead.h"

#include <QString>
#include <QStringList>
#include <QVariantList>
#include <functional>
#include <memory>

class StepRunner;
struct JoinExtent;

// Rows and cells that did not fit their sheet: reported once each, after the writing,
// naming where the loss starts.
struct SheetLosses {
    qint64 rowsLeftOut = 0;
    QString firstBeyond; // "row N of FILE"
    qint64 cutRows = 0;
    QString firstCut;
    qint64 emptyRowsBeyond = 0; // lost only if a row with cells follows them

    // A row past the sheet's last; where() names it, asked only for the first.
    void noteRowBeyond(bool empty, const std::function<QString()>& where);
    // A row cut to the sheet's columns.
    void noteRowCut(const std::function<QString()>& where);
};
void ReportLosses(StepRunner& steps, int line, const Calc::Sheet::Limits& limits,
                  const SheetLosses& losses);

// What a sheet can hold; the office is asked, and its well-known sizes stand in when
// it cannot say.
Calc::Sheet::Limits LimitsOf(Calc::Sheet& sheet);

// Counts what a row brings into the result (see JoinExtent).
void NoteCells(JoinExtent& extent, const QStringList& cells);
void NoteCells(JoinExtent& extent, const QVariantList& cells);

// Writes sheets read with their types into one sheet of the result, each below the
// one before, placed by the layout: the values a block of rows at a time, each block
// with its number formats; the first sheet gives the columns their widths. Rows and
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
    void setWidths(const QList<int>& columns, const Calc::TypedCells& cells);

    StepRunner& m_steps;
    SheetLayout& m_layout;
    JoinExtent& m_extent;
    std::shared_ptr<Calc::Sheet> m_sheet;
    Lines m_lines;
    std::function<bool()> m_stopped;
    Calc::Sheet::Limits m_limits;
    int m_nextRow;
    int m_lastRow;
    int m_widest = 0;
    bool m_widthsSet = false;
    SheetLosses m_losses;
};
