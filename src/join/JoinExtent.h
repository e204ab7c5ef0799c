#pragma once

#include <QList>
#include <QtGlobal>

// What the join wrote into the result: enough to tell whether any input contributed
// and whether a file format can hold it all.
struct JoinExtent {
    qint64 cellsWritten = 0;    // cells that hold something
    QList<int> sheetRows;       // per sheet written: its last row holding a cell
    QList<int> sheetColumns;    // per sheet written: its widest row
    QList<qsizetype> longCells; // lengths of the cells longer than LongCellLength
    static constexpr qsizetype LongCellLength = 32767;
};
