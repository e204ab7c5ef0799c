#pragma once

#include "join/Calc.h"
#include "join/TextInput.h"

#include <QList>
#include <QString>
#include <memory>
#include <optional>

class IntermediateFiles;
class StopFlag;
class Prompts;
class StepRunner;

// One sheet's CSV export.
struct SheetText {
    QString name;
    QString text;
};

struct ExportOutcome {
    int failedSteps = 0;
    bool officeLost = false;    // the office went away; later steps were not tried
    bool stopped = false;       // asked to stop: the sheets after it were not exported
    QList<SheetText> sheets;    // every sheet that is not empty, in sheet order
    QString lastSheetText;      // the last sheet's, empty or not ("" when it was not read)
    Calc::Sheet::Limits limits; // what a sheet of the office holds; 0 when it was not read

    // The texts of the sheets that are not empty, one after the other.
    QString text() const;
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

// Opens an input file hidden and read-only, a CSV file in the encoding its text is in,
// as the step at loadLine; an input the office cannot open as a spreadsheet fails it
// with a plain reason. Then reports, at checkLine, what the office left out: a damaged
// file read as far as it could, a CSV file's rows past a sheet's last. nullptr when
// nothing was opened; the caller closes what was.
std::shared_ptr<Calc::Document> OpenInput(StepRunner& steps, int loadLine, int checkLine,
                                          const std::shared_ptr<Calc::Desktop>& desktop,
                                          const QString& path);
