#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>

// What the join wrote into the result: enough to tell whether any input contributed
// and whether a file format can hold it all.
struct JoinExtent {
    qint64 cellsWritten = 0;    // cells that hold something
    QList<int> sheetRows;       // per sheet written: its last row holding a cell
    QList<int> sheetColumns;    // per sheet written: its widest row
    QList<qsizetype> longCells; // lengths of the cells longer than LongCellLength
    // Rows and cells that did not fit their sheet and were left out (reported when the
    // join wrote them): a file storing the result would hold it cut.
    qint64 rowsLeftOut = 0;
    qint64 rowsCut = 0;
    QString firstLoss; // where the first of them comes from: "row N of FILE"
};
