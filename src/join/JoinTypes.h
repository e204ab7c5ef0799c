#pragma once

#include "join/JoinAccount.h"
#include "join/OutputFile.h"
#include "join/SheetReport.h"
#include "reading/InputSheets.h"
#include "targets/WorkbookSheets.h"
#include "writing/JoinExtent.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

namespace Calc {
class Office;
class Document;
} // namespace Calc

// The types a join is asked and answered with: the request, its progress, its result.

enum class JoinMode {
    OneSheet, // the sheets taken of every file (every one by default), block after block
    Workbook, // a sheet per sheet taken of each file (its last by default), named after it
};

// What a join does beyond the plain one, in which every cell arrives as a text cell
// showing what its input showed and every row of every sheet is written.
struct JoinOptions {
    bool keepTypes = false;     // cells keep their type, value and number format
    bool headerOnce = false;    // one sheet: one header row, columns matched by header
    bool sourceColumns = false; // one sheet: "File" and "Sheet" columns at the left
    // Workbook: the longest sheet name the result's file format keeps (31 for Excel's),
    // so names are shortened, and told, by the join rather than by the store; 0: any.
    int sheetNameLimit = 0;
    // The sheets of each file joined; by default the mode's (see InputSheets).
    InputSheets inputSheets{};
};

// Makes a private office for reading input files ahead of the join, in parallel (see
// ReadAhead).
using OfficeFactory = std::function<std::unique_ptr<Calc::Office>()>;

// One join, all it is asked to do.
struct JoinRequest {
    QStringList paths{}; // the list as it stands when the join starts
    JoinMode mode = JoinMode::OneSheet;
    JoinOptions options{};
    // The file the result is stored in. When it says so (see OutputFile::writtenByJoin)
    // the join writes it itself and makes no result document: a .csv file as the
    // office's CSV filter would store the rows, an .ods or .xlsx file with the cells the
    // office's document would hold. Else the result document is made only to be stored:
    // it is never shown, not even by an office with windows, and its title is not read.
    // None: the result document stays open in the office for the user.
    std::optional<OutputFile> output{};
    // None: every file is read by the join's own office.
    OfficeFactory readerOffice{};
    // The result tells what became of every sheet of every file (JoinResult::sheetFates).
    bool accountEverySheet = false;
};

struct JoinProgress {
    int fileIndex = 0; // 1-based
    int fileCount = 0;
    QString path;
    double percent = 0;   // 0..100
    bool writing = false; // rows are being written: percent follows the rows written
};
using ProgressSink = std::function<void(const JoinProgress&)>;

struct JoinResult {
    std::shared_ptr<Calc::Document> document; // the new document, if one was made
    int failedSteps = 0;
    bool stopped = false;    // the join was asked to stop part-way
    int filesDone = 0;       // the files whose rows were all read (and, per file, written)
    QList<int> inResult;     // the files (1-based) whose cells the result holds, in order
    bool officeLost = false; // the office went away and could not be reached again
    JoinExtent extent;
    // No document was made: the result is whole in the result file (which is not
    // written when no input gave a cell).
    bool fileWritten = false;
    // The files read whole that gave the result nothing, in list order.
    QList<NotJoined> notJoined;
    // The document's title as the office shows it; a stopped join's says so.
    QString documentTitle;
    QList<ShortenedSheet> shortenedSheets;
    // Of the files in the result: the sheets each left out (not asked for), and how many
    // sheets the files joined held in all.
    QList<SheetsLeftOut> sheetsLeftOut;
    int inputSheets = 0;
    // Asked for: every sheet of every file, in list and sheet order, and what became of
    // it in the result.
    QList<SheetFate> sheetFates;
};
