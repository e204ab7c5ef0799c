#pragma once

#include <QString>

class Prompts;
namespace Calc {
class Office;
}

// Where the export of an input file is written inside the join's private folder:
// the input's base name with ".csv". base is the input path without its
// extension, or "" when it has none.
QString IntermediateCsvPath(const QString& exportFolder, const QString& base);

// Exports every sheet of the input file at path through the office's CSV filter
// into exportFolder and appends the text of each sheet that is not empty to text,
// in sheet order. Failing steps are reported (with the file being written) and
// the export goes on; the input document is always closed again. The input file
// and its folder are never written. Returns how many steps failed.
int SaveCalcToCSV(Calc::Office& office, Prompts& prompts, const QString& exportFolder,
                  const QString& path, QString& text);

inline const char* const CsvFilterName = "Text - txt - csv (StarCalc)";
// Comma, double quote, UTF-8, from line 1.
inline const char* const CsvFilterOptions = "44,34,76,1";
