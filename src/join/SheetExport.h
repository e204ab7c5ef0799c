#pragma once

#include "join/TextInput.h"

#include <QList>
#include <QString>
#include <memory>
#include <optional>

class IntermediateFiles;
class StopFlag;
class Prompts;
class StepRunner;
namespace Calc {
class Office;
class Desktop;
class Document;
} // namespace Calc

// One sheet's CSV export.
struct SheetText {
    QString name;
    QString text;
};

struct ExportOutcome {
    int failedSteps = 0;
    bool officeLost = false; // the office went away; later steps were not tried
    bool stopped = false;    // asked to stop: the sheets after it were not exported
    QList<SheetText> sheets; // every sheet that is not empty, in sheet order
    QString lastSheetText;   // the last sheet's, empty or not ("" when it was not read)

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

// Opens an input file hidden and read-only, a CSV file in the encoding its text is in
// (text: what InspectTextInput found); throws UnusableInputError (with a plain reason)
// when the office cannot open it as a spreadsheet. The caller closes it.
std::shared_ptr<Calc::Document> LoadInputHidden(Calc::Desktop& desktop, const QString& path,
                                                const std::optional<TextInput>& text);

// Reports, at line, what the office left out of an input it loaded: a damaged file read
// as far as it could, and the rows of a CSV input (text: what InspectTextInput found)
// past the last of a sheet.
void ReportWhatWasNotLoaded(StepRunner& steps, int line, Calc::Document& document,
                            const std::optional<TextInput>& text, const QString& path);
