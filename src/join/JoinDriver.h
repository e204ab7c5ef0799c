#pragma once

#include "common/MousePointer.h"
#include "common/StopFlag.h"
#include "join/JoinAccount.h"
#include "writing/JoinExtent.h"

#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <memory>

class Prompts;
namespace Calc {
class Office;
class Document;
} // namespace Calc

enum class JoinMode {
    OneSheet, // every sheet of every file, block after block, in one sheet
    Workbook, // one sheet per file holding its last sheet, named after the file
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
};

// A workbook sheet whose name was shortened to fit the result's format.
struct ShortenedSheet {
    QString path; // the input it holds
    QString name; // as the sheet is named
};

struct JoinProgress {
    int fileIndex = 0; // 1-based
    int fileCount = 0;
    QString path;
    double percent = 0;   // 0..100
    bool writing = false; // rows are being written: percent follows the rows written
};
using ProgressSink = std::function<void(const JoinProgress&)>;

// The join: exports each listed file through the office and writes the cells into
// one new spreadsheet document, which is left open in the office. Every step that
// fails is reported with its line number and the join goes on. Intermediate files
// live in a private folder made for each join and removed when it ends; no input
// file is ever written.
class JoinDriver {
public:
    JoinDriver(Calc::Office& office, Prompts& prompts);

    // Makes a private office for reading input files ahead of the join, in parallel
    // (see ReadAhead); none set, every file is read by the join's own office.
    using OfficeFactory = std::function<std::unique_ptr<Calc::Office>()>;
    void setReaderOffices(OfficeFactory makeReader) { m_makeReader = std::move(makeReader); }

    // For the joins to come.
    void setOptions(const JoinOptions& options) { m_options = options; }
    // For the joins to come that keep no types: no result document is made; the join
    // writes the rows into this file itself. A .csv file (one-sheet joins only) as the
    // office's CSV filter would store them; an .ods or .xlsx file with the cells the
    // office's document would hold (see ResultFile). "" (the default): into a new
    // document.
    void setResultFile(const QString& path) { m_resultFile = path; }
    // The result document is made only to be stored: it is never shown, not even by an
    // office with windows. By default it is shown when the join ends.
    void setResultStoredOnly(bool storedOnly) { m_resultStoredOnly = storedOnly; }

    struct Result {
        std::shared_ptr<Calc::Document> document; // the new document, if one was made
        int failedSteps = 0;
        bool stopped = false;    // the join was asked to stop part-way
        int filesDone = 0;       // the files whose rows were all read (and, per file, written)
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
    };

    // paths: the list as it stands when the join starts. Ignored (an empty result)
    // when a join is already running.
    Result run(const QStringList& paths, JoinMode mode, const ProgressSink& progress,
               const PointerSink& pointer);

    // Both may be called from any thread while the join runs on another.
    bool isRunning() const { return m_running; }
    // Ends the join after the office call under way, without creating anything more: a
    // wait for the office gives up, and rows stop between blocks.
    void requestStop() { m_stop.request(); }

private:
    Calc::Office& m_office;
    Prompts& m_prompts;
    OfficeFactory m_makeReader;
    JoinOptions m_options;
    QString m_resultFile;
    bool m_resultStoredOnly = false;
    std::atomic_bool m_running{false};
    StopFlag m_stop;
};
