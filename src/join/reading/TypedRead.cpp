/*
 * Reads an input's sheets as typed cells or as counted content. ReadCalcCells first tries the file
 * as a text input, which TypedText reads and types without the office. Any other file is opened in
 * the office, its sheet names and filter are taken, and each sheet asked for is read whole,
 * counted, or handed to a sink in blocks by readInBlocks. Every step runs through one StepRunner,
 * whose failure count and stopped and office-away state are copied into the outcome at the end.
 * FormatsOfRows and PlaceFormats move number format ranges onto a block's own rows and under the
 * result's columns.
 */
#include "reading/TypedRead.h"

#include "common/ErrorReport.h"
#include "common/StopFlag.h"
#include "reading/CsvReader.h"
#include "reading/CsvTypes.h"
#include "reading/SheetExport.h"
#include "reading/TextInput.h"

#include <algorithm>
#include <limits>
#include <tuple>

// A text input's one sheet, typed by its own rules; handed over whichever sheets were
// asked for, since no office holds it to copy from. Its rows are read twice, a slice at
// a time: once for how the file writes its numbers and how wide it is, then to type
// them; with a sink, a block of rows at a time, so a file of any size costs a block.
static TypedReadOutcome TypedText(StepRunner& steps, const TextInput& input,
                                  const InputSheets& asked, const TypedBlockSink& sink,
                                  const StopFlag* stop) {
    TypedReadOutcome outcome;
    outcome.textInput = true;
    outcome.sheetNames = QStringList{input.sheetName};
    // When the one sheet is not asked for, the outcome gives its name, no chosen sheet and no
    // cells, and the file is never read for rows.
    if (asked.chosen(outcome.sheetNames).isEmpty())
        return outcome;
    outcome.chosen = outcome.sheetNames;
    NumberNotation notation(input.separator);
    qsizetype width = 0;
    QStringList notes;
    // The first pass reads every row only to learn the notation and the widest row; if it fails,
    // that failure is the report and nothing is typed.
    if (!steps.step(TypedReadSteps::LoadInput, [&] {
            TextInputRows rows(input);
            while (rows.rowFollows()) {
                const QStringList row = rows.next();
                notation.take(row);
                width = std::max(width, row.size());
            }
            notes = rows.notes();
        }))
        return outcome;
    // Notes are reported once, from the first pass; the second pass reads the same bytes and its
    // notes are not asked for.
    ReportTextNotes(steps, TypedReadSteps::CheckWholeInput, notes);
    // Without a sink, one block takes every row. With one, a block holds about MaxCellsPerBlock
    // cells: a width of 4 gives MaxCellsPerBlock / 4 rows, a width of 0 counts as 1, and a row
    // wider than MaxCellsPerBlock still makes a block of one row.
    const qsizetype rowsPerBlock =
        sink ? std::max<qsizetype>(1, MaxCellsPerBlock / std::max<qsizetype>(1, width))
             : std::numeric_limits<qsizetype>::max();
    steps.step(TypedReadSteps::LoadInput, [&] {
        TextInputRows rows(input);
        qsizetype sheetRow = 0;
        // A stop is noticed between blocks only, so the block under way is typed and handed over
        // first.
        while (rows.rowFollows() && !(stop && stop->requested())) {
            CsvRows block;
            while (block.size() < rowsPerBlock && rows.rowFollows())
                block.append(rows.next());
            // Every block is typed with the notation found over the whole file in the first pass,
            // so a number is read alike in the first block and the last.
            Calc::TypedCells cells = TypeTextRows(block, notation.found());
            // Without a sink the loop runs once and appends the sheet whole; a file without rows
            // appends no sheet.
            if (!sink) {
                outcome.sheets.append(TypedSheet{input.sheetName, std::move(cells), {}});
                continue;
            }
            sink(input.sheetName, cells, sheetRow, width);
            // sheetRow counts the rows handed over so far, so each block lands under the one
            // before it.
            sheetRow += block.size();
        }
    });
    return outcome;
}

// One sheet's cells, a block of rows at a time, each handed to the sink once read.
static void readInBlocks(StepRunner& steps, Calc::Document& document, const QString& name,
                         const TypedBlockSink& sink, const StopFlag* stop) {
    std::shared_ptr<Calc::Sheet> sheet;
    Calc::Sheet::Extent used;
    // If the sheet or its used extent cannot be had, the step's failure is the report and nothing
    // goes to the sink.
    if (!steps.step(TypedReadSteps::ReadSheet, [&] {
            sheet = document.getByName(name);
            used = sheet->usedExtent();
        }))
        return;
    // As for a text input: about MaxCellsPerBlock cells a block and at least one row, a sheet with
    // no used column counted as one column wide.
    const int rowsPerBlock =
        static_cast<int>(std::max<qsizetype>(1, MaxCellsPerBlock / std::max(1, used.columns)));
    for (int from = 0; from < used.rows; from += rowsPerBlock) {
        if (stop && stop->requested())
            return;
        Calc::TypedCells block;
        if (!steps.step(TypedReadSteps::ReadSheet,
                        [&] { block = sheet->typedCells(from, rowsPerBlock); }))
            return; // reported; the sheet's other rows are not written without these
        // from is the block's first row in its sheet; every block is given the same width,
        // used.columns.
        sink(name, block, from, used.columns);
    }
}

TypedReadOutcome ReadCalcCells(Calc::Office& office, Prompts& prompts, const QString& path,
                               const InputSheets& asked, bool counted, const StopFlag* stop,
                               const TypedBlockSink& sink) {
    using namespace Calc;
    using namespace TypedReadSteps;
    StepRunner steps(prompts, Origin);
    steps.setSubject(path);
    TypedReadOutcome outcome;
    std::optional<TextInput> text;
    // The office is passed by in two cases: ReadTextInput threw, which is reported as the
    // LoadInput failure and leaves text empty, or it found a text input. Only a file that is no
    // text input leaves the step succeeding and text empty, and only then is the office used.
    if (!steps.step(TypedReadSteps::LoadInput, [&] { text = ReadTextInput(path); }) || text) {
        if (text)
            outcome = TypedText(steps, *text, asked, sink, stop);
        outcome.failedSteps = steps.failureCount();
        outcome.stopped = steps.stopped();
        return outcome;
    }

    std::shared_ptr<ServiceManager> serviceManager;
    std::shared_ptr<Desktop> desktop;
    std::shared_ptr<Document> document;
    // A file's first failure is its one report: the steps that cannot run without what
    // it failed to give are skipped.
    if (steps.step(ReachOffice, [&] { serviceManager = office.serviceManager(); }) &&
        steps.step(CreateDesktop,
                   [&] { desktop = Need(serviceManager, NoOffice).createDesktop(); }))
        document = OpenInput(steps, TypedReadSteps::LoadInput, CheckWholeInput, desktop, path);
    QStringList names;
    if (document) {
        // Sheet names and the filter the office opened the file with are read in one step; if it
        // fails, names stays empty and no sheet is chosen.
        steps.step(ReadSheetNames, [&] {
            names = document->getElementNames();
            std::tie(outcome.filterName, outcome.filterOptions) = document->filter();
        });
        outcome.sheetNames = names;
        // names is emptied and refilled with just the sheets asked.chosen picks, by their places
        // in the file's list.
        names.clear();
        for (const int place : asked.chosen(outcome.sheetNames))
            names.append(outcome.sheetNames[place]);
        outcome.chosen = names;
    }
    for (const QString& name : std::as_const(names)) {
        // A stop is checked before each sheet; the sheets read so far stay in the outcome.
        if (stop && stop->requested()) {
            outcome.stopped = true;
            break;
        }
        // Only cells go to a sink: counting reads each sheet's content whole even when a sink is
        // given.
        if (sink && !counted) {
            readInBlocks(steps, *document, name, sink, stop);
            continue;
        }
        steps.step(ReadSheet, [&] {
            const std::shared_ptr<Calc::Sheet> sheet = document->getByName(name);
            TypedSheet read{name, {}, {}};
            if (counted)
                read.content = sheet->content(LongCellLength);
            else
                read.cells = sheet->typedCells();
            // A counted sheet is kept even when empty; a sheet read for cells only when it holds a
            // row.
            if (counted || !read.cells.rows.isEmpty())
                outcome.sheets.append(std::move(read));
        });
    }
    // An opened document is closed even after a stop or failed sheets.
    if (document)
        steps.step(CloseInput, [&] { document->close(); });
    outcome.failedSteps = steps.failureCount();
    outcome.officeAway = steps.officeAway();
    // Stopped is set either by the loop's own check or by the steps having been stopped.
    outcome.stopped = outcome.stopped || steps.stopped();
    return outcome;
}

QList<Calc::NumberFormatRange> FormatsOfRows(const QList<Calc::NumberFormatRange>& formats,
                                             int firstRow, int lastRow, int columnLimit) {
    QList<Calc::NumberFormatRange> block;
    for (Calc::NumberFormatRange format : formats) {
        // Ranges wholly above or below the rows, or starting at or past columnLimit, are dropped.
        if (format.lastRow < firstRow || format.firstRow > lastRow ||
            format.firstColumn >= columnLimit)
            continue;
        // The rest are cut to the rows and columns and shifted up: rows 5..20 and columns 2..9,
        // with firstRow 10, lastRow 19 and columnLimit 6, become rows 0..9 and columns 2..5.
        format.firstRow = std::max(format.firstRow, firstRow) - firstRow;
        format.lastRow = std::min(format.lastRow, lastRow) - firstRow;
        format.lastColumn = std::min(format.lastColumn, columnLimit - 1);
        block.append(format);
    }
    return block;
}

QList<Calc::NumberFormatRange> PlaceFormats(const QList<Calc::NumberFormatRange>& formats,
                                            const QList<int>& columns) {
    QList<Calc::NumberFormatRange> placed;
    for (const Calc::NumberFormatRange& format : formats) {
        // Neighbouring columns that stay neighbours keep one range.
        for (int column = format.firstColumn; column <= format.lastColumn; ++column) {
            // A column that has no place, marked -1 or beyond the end of columns, is left out.
            const int to = columns.value(column, -1);
            if (to < 0)
                continue;
            // Merging needs the previous column placed, so placed.last() is then this range's own.
            // With columns 2..4 going to 5, 6 and 9, column 2 starts range 5..5, column 3 extends
            // it to 5..6, and column 4 starts 9..9.
            if (column > format.firstColumn && !placed.isEmpty() &&
                columns.value(column - 1, -2) == to - 1 && placed.last().lastColumn == to - 1 &&
                placed.last().firstRow == format.firstRow) {
                placed.last().lastColumn = to;
                continue;
            }
            Calc::NumberFormatRange moved = format;
            moved.firstColumn = to;
            moved.lastColumn = to;
            placed.append(moved);
        }
    }
    return placed;
}
