#pragma once

#include "calc/Calc.h"
#include "reading/InputSheets.h"

#include <QList>
#include <QString>
#include <functional>

class Prompts;
class StopFlag;

struct TypedSheet {
    QString name;
    Calc::TypedCells cells;     // read for the cells
    Calc::SheetContent content; // read to be counted
};

struct TypedReadOutcome {
    int failedSteps = 0;
    bool officeAway = false; // the office went away; later steps were not tried
    bool stopped = false;
    // The sheets asked for, in sheet order: read for their cells, those that are not
    // empty; counted, every one.
    QList<TypedSheet> sheets;
    QStringList sheetNames; // every sheet of the file, in order
    QStringList chosen;     // the sheets asked for, in order
    // A text input, read without the office: its one sheet's cells are handed over
    // even when it was only to be counted.
    bool textInput = false;
    QString filterName; // how the office opened the file
    QString filterOptions;
};

// Reads the sheets asked for of the input at path as the office holds their cells (a
// text input as CsvTypes.h types it, without the office): values, number formats,
// column widths; or, counted, only counts what they hold (see Calc::Sheet::content),
// their texts measured against LongCellLength. A file that cannot be opened is
// reported once; other failing steps are reported and the reading goes on. The input
// is always closed again and never written. When stop is set, no further sheet is read.
// With a sink, every sheet's cells go to it a block of rows at a time as they are read
// (see Calc::Sheet::typedCells(firstRow, rowCount)), and none are kept in the outcome:
// a sheet of any size costs a block of memory. sheetRow: the block's first row in its
// sheet; width: the sheet's used columns.
using TypedBlockSink = std::function<void(const QString& sheetName, const Calc::TypedCells& block,
                                          qsizetype sheetRow, qsizetype width)>;
TypedReadOutcome ReadCalcCells(Calc::Office& office, Prompts& prompts, const QString& path,
                               const InputSheets& asked, bool counted,
                               const StopFlag* stop = nullptr, const TypedBlockSink& sink = {});

// The format ranges of rows firstRow..lastRow and of the columns before columnLimit,
// moved up so that firstRow is row 0: the formats of one block of rows.
QList<Calc::NumberFormatRange> FormatsOfRows(const QList<Calc::NumberFormatRange>& formats,
                                             int firstRow, int lastRow, int columnLimit);

// Formats placed under the result's columns: columns[c] is where column c goes.
QList<Calc::NumberFormatRange> PlaceFormats(const QList<Calc::NumberFormatRange>& formats,
                                            const QList<int>& columns);
