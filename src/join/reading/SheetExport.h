#pragma once

#include "calc/Calc.h"
#include "reading/InputSheets.h"
#include "reading/TextInput.h"

#include <QList>
#include <QString>
#include <memory>
#include <optional>

class IntermediateFiles;
class StopFlag;
class Prompts;
class StepRunner;

// One sheet's cells as CSV text: the office's export of it, or a text input as written,
// whose rows are read from its file when they are written.
struct SheetText {
    QString name;
    QString text;
    QChar separator = QLatin1Char(',');               // between the fields of a row
    std::shared_ptr<const TextInput> input = nullptr; // a text input's, instead of the text
};

struct ExportOutcome {
    int failedSteps = 0;
    bool officeAway = false; // the office went away; later steps were not tried
    bool stopped = false;    // asked to stop: the sheets after it were not exported
    // The sheets asked for that are not empty (a text input's all the same), in order.
    QList<SheetText> sheets;
    // Every sheet asked for, empty or not, in order: those a workbook makes a sheet for.
    QList<SheetText> chosen;
    QStringList sheetNames;  // every sheet of the file, in order
    bool incomplete = false; // a sheet could not be exported: no sheet of it is handed over
};

// Exports the sheets asked for of the input file at path through the office's CSV filter,
// one sheet at a time into the join's export file, and hands over the text of the
// sheets; a text input (see ReadTextInput) is handed over as its maker wrote it,
// without the office. Failing steps are reported (with the file being written) and the export
// goes on; the input document is always closed again and the export file removed.
// The input file and its folder are never written. An input the office cannot open
// as a spreadsheet is reported with a plain reason. When stop is set, no further sheet
// is exported (the input is still closed).
ExportOutcome SaveCalcToCSV(Calc::Office& office, Prompts& prompts, const IntermediateFiles& files,
                            const QString& path, const InputSheets& asked,
                            const StopFlag* stop = nullptr);

// Opens an input file hidden and read-only as the step loadStep; an input the office
// cannot open as a spreadsheet fails it with a plain reason. Then reports, at
// checkStep, a damaged file that the office read only as far as it could. nullptr when
// nothing was opened; the caller closes what was.
std::shared_ptr<Calc::Document> OpenInput(StepRunner& steps, ReportStep loadStep,
                                          ReportStep checkStep,
                                          const std::shared_ptr<Calc::Desktop>& desktop,
                                          const QString& path);
