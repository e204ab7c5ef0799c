#pragma once

#include <QString>

class IntermediateFiles;
class StopFlag;
class Prompts;
namespace Calc {
class Office;
}

struct ExportOutcome {
    int failedSteps = 0;
    bool officeLost = false; // the office went away; later steps were not tried
    bool stopped = false;    // asked to stop: the sheets after it were not exported
    QString text;            // every sheet that is not empty, in sheet order
    QString lastSheetText;   // the last sheet's, empty or not ("" when it was not read)
};

// Exports every sheet of the input file at path through the office's CSV filter,
// one sheet at a time into the join's export file, and hands over the text of the
// sheets. Failing steps are reported (with the file being written) and the export
// goes on; the input document is always closed again and the export file removed.
// The input file and its folder are never written. An input the office cannot open
// as a spreadsheet is reported with a plain reason. When stop is set, no further sheet
// is exported (the input is still closed).
ExportOutcome SaveCalcToCSV(Calc::Office& office, Prompts& prompts, const IntermediateFiles& files,
                            const QString& path, const StopFlag* stop = nullptr);
