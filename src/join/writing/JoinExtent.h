#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>

// What the join wrote into the result: enough to tell whether any input contributed
// and whether a file format can hold it all.
struct JoinExtent {
    qint64 cellsWritten = 0; // cells that hold something
    // Sheets whose first row went into the one header above every sheet's rows (One
    // header): a sheet of its header only gave the result its columns, and no cell.
    qint64 sheetHeaders = 0;
    QList<int> sheetRows;       // per sheet written: its last row holding a cell
    QList<int> sheetColumns;    // per sheet written: its widest row
    QList<qsizetype> longCells; // lengths of the cells longer than LongCellLength
    // Rows and cells that did not fit their sheet and were left out (reported when the
    // join wrote them): a file storing the result would hold it cut.
    qint64 rowsLeftOut = 0;
    qint64 rowsCut = 0;
    QString firstLoss; // where the first of them comes from: "row N of FILE"

    // Grows with every input that gives the result something: a cell, or the header it
    // shares with the others. A file that leaves it as it was is not in the result.
    qint64 contributions() const { return cellsWritten + sheetHeaders; }
};
