#pragma once

#include <QString>

class Prompts;
namespace Calc {
class Office;
}

// Where the export of an input file is written inside the join's private folder. The
// name is short and fixed, whatever the length of the input's name; the join reads
// and removes it before the next file is exported.
QString IntermediateCsvPath(const QString& exportFolder);

struct ExportOutcome {
    int failedSteps = 0;
    bool officeLost = false; // the office went away; later steps were not tried
};

// Exports every sheet of the input file at path through the office's CSV filter
// into exportFolder and appends the text of each sheet that is not empty to text,
// in sheet order. Failing steps are reported (with the file being written) and
// the export goes on; the input document is always closed again. The input file
// and its folder are never written. An input the office cannot open as a spreadsheet
// is reported with a plain reason.
ExportOutcome SaveCalcToCSV(Calc::Office& office, Prompts& prompts, const QString& exportFolder,
                            const QString& path, QString& text);

inline const char* const CsvFilterName = "Text - txt - csv (StarCalc)";
// Comma, double quote, UTF-8, from line 1.
inline const char* const CsvFilterOptions = "44,34,76,1";
