#pragma once

#include "calc/Calc.h"
#include "writing/JoinExtent.h"

#include <QString>
#include <QStringList>
#include <QVariantList>
#include <algorithm>
#include <functional>

class StepRunner;
struct ReportStep;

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
void ReportLosses(StepRunner& steps, ReportStep step, const Calc::Sheet::Limits& limits,
                  const SheetLosses& losses);

// What a sheet can hold; the office is asked, and its well-known sizes stand in when
// it cannot say.
Calc::Sheet::Limits LimitsOf(Calc::Sheet& sheet);

// Counts what a row brings into the result (see JoinExtent).
void NoteCells(JoinExtent& extent, const QStringList& cells);
void NoteCells(JoinExtent& extent, const QVariantList& cells);

// Where the rows of one input sheet went in a sheet of the result.
struct PlacedSheet {
    QString input;           // the input file
    QString sheet;           // its sheet
    QString resultSheet;     // the result's sheet; "" for a one-sheet result
    qint64 firstRow = -1;    // 0-based; -1: no row of it holding a cell was placed
    qint64 lastRow = -1;     // its last row holding a cell
    qint64 rows = 0;         // from the first to the last (empty ones between them too)
    qint64 begunAt = 0;      // the row its first row went to
    bool gaveHeader = false; // its first row went into the one header (One header)
};

// Places rows one below another in a sheet of limited size, from a first row on, for
// every writer of the join: a row past the sheet's last is left out and a row wider
// than the sheet is cut, each noted and reported once by finish(); the cells of the
// rows placed count for the result's extent.
class RowPlacer {
public:
    // everySheet: where every sheet's rows went is kept (see placedSheets()), not only
    // the last's, which a join without an account of every sheet needs no more.
    RowPlacer(JoinExtent& extent, Calc::Sheet::Limits limits, int firstRow, bool everySheet = true)
        : m_extent(extent), m_limits(limits), m_nextRow(firstRow), m_everySheet(everySheet) {}

    // The row `cells` go to, or -1 when it is past the sheet's last. Cuts them to the
    // sheet's columns. where() names the row, asked only for a loss.
    template <typename Row> int place(Row& cells, const std::function<QString()>& where) {
        const qint64 at = m_nextRow++;
        const bool empty = isBlankRow(cells);
        if (at >= m_limits.rows) {
            m_losses.noteRowBeyond(empty, where);
            return -1;
        }
        if (!m_placed.isEmpty() && !empty) {
            PlacedSheet& sheet = m_placed.last();
            if (sheet.firstRow < 0)
                sheet.firstRow = sheet.begunAt;
            sheet.lastRow = at;
            sheet.rows = sheet.lastRow - sheet.firstRow + 1;
        }
        if (cells.size() > m_limits.columns) {
            m_losses.noteRowCut(where);
            cells.resize(m_limits.columns);
        }
        if (!empty) {
            NoteCells(m_extent, cells);
            m_lastRow = static_cast<int>(at);
            m_widest = std::max(m_widest, static_cast<int>(cells.size()));
        }
        return static_cast<int>(at);
    }

    // A header row written at the top, above the rows placed.
    void noteHeader(const QStringList& header);
    // The first row of the sheet being placed went into that header: if nothing else of
    // it holds a cell, its header still made it part of the result.
    template <typename Row> void noteSheetHeader(const Row& cells) {
        if (m_placed.isEmpty() || m_placed.last().gaveHeader || isBlankRow(cells))
            return;
        m_placed.last().gaveHeader = true;
        ++m_extent.sheetHeaders;
    }

    // The rows placed from now on are the sheet's of input: see placedSheets().
    void beginSheet(const QString& input, const QString& sheet) {
        PlacedSheet placed;
        placed.input = input;
        placed.sheet = sheet;
        placed.begunAt = m_nextRow;
        if (!m_everySheet)
            m_placed.clear(); // only the sheet being placed is known
        m_placed.append(placed);
    }
    // Every sheet begun, in order, with where its rows went; only the last, for a
    // placer that keeps no more.
    const QList<PlacedSheet>& placedSheets() const { return m_placed; }

    // Where the placing stands, with the result's extent so far: a file's rows can be
    // taken back to it, as if they had never been placed.
    struct Mark {
        qint64 nextRow;
        int lastRow;
        int widest;
        SheetLosses losses;
        JoinExtent extent;
        qsizetype placedSheets;
    };
    Mark mark() const {
        return Mark{m_nextRow, m_lastRow, m_widest, m_losses, m_extent, m_placed.size()};
    }
    void rewind(const Mark& mark);

    const Calc::Sheet::Limits& limits() const { return m_limits; }
    // The row the next one placed goes to (it may be past the sheet's last).
    qint64 nextRow() const { return m_nextRow; }

    // Reports what did not fit, at line, and notes the sheet's extent.
    void finish(StepRunner& steps, ReportStep step);

private:
    static bool isBlank(const QString& cell) { return cell.isEmpty(); }
    static bool isBlank(const QVariant& cell) { return !cell.isValid(); }
    template <typename Row> static bool isBlankRow(const Row& cells) {
        return std::all_of(cells.cbegin(), cells.cend(),
                           [](const auto& cell) { return isBlank(cell); });
    }

    JoinExtent& m_extent;
    Calc::Sheet::Limits m_limits;
    qint64 m_nextRow;
    int m_lastRow = -1;
    int m_widest = 0;
    SheetLosses m_losses;
    QList<PlacedSheet> m_placed;
    bool m_everySheet; // every sheet's place is kept, not only the last's
};
