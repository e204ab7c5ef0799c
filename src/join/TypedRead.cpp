/*
 * Reads the cells of an input file with their types for the join. A text input, recognised by
 * ReadTextInput, is split and typed without the office. Other inputs are loaded through the
 * office, read sheet by sheet and closed. The steps run through one StepRunner, whose failures,
 * stop and lost office end up in the outcome.
 */
#include "join/TypedRead.h"

#include "common/ErrorReport.h"
#include "common/StopFlag.h"
#include "join/CsvReader.h"
#include "join/CsvTypes.h"
#include "join/JoinDriver.h"
#include "join/SheetExport.h"
#include "join/TextInput.h"

#include <algorithm>
#include <tuple>

// A text input's one sheet, typed by its own rules; handed over whole whichever sheets
// were asked for, since no office holds it to copy from.
static TypedReadOutcome TypedText(const TextInput& input) {
    TypedReadOutcome outcome;
    outcome.textInput = true;
    CsvRows rows = SplitRowsAndCells(input.text, input.separator);
    // A final line end leaves an empty last row, which is dropped. Empty rows elsewhere stay.
    if (!rows.isEmpty() && rows.last().isEmpty())
        rows.removeLast(); // after the last line end
    if (!rows.isEmpty())
        outcome.sheets.append(TypedSheet{input.sheetName, TypeTextRows(rows, input.separator), {}});
    return outcome;
}

TypedReadOutcome ReadCalcCells(Calc::Office& office, Prompts& prompts, const QString& path,
                               SheetChoice sheets, const StopFlag* stop) {
    using namespace Calc;
    using namespace TypedReadSteps;
    StepRunner steps(prompts, Origin);
    steps.setSubject(path);
    TypedReadOutcome outcome;
    std::optional<TextInput> text;
    // The function returns here when that step failed or the input is text. Only a non-text input
    // that was read without failure reaches the office.
    if (!steps.step(TypedReadSteps::LoadInput, [&] { text = ReadTextInput(path); }) || text) {
        if (text)
            outcome = TypedText(*text);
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
        steps.step(ReadSheetNames, [&] {
            names = document->getElementNames();
            std::tie(outcome.filterName, outcome.filterOptions) = document->filter();
        });
        // For LastCounted, only the workbook's last sheet is read.
        if (sheets == SheetChoice::LastCounted && !names.isEmpty())
            names = QStringList{names.constLast()};
    }
    for (const QString& name : std::as_const(names)) {
        // The stop flag is checked before each sheet; sheets already read stay in the outcome.
        if (stop && stop->requested()) {
            outcome.stopped = true;
            break;
        }
        steps.step(ReadSheet, [&] {
            const std::shared_ptr<Calc::Sheet> sheet = document->getByName(name);
            TypedSheet read{name, {}, {}};
            // LastCounted reads only the sheet's content summary; every other choice reads the
            // typed cells.
            if (sheets == SheetChoice::LastCounted)
                read.content = sheet->content(JoinExtent::LongCellLength);
            else
                read.cells = sheet->typedCells();
            // A sheet with no rows and no content is left out.
            if (!read.cells.rows.isEmpty() || read.content.cells > 0)
                outcome.sheets.append(std::move(read));
        });
    }
    // The document is closed whatever happened to the sheets, as long as it was opened.
    if (document)
        steps.step(CloseInput, [&] { document->close(); });
    outcome.failedSteps = steps.failureCount();
    outcome.officeLost = steps.officeLost();
    outcome.stopped = outcome.stopped || steps.stopped();
    return outcome;
}

QList<Calc::NumberFormatRange> FormatsOfRows(const QList<Calc::NumberFormatRange>& formats,
                                             int firstRow, int lastRow, int columnLimit) {
    QList<Calc::NumberFormatRange> block;
    for (Calc::NumberFormatRange format : formats) {
        // Ranges outside the block's rows, or starting past the column limit, are dropped.
        if (format.lastRow < firstRow || format.firstRow > lastRow ||
            format.firstColumn >= columnLimit)
            continue;
        // Rows become relative to the block. For example, rows 5–20 in a block of rows 10–14
        // become 0–4, and columns 3–12 with a limit of 8 become 3–7.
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
            // Source columns with no place in the result (-1) lose their format.
            const int to = columns.value(column, -1);
            if (to < 0)
                continue;
            // With the mapping {2,3,7}, a range over columns 0–2 becomes 2–3 and 7. Source column
            // 1 extends the range of column 0 because its place, 3, follows 2, but column 2 lands
            // at 7 and starts a new range.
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
